// The figures a run of two passes works out between them: the loudness correction from what the
// measuring pass read, and the video bit rate that fits a size.
#include "engine/converter/two_pass.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/dict.h>
#include <libavutil/frame.h>
}

#include <cmath>
#include <memory>

namespace vc {
namespace {

LoudnessReading Measured(double lufs, double peak_dbtp) {
    LoudnessReading r;
    r.measured = true;
    r.integrated_lufs = lufs;
    r.true_peak_dbtp = peak_dbtp;
    return r;
}

TEST(LoudnessCorrection, GainReachesTheTargetAndPeaksOverTheCeilingAreLimited) {
    struct Case {
        double lufs, peak;
        int target;
        double gain;
        bool limit;
    };
    const Case cases[] = {
        {-0.9, 4.3, -16, -15.1, false},   // a full-scale tone made quieter
        {-30.0, -16.0, -16, 14.0, false}, // -16 + 14 = -2 dBTP: under the ceiling
        {-30.0, -6.0, -16, 14.0, true},   // -6 + 14 = +8 dBTP: held by the limiter
        {-23.0, -1.5, -23, 0.0, false},
        {-20.0, -0.5, -16, 4.0, true},
        {-65.0, -40.0, -16, kMaxLoudnessGainDb, false}, // no more than the cap
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lufs);
        const LoudnessCorrection plan = PlanLoudnessCorrection(Measured(c.lufs, c.peak), c.target);
        EXPECT_TRUE(plan.apply);
        EXPECT_NEAR(plan.gain_db, c.gain, 1e-9);
        EXPECT_EQ(plan.limit_peaks, c.limit);
        EXPECT_NE(plan.note.find("measured"), std::string::npos) << plan.note;
    }
    EXPECT_NE(PlanLoudnessCorrection(Measured(-65.0, -40.0), -16).note.find("below the target"),
              std::string::npos);
}

TEST(LoudnessCorrection, SilenceAndNothingMeasuredAreLeftAlone) {
    for (const LoudnessReading& r :
         {LoudnessReading{}, Measured(-70.0, -90.0), Measured(-HUGE_VAL, -HUGE_VAL)}) {
        const LoudnessCorrection plan = PlanLoudnessCorrection(r, -16);
        EXPECT_FALSE(plan.apply);
        EXPECT_EQ(plan.gain_db, 0);
        EXPECT_FALSE(plan.note.empty());
    }
}

// The search after the limiter, against models of what a limiter leaves: loudness follows the gain
// up to where the limiter starts, then rises `rate` LU for each dB more.
TEST(LimitedLoudness, TheGainRisesUntilTheSoundLandsOnTheTargetOrTheCapStopsIt) {
    struct Case {
        const char* what;
        double knee_gain, knee_lufs, rate; // the model
        double first_gain;
        bool reached; // within kLoudnessTolerance of -16
    };
    const Case cases[] = {
        {"held a little", 10.0, -17.5, 0.5, 13.5, true},
        {"held hard", 10.0, -19.0, 0.25, 13.0, true},
        {"not held", 40.0, 14.0, 1.0, 10.0, true}, // below the knee: one check confirms
        {"a click the limiter flattens", 10.0, -23.0, 0.05, 20.5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto model = [&](double g) {
            return g <= c.knee_gain ? c.knee_lufs - (c.knee_gain - g)
                                    : c.knee_lufs + (g - c.knee_gain) * c.rate;
        };
        LimitedLoudnessSearch search(c.first_gain, -16);
        double gain = 0;
        int checks = 0;
        while (search.Next(gain)) {
            ASSERT_LE(gain, kMaxLoudnessGainDb);
            search.Add(gain, Measured(model(gain), -1.0));
            ASSERT_LE(++checks, kMaxLoudnessChecks);
        }
        EXPECT_GE(checks, 1);
        EXPECT_EQ(std::abs(model(search.gain_db()) + 16) <= kLoudnessTolerance, c.reached)
            << model(search.gain_db());
        // The gain chosen is one that was measured, the nearest the target.
        EXPECT_GE(search.gain_db(), c.first_gain);
        EXPECT_EQ(search.Note().find("below the target") != std::string::npos, !c.reached) << search.Note();
    }
    // Nothing measured after the limiter: the first plan stays.
    LimitedLoudnessSearch silent(12.0, -16);
    silent.Add(12.0, LoudnessReading{});
    double gain = 0;
    EXPECT_FALSE(silent.Next(gain));
    EXPECT_EQ(silent.gain_db(), 12.0);
}

TEST(LoudnessReading, TakesTheFiltersFiguresAndKeepsThemOverFramesWithout) {
    std::unique_ptr<AVFrame, void (*)(AVFrame*)> frame(av_frame_alloc(),
                                                       [](AVFrame* f) { av_frame_free(&f); });
    LoudnessReading r;
    ReadLoudness(frame.get(), r);
    EXPECT_FALSE(r.measured);
    av_dict_set(&frame->metadata, "lavfi.r128.I", "-18.25", 0);
    av_dict_set(&frame->metadata, "lavfi.r128.true_peak", "0.5", 0);
    ReadLoudness(frame.get(), r);
    EXPECT_TRUE(r.measured);
    EXPECT_DOUBLE_EQ(r.integrated_lufs, -18.25);
    EXPECT_NEAR(r.true_peak_dbtp, -6.02, 0.01);
    av_dict_free(&frame->metadata);
    ReadLoudness(frame.get(), r);
    EXPECT_DOUBLE_EQ(r.integrated_lufs, -18.25);
}

TEST(SizeFit, VideoGetsWhatTheSizeLeavesAfterSoundAndContainer) {
    // 25 MB over 10 minutes with sound at 128 kbit/s.
    const SizeFit fit = FitVideoBitrate(25000000, 600, 128000);
    ASSERT_TRUE(fit.error.empty()) << fit.error;
    const double total_bits = static_cast<double>(fit.video_bps + 128000 + kContainerBps) * 600;
    EXPECT_LT(total_bits / 8, 25000000.0);
    EXPECT_GT(total_bits / 8, 0.95 * 25000000.0);

    EXPECT_EQ(FitVideoBitrate(1000000000, 1, 0).video_bps, kMaxFitVideoBps);

    const SizeFit small = FitVideoBitrate(1000000, 3600, 128000);
    EXPECT_EQ(small.video_bps, 0);
    EXPECT_NE(small.error.find("1 MB is too small"), std::string::npos) << small.error;
    EXPECT_NE(small.error.find("at least"), std::string::npos) << small.error;

    EXPECT_NE(FitVideoBitrate(1000000, 0, 0).error.find("not known"), std::string::npos);
}

// The list as libx265's wrapper reads it (key=value pairs split at ':'): the profile's own
// parameters stay, and a statistics file whose name holds the separators arrives whole.
TEST(X265Passes, PassAndStatisticsJoinTheGivenParameters) {
    struct Case {
        const char* given;
        int pass;
        const char* stats;
        const char* log_level; // nullptr: not in the list
    };
    for (const Case& c :
         {Case{"log-level=warning", 1, "/tmp/a:b=c\\d'e/x265-0.log", "warning"},
          Case{"", 2, "/tmp/vconv-pass-1/x265-1.log", nullptr}, Case{"log-level=error:", 2, "", "error"}}) {
        SCOPED_TRACE(c.given);
        AVDictionary* dict = nullptr;
        ASSERT_EQ(
            av_dict_parse_string(&dict, X265PassParameters(c.given, c.pass, c.stats).c_str(), "=", ":", 0),
            0);
        const AVDictionaryEntry* pass = av_dict_get(dict, "pass", nullptr, 0);
        const AVDictionaryEntry* stats = av_dict_get(dict, "stats", nullptr, 0);
        const AVDictionaryEntry* level = av_dict_get(dict, "log-level", nullptr, 0);
        EXPECT_STREQ(pass ? pass->value : "", std::to_string(c.pass).c_str());
        EXPECT_STREQ(stats ? stats->value : "", c.stats);
        EXPECT_STREQ(level ? level->value : nullptr, c.log_level);
        EXPECT_EQ(av_dict_count(dict), 1 + (*c.stats ? 1 : 0) + (c.log_level ? 1 : 0));
        av_dict_free(&dict);
    }
}

} // namespace
} // namespace vc
