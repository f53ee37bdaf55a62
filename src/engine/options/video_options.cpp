/*
 * Implements the checked setters and the copy operations for the video settings and their
 * frame-rate fraction. Assign on either class copies field by field when the source is of the same
 * class, and otherwise hands the source to the base class. Each quantisation matrix is held twice,
 * as the published string list and as a parsed 16-bit table, and ParseMatrix keeps them in step by
 * refusing a list it cannot parse.
 */
#include "engine/options/video_options.h"

#include "engine/media/format_helpers.h"
#include "engine/media/show_error.h"
#include "platform/error.h"

namespace vc {

void TRational::Assign(const TPersistent* source) {
    // qobject_cast yields nullptr both for a null source and for one of another class, so both
    // cases go to the base Assign.
    const auto* s = qobject_cast<const TRational*>(source);
    if (s == nullptr) {
        TPersistent::Assign(source);
        return;
    }
    SetNum(s->num());
    SetDen(s->den());
}

TVideoOptions::TVideoOptions(QObject* parent) : TPersistent(parent), frame_rate_(new TRational(this)) {}

void TVideoOptions::SetFrameWidth(int v) {
    if (v != frame_width_)
        frame_width_ = v;
}

void TVideoOptions::SetFrameHeight(int v) {
    if (v != frame_height_)
        frame_height_ = v;
}

void TVideoOptions::SetTopFieldFirst(int v) {
    // Unlike SetPass, a bad value throws rather than being reported, and the field keeps its old
    // value.
    if (v < -1 || v > 1)
        throw Error("Invalid TopFieldFirst Value!");
    top_field_first_ = v;
}

void TVideoOptions::SetPass(int v) {
    // Reported and ignored: pass_ keeps its previous value.
    if (v < 0 || v > 2) {
        ShowError("pass number can be only 0, 1 or 2");
        return;
    }
    pass_ = v;
}

bool TVideoOptions::ParseMatrix(const QStringList& lines, Matrix& table) {
    if (lines.isEmpty())
        return true; // no custom matrix; the table is simply not used
    // A list of 63 or 65 lines is rejected whole, and the property keeps its old list.
    if (lines.size() != 64) {
        ShowError("matrix element count should be equal 64");
        return false;
    }
    for (int i = 0; i < 64; ++i) {
        const std::string line = lines[i].toStdString();
        // A line holding a dot is refused before any parsing, so "16.0" fails even though it is
        // whole; every other line must parse through TryParseInt.
        const auto value = line.find('.') == std::string::npos ? TryParseInt(line) : std::nullopt;
        if (!value) {
            ShowError("Invalid matrix element");
            return false;
        }
        table[i] = static_cast<uint16_t>(*value);
    }
    return true;
}

void TVideoOptions::SetIntraMatrix(const QStringList& v) {
    // The list is stored only after the table was filled; an empty list clears the property and
    // leaves the old table values in place.
    if (ParseMatrix(v, IntraMatrixValues))
        intra_matrix_ = v;
}

void TVideoOptions::SetInterMatrix(const QStringList& v) {
    if (ParseMatrix(v, InterMatrixValues))
        inter_matrix_ = v;
}

void TVideoOptions::Assign(const TPersistent* source) {
    const auto* s = qobject_cast<const TVideoOptions*>(source);
    if (s == nullptr) {
        TPersistent::Assign(source);
        return;
    }
    SetFrameWidth(s->FrameWidth());
    SetFrameHeight(s->FrameHeight());
    SetEncoderVideoCodecName(s->EncoderVideoCodecName());
    SetDecoderVideoCodecName(s->DecoderVideoCodecName());
    SetVideoDisable(s->VideoDisable());
    SetVideoStreamCopy(s->VideoStreamCopy());
    SetVideoCodecTag(s->VideoCodecTag());
    SetVideoLanguage(s->VideoLanguage());
    SetIntraOnly(s->IntraOnly());
    SetVideoQscale(s->VideoQscale());
    SetSameQuality(s->SameQuality());
    SetVideoRcOverrideString(s->VideoRcOverrideString());
    SetIntraDcPrecision(s->IntraDcPrecision());
    SetVideoSyncMethod(s->VideoSyncMethod());
    SetTopFieldFirst(s->TopFieldFirst());
    // ForceFPS is deliberately not copied.
    SetInterMatrix(s->InterMatrix());
    SetIntraMatrix(s->IntraMatrix());
    // Copies num and den into this object's own child fraction rather than taking the source's
    // pointer.
    frame_rate_->Assign(s->FrameRate());
    SetFrameAspectRatio(s->FrameAspectRatio());
    SetMeThreshold(s->MeThreshold());
    SetDeinterlace(s->Deinterlace());
    SetPass(s->Pass());
    SetMaxFrames(s->MaxFrames());
    SetBitrate(s->Bitrate());
    // Written straight to the field, since its setter does the same.
    force_key_frames_ = s->ForceKeyFrames();
    SetPictureShape(s->PictureShape());
    SetFixedFrameRate(s->FixedFrameRate());
    SetConstantRateFactor(s->ConstantRateFactor());
    SetTargetSize(s->TargetSize());
    // Plain fields, not properties, so they are copied directly.
    PixelFormat = s->PixelFormat;
    VideoDiscard = s->VideoDiscard;
}

} // namespace vc
