/*
 * Turns a profile's settings into bit rates, then turns those rates into an expected output size
 * in bytes; ProfileOutputRates feeds EstimateOutputSize.
 */
#include "model/profiles/size_estimate.h"

#include "model/profiles/profile.h"

#include <algorithm>
#include <cmath>

namespace vc {

TOutputRates ProfileOutputRates(const TAVProfile* profile, double source_video_kbps,
                                double source_audio_kbps) {
    TOutputRates rates;
    // A video profile derives from the audio one, so this cast succeeds for both; any other
    // profile gives all zeros.
    const auto* audio = qobject_cast<const TAVCustomAudioProfile*>(profile);
    if (audio == nullptr)
        return rates;
    if (audio->AudioEncoder() == TAVCustomAudioProfile::AUDIO_COPY) {
        rates.audio_kbps = source_audio_kbps;
        rates.about = true;
    } else {
        rates.audio_kbps = audio->AudioBitrate();
    }
    // A profile that may copy a fitting stream can end up at a different rate, so its estimate is
    // a guess.
    rates.about = rates.about || audio->SmartCopy();
    if (const auto* video = qobject_cast<const TAVCustomVideoProfile*>(profile)) {
        if (video->VideoEncoder() == TAVCustomVideoProfile::VIDEO_COPY) {
            rates.video_kbps = source_video_kbps;
            rates.about = true;
        } else {
            rates.video_kbps = video->VideoBitrate();
        }
        // A target size replaces the rates in the estimate; quality encoding marks a guess only
        // when there is no target.
        if (video->FitsTargetSize())
            rates.target_mb = video->TargetSize();
        else if (video->EncodesByQuality())
            rates.about = true;
    }
    return rates;
}

TSizeEstimate EstimateOutputSize(const TOutputRates& rates, int64_t length_us) {
    if (length_us <= 0)
        return {};
    // The length is checked first, so even a target needs a positive length; 700 MB becomes
    // 700,000,000 bytes, never a guess.
    if (rates.target_mb > 0)
        return {static_cast<int64_t>(std::llround(rates.target_mb * 1e6)), false};
    const double kbps = std::max(0.0, rates.video_kbps) + std::max(0.0, rates.audio_kbps);
    if (kbps <= 0)
        return {};
    // Converts kbit/s to bytes per second and multiplies by seconds: 1128 kbit/s over 60 s gives
    // 1128000/8*60 = 8,460,000 bytes.
    const double bytes = kbps * 1000.0 / 8.0 * (static_cast<double>(length_us) / 1e6);
    return {static_cast<int64_t>(std::llround(bytes)), rates.about};
}

} // namespace vc
