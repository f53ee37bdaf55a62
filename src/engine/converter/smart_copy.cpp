// Smart copy: whether a source stream already is what its output asks for, and the engine's
// choice, made once the output streams know their sources and before anything is set up.
#include "engine/converter/smart_copy.h"

#include "engine/converter/conversion_engine.h"
#include "engine/converter/converter.h"
#include "engine/converter/picture_shape.h"
#include "engine/media/display_rotation.h"
#include "engine/options/convert_options.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace vc {

namespace {

// Formats three decimals, then strips trailing zeros and a bare dot: 29.970 becomes "29.97 fps"
// and 25.000 becomes "25 fps".
std::string RateText(AVRational rate) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", av_q2d(rate));
    std::string s = text;
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.')
        s.pop_back();
    return s + " fps";
}

std::string SizeText(int width, int height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

const char* CodecName(AVCodecID id) {
    return avcodec_get_name(id);
}

// The H.264 profiles a device limited to `asked` plays; empty when `asked` is not a profile name.
std::vector<int> H264ProfilesWithin(const std::string& asked) {
    constexpr int kConstrainedBaseline = FF_PROFILE_H264_CONSTRAINED_BASELINE;
    std::string name = asked;
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    char* end = nullptr;
    // A profile given as a number is first turned into its name. A number that is none of the six
    // profiles gives an empty list.
    const long number = std::strtol(name.c_str(), &end, 10);
    if (end != name.c_str() && *end == '\0') {
        switch (number) {
        case FF_PROFILE_H264_BASELINE: name = "baseline"; break;
        case FF_PROFILE_H264_MAIN: name = "main"; break;
        case FF_PROFILE_H264_HIGH: name = "high"; break;
        case FF_PROFILE_H264_HIGH_10: name = "high10"; break;
        case FF_PROFILE_H264_HIGH_422: name = "high422"; break;
        case FF_PROFILE_H264_HIGH_444_PREDICTIVE: name = "high444"; break;
        default: return {};
        }
    }
    // The list grows by one profile per step and stops at the asked one, with constrained baseline
    // first: "main" gives constrained baseline and main, and "high" adds high. Plain baseline is
    // only within "baseline".
    std::vector<int> within = {kConstrainedBaseline};
    if (name == "baseline") {
        within.push_back(FF_PROFILE_H264_BASELINE);
        return within;
    }
    within.push_back(FF_PROFILE_H264_MAIN);
    if (name == "main")
        return within;
    within.push_back(FF_PROFILE_H264_HIGH);
    if (name == "high")
        return within;
    within.push_back(FF_PROFILE_H264_HIGH_10);
    if (name == "high10")
        return within;
    within.push_back(FF_PROFILE_H264_HIGH_422);
    if (name == "high422")
        return within;
    within.push_back(FF_PROFILE_H264_HIGH_444_PREDICTIVE);
    if (name == "high444")
        return within;
    // An unknown name gives an empty list, which no source profile fits.
    return {};
}

// An H.264 level as its level_idc: "41", "4.1" and "4" are 41, 41 and 40; 0 when unreadable.
int H264Level(const std::string& text) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0' || value <= 0)
        return 0;
    // A dot or a value under 10 marks the dotted form, which is multiplied by 10; "10" stays 10.
    // Text with anything after the number, such as "4b", is unreadable.
    if (text.find('.') != std::string::npos || value < 10)
        return static_cast<int>(std::lround(value * 10));
    return static_cast<int>(std::lround(value));
}

std::string CodecRefusal(const CopySource& source, const CopyTarget& target) {
    // Without an asked profile or level, there is nothing to hold a copy to.
    if (target.codec_profile.empty() && target.codec_level.empty())
        return {};
    // Profiles and levels are checked only for H.264, so any other codec is refused whenever
    // either is asked.
    if (source.codec != AV_CODEC_ID_H264)
        return "the options set the " + std::string(CodecName(source.codec)) + " profile or level";
    if (!target.codec_profile.empty()) {
        const std::vector<int> within = H264ProfilesWithin(target.codec_profile);
        bool fits = false;
        for (int p : within)
            fits = fits || p == source.profile;
        if (!fits) {
            const char* name = avcodec_profile_name(AV_CODEC_ID_H264, source.profile);
            return "its H.264 profile " + std::string(name ? name : "(unknown)") + " is not within the " +
                   target.codec_profile + " the options ask for";
        }
    }
    if (!target.codec_level.empty()) {
        const int asked = H264Level(target.codec_level);
        // An unreadable asked level or an unknown source level also refuses. A source at level 42
        // against "4.1" (41) is refused and reported as "4.2".
        if (asked <= 0 || source.level <= 0 || source.level > asked)
            return "its H.264 level " +
                   (source.level > 0
                        ? std::to_string(source.level / 10) + "." + std::to_string(source.level % 10)
                        : std::string("(unknown)")) +
                   " is not within the " + target.codec_level + " the options ask for";
    }
    return {};
}

std::string BitRateRefusal(const CopySource& source, const CopyTarget& target) {
    if (target.max_bit_rate <= 0)
        return {};
    const std::string bound = "the profile's " + KilobitText(target.max_bit_rate);
    // A known stream rate is compared directly; a rate equal to the ceiling passes.
    if (source.bit_rate > 0)
        return source.bit_rate > target.max_bit_rate
                   ? "its bit rate " + KilobitText(source.bit_rate) + " is above " + bound
                   : std::string();
    // Unknown: the whole file's rate bounds it; a file at or below the bound holds no stream above.
    if (source.bit_rate_bound > 0 && source.bit_rate_bound <= target.max_bit_rate)
        return {};
    // Reached when the file's rate is unknown or above the ceiling. A stream of unknown rate in a
    // 3,000 kb/s file passes under a 4,000 kb/s ceiling but is refused under 2,000 kb/s.
    return "its bit rate is unknown" +
           (source.bit_rate_bound > 0
                ? " and the file's " + KilobitText(source.bit_rate_bound) + " is above " + bound
                : std::string(", so it cannot be held to ") + bound);
}

// The checks run in a fixed order; the first failure is the reason logged and later ones are not
// looked at.
std::string VideoRefusal(const CopySource& s, const CopyTarget& t) {
    if (s.turned)
        return "it is stored turned (the output's pictures stand upright)";
    // With the box shape, the profile's size is an upper bound; otherwise it must match exactly. A
    // 1280x720 source passes a 1920x1080 box but not an exact 1920x1080. An unset pixel shape
    // (numerator 0) passes the square-pixel test.
    if (t.width > 0 && t.height > 0) {
        const std::string asked = SizeText(t.width, t.height);
        if (t.box) {
            if (s.width > t.width || s.height > t.height)
                return "its picture " + SizeText(s.width, s.height) + " is larger than the profile's " +
                       asked;
        } else if (s.width != t.width || s.height != t.height) {
            return "its picture " + SizeText(s.width, s.height) + " is not the profile's " + asked;
        }
        // A frame size is filled with square pixels.
        if (s.sar.num > 0 && s.sar.num != s.sar.den)
            return "its pixels are not square (" + std::to_string(s.sar.num) + ":" +
                   std::to_string(s.sar.den) + ")";
    }
    // The exact comparison treats 30 and 30000/1001 as different; only a bound allows the 0.2 %
    // slack.
    if (t.rate.num > 0 && t.rate.den > 0) {
        if (s.rate.num <= 0 || s.rate.den <= 0)
            return "its frame rate is unknown";
        if (t.rate_is_bound) {
            // BoundFrameRate returns the source rate when it is within the bound, so any other
            // answer means the source is above it.
            if (av_cmp_q(BoundFrameRate(t.rate, s.rate), s.rate) != 0)
                return "its frame rate " + RateText(s.rate) + " is above the profile's " + RateText(t.rate);
        } else if (av_cmp_q(s.rate, t.rate) != 0) {
            return "its frame rate " + RateText(s.rate) + " is not the profile's " + RateText(t.rate);
        }
    }
    const char* fmt = av_get_pix_fmt_name(static_cast<AVPixelFormat>(s.pix_fmt));
    // AV_PIX_FMT_NONE (-1) means no format was asked.
    if (t.pix_fmt >= 0 && t.pix_fmt != s.pix_fmt)
        return "its pixel format " + std::string(fmt ? fmt : "(unknown)") + " is not the " +
               av_get_pix_fmt_name(static_cast<AVPixelFormat>(t.pix_fmt)) + " the options ask for";
    // The encoder's list ends at AV_PIX_FMT_NONE; with a null list, no written formats are
    // checked.
    if (t.pix_fmts) {
        bool written = false;
        for (const AVPixelFormat* p = t.pix_fmts; *p != AV_PIX_FMT_NONE; ++p)
            written = written || *p == s.pix_fmt;
        if (!written)
            return "its pixel format " + std::string(fmt ? fmt : "(unknown)") +
                   " is not one the encoder writes";
    }
    return {};
}

// A zero target sample rate or channel count leaves that side unchecked.
std::string AudioRefusal(const CopySource& s, const CopyTarget& t) {
    if (t.sample_rate > 0 && s.sample_rate != t.sample_rate)
        return "its sample rate " + std::to_string(s.sample_rate) + " Hz is not the profile's " +
               std::to_string(t.sample_rate) + " Hz";
    if (t.channels > 0 && s.channels != t.channels)
        return "its " + std::to_string(s.channels) + " channels are not the profile's " +
               std::to_string(t.channels);
    return {};
}

} // namespace

std::string KilobitText(int64_t bits_per_second) {
    // Rounds to the nearest kilobit and groups the digits by three from the right: 1,234,567 b/s
    // gives 1235, shown as "1,235 kb/s".
    const int64_t kbits = (bits_per_second + 500) / 1000;
    std::string digits = std::to_string(kbits);
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(static_cast<size_t>(i), ",");
    return digits + " kb/s";
}

// Gives the codec, then for video the size and any known rate, or for audio the rate and channels,
// then any known bit rate, as in "h264 1920x1080 25 fps, 4,500 kb/s".
std::string CopySourceText(AVMediaType type, const CopySource& source) {
    std::string text = CodecName(source.codec);
    if (type == AVMEDIA_TYPE_VIDEO) {
        text += " " + SizeText(source.width, source.height);
        if (source.rate.num > 0 && source.rate.den > 0)
            text += " " + RateText(source.rate);
    } else {
        text += " " + std::to_string(source.sample_rate) + " Hz " + std::to_string(source.channels) +
                (source.channels == 1 ? " channel" : " channels");
    }
    if (source.bit_rate > 0)
        text += ", " + KilobitText(source.bit_rate);
    return text;
}

std::string CopyRefusal(AVMediaType type, const CopySource& source, const CopyTarget& target) {
    // The codec decides first, then the kind's own checks, then profile and level, then bit rate;
    // the first non-empty reason wins. An empty answer means the stream may be copied.
    if (source.codec != target.codec)
        return std::string("it is ") + CodecName(source.codec) + ", not " + CodecName(target.codec);
    std::string why =
        type == AVMEDIA_TYPE_VIDEO ? VideoRefusal(source, target) : AudioRefusal(source, target);
    if (why.empty())
        why = CodecRefusal(source, target);
    if (why.empty())
        why = BitRateRefusal(source, target);
    return why;
}

// What the options do to the pictures or the sound of every stream of that kind, whatever the
// stream is: a copy would leave it out.
std::string ConversionEngine::OptionsChangeStream(const OutputStream& ost) const {
    const TVideoOptions* v = options_.VideoOptions();
    const TAudioOptions* a = options_.AudioOptions();
    const AVOutputFormat* fmt = output_files_[ost.file_index].ctx->oformat;
    // Each test returns the first reason found. An empty answer means the options leave streams of
    // this kind as they are.
    if (input_files_.size() > 1)
        return "the output is made from several inputs";
    if (options_.StartTime() > 0)
        return "the conversion starts past the beginning, where a copy could start only at a key frame";
    // Disc and DV muxers have their frames filled in by their standard, so any stream written
    // there is re-encoded.
    if (StandardOfMuxer(fmt->name) != FrameStandard::kNone)
        return std::string("the ") + fmt->name + " format takes its standard's streams";
    if (ost.type == AVMEDIA_TYPE_VIDEO) {
        if (!options_.FilterOptions()->VideoFilters().trimmed().isEmpty())
            return "the video filters change the pictures";
        if (v->Deinterlace())
            return "the pictures are deinterlaced";
        if (v->FrameAspectRatio() != 0)
            return "the options set the display aspect ratio";
        if (v->Pass() != 0)
            return "the options ask for a two-pass encode";
        if (v->IntraOnly() || !v->ForceKeyFrames().isEmpty() || v->MaxFrames() != INT_MAX)
            return "the options set the key frames or the number of pictures";
    } else {
        if (!options_.FilterOptions()->AudioFilters().trimmed().isEmpty())
            return "the audio filters change the sound";
        if (a->AudioVolume() != 256)
            return "the volume is changed";
        if (a->LoudnessTarget() != 0)
            return "the loudness is normalised";
        if (a->AudioSyncMethod() != 0)
            return "the sound is stretched to keep it in sync";
        if (memory_.audio_sample_format != -1)
            return "the options ask for a sample format";
        if (a->MaxFrames() != INT_MAX)
            return "the options set the number of sound frames";
    }
    return {};
}

void ConversionEngine::ConsiderSmartCopy(OutputStream& ost, InputStream& ist) {
    // There is nothing to decide when smart copy is off, when the stream is already a copy, or
    // when it is neither video nor audio.
    if (!options_.SmartCopy() || ost.stream_copy ||
        (ost.type != AVMEDIA_TYPE_VIDEO && ost.type != AVMEDIA_TYPE_AUDIO))
        return;
    const AVStream* st = ist.st;
    const AVCodecParameters* par = st->codecpar;
    const AVCodecContext* enc = ost.enc_ctx.get();
    const AVFormatContext* ic = input_files_[ist.file_index].ctx.get();

    CopySource source;
    source.codec = par->codec_id;
    source.bit_rate = par->bit_rate;
    source.bit_rate_bound = ic->bit_rate;
    CopyTarget target;
    target.codec = enc->codec_id;
    if (ost.type == AVMEDIA_TYPE_VIDEO) {
        source.width = par->width;
        source.height = par->height;
        // The stream's pixel shape is preferred; the codec parameters' one is used only when the
        // stream states none.
        source.sar = st->sample_aspect_ratio.num > 0 ? st->sample_aspect_ratio : par->sample_aspect_ratio;
        source.rate = SourceFrameRate(st);
        source.pix_fmt = par->format;
        source.profile = par->profile;
        source.level = par->level;
        source.turned = DisplayRotation(st) != 0;
        const TVideoOptions* v = options_.VideoOptions();
        // The lower of the two where both are set: a bit rate worked out for this run (to fit a
        // size) bounds a copy as it bounds an encode.
        const int64_t ceiling = options_.SmartCopyVideoBitrate();
        // When both are set, the lower wins; when one is set, that one is used, since an unset
        // value is not above 0. A 3,000,000 ceiling with no bit rate option gives 3,000,000, and
        // with 2,500,000 set gives 2,500,000.
        target.max_bit_rate = ceiling > 0 && v->Bitrate() > 0 ? std::min<int64_t>(ceiling, v->Bitrate())
                                                              : std::max<int64_t>(ceiling, v->Bitrate());
        target.width = enc->width;
        target.height = enc->height;
        // Only the fit-inside shape makes the encoder's size a bound instead of an exact match.
        target.box = v->PictureShape() == TVideoOptions::psFitInside;
        target.rate = ost.frame_rate;
        // The rate is a ceiling only in a container that takes any rate, and only when neither a
        // fixed nor a forced rate is asked.
        target.rate_is_bound = TakesAnyFrameRate(output_files_[ost.file_index].ctx->oformat->name) &&
                               !v->FixedFrameRate() && !v->ForceFPS();
        // Without an encoder, no list of written formats is checked.
        target.pix_fmts = ost.encoder ? ost.encoder->pix_fmts : nullptr;
        target.pix_fmt = enc->pix_fmt;
    } else {
        source.sample_rate = par->sample_rate;
        source.channels = par->ch_layout.nb_channels;
        target.max_bit_rate = options_.AudioOptions()->Bitrate();
        target.sample_rate = enc->sample_rate;
        target.channels = enc->ch_layout.nb_channels;
    }
    // What a device plays: the profile and level a video recipe asks of its encoder. (The library
    // options reach every encoder, so a video recipe's level is in the audio encoder's too.)
    if (ost.type == AVMEDIA_TYPE_VIDEO) {
        // A missing entry leaves the string empty, which CodecRefusal takes as not asked.
        if (const AVDictionaryEntry* e = av_dict_get(ost.options.get(), "profile", nullptr, 0))
            target.codec_profile = e->value;
        if (const AVDictionaryEntry* e = av_dict_get(ost.options.get(), "level", nullptr, 0))
            target.codec_level = e->value;
    }

    std::string why = CopyRefusal(ost.type, source, target);
    if (why.empty())
        why = OptionsChangeStream(ost);
    const AVOutputFormat* fmt = output_files_[ost.file_index].ctx->oformat;
    // avformat_query_codec answers 1 when the format can hold the codec, 0 when it cannot, and a
    // negative value when it cannot tell. Only 0 refuses, so a muxer that cannot tell still gets
    // the copy.
    if (why.empty() && avformat_query_codec(fmt, source.codec, FF_COMPLIANCE_NORMAL) == 0)
        why = std::string("the ") + fmt->name + " format cannot hold it";
    // For example: "Stream #0:1 (aac 48000 Hz 2 channels, 128 kb/s) copied: it already matches the
    // profile".
    const std::string line = "Stream #" + std::to_string(ist.file_index) + ":" + std::to_string(st->index) +
                             " (" + CopySourceText(ost.type, source) + ") " +
                             (why.empty() ? "copied: it already matches the profile" : "re-encoded: " + why) +
                             "\n";
    owner_.DoLog(AV_LOG_INFO, line);
    // Only a full match switches the stream to copy; a refusal leaves stream_copy false.
    if (why.empty())
        ost.stream_copy = true;
}

} // namespace vc
