// Disc and tape profiles meet their standards whatever the source, and elsewhere a profile's frame
// rate is an upper bound: each row converts a short clip with `vconv convert --profile` and ffprobe
// judges the output.
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace vc {
namespace {

// A short clip of this size and rate, made once per folder.
std::filesystem::path Clip(const std::filesystem::path& dir, int width, int height, const std::string& rate,
                           double seconds = 1.0) {
    std::string name = std::to_string(width) + "x" + std::to_string(height) + "_" + rate + ".mp4";
    std::replace(name.begin(), name.end(), '/', '_');
    const auto path = dir / name;
    if (std::filesystem::exists(path))
        return path;
    const std::string video = "testsrc=size=" + std::to_string(width) + "x" + std::to_string(height) +
                              ":rate=" + rate + ":duration=" + std::to_string(seconds);
    const std::string audio = "sine=frequency=440:sample_rate=48000:duration=" + std::to_string(seconds);
    const auto run = test::RunProcess(
        "ffmpeg", {"-v",        "error",    "-y",      "-f",   "lavfi", "-i",        video,
                   "-f",        "lavfi",    "-i",      audio,  "-c:v",  "libx264",   "-preset",
                   "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac",   "-shortest", path.string()});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    return path;
}

std::filesystem::path Convert(const std::filesystem::path& input, const std::filesystem::path& dir,
                              const char* profile, const char* category,
                              const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {"convert",
                                     input.string(),
                                     "-o",
                                     dir.string() + "/",
                                     "--profile",
                                     profile,
                                     "--profile-category",
                                     category,
                                     "-q"};
    args.insert(args.end(), extra.begin(), extra.end());
    const auto run = test::RunProcess(test::VconvPath().string(), args, std::chrono::seconds(180));
    EXPECT_EQ(run.exit_code, 0) << run.err;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        return entry.path();
    ADD_FAILURE() << "no output";
    return {};
}

double Fraction(const std::string& text) {
    int num = 0, den = 0;
    if (std::sscanf(text.c_str(), "%d/%d", &num, &den) == 2 && den != 0)
        return double(num) / den;
    if (std::sscanf(text.c_str(), "%d:%d", &num, &den) == 2 && den != 0)
        return double(num) / den;
    return 0;
}

// One entry of the first video stream, as ffprobe prints it.
std::string Entry(const std::filesystem::path& file, const std::string& entry) {
    std::vector<std::string> args = {"-select_streams", "v:0", "-show_entries", "stream=" + entry};
    if (entry == "nb_read_frames")
        args.insert(args.begin(), "-count_frames");
    std::string text = test::Ffprobe(file, args);
    text = text.substr(0, text.find('\n'));
    while (!text.empty() && (text.back() == ',' || text.back() == '\r'))
        text.pop_back();
    return text;
}

struct StandardRow {
    const char* profile;
    const char* category;
    int source_width, source_height;
    const char* source_rate;
    int width, height;
    double rate;
    const char* dar;
};

// clang-format off
const StandardRow kStandardRows[] = {
    {"DVD MPEG TS(PAL) (*.vob)",   "视频", 1280, 720, "30", 720, 576, 25,    "16:9"},
    {"DVD MPEG2 PS(NTSC)(*.vob) ", "视频", 1280, 720, "25", 720, 480, 29.97, "16:9"},
    {"DVD Video - SECAM (*.vob) ", "视频",  640, 480, "30", 720, 576, 25,    "4:3"},
    {"SVCD PAL (*.mpg)",           "VCD",  1280, 720, "30", 480, 576, 25,    "16:9"},
    {"SVCD NTSC (*.mpg)",          "VCD",   640, 480, "25", 480, 480, 29.97, "4:3"},
    {"VCD PAL (*.mpg)",            "VCD",  1280, 720, "30", 352, 288, 25,    "4:3"},
    {"VCD NTSC (*.mpg)",           "VCD",   640, 480, "25", 352, 240, 29.97, "4:3"},
    {"DV PAL (*.dv)",              "DV",   1280, 720, "30", 720, 576, 25,    "16:9"},
    {"DV NTSC (*.dv)",             "DV",    640, 480, "25", 720, 480, 29.97, "4:3"},
};
// clang-format on

class StandardProfiles : public ::testing::TestWithParam<int> {};

TEST_P(StandardProfiles, OutputHasTheStandardSizeRateAndAspect) {
    const StandardRow& row = kStandardRows[GetParam()];
    test::TempDir sources, out;
    const auto input = Clip(sources.path(), row.source_width, row.source_height, row.source_rate);
    const auto output = Convert(input, out.path(), row.profile, row.category);
    std::string errors;
    EXPECT_TRUE(test::DecodesCleanly(output, &errors)) << errors;
    EXPECT_EQ(Entry(output, "width"), std::to_string(row.width));
    EXPECT_EQ(Entry(output, "height"), std::to_string(row.height));
    EXPECT_NEAR(Fraction(Entry(output, "r_frame_rate")), row.rate, 0.01);
    // MPEG-1 says the pixel shape with a code from a short table, so a VCD's 4:3 is near, not exact.
    const std::string dar = Entry(output, "display_aspect_ratio");
    EXPECT_NEAR(Fraction(dar), Fraction(row.dar), 0.01 * Fraction(row.dar)) << dar;
}

INSTANTIATE_TEST_SUITE_P(Table, StandardProfiles, ::testing::Range(0, int(std::size(kStandardRows))));

// A DVD profile's output is a stream the disc-authoring tool takes as a title.
TEST(StandardProfiles, DvdOutputIsAcceptedByDvdauthor) {
    if (test::RunProcess("dvdauthor", {"-h"}).exit_code < 0)
        GTEST_SKIP() << "dvdauthor is not installed (make deps installs it)";
    test::TempDir sources, out, disc;
    const auto input = Clip(sources.path(), 1280, 720, "30");
    const auto vob = Convert(input, out.path(), "DVD MPEG TS(PAL) (*.vob)", "视频");
    // The title's format is left for dvdauthor to read from the stream; only the disc's own
    // (empty) menu domain needs one named.
    const auto xml = disc.path() / "disc.xml";
    {
        std::FILE* f = std::fopen(xml.string().c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fprintf(f,
                     "<dvdauthor dest=\"%s\"><vmgm><menus><video format=\"pal\"/></menus></vmgm>"
                     "<titleset><titles><pgc><vob file=\"%s\"/></pgc></titles></titleset></dvdauthor>\n",
                     (disc.path() / "dvd").string().c_str(), vob.string().c_str());
        std::fclose(f);
    }
    const auto author = test::RunProcess("dvdauthor", {"-x", xml.string()});
    EXPECT_EQ(author.exit_code, 0) << author.err;
    EXPECT_EQ(author.err.find("ERR:"), std::string::npos) << author.err;
    EXPECT_NE(author.err.find("Resolution: 720x576"), std::string::npos) << author.err;
    EXPECT_NE(author.err.find("Aspect ratio: 16:9"), std::string::npos) << author.err;
    EXPECT_TRUE(std::filesystem::exists(disc.path() / "dvd" / "VIDEO_TS" / "VIDEO_TS.IFO"));
    EXPECT_GT(std::filesystem::file_size(disc.path() / "dvd" / "VIDEO_TS" / "VTS_01_1.VOB"), 100000u);
}

struct RateRow {
    const char* profile;
    const char* category;
    const char* source_rate;
    const char* option; // a --set assignment, or nullptr
    double rate;        // of the output
};

// clang-format off
const RateRow kRateRows[] = {
    // Containers that take any rate: the profile's rate is an upper bound.
    {"Apple TV H264 Video(320x240)",  "Apple TV",    "24",         nullptr, 24},
    {"Apple TV H264 Video(320x240)",  "Apple TV",    "50",         nullptr, 29.97},
    {"Apple TV H264 Video(320x240)",  "Apple TV",    "30000/1001", nullptr, 29.97},
    {" Matroska Video (*.MKV)",       "视频",        "30",         nullptr, 25},
    {" Matroska Video (*.MKV)",       "视频",        "24",         nullptr, 24},
    {"DivX Video (*.avi)",            "AVI",         "15",         nullptr, 15},
    {"YouTube Video (*.flv)",         "Flash Video", "24",         nullptr, 24},
    {"Apple Quicktime Video(*.mov) ", "视频",        "20",         nullptr, 20},
    // The setting restores the fixed rate.
    {"Apple TV H264 Video(320x240)",  "Apple TV",    "24", "VideoOptions.FixedFrameRate=1", 29.97},
    // Formats bound to a rate keep it exactly.
    {"Gphone H.263 3GP Video (*.3gp)", "Android Phone", "10", nullptr, 14.985},
    {"DVD MPEG2 PS(NTSC)(*.vob) ",     "视频",          "24", nullptr, 29.97},
};
// clang-format on

class FrameRateRule : public ::testing::TestWithParam<int> {};

TEST_P(FrameRateRule, OutputRate) {
    const RateRow& row = kRateRows[GetParam()];
    test::TempDir sources, out;
    const auto input = Clip(sources.path(), 320, 240, row.source_rate, 2.0);
    std::vector<std::string> extra;
    if (row.option)
        extra = {"--set", row.option};
    const auto output = Convert(input, out.path(), row.profile, row.category, extra);
    // Matroska's average is counted from its millisecond clock; the base rate is exact everywhere.
    const std::string rate = Entry(output, "r_frame_rate");
    EXPECT_NEAR(Fraction(rate), row.rate, row.rate * 0.01) << rate;
    // Two seconds hold that many pictures: none repeated for a slower source, none missing.
    const std::string frames = Entry(output, "nb_read_frames");
    EXPECT_NEAR(std::atof(frames.c_str()), 2.0 * row.rate, 2.0) << frames;
}

INSTANTIATE_TEST_SUITE_P(Table, FrameRateRule, ::testing::Range(0, int(std::size(kRateRows))));

} // namespace
} // namespace vc
