/*
 * Copies audio settings from one options object to another, and applies the one setter that has a
 * rule of its own.
 */
#include "engine/options/audio_options.h"

namespace vc {

void TAudioOptions::SetAudioSampleFmt(TAVAudioSampleFormat v) {
    if (v != sfAuto)
        audio_sample_fmt_ = v;
}

// A source that is not a TAudioOptions goes to the base class's Assign. Otherwise every published
// property is copied through its setter.
void TAudioOptions::Assign(const TPersistent* source) {
    const auto* s = qobject_cast<const TAudioOptions*>(source);
    if (s == nullptr) {
        TPersistent::Assign(source);
        return;
    }
    SetAudioChannels(s->AudioChannels());
    SetAudioSampleRate(s->AudioSampleRate());
    SetAudioVolume(s->AudioVolume());
    SetAudioSyncMethod(s->AudioSyncMethod());
    SetAudioDisable(s->AudioDisable());
    // Because SetAudioSampleFmt ignores sfAuto, copying from a source still on sfAuto keeps this
    // object's format, so the two can differ after Assign.
    SetAudioSampleFmt(s->AudioSampleFmt());
    SetAudioStreamCopy(s->AudioStreamCopy());
    SetEncoderAudioCodecName(s->EncoderAudioCodecName());
    SetDecoderAudioCodecName(s->DecoderAudioCodecName());
    SetAudioCodecTag(s->AudioCodecTag());
    SetAudioLanguage(s->AudioLanguage());
    SetAudioQScale(s->AudioQScale());
    SetAudioDriftThreshold(s->AudioDriftThreshold());
    SetBitrate(s->Bitrate());
    SetMaxFrames(s->MaxFrames());
    SetLoudnessTarget(s->LoudnessTarget());
}

} // namespace vc
