// Smart copy through `vconv convert --profile` (without a task, so -v prints the run's log): a stream that
// already is what the profile asks for reaches the output packet for packet, one that is not (too large a
// picture, too high a bit rate, a filter or a start past 0 in the way) is re-encoded, and the log says which
// and why. Judged by ffmpeg's packet and picture checksums and ffprobe.
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace vc {
namespace {

constexpr const char* kUpTo720p = "H.264 MP4 - Quality, up to 720p (*.mp4)"; // 1280x720 box, 5,000 kb/s
constexpr const char* kQualityMp4 = "高画质MP4";

test::ProcessResult Convert(const std::filesystem::path& source, const std::filesystem::path& out,
                            const std::string& profile, const std::string& category,
                            const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {"convert",     source.string(),      "-o",     out.string(), "--profile",
                                     profile,       "--profile-category", category, "-q",         "-v",
                                     "--no-history"};
    args.insert(args.end(), extra.begin(), extra.end());
    return test::RunProcess(test::VconvPath().string(), args, std::chrono::seconds(240));
}

void Make(const std::filesystem::path& out, const std::vector<std::string>& args) {
    std::vector<std::string> all = {"-nostdin", "-v", "error", "-y"};
    all.insert(all.end(), args.begin(), args.end());
    all.push_back(out.string());
    const auto run = test::RunProcess("ffmpeg", all);
    ASSERT_EQ(run.exit_code, 0) << run.err;
}

// ffmpeg's checksum lines of a stream, the time stamps left out: "size, hash" of each packet
// (`copy`) or of each decoded picture.
std::vector<std::string> Checksums(const std::filesystem::path& file, const char* stream, bool copy) {
    std::vector<std::string> args = {"-nostdin", "-v", "error", "-i", file.string(), "-map", stream};
    if (copy)
        args.insert(args.end(), {"-c", "copy"});
    args.insert(args.end(), {"-f", "framemd5", "-"});
    const auto run = test::RunProcess("ffmpeg", args);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    std::vector<std::string> sums;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        // stream, dts, pts, duration, size, hash
        const size_t cut = line.rfind(',', line.rfind(',') - 1);
        sums.push_back(line.substr(cut + 1));
    }
    return sums;
}

double StartTime(const std::filesystem::path& file, const char* stream) {
    return std::stod(test::Ffprobe(file, {"-select_streams", stream, "-show_entries", "stream=start_time"}));
}

// The log line of input stream #0:`index`, or "" when there is none.
std::string LogLine(const std::string& log, int index) {
    const std::string head = "Stream #0:" + std::to_string(index) + " (";
    const size_t at = log.find(head);
    return at == std::string::npos ? std::string() : log.substr(at, log.find('\n', at) - at);
}

// 1.5 s of 320x240 H.264 at 30 fps whose sound (AAC, 44.1 kHz) starts 0.1 s later.
const char* const kSmallClip = "late_sound_30fps.mp4";

TEST(SmartCopy, AMatchingH264StreamIsCopiedBitForBitBesideReencodedSound) {
    test::TempDir dir;
    const auto source = test::Media(kSmallClip);
    const auto out = dir / "copied.mp4";
    const auto run = Convert(source, out, kUpTo720p, kQualityMp4);
    ASSERT_EQ(run.exit_code, 0) << run.err;

    EXPECT_TRUE(LogLine(run.err, 0).starts_with("Stream #0:0 (h264 320x240 30 fps, "));
    EXPECT_TRUE(LogLine(run.err, 0).ends_with(") copied: it already matches the profile")) << run.err;
    EXPECT_EQ(LogLine(run.err, 1).substr(LogLine(run.err, 1).find(')') + 2),
              "re-encoded: its sample rate 44100 Hz is not the profile's 48000 Hz")
        << run.err;

    const auto packets = Checksums(source, "0:v:0", true);
    ASSERT_FALSE(packets.empty());
    EXPECT_EQ(Checksums(out, "0:v:0", true), packets);
    EXPECT_EQ(
        test::Ffprobe(out, {"-select_streams", "a:0", "-show_entries", "stream=codec_name,sample_rate"}),
        "aac,48000\n");
    std::string errors;
    EXPECT_TRUE(test::DecodesCleanly(out, &errors)) << errors;

    // In step as a full re-encode puts them: the sound's start against the picture's.
    const auto encoded = dir / "encoded.mp4";
    const auto again = Convert(source, encoded, kUpTo720p, kQualityMp4, {"--no-smart-copy"});
    ASSERT_EQ(again.exit_code, 0) << again.err;
    EXPECT_EQ(LogLine(again.err, 0), "") << "no choice is logged without smart copy";
    EXPECT_NE(Checksums(encoded, "0:v:0", true), packets);
    const double copied_gap = StartTime(out, "a:0") - StartTime(out, "v:0");
    const double encoded_gap = StartTime(encoded, "a:0") - StartTime(encoded, "v:0");
    EXPECT_LT(std::fabs(copied_gap - encoded_gap), 1.0 / 30) << copied_gap << " against " << encoded_gap;
}

TEST(SmartCopy, AStreamLargerOrRicherThanTheProfileIsReencoded) {
    struct Case {
        const char* what;
        std::vector<std::string> make;
        const char* reason; // the end of the log line
        const char* size;   // of the output
    };
    const Case cases[] = {
        {"a picture larger than the box",
         {"-f", "lavfi", "-i", "testsrc2=s=1440x1080:r=25:d=0.4", "-c:v", "libx264", "-preset", "ultrafast"},
         "is larger than the profile's 1280x720",
         "960,720\n"},
        {"a bit rate above the profile's",
         {"-f", "lavfi", "-i", "testsrc2=s=320x240:r=25:d=0.6,noise=alls=80:allf=t", "-c:v", "libx264",
          "-preset", "ultrafast", "-qp", "0"},
         "is above the profile's 5,000 kb/s",
         "320,240\n"},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        const auto source = dir / "source.mp4";
        Make(source, c.make);
        const auto out = dir / "out.mp4";
        const auto run = Convert(source, out, kUpTo720p, kQualityMp4);
        ASSERT_EQ(run.exit_code, 0) << c.what << ": " << run.err;
        const std::string line = LogLine(run.err, 0);
        EXPECT_NE(line.find(") re-encoded: "), std::string::npos) << c.what << ": " << run.err;
        EXPECT_TRUE(line.ends_with(c.reason)) << c.what << ": " << line;
        EXPECT_EQ(test::Ffprobe(out, {"-select_streams", "v:0", "-show_entries", "stream=width,height"}),
                  c.size)
            << c.what;
        EXPECT_NE(Checksums(out, "0:v:0", true), Checksums(source, "0:v:0", true)) << c.what;
    }
}

// Sound that already matches is still re-encoded when its loudness is normalised; the pictures
// are copied as before.
TEST(SmartCopy, NormalisedSoundIsReencoded) {
    test::TempDir dir;
    const auto out = dir / "loud.mp4";
    const auto run =
        Convert(test::Media("hd720_h264_aac.mp4"), out, kUpTo720p, kQualityMp4, {"--loudness", "sharing"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_TRUE(LogLine(run.err, 0).ends_with("copied: it already matches the profile")) << run.err;
    EXPECT_TRUE(LogLine(run.err, 1).ends_with("re-encoded: the loudness is normalised")) << run.err;
    std::string errors;
    EXPECT_TRUE(test::DecodesCleanly(out, &errors)) << errors;
}

// What changes the pictures, or the start a copy cannot keep, makes a re-encode; a classic profile
// copies only when asked to.
TEST(SmartCopy, OptionsDecideWhetherAMatchingStreamIsCopied) {
    struct Case {
        const char* profile;
        const char* category;
        std::vector<std::string> extra;
        const char* video; // the end of stream #0:0's log line; "" for none
    };
    const Case cases[] = {
        {kUpTo720p,
         kQualityMp4,
         {"--start", "0.5"},
         "re-encoded: the conversion starts past the beginning, where a copy could start only at a key "
         "frame"},
        {kUpTo720p, kQualityMp4, {"--vflip"}, "re-encoded: the video filters change the pictures"},
        // A bit rate set for the run bounds the copy below the quality profile's ceiling.
        {kUpTo720p, kQualityMp4, {"--set", "VideoOptions.Bitrate=50000"}, "is above the profile's 50 kb/s"},
        {"Apple TV H264 Video(320x240)", "Apple TV", {}, ""},
        {"Apple TV H264 Video(320x240)",
         "Apple TV",
         {"--smart-copy"},
         "copied: it already matches the profile"},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        const auto out = dir / "out.mp4";
        const auto run = Convert(test::Media(kSmallClip), out, c.profile, c.category, c.extra);
        ASSERT_EQ(run.exit_code, 0) << run.err;
        const std::string line = LogLine(run.err, 0);
        EXPECT_TRUE(line.ends_with(c.video))
            << c.profile << " " << ::testing::PrintToString(c.extra) << ": " << line;
        if (*c.video == '\0') {
            EXPECT_EQ(line, "") << c.profile;
        }
        std::string errors;
        EXPECT_TRUE(test::DecodesCleanly(out, &errors)) << errors;
    }
    const auto both =
        test::RunProcess(test::VconvPath().string(), {"convert", test::Media(kSmallClip).string(), "-o",
                                                      "x.mp4", "--smart-copy", "--no-smart-copy"});
    EXPECT_EQ(both.exit_code, 2);
    EXPECT_NE(both.err.find("--smart-copy and --no-smart-copy exclude each other"), std::string::npos)
        << both.err;
}

// A transport stream holds H.264 as a byte stream and AAC with ADTS headers; in MP4 both are
// copied into the forms that container stores, and decode to the same pictures.
TEST(SmartCopy, StreamsOfATransportStreamAreCopiedIntoMp4) {
    test::TempDir dir;
    const auto source = dir / "source.ts";
    Make(source, {"-f",      "lavfi",     "-i",   "testsrc2=s=640x360:r=25:d=1",
                  "-f",      "lavfi",     "-i",   "sine=f=440:r=48000:d=1",
                  "-ac",     "2",         "-c:v", "libx264",
                  "-preset", "ultrafast", "-g",   "10",
                  "-c:a",    "aac",       "-b:a", "128k",
                  "-f",      "mpegts"});
    const auto out = dir / "out.mp4";
    const auto run = Convert(source, out, kUpTo720p, kQualityMp4);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_TRUE(LogLine(run.err, 0).ends_with("copied: it already matches the profile")) << run.err;
    EXPECT_TRUE(LogLine(run.err, 1).ends_with("copied: it already matches the profile")) << run.err;
    std::string errors;
    EXPECT_TRUE(test::DecodesCleanly(out, &errors)) << errors;
    EXPECT_EQ(test::Ffprobe(out, {"-show_entries", "stream=codec_name,codec_tag_string"}),
              "h264,avc1\naac,mp4a\n");
    EXPECT_EQ(Checksums(out, "0:v:0", false), Checksums(source, "0:v:0", false));
    EXPECT_EQ(Checksums(out, "0:a:0", false).size(), Checksums(source, "0:a:0", false).size());
}

} // namespace
} // namespace vc
