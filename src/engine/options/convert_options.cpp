/*
 * Builds the option tree of one conversion, copies it between objects, and edits its Name=Value
 * library options. The sub-option objects are created once in the constructor. Assign and the
 * SetXxxOptions setters copy into them rather than replace them, so pointers returned by the
 * getters stay valid.
 */
#include "engine/options/convert_options.h"

#include "engine/options/string_lists.h"

namespace vc {

// Each sub-option object gets this as its QObject parent, so it is destroyed together with this
// object.
TAVConvertOptions::TAVConvertOptions(QObject* parent)
    : TPersistent(parent), audio_options_(new TAudioOptions(this)),
      subtitle_options_(new TSubtitleOptions(this)), video_options_(new TVideoOptions(this)),
      muxer_options_(new TMuxerOptions(this)), grab_options_(new TGrabOptions(this)),
      filter_options_(new TFilterOptions(this)) {}

// The converter's pass fields (MeasureLoudness, LoudnessGainDb, FirstPass and the rest) and the
// unused switches are not copied here; they keep this object's values.
void TAVConvertOptions::CopyForRun(const TAVConvertOptions& source) {
    Assign(&source);
    DtsDeltaThreshold = source.DtsDeltaThreshold;
    ScalerFlags = source.ScalerFlags;
    DataMaxFrames = source.DataMaxFrames;
    VideoOptions()->SetForceFPS(source.VideoOptions()->ForceFPS());
}

// A source of another class goes to the base class. Otherwise the sub-options are copied member by
// member through their own Assign, not shared.
void TAVConvertOptions::Assign(const TPersistent* source) {
    const auto* s = qobject_cast<const TAVConvertOptions*>(source);
    if (s == nullptr) {
        TPersistent::Assign(source);
        return;
    }
    SetAudioOptions(s->AudioOptions());
    SetSubtitleOptions(s->SubtitleOptions());
    SetVideoOptions(s->VideoOptions());
    SetMuxerOptions(s->MuxerOptions());
    SetGrabOptions(s->GrabOptions());
    SetFilterOptions(s->FilterOptions());
    SetMetaData(s->MetaData());
    SetCodecOptions(s->CodecOptions());
    SetInputFormat(s->InputFormat());
    SetOutputFormat(s->OutputFormat());
    SetStartTime(s->StartTime());
    SetRecordingTime(s->RecordingTime());
    SetThreadCount(s->ThreadCount());
    SetStreamMaps(s->StreamMaps());
    SetDropEmptyStreams(s->DropEmptyStreams());
    SetSmartCopy(s->SmartCopy());
    SetSmartCopyVideoBitrate(s->SmartCopyVideoBitrate());
}

// Example: with "threads=2" stored, SetCodecOption("Threads", "4") finds that line by name, keeps
// the stored spelling and writes "threads=4".
void TAVConvertOptions::SetCodecOption(const QString& name, const QString& value) {
    const int index = IndexOfName(codec_options_, name);
    if (index < 0)
        codec_options_.append(name + QLatin1Char('=') + value);
    else
        codec_options_[index] = SplitNameValue(codec_options_[index]).name + QLatin1Char('=') + value;
}

} // namespace vc
