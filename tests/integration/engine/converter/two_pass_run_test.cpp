// Runs of two passes through the converter: the loudness is measured over the part converted and
// the output lands on the target (judged by the ebur128 filter of the ffmpeg program, on the
// decoded output); Stop and Pause work in the measuring pass as in any run.
#include "conversion_harness.h"
#include "support/slow_file_stream.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QObject>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>

namespace vc::test {
namespace {

// A figure of the first sound track from the filter's summary (the integrated loudness, or with
// `true_peak` the true peak in dBTP); NaN when none.
double MeasuredLoudness(const std::filesystem::path& file, bool true_peak = false) {
    const ProcessResult r =
        RunProcess("ffmpeg", {"-nostdin", "-hide_banner", "-nostats", "-i", file.string(), "-map", "0:a:0",
                              "-af", "ebur128=peak=true", "-f", "null", "-"});
    const size_t summary = r.err.find(true_peak ? "True peak:" : "Integrated loudness:");
    const char* key = true_peak ? "Peak:" : "I:";
    const size_t at = summary == std::string::npos ? summary : r.err.find(key, summary);
    if (r.exit_code != 0 || at == std::string::npos)
        return std::nan("");
    return std::strtod(r.err.c_str() + at + std::strlen(key), nullptr);
}

struct LoudnessRun {
    TAVConverter converter;
    RunRecord record;
    std::mutex log_mutex;
    std::string log;

    LoudnessRun(const std::string& input, const std::filesystem::path& output, int target) {
        auto* o = converter.ConvertOptions();
        o->VideoOptions()->SetEncoderVideoCodecName("mpeg4");
        o->AudioOptions()->SetEncoderAudioCodecName("aac");
        o->AudioOptions()->SetBitrate(128000);
        o->AudioOptions()->SetLoudnessTarget(target);
        converter.SetInputFiles({QString::fromStdString(input)});
        converter.SetOutputFiles({QString::fromStdString(output.string())});
        Record(converter, record);
        QObject::connect(
            &converter, &TAVConverter::OnLog, &converter,
            [this](int, const QString& line) {
                std::lock_guard lock(log_mutex);
                log += line.toStdString();
            },
            Qt::DirectConnection);
    }
    std::string Log() {
        std::lock_guard lock(log_mutex);
        return log;
    }
};

TEST(TwoPassRun, LoudnessLandsOnTheTargetForSharingAndBroadcast) {
    TempDir dir;
    const double source = MeasuredLoudness(Media("h264_aac.mp4")); // full-scale tones, about -1 LUFS
    ASSERT_GT(source, -5.0);
    for (const int target : {TAudioOptions::kLoudnessSharing, TAudioOptions::kLoudnessBroadcast}) {
        SCOPED_TRACE(target);
        const auto output = dir / ("out" + std::to_string(-target) + ".mp4");
        LoudnessRun run(Media("h264_aac.mp4").string(), output, target);
        ASSERT_TRUE(RunToEnd(run.converter));
        EXPECT_EQ(run.record.completed, 1);
        EXPECT_TRUE(run.converter.LastError().empty()) << run.converter.LastError();
        EXPECT_NEAR(MeasuredLoudness(output), target, 1.0);
        EXPECT_NE(run.Log().find("Loudness: measured"), std::string::npos) << run.Log();
        EXPECT_NEAR(ProbeDuration(output), 5.0, 0.2); // the second pass converted all of it
        EXPECT_EQ(run.converter.Progress(), 100);
    }
}

// Loud for 2 s, then 30 dB quieter: converted from 2 s on, only the quiet part may be measured;
// measured over the whole file the output would stay about 30 LU under the target.
TEST(TwoPassRun, OnlyThePartConvertedIsMeasured) {
    TempDir dir;
    const auto source = dir / "loud_then_quiet.wav";
    ASSERT_EQ(RunProcess("ffmpeg", {"-nostdin", "-v", "error", "-f", "lavfi", "-i",
                                    "aevalsrc=if(lt(t\\,2)\\,0.9\\,0.028)*sin(2*PI*440*t):s=48000:d=5", "-ac",
                                    "2", source.string()})
                  .exit_code,
              0);
    const auto output = dir / "quiet_part.m4a";
    LoudnessRun run(source.string(), output, TAudioOptions::kLoudnessBroadcast);
    run.converter.ConvertOptions()->SetStartTime(2500000);
    run.converter.ConvertOptions()->SetRecordingTime(2000000);
    ASSERT_TRUE(RunToEnd(run.converter));
    ASSERT_EQ(run.record.completed, 1) << run.converter.LastError();
    EXPECT_NEAR(ProbeDuration(output), 2.0, 0.1);
    EXPECT_NEAR(MeasuredLoudness(output), -23.0, 1.0);
}

// Clicks: short bursts that fall away within about 10 ms, twice a second. The gain that brings
// them to -16 LUFS lifts their peaks 12 dB over the ceiling, and the limiter holding them takes
// about 2.5 LU away again; measured after the limiter, the gain is raised until the output lands.
TEST(TwoPassRun, PeakySoundReachesTheTargetWithItsPeaksUnderTheCeiling) {
    TempDir dir;
    const auto source = dir / "clicks.wav";
    ASSERT_EQ(RunProcess("ffmpeg", {"-nostdin", "-v", "error", "-f", "lavfi", "-i",
                                    "aevalsrc=0.3*exp(-mod(t\\,0.5)/0.012)*sin(2*PI*1000*t):s=48000:d=6",
                                    "-ac", "2", source.string()})
                  .exit_code,
              0);
    ASSERT_LT(MeasuredLoudness(source), -30.0);
    const auto output = dir / "clicks.flac";
    LoudnessRun run(source.string(), output, TAudioOptions::kLoudnessSharing);
    run.converter.ConvertOptions()->AudioOptions()->SetEncoderAudioCodecName("flac");
    ASSERT_TRUE(RunToEnd(run.converter));
    ASSERT_EQ(run.record.completed, 1) << run.converter.LastError();
    EXPECT_NEAR(MeasuredLoudness(output), -16.0, 1.0) << run.Log();
    EXPECT_LE(MeasuredLoudness(output, true), -0.9);
    EXPECT_NE(run.Log().find("Loudness after the peak limiter"), std::string::npos) << run.Log();
    EXPECT_NEAR(ProbeDuration(output), 6.0, 0.1);
    EXPECT_EQ(run.converter.Progress(), 100);
}

// A slowly read "stream:" source: the measuring pass can be paused and stopped like any run, and
// the second pass reads the source again from its start.
struct SlowLoudnessRun {
    TempDir dir;
    SlowSource source{Media("h264_aac.mp4"), std::chrono::microseconds(1500), 512};
    std::filesystem::path output = dir / "out.m4a";
    LoudnessRun run{source.Url(), output, TAudioOptions::kLoudnessSharing};

    bool WaitFor(const std::function<bool()>& done) {
        for (int i = 0; i < 3000 && !done(); ++i)
            run.converter.WaitForIdle(10);
        return done();
    }
};

TEST(TwoPassRun, StopInTheMeasuringPassEndsTheRunWithoutAnOutput) {
    CountingSemaphore sem(1);
    SlowLoudnessRun slow;
    slow.run.converter.ConvertOptions()->VideoOptions()->SetVideoDisable(true);
    slow.run.converter.Start(&sem);
    ASSERT_TRUE(slow.WaitFor([&] { return slow.source.stream->BytesRead() > 100000; }));
    ASSERT_TRUE(slow.run.converter.IsBusy());
    EXPECT_LT(slow.run.converter.Progress(), 50); // the first of two halves
    slow.run.converter.Stop();
    ASSERT_TRUE(slow.run.converter.WaitForIdle(30000));
    EXPECT_EQ(slow.run.record.stopped, 1);
    EXPECT_EQ(slow.run.record.completed, 0);
    EXPECT_EQ(sem.Available(), 1);
    EXPECT_FALSE(std::filesystem::exists(slow.output));
    EXPECT_EQ(slow.run.Log().find("Second pass"), std::string::npos);
}

TEST(TwoPassRun, PauseInTheMeasuringPassThenResumeFinishesBothPasses) {
    CountingSemaphore sem(1);
    SlowLoudnessRun slow;
    slow.run.converter.ConvertOptions()->VideoOptions()->SetVideoDisable(true);
    slow.run.converter.Start(&sem);
    ASSERT_TRUE(slow.WaitFor([&] { return slow.source.stream->BytesRead() > 100000; }));
    slow.run.converter.Pause();
    ASSERT_TRUE(slow.WaitFor([&] { return slow.run.converter.State() == TAVConverter::cvPaused; }));
    EXPECT_EQ(sem.Available(), 1);
    slow.run.converter.Resume();
    ASSERT_TRUE(slow.run.converter.WaitForIdle(120000));
    EXPECT_EQ(slow.run.record.completed, 1) << slow.run.converter.LastError();
    EXPECT_EQ(sem.Available(), 1);
    EXPECT_NEAR(ProbeDuration(slow.output), 5.0, 0.2);
    EXPECT_NEAR(MeasuredLoudness(slow.output), -16.0, 1.0);
}

} // namespace
} // namespace vc::test
