#pragma once
// Runs of two passes. The first pass goes through the whole conversion without keeping its
// output: it measures the sound's loudness where it reaches the encoder, and lets the video
// encoder learn the pictures for a second pass at a bit rate worked out from a target size. The
// second pass is the conversion proper, with the gain and the statistics the first one gave.
#include <cstdint>
#include <string>

extern "C" {
struct AVFrame;
}

namespace vc {

// The figures of the ebur128 filter, as the first pass last read them.
struct LoudnessReading {
    bool measured = false;
    double integrated_lufs = 0;
    double true_peak_dbtp = 0;
};

// Takes the filter's figures from a frame that went through it; a frame without them changes
// nothing.
void ReadLoudness(const AVFrame* frame, LoudnessReading& reading);

// The highest true peak the normalised sound may reach.
inline constexpr double kPeakCeilingDbtp = -1.0;
// The most the sound is made louder: beyond it, noise and hum rise with it.
inline constexpr double kMaxLoudnessGainDb = 30.0;

struct LoudnessCorrection {
    bool apply = false; // false: the sound stays as it is
    double gain_db = 0;
    bool limit_peaks = false; // the gain would take the peaks over the ceiling
    std::string note;         // what was measured and what is done, for the log
};

LoudnessCorrection PlanLoudnessCorrection(const LoudnessReading& reading, int target_lufs);

// The smallest video bit rate a size is fitted with, and the largest worth asking for.
inline constexpr int64_t kMinFitVideoBps = 50000;
inline constexpr int64_t kMaxFitVideoBps = 50000000;
// Kept aside for the container: a share of the size and about 1 KB a second (an index entry for
// every picture and sound frame, headers).
inline constexpr double kFitSizeShare = 0.96;
inline constexpr int64_t kContainerBps = 8000;

struct SizeFit {
    int64_t video_bps = 0;
    std::string error; // not empty: the size cannot be met
};

// The video bit rate for an output of `target_bytes` holding `seconds` of video and sound at
// `audio_bps`.
SizeFit FitVideoBitrate(int64_t target_bytes, double seconds, int64_t audio_bps);

// "25 MB" (a megabyte being 1,000,000 bytes, as sharing services count).
std::string SizeText(int64_t bytes);

// A private folder for the first pass's output and the encoders' statistics; removed with all it
// holds.
class PassFolder {
public:
    // Throws vc::Error when no folder can be made.
    PassFolder();
    ~PassFolder();
    PassFolder(const PassFolder&) = delete;
    PassFolder& operator=(const PassFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

} // namespace vc
