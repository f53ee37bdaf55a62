/*
 * Implements the three profile classes, each building on the one before: the base keeps
 * description, extension and category, the audio profile adds the sound recipe, and the video
 * profile adds the picture recipe. SaveToIni, LoadFromIni and Assign each call the parent's
 * version first and then handle their own fields. All keys live in the single "Profile" section,
 * named by word plus profile number. The video Apply runs the audio Apply first, which turns video
 * off, and then turns it back on. Catalogue membership is delegated to TAVProfileList.
 */
#include "model/profiles/profile.h"

#include "engine/converter/converter.h"
#include "engine/options/convert_options.h"
#include "engine/options/string_lists.h"
#include "model/profiles/comma_text.h"
#include "model/profiles/ini_file.h"
#include "model/profiles/profile_list.h"
#include "model/profiles/profile_tables.h"
#include "model/profiles/target_profiles.h"
#include "platform/error.h"

#include <cmath>

namespace vc {
namespace {

// Built once; every key this file reads or writes goes into this one section.
const QString kSection = QString::fromLatin1(kProfileSection);

[[noreturn]] void AssertionFailed(const char* what) {
    throw Error(std::string("Assertion failed: ") + what + " (Converter/AVProfile)");
}

// The enum is cast to size_t, so a negative value wraps to a huge index and fails the same check
// as one past the end, e.g. index 12 in a 12-entry table throws rather than reading out of bounds.
template <typename Enum, size_t N>
const char* Lookup(const std::array<const char*, N>& table, Enum value, const char* what) {
    const auto index = static_cast<size_t>(value);
    if (index >= N)
        AssertionFailed(what);
    return table[index];
}

// An enumeration read from the file; values outside the enumeration keep the current one.
template <typename Enum> Enum ReadEnum(const IniFile& ini, const QString& key, Enum current, int count) {
    // The current value is the fallback, so a missing or non-numeric key returns it unchanged.
    // With count 2 (channels), a stored 5 also keeps the current value.
    const int value = ini.ReadInteger(kSection, key, static_cast<int>(current));
    return value >= 0 && value < count ? static_cast<Enum>(value) : current;
}

} // namespace

// ---- TAVProfile ----

TAVProfile::~TAVProfile() {
    // With nullptr only the removal branch of SetProfileList runs, so the catalogue keeps no
    // pointer to a destroyed profile.
    SetProfileList(nullptr);
}

// Key("Description", 3) gives "Description3"; the number keeps many profiles apart inside the one
// section.
QString TAVProfile::Key(const char* word, int number) {
    return QString::fromLatin1(word) + QString::number(number);
}

// The early return keeps a profile in place when it is set to the list it is already in; otherwise
// it would be moved to the end. This method never assigns profile_list_ itself; RemoveProfile and
// AddProfile are left to update it.
void TAVProfile::SetProfileList(TAVProfileList* list) {
    if (list == profile_list_)
        return;
    if (profile_list_ != nullptr)
        profile_list_->RemoveProfile(this);
    if (list != nullptr)
        list->AddProfile(this);
}

int TAVProfile::Index() const {
    return profile_list_ == nullptr ? -1 : profile_list_->IndexOf(this);
}

void TAVProfile::SetIndex(int index) {
    if (profile_list_ != nullptr)
        profile_list_->MoveProfile(this, index);
}

void TAVProfile::SaveToIni(IniFile& ini, int number) const {
    ini.WriteString(kSection, Key("Description", number), Description());
    ini.WriteString(kSection, Key("Extension", number), Extension());
    ini.WriteString(kSection, Key("Category", number), Category());
}

void TAVProfile::LoadFromIni(const IniFile& ini, int number) {
    SetDescription(ini.ReadString(kSection, Key("Description", number), Description()));
    SetExtension(ini.ReadString(kSection, Key("Extension", number), Extension()));
    SetCategory(ini.ReadString(kSection, Key("Category", number), Category()));
}

// A source that is not a profile goes to TPersistent::Assign. A profile of any kind gives its
// three strings; the subclasses copy their own fields only when the source is of their type.
// Assigning an audio profile to a video profile therefore copies just the shared fields.
void TAVProfile::Assign(const TPersistent* source) {
    const auto* s = qobject_cast<const TAVProfile*>(source);
    if (s == nullptr) {
        TPersistent::Assign(source);
        return;
    }
    SetDescription(s->Description());
    SetExtension(s->Extension());
    SetCategory(s->Category());
}

bool ApplyProfile(TAVProfile& profile, TAVConverter& converter) {
    return profile.Apply(converter.ConvertOptions());
}

// ---- TAVCustomAudioProfile ----

QString TAVCustomAudioProfile::AudioEncoderName() const {
    return QString::fromLatin1(Lookup(AudioEncoderNames, AudioEncoder(), "audio encoder"));
}

// IsVideo is written false here; the video SaveToIni calls this first and then overwrites it with
// true, so that order must stay.
void TAVCustomAudioProfile::SaveToIni(IniFile& ini, int number) const {
    TAVProfile::SaveToIni(ini, number);
    ini.WriteBool(kSection, Key("IsVideo", number), false);
    ini.WriteInteger(kSection, Key("SampleRate", number), SampleRate());
    ini.WriteInteger(kSection, Key("AudioEncoder", number), AudioEncoder());
    ini.WriteInteger(kSection, Key("AudioChannels", number), AudioChannels());
    ini.WriteFloat(kSection, Key("AudioBitrate", number), AudioBitrate());
    ini.WriteInteger(kSection, Key("Format", number), Format());
    ini.WriteString(kSection, Key("Options", number), ToCommaText(Options()));
    // Written only when used, as the video's rate-control keys.
    if (LoudnessTarget() != 0)
        ini.WriteInteger(kSection, Key("Loudness", number), LoudnessTarget());
    else
        ini.DeleteKey(kSection, Key("Loudness", number));
    // Written only when on, so a file of profiles that re-encode is what it always was.
    if (SmartCopy())
        ini.WriteBool(kSection, Key("SmartCopy", number), true);
    else
        ini.DeleteKey(kSection, Key("SmartCopy", number));
}

void TAVCustomAudioProfile::LoadFromIni(const IniFile& ini, int number) {
    TAVProfile::LoadFromIni(ini, number);
    SetSampleRate(ini.ReadInteger(kSection, Key("SampleRate", number), SampleRate()));
    SetAudioEncoder(ReadEnum(ini, Key("AudioEncoder", number), AudioEncoder(),
                             static_cast<int>(AudioEncoderNames.size())));
    SetAudioChannels(ReadEnum(ini, Key("AudioChannels", number), AudioChannels(), 2));
    SetAudioBitrate(ini.ReadFloat(kSection, Key("AudioBitrate", number), AudioBitrate()));
    // 18 is the number of TCustomAVFormat values, F_NONE through F_MKV.
    SetFormat(ReadEnum(ini, Key("Format", number), Format(), 18));
    // Without the key the current lines go through the same split.
    SetOptions(FromCommaText(ini.ReadString(kSection, Key("Options", number), Options().join("\r\n"))));
    SetLoudnessTarget(ini.ReadInteger(kSection, Key("Loudness", number), LoudnessTarget()));
    // The fallback is false rather than the current value: SaveToIni deletes the key when the flag
    // is off, so a missing key means off.
    SetSmartCopy(ini.ReadBool(kSection, Key("SmartCopy", number), false));
}

// Turning video and subtitles off here is undone by the video Apply. When the options already copy
// the audio stream, no encoder, format or bit rate is written.
bool TAVCustomAudioProfile::Apply(TAVConvertOptions* options) {
    options->VideoOptions()->SetVideoDisable(true);
    options->SubtitleOptions()->SetSubtitleDisable(true);
    options->SetSmartCopy(SmartCopy());
    options->SetSmartCopyVideoBitrate(0);
    TAudioOptions* audio = options->AudioOptions();
    if (audio->AudioStreamCopy())
        return true; // the audio is copied untouched
    if (AudioEncoder() == AUDIO_COPY) {
        audio->SetAudioStreamCopy(true);
        // An empty table entry leaves the output format as the options hold it.
        if (const char* format = Lookup(FormatCodecNames, Format(), "format"); *format != '\0')
            options->SetOutputFormat(QString::fromLatin1(format));
        return true;
    }

    audio->SetEncoderAudioCodecName(
        QString::fromLatin1(Lookup(AudioEncoderCodecNames, AudioEncoder(), "audio encoder")));
    const char* format = Lookup(FormatCodecNames, Format(), "format");
    if (*format != '\0')
        options->SetOutputFormat(QString::fromLatin1(format));
    // Round half to even, the default rounding mode.
    audio->SetBitrate(static_cast<int>(std::nearbyint(AudioBitrate() * 1000)));
    audio->SetAudioSampleRate(SampleRate());
    // The enum has two values: stereo2 maps to 2 channels, everything else to 1.
    audio->SetAudioChannels(AudioChannels() == stereo2 ? 2 : 1);
    audio->SetLoudnessTarget(LoudnessTarget());
    for (const QString& line : Options()) {
        // Blank lines are skipped; every other line is split into a name and a value and passed on
        // as a codec option.
        if (line.trimmed().isEmpty())
            continue;
        const NameValue nv = SplitNameValue(line);
        options->SetCodecOption(nv.name, nv.value);
    }
    return true;
}

void TAVCustomAudioProfile::Assign(const TPersistent* source) {
    TAVProfile::Assign(source);
    if (const auto* s = qobject_cast<const TAVCustomAudioProfile*>(source)) {
        SetSampleRate(s->SampleRate());
        SetAudioEncoder(s->AudioEncoder());
        SetAudioChannels(s->AudioChannels());
        SetAudioBitrate(s->AudioBitrate());
        SetFormat(s->Format());
        SetOptions(s->Options());
        SetLoudnessTarget(s->LoudnessTarget());
        SetSmartCopy(s->SmartCopy());
    }
}

// ---- TAVCustomVideoProfile ----

TAVFrameSize TAVCustomVideoProfile::FrameSize() const {
    // A linear scan that stops at the first entry whose width and height both match.
    for (size_t i = 0; i < FrameSizeTable.size(); ++i)
        if (FrameSizeTable[i].Width == FrameWidth() && FrameSizeTable[i].Height == FrameHeight())
            return static_cast<TAVFrameSize>(i);
    return fsOriginal;
}

QString TAVCustomVideoProfile::VideoEncoderName() const {
    return QString::fromLatin1(Lookup(VideoEncoderNames, VideoEncoder(), "video encoder"));
}

// A name that does not parse as a number yields 0.
double TAVCustomVideoProfile::FrameRateValue() const {
    bool ok = false;
    const double value = QString::fromLatin1(Lookup(FrameRateNames, FrameRate(), "frame rate")).toDouble(&ok);
    return ok ? value : 0;
}

void TAVCustomVideoProfile::SaveToIni(IniFile& ini, int number) const {
    // The audio keys are written first; IsVideo is then overwritten with true.
    TAVCustomAudioProfile::SaveToIni(ini, number);
    ini.WriteBool(kSection, Key("IsVideo", number), true);
    ini.WriteInteger(kSection, Key("FrameWidth", number), FrameWidth());
    ini.WriteInteger(kSection, Key("FrameHeight", number), FrameHeight());
    ini.WriteInteger(kSection, Key("VideoEncoder", number), VideoEncoder());
    ini.WriteInteger(kSection, Key("FrameRate", number), FrameRate());
    ini.WriteInteger(kSection, Key("VideoBitrate", number), VideoBitrate());
    // Written only when used, so a file of bit-rate profiles is what it always was; a key left
    // from an earlier save under this number goes.
    if (RateControl() == rcQuality)
        ini.WriteInteger(kSection, Key("Quality", number), Quality());
    else
        ini.DeleteKey(kSection, Key("Quality", number));
    // Each flag below follows the Quality rule: it is written only when it differs from the
    // default (for PictureShape, when it is not shapeFit), and otherwise deleted so a stale key
    // saved earlier under this number goes away.
    if (FitInside())
        ini.WriteBool(kSection, Key("FitInside", number), true);
    else
        ini.DeleteKey(kSection, Key("FitInside", number));
    if (PictureShape() != shapeFit)
        ini.WriteInteger(kSection, Key("PictureShape", number), PictureShape());
    else
        ini.DeleteKey(kSection, Key("PictureShape", number));
    if (FixedFrameRate())
        ini.WriteBool(kSection, Key("FixedFrameRate", number), true);
    else
        ini.DeleteKey(kSection, Key("FixedFrameRate", number));
    if (RateControl() == rcTargetSize)
        ini.WriteFloat(kSection, Key("TargetSize", number), TargetSize());
    else
        ini.DeleteKey(kSection, Key("TargetSize", number));
}

void TAVCustomVideoProfile::LoadFromIni(const IniFile& ini, int number) {
    TAVCustomAudioProfile::LoadFromIni(ini, number);
    SetFrameWidth(ini.ReadInteger(kSection, Key("FrameWidth", number), FrameWidth()));
    SetFrameHeight(ini.ReadInteger(kSection, Key("FrameHeight", number), FrameHeight()));
    SetVideoEncoder(ReadEnum(ini, Key("VideoEncoder", number), VideoEncoder(),
                             static_cast<int>(VideoEncoderNames.size())));
    // 8 is the count of TCustomFrameRate values, rOriginal through r30.
    SetFrameRate(ReadEnum(ini, Key("FrameRate", number), FrameRate(), 8));
    SetVideoBitrate(ini.ReadInteger(kSection, Key("VideoBitrate", number), VideoBitrate()));
    // A profile stored with a quality encodes by quality.
    const QString quality = Key("Quality", number);
    // RateControl itself is not stored; it is inferred from which keys exist. The TargetSize check
    // runs later, so a profile with both keys ends as rcTargetSize. With neither key the current
    // rate control stays.
    if (ini.HasKey(kSection, quality)) {
        // The fallback -1 is out of range, so an unreadable value changes neither quality nor rate
        // control.
        const int value = ini.ReadInteger(kSection, quality, -1);
        if (value >= 0 && value <= kMaxQuality) {
            SetQuality(value);
            SetRateControl(rcQuality);
        }
    }
    SetFitInside(ini.ReadBool(kSection, Key("FitInside", number), FitInside()));
    // shapeStretch + 1 is 3, the number of picture shapes.
    SetPictureShape(ReadEnum(ini, Key("PictureShape", number), PictureShape(), shapeStretch + 1));
    SetFixedFrameRate(ini.ReadBool(kSection, Key("FixedFrameRate", number), FixedFrameRate()));
    // A profile stored with a target size fits it.
    const QString target_size = Key("TargetSize", number);
    if (ini.HasKey(kSection, target_size)) {
        // The fallback 0 fails the > 0 test, so an unreadable or non-positive size is ignored.
        const double value = ini.ReadFloat(kSection, target_size, 0);
        if (value > 0) {
            SetTargetSize(value);
            SetRateControl(rcTargetSize);
        }
    }
}

bool TAVCustomVideoProfile::EncoderTakesQuality(TCustomVideoEncoder encoder) {
    return encoder == H264 || encoder == H265 || encoder == AV1 || encoder == VP9;
}

bool TAVCustomVideoProfile::Apply(TAVConvertOptions* options) {
    // Its return value is ignored: the video part is applied even when the audio part returned
    // early because it was copying the stream.
    TAVCustomAudioProfile::Apply(options);
    TVideoOptions* video = options->VideoOptions();
    video->SetVideoDisable(false);
    // A copied video stream gets no target size.
    if (VideoEncoder() == VIDEO_COPY) {
        video->SetVideoStreamCopy(true); // size, rate and bit rate are the source's
        video->SetTargetSize(0);
        video->SetPass(Pass());
        return true;
    }

    video->SetEncoderVideoCodecName(
        QString::fromLatin1(Lookup(VideoEncoderCodecNames, VideoEncoder(), "video encoder")));
    // The four older encoders are limited to one thread.
    switch (VideoEncoder()) {
    case H263:
    case WMV2:
    case RV20:
    case FLV: options->SetThreadCount(1); break;
    case H264: {
        // By quality the encoder's own preset serves: the tuning lines below are of a bit-rate
        // recipe, and their level would refuse pictures larger than 1080p.
        if (EncodesByQuality())
            break;
        TAVX264Profile x264;
        x264.SetPreset(TAVX264Profile::basic);
        x264.Apply(options);
        video->SetPass(1);
        options->SetCodecOption(QStringLiteral("mbd"), QStringLiteral("rd"));
        options->SetCodecOption(QStringLiteral("level"), QStringLiteral("41"));
        break;
    }
    default: break;
    }
    // A size of 0 leaves the options' width or height as it is.
    if (FrameWidth() > 0)
        video->SetFrameWidth(FrameWidth());
    if (FrameHeight() > 0)
        video->SetFrameHeight(FrameHeight());
    // FitInside needs both sides positive to form a box; otherwise the stored picture shape is
    // mapped to the options' shape.
    if (FitInside() && FrameWidth() > 0 && FrameHeight() > 0)
        video->SetPictureShape(TVideoOptions::psFitInside);
    else
        video->SetPictureShape(PictureShape() == shapeAnamorphic ? TVideoOptions::psAnamorphic
                               : PictureShape() == shapeStretch  ? TVideoOptions::psStretch
                                                                 : TVideoOptions::psFit);
    video->SetFixedFrameRate(FixedFrameRate());
    // Megabytes to bytes: 700 becomes 700000000. The target size is 0 unless the profile fits a
    // size.
    video->SetTargetSize(FitsTargetSize() ? std::llround(TargetSize() * 1e6) : 0);
    // By quality the bit rate is cleared and the stored kbit/s becomes the smart-copy limit, e.g.
    // 1500 gives 1500000. By bit rate, a factor of -1 switches the constant rate factor off.
    if (EncodesByQuality()) {
        video->SetConstantRateFactor(Quality());
        video->SetBitrate(0);
        // The stored bit rate still says how far a copied stream may go.
        options->SetSmartCopyVideoBitrate(VideoBitrate() * 1000);
    } else {
        video->SetConstantRateFactor(-1);
        video->SetBitrate(VideoBitrate() * 1000);
    }
    // AR_NONE writes nothing, so the options keep their earlier aspect ratio.
    if (FrameAspectRatio() == AR4_3)
        video->SetFrameAspectRatio(4.0f / 3.0f);
    video->SetPass(Pass());
    // rOriginal leaves the options' frame rate untouched; the other rates index CustomFrameRates
    // by their enum value.
    if (FrameRate() != rOriginal) {
        const TRationalValue rate = CustomFrameRates[FrameRate()];
        video->FrameRate()->SetNum(rate.num);
        video->FrameRate()->SetDen(rate.den);
    }
    return true;
}

// Unlike SaveToIni, this also copies Pass, FrameAspectRatio and RateControl.
void TAVCustomVideoProfile::Assign(const TPersistent* source) {
    TAVCustomAudioProfile::Assign(source);
    if (const auto* s = qobject_cast<const TAVCustomVideoProfile*>(source)) {
        SetFrameWidth(s->FrameWidth());
        SetFrameHeight(s->FrameHeight());
        SetVideoEncoder(s->VideoEncoder());
        SetFrameRate(s->FrameRate());
        SetVideoBitrate(s->VideoBitrate());
        SetPass(s->Pass());
        SetFrameAspectRatio(s->FrameAspectRatio());
        SetRateControl(s->RateControl());
        SetQuality(s->Quality());
        SetFitInside(s->FitInside());
        SetPictureShape(s->PictureShape());
        SetFixedFrameRate(s->FixedFrameRate());
        SetTargetSize(s->TargetSize());
    }
}

} // namespace vc
