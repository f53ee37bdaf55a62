// The profiles of today's codecs convert a short clip through `vconv convert --profile`: the
// output decodes and carries the codecs, the picture size and the tags the profile stands for.
// Encoding by quality reaches the encoder: x264 and x265 record their rate control in the stream,
// and a lower constant rate factor makes a bigger file.
#include "model/profiles/builtin_profiles.h"
#include "model/profiles/profile.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace vc {
namespace {

struct Case {
    const char* profile;
    const char* category;
    const char* video; // ffprobe's codec name; "" for none
    const char* audio;
    const char* tag; // the video's codec tag in the file; "" when any
};

// 1.5 s of 320x240 at 30 fps with sound: the sizes and rates of every profile keep it as it is
// (a fit-inside box never enlarges).
const char* const kClip = "late_sound_30fps.mp4";

const Case kCases[] = {
    {"H.264 MP4 - Quality, Source Size (*.mp4)", "高画质MP4", "h264", "aac", "avc1"},
    {"H.264 MP4 - Quality, up to 1080p (*.mp4)", "高画质MP4", "h264", "aac", "avc1"},
    {"H.264 MP4 - Quality, up to 720p (*.mp4)", "高画质MP4", "h264", "aac", "avc1"},
    {"H.265/HEVC MP4 - Quality, Source Size (*.mp4)", "高画质MP4", "hevc", "aac", "hvc1"},
    {"H.265/HEVC MP4 - Quality, up to 1080p (*.mp4)", "高画质MP4", "hevc", "aac", "hvc1"},
    {"H.265/HEVC MP4 - Quality, up to 720p (*.mp4)", "高画质MP4", "hevc", "aac", "hvc1"},
    {"H.264 MP4 - Fit 25 MB, up to 720p (*.mp4)", "高画质MP4", "h264", "aac", "avc1"},
    {"H.264 MP4 - Fit 10 MB, up to 480p (*.mp4)", "高画质MP4", "h264", "aac", "avc1"},
    {"AV1 Matroska Video (*.mkv)", "新一代视频", "av1", "opus", ""},
    {"AV1 MP4 Video (*.mp4)", "新一代视频", "av1", "aac", "av01"},
    {"VP9 + Opus WebM Video (*.webm)", "新一代视频", "vp9", "opus", ""},
    {"Same as Source - Streams Copied (*.mkv)", "新一代视频", "h264", "aac", ""},
    {"Opus Audio (*.opus)", "新一代音频", "", "opus", ""},
    {"FLAC Lossless Audio (*.flac)", "新一代音频", "", "flac", ""},
    {"ALAC Apple Lossless Audio (*.m4a)", "新一代音频", "", "alac", ""},
    {"AAC Audio (*.m4a)", "新一代音频", "", "aac", ""},
};

test::ProcessResult Convert(const std::filesystem::path& source, const std::string& profile,
                            const std::string& category, const std::filesystem::path& out,
                            const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {"convert", source.string(),      "-o",     out.string(), "--profile",
                                     profile,   "--profile-category", category, "-q"};
    args.insert(args.end(), extra.begin(), extra.end());
    return test::RunProcess(test::VconvPath().string(), args, std::chrono::seconds(240));
}

std::filesystem::path OnlyFile(const std::filesystem::path& dir) {
    std::filesystem::path found;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        found = entry.path();
    return found;
}

std::string Bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// ffprobe's csv line for the first stream of a kind, without its line break.
std::string Probe(const std::filesystem::path& file, const char* stream, const char* entries) {
    std::string line = test::Ffprobe(file, {"-select_streams", stream, "-show_entries", entries});
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    return line;
}

class ModernProfiles : public ::testing::TestWithParam<Case> {};

TEST_P(ModernProfiles, ConvertsAndDecodesWithItsCodecs) {
    const Case& c = GetParam();
    test::TempDir dir;
    const test::ProcessResult run = Convert(test::Media(kClip), c.profile, c.category, dir.path());
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::filesystem::path out = OnlyFile(dir.path());
    ASSERT_FALSE(out.empty());
    std::string errors;
    EXPECT_TRUE(test::DecodesCleanly(out, &errors)) << errors;

    const std::string video = Probe(out, "v:0", "stream=codec_name,codec_tag_string,width,height");
    if (*c.video == '\0') {
        EXPECT_EQ(video, "");
    } else if (*c.tag != '\0') {
        EXPECT_EQ(video, std::string(c.video) + "," + c.tag + ",320,240")
            << "codec, tag and size (never enlarged)";
    } else {
        EXPECT_TRUE(video.starts_with(std::string(c.video) + ",") && video.ends_with(",320,240"))
            << video << ": codec and size (never enlarged)";
    }
    EXPECT_EQ(Probe(out, "a:0", "stream=codec_name"), c.audio);
}

INSTANTIATE_TEST_SUITE_P(Catalogue, ModernProfiles, ::testing::ValuesIn(kCases));

TEST(ModernCatalogue, EveryProfileOfTheNewCategoriesIsInTheTable) {
    const auto catalogue = CreateBuiltInCatalogue();
    size_t listed = 0;
    for (const char* category : {"高画质MP4", "新一代视频", "新一代音频"})
        listed += catalogue->ProfilesInCategory(QString::fromUtf8(category)).size();
    EXPECT_EQ(listed, std::size(kCases));
    EXPECT_EQ(int(listed), kModernProfileCount);
}

// A picture larger than the box is made smaller to fit inside it, its shape kept, with no bars.
TEST(ModernProfilesFitInside, ALargerPictureShrinksToTheBoxKeepingItsShape) {
    test::TempDir dir;
    const auto source = dir / "4x3.mp4";
    const auto make =
        test::RunProcess("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc2=s=1440x1080:r=25:d=0.4",
                                    "-c:v", "libx264", "-preset", "ultrafast", source.string()});
    ASSERT_EQ(make.exit_code, 0) << make.err;
    for (const char* profile :
         {"H.264 MP4 - Quality, up to 720p (*.mp4)", "H.265/HEVC MP4 - Quality, up to 720p (*.mp4)"}) {
        const auto out = dir / "out.mp4";
        const auto run = Convert(source, profile, "高画质MP4", out, {"--overwrite"});
        ASSERT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(Probe(out, "v:0", "stream=width,height,sample_aspect_ratio"), "960,720,1:1") << profile;
    }
}

// Fitting a size: two passes at the bit rate worked out from the size and the length converted
// (here 4 s of a 6 s source) land a little under the size, with x264 and with x265 alike. The
// source is noisy, so the encoder spends every bit it is given.
TEST(ModernProfilesFitSize, TheOutputLandsJustUnderTheTargetSize) {
    test::TempDir dir;
    const auto source = dir / "noisy.mp4";
    const auto make = test::RunProcess(
        "ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc2=s=1280x720:r=25:d=6,noise=alls=40:allf=t",
                   "-f", "lavfi", "-i", "sine=f=440:r=48000:d=6", "-c:v", "libx264", "-preset", "ultrafast",
                   "-crf", "20", "-c:a", "aac", source.string()});
    ASSERT_EQ(make.exit_code, 0) << make.err;
    struct Encoder {
        const char* vcodec;
        const char* probed;
        const char* second_pass; // what the encoder writes in the stream when it read the first pass
        const char* fitting;     // the log's line on the rates
    };
    for (const Encoder& e : {Encoder{"libx264", "h264", "rc=2pass",
                                     "Fitting 1 MB: 4.00 s, video at 1816 kbit/s, sound at 96 kbit/s"},
                             Encoder{"libx265", "hevc", "stats-read=2",
                                     "Fitting 1 MB: 4.00 s, video at 1725 kbit/s, sound at 96 kbit/s"}}) {
        SCOPED_TRACE(e.vcodec);
        const auto out = dir / (std::string("fit-") + e.vcodec + ".mp4");
        const auto run = Convert(source, "H.264 MP4 - Fit 10 MB, up to 480p (*.mp4)", "高画质MP4", out,
                                 {"--target-size", "1", "--start", "1", "--length", "4", "-v", "--no-history",
                                  "--vcodec", e.vcodec});
        ASSERT_EQ(run.exit_code, 0) << run.err;
        const auto size = std::filesystem::file_size(out);
        EXPECT_LE(size, 1000000u);
        EXPECT_GE(size, 900000u);
        std::string errors;
        EXPECT_TRUE(test::DecodesCleanly(out, &errors)) << errors;
        EXPECT_NEAR(test::ProbeDuration(out), 4.0, 0.1);
        EXPECT_EQ(Probe(out, "v:0", "stream=codec_name,width,height"), std::string(e.probed) + ",854,480");
        EXPECT_NE(Bytes(out).find(e.second_pass), std::string::npos);
        EXPECT_NE(run.err.find(e.fitting), std::string::npos) << run.err;
    }

    // A size the length cannot fit is refused before anything is written.
    const auto tiny = dir / "tiny.mp4";
    const auto refused = Convert(source, "H.264 MP4 - Fit 10 MB, up to 480p (*.mp4)", "高画质MP4", tiny,
                                 {"--target-size", "0.02"});
    EXPECT_NE(refused.exit_code, 0);
    EXPECT_NE(refused.err.find("too small"), std::string::npos) << refused.err;
    EXPECT_FALSE(std::filesystem::exists(tiny));
}

// x264 and x265 write their settings into the stream: the quality mode is there, with the
// profile's factor and no bit rate.
TEST(ModernProfilesQuality, TheEncoderRecordsItsConstantRateFactor) {
    struct Expect {
        const char* profile;
        const char* has;
    };
    for (const Expect& e : {Expect{"H.264 MP4 - Quality, Source Size (*.mp4)", "rc=crf mbtree=1 crf=22.0"},
                            Expect{"H.265/HEVC MP4 - Quality, Source Size (*.mp4)", "crf=26.0"}}) {
        test::TempDir dir;
        // The clip is H.264 already: without --no-smart-copy its own stream would be copied.
        const auto run = Convert(test::Media(kClip), e.profile, "高画质MP4", dir.path(), {"--no-smart-copy"});
        ASSERT_EQ(run.exit_code, 0) << run.err;
        const std::string bytes = Bytes(OnlyFile(dir.path()));
        EXPECT_NE(bytes.find(e.has), std::string::npos) << e.profile;
        EXPECT_EQ(bytes.find("bitrate="), std::string::npos) << e.profile << " encoded at a bit rate";
    }
}

TEST(ModernProfilesQuality, ALowerFactorMakesABiggerFile) {
    test::TempDir dir;
    std::uintmax_t sizes[2] = {};
    const char* const factors[2] = {"18", "40"};
    for (int i = 0; i < 2; ++i) {
        const auto out = dir / (std::string("crf") + factors[i] + ".webm");
        const auto run = Convert(test::Media(kClip), "VP9 + Opus WebM Video (*.webm)", "新一代视频", out,
                                 {"--set", std::string("VideoOptions.ConstantRateFactor=") + factors[i]});
        ASSERT_EQ(run.exit_code, 0) << run.err;
        sizes[i] = std::filesystem::file_size(out);
    }
    EXPECT_GT(sizes[0], sizes[1] * 5 / 4) << "factor 18: " << sizes[0] << " bytes, factor 40: " << sizes[1];
}

} // namespace
} // namespace vc
