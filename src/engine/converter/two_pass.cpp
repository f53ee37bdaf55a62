/*
 * Turns what a first pass measured into settings for the second pass. ReadLoudness takes the
 * ebur128 figures off filtered frames, and PlanLoudnessCorrection makes a gain from them, capped
 * at kMaxLoudnessGainDb. When that gain would push peaks over the ceiling, LimitedLoudnessSearch
 * refines it: the caller loops Next, measures after the limiter, and calls Add until Next returns
 * false, then reads gain_db and Note. FitVideoBitrate and X265PassParameters set up the video for
 * a target size, and PassFolder owns a temporary folder that it removes with everything in it.
 */
#include "engine/converter/two_pass.h"

#include "engine/media/format_helpers.h"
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

bool ReadNumber(const AVFrame* frame, const char* key, double& value) {
    const AVDictionaryEntry* entry = av_dict_get(frame->metadata, key, nullptr, 0);
    if (!entry)
        return false;
    char* end = nullptr;
    // Text that strtod cannot read at all leaves end at the start, so the entry counts as missing;
    // trailing text after a number is accepted.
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
    // Example: a target of -14 and a reading of -50 want 36 dB, but 30 is applied and the note
    // says the sound stays 6.0 LU below the target.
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

LimitedLoudnessSearch::LimitedLoudnessSearch(double first_gain_db, int target_lufs)
    : target_(target_lufs), next_gain_(first_gain_db), chosen_gain_(first_gain_db) {}

bool LimitedLoudnessSearch::Next(double& gain_db) const {
    if (done_)
        return false;
    gain_db = next_gain_;
    return true;
}

void LimitedLoudnessSearch::Add(double gain_db, const LoudnessReading& after_limiter) {
    if (!after_limiter.measured || !(after_limiter.integrated_lufs > -70.0)) {
        done_ = true; // nothing to go by: the gain planned from the first measurement stays
        return;
    }
    const double lufs = after_limiter.integrated_lufs;
    // The first usable measurement is always taken; after that, only a reading strictly nearer the
    // target replaces the chosen gain.
    if (!measured_ || std::abs(target_ - lufs) < std::abs(target_ - chosen_lufs_)) {
        chosen_gain_ = gain_db;
        chosen_lufs_ = lufs;
    }
    const double miss = target_ - lufs;
    // How much gain a LU more loudness takes: 1 without limiting, more the harder the limiter
    // works (learnt from the last two checks); at most 4, so a step stays a guess worth checking.
    double slope = 1.0;
    // Example: gains of 5 then 7 dB give -16 then -15 LUFS, so the slope is 2. A rise of 0.05 LU
    // or less gives a slope of 4, and repeating the same gain keeps a slope of 1.
    if (measured_ && std::abs(gain_db - last_gain_) > 1e-6)
        slope = lufs - last_lufs_ > 0.05 ? std::clamp((gain_db - last_gain_) / (lufs - last_lufs_), 1.0, 4.0)
                                         : 4.0;
    measured_ = true;
    ++checks_;
    last_gain_ = gain_db;
    last_lufs_ = lufs;
    // Example: with a target of -14, a gain of 7 dB that reads -15.5 LUFS at slope 2 gives a next
    // gain of 10 dB.
    const double next = std::min(gain_db + miss * slope, kMaxLoudnessGainDb);
    // A step under 0.05 dB also ends the search, for instance once the next gain is pinned at the
    // 30 dB cap.
    done_ = std::abs(miss) <= kLoudnessTolerance || checks_ >= kMaxLoudnessChecks ||
            std::abs(next - gain_db) < 0.05;
    next_gain_ = next;
}

std::string LimitedLoudnessSearch::Note() const {
    if (!measured_)
        return "Loudness after the peak limiter: not measured; the gain stays\n";
    std::string note =
        Format("Loudness after the peak limiter: %.1f LUFS with gain %+.2f dB", chosen_lufs_, chosen_gain_);
    if (target_ - chosen_lufs_ > 1.0)
        note += Format(" (the sound stays %.1f LU below the target: its peaks hold it down)",
                       target_ - chosen_lufs_);
    return note + "\n";
}

std::string X265PassParameters(const std::string& given, int pass, const std::string& stats_file) {
    std::string params = given;
    // A colon is added only between a non-empty list and the new pair.
    if (!params.empty() && params.back() != ':')
        params += ':';
    params += "pass=" + std::to_string(pass);
    if (!stats_file.empty()) {
        params += ":stats=";
        for (const char c : stats_file) {
            // Example: the path C:\a is written as C\:\\a.
            if (c == '\\' || c == ':' || c == '=' || c == '\'')
                params += '\\';
            params += c;
        }
    }
    return params;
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
    // Example: 25,000,000 bytes over 100 s allows 1,920,000 bit/s; taking away 128 kbit/s of audio
    // and 8000 for the container leaves 1,784,000 bit/s.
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
    // mkdtemp rewrites the XXXXXX in place, so it needs a writable, NUL-terminated copy of the
    // pattern.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data()))
        throw Error("Cannot make a folder for the first pass in " + base.string() + ": " +
                    std::strerror(errno));
    path_ = name.data();
}

PassFolder::~PassFolder() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing; a failed removal is ignored.
    std::filesystem::remove_all(path_, ec);
}

} // namespace vc
