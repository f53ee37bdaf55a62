// Whether a source stream already is what its output asks for: each case changes one thing of a
// matching stream and names the words the log gives for it.
#include "engine/converter/smart_copy.h"

#include <gtest/gtest.h>

#include <functional>

namespace vc {
namespace {

// 1920x1080 H.264 High 4.0 at 25 fps, 4 Mb/s.
CopySource Hd() {
    // The baseline every case starts from; it matches UpTo1080p exactly, so each case's single
    // change decides the outcome alone.
    CopySource s;
    s.codec = AV_CODEC_ID_H264;
    s.bit_rate = 4000000;
    s.width = 1920;
    s.height = 1080;
    s.sar = {1, 1};
    s.rate = {25, 1};
    s.pix_fmt = AV_PIX_FMT_YUV420P;
    // 100, 77 and 66 are H.264's numbers for High, Main and Baseline; level 40 is level 4.0,
    // written as ten times the level.
    s.profile = 100; // High
    s.level = 40;
    return s;
}

// A quality profile up to 1080p with an 8 Mb/s ceiling, in a container of any rate.
CopyTarget UpTo1080p() {
    CopyTarget t;
    t.codec = AV_CODEC_ID_H264;
    t.max_bit_rate = 8000000;
    t.width = 1920;
    t.height = 1080;
    // With box set, the width and height are a ceiling, not an exact size; the "other exact size"
    // case clears it and expects an exact match. No rate is set here.
    t.box = true;
    return t;
}

TEST(SmartCopy, VideoMatchesOnlyWhenNothingWouldChange) {
    static const AVPixelFormat k8Bit[] = {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUV444P, AV_PIX_FMT_NONE};
    struct Case {
        const char* what;
        std::function<void(CopySource&, CopyTarget&)> change;
        // The exact log words expected; an empty string means the stream is copied.
        const char* refusal; // "" for a copy
    };
    // The unknown-bit-rate cases expect the file's bound to stand in when it is given: 6 Mb/s
    // under the 8 Mb/s ceiling copies, 12 Mb/s refuses, and no bound at all refuses. The level
    // cases expect "41" and "4.1" to mean the same level, so 5.1 is refused under 4.1.
    const Case cases[] = {
        {"as asked", [](CopySource&, CopyTarget&) {}, ""},
        {"smaller than the box", [](CopySource& s, CopyTarget&) { s.width = 1280, s.height = 720; }, ""},
        {"no size asked", [](CopySource&, CopyTarget& t) { t.width = t.height = 0; }, ""},
        {"at the ceiling", [](CopySource& s, CopyTarget&) { s.bit_rate = 8000000; }, ""},
        {"no ceiling", [](CopySource& s, CopyTarget& t) { s.bit_rate = 90000000, t.max_bit_rate = 0; }, ""},
        {"other codec", [](CopySource& s, CopyTarget&) { s.codec = AV_CODEC_ID_MPEG4; },
         "it is mpeg4, not h264"},
        {"wider than the box", [](CopySource& s, CopyTarget&) { s.width = 2560, s.height = 1080; },
         "its picture 2560x1080 is larger than the profile's 1920x1080"},
        {"other exact size",
         [](CopySource& s, CopyTarget& t) { t.box = false, s.width = 1280, s.height = 720; },
         "its picture 1280x720 is not the profile's 1920x1080"},
        {"anamorphic in a frame",
         [](CopySource& s, CopyTarget&) {
             // The same 1920x1080 with 4:3 pixels would be shown wider than it is stored, so it is
             // refused and the shape is quoted as 4:3.
             s.sar = {4, 3};
         },
         "its pixels are not square (4:3)"},
        {"above the ceiling", [](CopySource& s, CopyTarget&) { s.bit_rate = 8001000; },
         "its bit rate 8,001 kb/s is above the profile's 8,000 kb/s"},
        {"unknown, small file",
         [](CopySource& s, CopyTarget&) { s.bit_rate = 0, s.bit_rate_bound = 6000000; }, ""},
        {"unknown, large file",
         [](CopySource& s, CopyTarget&) { s.bit_rate = 0, s.bit_rate_bound = 12000000; },
         "its bit rate is unknown and the file's 12,000 kb/s is above the profile's 8,000 kb/s"},
        {"unknown entirely", [](CopySource& s, CopyTarget&) { s.bit_rate = 0; },
         "its bit rate is unknown, so it cannot be held to the profile's 8,000 kb/s"},
        {"slower than a bound",
         [](CopySource&, CopyTarget& t) {
             // With rate_is_bound the target rate is a maximum: the source's 25 fps under 30
             // copies.
             t.rate = {30, 1}, t.rate_is_bound = true;
         },
         ""},
        {"NTSC under a bound of 30",
         [](CopySource& s, CopyTarget& t) {
             // 29.97 fps is below 30, so it copies.
             s.rate = {30000, 1001}, t.rate = {30, 1}, t.rate_is_bound = true;
         },
         ""},
        {"faster than a bound",
         [](CopySource& s, CopyTarget& t) {
             // 50 fps is above a bound of 25 and is refused, with both rates in the text.
             s.rate = {50, 1}, t.rate = {25, 1}, t.rate_is_bound = true;
         },
         "its frame rate 50 fps is above the profile's 25 fps"},
        {"other exact rate",
         [](CopySource&, CopyTarget& t) {
             // Without rate_is_bound the rate must be equal; 25 fps against 30000/1001 is refused,
             // the latter written as 29.97.
             t.rate = {30000, 1001};
         },
         "its frame rate 25 fps is not the profile's 29.97 fps"},
        {"unknown rate",
         [](CopySource& s, CopyTarget& t) {
             // A 0/0 source rate cannot be compared with a requested rate and is refused.
             s.rate = {0, 0}, t.rate = {25, 1};
         },
         "its frame rate is unknown"},
        {"turned", [](CopySource& s, CopyTarget&) { s.turned = true; },
         "it is stored turned (the output's pictures stand upright)"},
        {"10-bit to an 8-bit encoder",
         [](CopySource& s, CopyTarget& t) { s.pix_fmt = AV_PIX_FMT_YUV420P10LE, t.pix_fmts = k8Bit; },
         "its pixel format yuv420p10le is not one the encoder writes"},
        {"forced pixel format", [](CopySource&, CopyTarget& t) { t.pix_fmt = AV_PIX_FMT_YUV444P; },
         "its pixel format yuv420p is not the yuv444p the options ask for"},
        {"within the level", [](CopySource&, CopyTarget& t) { t.codec_level = "41"; }, ""},
        {"above the level", [](CopySource& s, CopyTarget& t) { s.level = 51, t.codec_level = "4.1"; },
         "its H.264 level 5.1 is not within the 4.1 the options ask for"},
        {"Main under High", [](CopySource& s, CopyTarget& t) { s.profile = 77, t.codec_profile = "high"; },
         ""},
        {"High under Main", [](CopySource&, CopyTarget& t) { t.codec_profile = "main"; },
         "its H.264 profile High is not within the main the options ask for"},
        {"High under baseline by number", [](CopySource&, CopyTarget& t) { t.codec_profile = "66"; },
         "its H.264 profile High is not within the 66 the options ask for"},
    };
    for (const Case& c : cases) {
        // Fresh copies for each case keep one case's change from leaking into the next; streaming
        // c.what names the failing case.
        CopySource source = Hd();
        CopyTarget target = UpTo1080p();
        c.change(source, target);
        EXPECT_EQ(CopyRefusal(AVMEDIA_TYPE_VIDEO, source, target), c.refusal) << c.what;
    }
}

TEST(SmartCopy, AudioMatchesTheRateChannelsAndBitRate) {
    CopySource aac;
    aac.codec = AV_CODEC_ID_AAC;
    aac.bit_rate = 128000;
    aac.sample_rate = 48000;
    aac.channels = 2;
    CopyTarget asked;
    asked.codec = AV_CODEC_ID_AAC;
    asked.max_bit_rate = 160000;
    asked.sample_rate = 48000;
    asked.channels = 2;
    // Rate and channels equal and 128 kb/s under the 160 kb/s ceiling, so the copy is allowed.
    EXPECT_EQ(CopyRefusal(AVMEDIA_TYPE_AUDIO, aac, asked), "");
    EXPECT_EQ(CopySourceText(AVMEDIA_TYPE_AUDIO, aac), "aac 48000 Hz 2 channels, 128 kb/s");

    // Each refusal below starts again from aac so that only one field differs.
    CopySource other = aac;
    other.sample_rate = 44100;
    EXPECT_EQ(CopyRefusal(AVMEDIA_TYPE_AUDIO, other, asked),
              "its sample rate 44100 Hz is not the profile's 48000 Hz");
    other = aac;
    other.channels = 6;
    EXPECT_EQ(CopyRefusal(AVMEDIA_TYPE_AUDIO, other, asked), "its 6 channels are not the profile's 2");
    other = aac;
    other.bit_rate = 192000;
    EXPECT_EQ(CopyRefusal(AVMEDIA_TYPE_AUDIO, other, asked),
              "its bit rate 192 kb/s is above the profile's 160 kb/s");
    // A lossless profile asks for no rate, channels or bit rate: any FLAC stream is copied.
    CopySource flac = aac;
    flac.codec = AV_CODEC_ID_FLAC;
    flac.bit_rate = 0;
    flac.sample_rate = 96000;
    // The target names only the codec, so a 96000 Hz stream with an unknown bit rate is still
    // copied.
    CopyTarget lossless;
    lossless.codec = AV_CODEC_ID_FLAC;
    EXPECT_EQ(CopyRefusal(AVMEDIA_TYPE_AUDIO, flac, lossless), "");
    // A codec profile is judged for H.264 only; for another codec it refuses the copy.
    asked.codec_profile = "aac_he";
    // Even a matching stream is refused once a profile is set for a codec other than H.264.
    EXPECT_EQ(CopyRefusal(AVMEDIA_TYPE_AUDIO, aac, asked), "the options set the aac profile or level");
}

TEST(SmartCopy, TheLogShowsTheSourceInFigures) {
    EXPECT_EQ(CopySourceText(AVMEDIA_TYPE_VIDEO, Hd()), "h264 1920x1080 25 fps, 4,000 kb/s");
    CopySource unknown = Hd();
    unknown.bit_rate = 0;
    // Bit rate 0 drops the kb/s part from the text, and 30000/1001 is written as 29.97.
    unknown.rate = {30000, 1001};
    EXPECT_EQ(CopySourceText(AVMEDIA_TYPE_VIDEO, unknown), "h264 1920x1080 29.97 fps");
    // Rounded to the nearest kb/s with comma grouping: 999 b/s gives 1, and 1,234,567.89 gives
    // 1,234,568.
    EXPECT_EQ(KilobitText(999), "1 kb/s");
    EXPECT_EQ(KilobitText(1234567890), "1,234,568 kb/s");
}

} // namespace
} // namespace vc
