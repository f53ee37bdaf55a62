/*
 * Checks a conversion's options against the ranges declared in option_bounds.h and words the first
 * value out of range for the user. FindOptionOutOfBounds tests the options in a fixed order and
 * returns on the first failure, so each message names one value. DescribeOutOfBounds turns that
 * result into a sentence. The helpers in the anonymous namespace build the value and range texts.
 */
#include "engine/options/option_bounds.h"

#include "engine/options/audio_options.h"
#include "engine/options/convert_options.h"
#include "engine/options/video_options.h"

#include <algorithm>
#include <limits>

namespace vc {
namespace {

// Shows microseconds as seconds, with up to 12 significant digits: -1500000 gives "-1.5".
std::string Seconds(qint64 us) {
    return QString::number(static_cast<double>(us) / 1000000.0, 'g', 12).toStdString();
}

// Values are widened to long long, so a qint64 option such as TargetSize compares without
// narrowing.
std::optional<OptionOutOfBounds> Outside(const char* path, long long value, long long low, long long high,
                                         const std::string& range) {
    if (value >= low && value <= high)
        return std::nullopt;
    return OptionOutOfBounds{QString::fromLatin1(path), std::to_string(value), range};
}

std::string FromTo(long long low, long long high) {
    return "from " + std::to_string(low) + " to " + std::to_string(high);
}

} // namespace

int ClampThreadCount(int n) {
    // n = 40 gives 32 and -3 gives 0, the same range that FindOptionOutOfBounds checks for
    // ThreadCount.
    return std::clamp(n, 0, kMaxThreadCount);
}

std::optional<OptionOutOfBounds> FindOptionOutOfBounds(const TAVConvertOptions& o) {
    // Times are checked first and reported in seconds. A RecordingTime of 0 is refused, while its
    // default, the largest qint64, passes.
    if (o.StartTime() < 0)
        return OptionOutOfBounds{"StartTime", Seconds(o.StartTime()), "0 seconds or more"};
    if (o.RecordingTime() <= 0)
        return OptionOutOfBounds{"RecordingTime", Seconds(o.RecordingTime()), "more than 0 seconds"};
    const TVideoOptions* v = o.VideoOptions();
    const TAudioOptions* a = o.AudioOptions();
    const long long most = std::numeric_limits<int>::max();
    // Every Outside call in the list is evaluated before the loop runs, and the first non-empty
    // result in list order is returned.
    for (auto problem :
         {Outside("ThreadCount", o.ThreadCount(), 0, kMaxThreadCount, FromTo(0, kMaxThreadCount)),
          Outside("VideoOptions.FrameWidth", v->FrameWidth(), 0, kMaxFrameSide,
                  FromTo(0, kMaxFrameSide) + " (0 keeps the source's)"),
          Outside("VideoOptions.FrameHeight", v->FrameHeight(), 0, kMaxFrameSide,
                  FromTo(0, kMaxFrameSide) + " (0 keeps the source's)"),
          Outside("VideoOptions.Bitrate", v->Bitrate(), 0, most, "0 or more"),
          Outside("VideoOptions.TargetSize", v->TargetSize(), 0, std::numeric_limits<qint64>::max(),
                  "0 or more"),
          Outside("SmartCopyVideoBitrate", o.SmartCopyVideoBitrate(), 0, most,
                  "0 (VideoOptions.Bitrate) or more"),
          Outside("AudioOptions.AudioChannels", a->AudioChannels(), 0, kMaxAudioChannels,
                  FromTo(0, kMaxAudioChannels) + " (0 keeps the source's)"),
          Outside("AudioOptions.AudioVolume", a->AudioVolume(), 0, most, "0 or more"),
          Outside("AudioOptions.Bitrate", a->Bitrate(), 0, most, "0 or more")})
        if (problem)
            return problem;
    // 0 leaves the loudness as it is, so the LUFS range applies only to a set target: -50 fails
    // and -23 passes.
    if (a->LoudnessTarget() != 0)
        if (auto problem = Outside(
                "AudioOptions.LoudnessTarget", a->LoudnessTarget(), kMinLoudnessTarget, kMaxLoudnessTarget,
                "0 (as it is) or " + FromTo(kMinLoudnessTarget, kMaxLoudnessTarget) + " LUFS"))
            return problem;
    // The sample rate is checked last, so Outside's result can be returned directly; it is empty
    // when the rate is within range.
    if (a->AudioSampleRate() != 0)
        return Outside("AudioOptions.AudioSampleRate", a->AudioSampleRate(), kMinSampleRate, kMaxSampleRate,
                       "0 (the source's) or " + FromTo(kMinSampleRate, kMaxSampleRate));
    return std::nullopt;
}

std::string DescribeOutOfBounds(const OptionOutOfBounds& problem, const std::string& name) {
    return name + " is " + problem.value + "; it must be " + problem.range;
}

} // namespace vc
