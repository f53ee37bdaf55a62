#include "engine/converter/two_pass.h"

#include "platform/error.h"

extern "C" {
#include <libavutil/dict.h>
#include <libavutil/frame.h>
}

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace vc {

namespace {

template <typename... Args> std::string Format(const char* format, Args... args) {
    char text[512];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

bool ReadNumber(const AVFrame* frame, const char* key, double& value) {
    const AVDictionaryEntry* entry = av_dict_get(frame->metadata, key, nullptr, 0);
    if (!entry)
        return false;
    char* end = nullptr;
    const double v = std::strtod(entry->value, &end);
    if (end == entry->value)
        return false;
    value = v;
    return true;
}

} // namespace

void ReadLoudness(const AVFrame* frame, LoudnessReading& reading) {
    double integrated = 0;
    if (!frame || !ReadNumber(frame, "lavfi.r128.I", integrated))
        return;
    reading.measured = true;
    reading.integrated_lufs = integrated;
    // The highest true peak so far over the channels, as a linear factor.
    double peak = 0;
    if (ReadNumber(frame, "lavfi.r128.true_peak", peak))
        reading.true_peak_dbtp = peak > 0 ? 20.0 * std::log10(peak) : -HUGE_VAL;
}

LoudnessCorrection PlanLoudnessCorrection(const LoudnessReading& reading, int target_lufs) {
    LoudnessCorrection c;
    if (!reading.measured) {
        c.note = "Loudness: no sound reached the encoder; nothing to normalise\n";
        return c;
    }
    // The filter gates blocks below -70 LUFS away: at or below it there is nothing but silence.
    if (!(reading.integrated_lufs > -70.0)) {
        c.note = "Loudness: the sound is silent; left as it is\n";
        return c;
    }
    c.apply = true;
    const double wanted = target_lufs - reading.integrated_lufs;
    c.gain_db = std::min(wanted, kMaxLoudnessGainDb);
    c.limit_peaks =
        std::isfinite(reading.true_peak_dbtp) && reading.true_peak_dbtp + c.gain_db > kPeakCeilingDbtp;
    c.note = Format("Loudness: measured %.1f LUFS (true peak %.1f dBTP); target %d LUFS, gain %+.2f dB",
                    reading.integrated_lufs, reading.true_peak_dbtp, target_lufs, c.gain_db);
    if (c.gain_db < wanted)
        c.note += Format(" (at most %+.0f dB: the sound stays %.1f LU below the target)", kMaxLoudnessGainDb,
                         wanted - c.gain_db);
    if (c.limit_peaks)
        c.note += Format(", peaks limited to %.0f dBTP", kPeakCeilingDbtp);
    c.note += "\n";
    return c;
}

std::string SizeText(int64_t bytes) {
    return Format("%g MB", static_cast<double>(bytes) / 1e6);
}

SizeFit FitVideoBitrate(int64_t target_bytes, double seconds, int64_t audio_bps) {
    SizeFit fit;
    if (!(seconds > 0)) {
        fit.error =
            "The length of the source is not known, so it cannot be fitted to " + SizeText(target_bytes);
        return fit;
    }
    const double usable_bps = static_cast<double>(target_bytes) * 8.0 * kFitSizeShare / seconds;
    const double video_bps = usable_bps - static_cast<double>(audio_bps + kContainerBps);
    if (video_bps < static_cast<double>(kMinFitVideoBps)) {
        const double least_bytes =
            static_cast<double>(kMinFitVideoBps + audio_bps + kContainerBps) * seconds / 8.0 / kFitSizeShare;
        fit.error =
            Format("%s is too small for %.1f s of video with sound at %lld kbit/s: it needs at least ",
                   SizeText(target_bytes).c_str(), seconds, static_cast<long long>(audio_bps / 1000)) +
            SizeText(static_cast<int64_t>(std::ceil(least_bytes / 1e5) * 1e5));
        return fit;
    }
    fit.video_bps = std::min(static_cast<int64_t>(video_bps), kMaxFitVideoBps);
    return fit;
}

PassFolder::PassFolder() {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec)
        base = "/tmp";
    std::string pattern = (base / "vconv-pass-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data()))
        throw Error("Cannot make a folder for the first pass in " + base.string() + ": " +
                    std::strerror(errno));
    path_ = name.data();
}

PassFolder::~PassFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

} // namespace vc
