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

// A limiter takes loudness away with the peaks it holds down, the more so the shorter and
// sharper they are (clicks, claps): where the gain lifts the peaks over the ceiling, the sound is
// measured again after the limiter and the gain raised until it lands on the target, within
// kLoudnessTolerance, or the checks run out.
inline constexpr double kLoudnessTolerance = 0.5;
inline constexpr int kMaxLoudnessChecks = 4;

class LimitedLoudnessSearch {
public:
    LimitedLoudnessSearch(double first_gain_db, int target_lufs);
    // The gain to measure with next; false when the search is over.
    bool Next(double& gain_db) const;
    // What the sound measured after the gain and the limiter.
    void Add(double gain_db, const LoudnessReading& after_limiter);
    // The gain to convert with: the measured one that came nearest the target.
    double gain_db() const { return chosen_gain_; }
    std::string Note() const; // for the log

private:
    int target_;
    double next_gain_;
    double chosen_gain_;
    double chosen_lufs_ = 0;
    bool measured_ = false;
    bool done_ = false;
    int checks_ = 0;
    double last_gain_ = 0, last_lufs_ = 0;
};

// The smallest video bit rate a size is fitted with, and the largest worth asking for.
inline constexpr int64_t kMinFitVideoBps = 50000;
inline constexpr int64_t kMaxFitVideoBps = 50000000;
// Kept aside for the container: a share of the size and about 1 KB a second (an index entry for
// every picture and sound frame, headers).
inline constexpr double kFitSizeShare = 0.96;
inline constexpr int64_t kContainerBps = 8000;
// x265 runs over the rate it is asked for even with its first pass to go by (by about 5% on a
// few seconds of noisy video, where x264 lands under it): it is asked for that much less.
inline constexpr double kX265FitShare = 0.95;

struct SizeFit {
    int64_t video_bps = 0;
    std::string error; // not empty: the size cannot be met
};

// The video bit rate for an output of `target_bytes` holding `seconds` of video and sound at
// `audio_bps`.
SizeFit FitVideoBitrate(int64_t target_bytes, double seconds, int64_t audio_bps);

// The x265 parameter list `given` (key=value pairs joined by ':') with the pass and, when not
// empty, the statistics file added; characters the list gives a meaning to are escaped in the
// file name.
std::string X265PassParameters(const std::string& given, int pass, const std::string& stats_file);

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
