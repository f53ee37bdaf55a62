/*
 * Tests the output size estimate. EstimateOutputSize multiplies the summed video and audio kbit/s
 * by the kept length and divides by 8 bits, unless a target size overrides the result.
 * ProfileOutputRates takes those rates from a profile, or from the source's rates where streams
 * are copied.
 */
#include "model/profiles/size_estimate.h"

#include "model/profiles/profile.h"
#include "model/profiles/target_profiles.h"

#include <gtest/gtest.h>

namespace vc {
namespace {

TEST(SizeEstimate, RatesTimesTheKeptLength) {
    struct Case {
        const char* what;
        TOutputRates rates;
        int64_t length_us;
        int64_t bytes;
        bool about;
    };
    // Bytes = (video + audio) kbit/s × 125 × seconds: (1000 + 128) × 125 × 60 = 8460000, and 800 ×
    // 125 × 0.5 = 50000. A target of 25 gives 25 × 1000000 bytes whatever the length.
    const Case cases[] = {
        {"1000 + 128 kbit/s for 60 s", {1000, 128, 0, false}, 60'000'000, 8'460'000, false},
        {"sound only, 128 kbit/s for 90 s", {0, 128, 0, false}, 90'000'000, 1'440'000, false},
        {"by quality: the profile's rates, about", {5000, 160, 0, true}, 10'000'000, 6'450'000, true},
        {"a trimmed half second", {800, 0, 0, false}, 500'000, 50'000, false},
        {"a target size whatever the length", {2000, 128, 25, false}, 3'600'000'000, 25'000'000, false},
        {"no length: no estimate", {1000, 128, 0, false}, 0, 0, false},
        {"a negative length: no estimate", {1000, 128, 0, false}, -5, 0, false},
        {"no rates: no estimate", {0, 0, 0, true}, 60'000'000, 0, false},
        {"a negative rate counts as none", {-300, 64, 0, false}, 8'000'000, 64'000, false},
    };
    // A zero or negative length, or no rate at all, gives 0 bytes with about cleared, even when
    // the rates were marked about.
    for (const Case& c : cases) {
        const TSizeEstimate e = EstimateOutputSize(c.rates, c.length_us);
        EXPECT_EQ(e.bytes, c.bytes) << c.what;
        EXPECT_EQ(e.about, c.about) << c.what;
    }
}

TEST(SizeEstimate, ProfileRates) {
    TAVCustomAudioProfile mp3;
    mp3.SetAudioEncoder(TAVCustomAudioProfile::MP3);
    mp3.SetAudioBitrate(192);
    // 900 and 256 are the source's video and audio rates, used only for copied streams; an audio
    // profile reports no video rate.
    TOutputRates r = ProfileOutputRates(&mp3, 900, 256);
    EXPECT_EQ(r.video_kbps, 0);
    EXPECT_EQ(r.audio_kbps, 192);
    EXPECT_FALSE(r.about);

    TAVCustomVideoProfile video;
    video.SetVideoEncoder(TAVCustomVideoProfile::H264);
    video.SetVideoBitrate(1200);
    video.SetAudioEncoder(TAVCustomAudioProfile::AAC);
    video.SetAudioBitrate(128);
    r = ProfileOutputRates(&video, 900, 256);
    EXPECT_EQ(r.video_kbps, 1200);
    EXPECT_EQ(r.audio_kbps, 128);
    EXPECT_FALSE(r.about);

    // By quality the bit rate is a guess; a target size is the size; copied streams keep the
    // source's rates; a profile that may copy a fitting stream is a guess too.
    video.SetRateControl(TAVCustomVideoProfile::rcQuality);
    EXPECT_TRUE(ProfileOutputRates(&video, 900, 256).about);
    video.SetRateControl(TAVCustomVideoProfile::rcTargetSize);
    video.SetTargetSize(40);
    EXPECT_EQ(ProfileOutputRates(&video, 900, 256).target_mb, 40);
    video.SetRateControl(TAVCustomVideoProfile::rcBitrate);
    video.SetVideoEncoder(TAVCustomVideoProfile::VIDEO_COPY);
    video.SetAudioEncoder(TAVCustomAudioProfile::AUDIO_COPY);
    r = ProfileOutputRates(&video, 900, 256);
    EXPECT_EQ(r.video_kbps, 900);
    EXPECT_EQ(r.audio_kbps, 256);
    EXPECT_TRUE(r.about);
    mp3.SetSmartCopy(true);
    EXPECT_TRUE(ProfileOutputRates(&mp3, 0, 0).about);

    // Targets and no profile at all give nothing to estimate from.
    TAVDvdProfile dvd;
    // Target profiles and a null profile both give rates that estimate to 0 bytes.
    EXPECT_EQ(EstimateOutputSize(ProfileOutputRates(&dvd, 900, 256), 60'000'000).bytes, 0);
    EXPECT_EQ(EstimateOutputSize(ProfileOutputRates(nullptr, 900, 256), 60'000'000).bytes, 0);
}

} // namespace
} // namespace vc
