// Transcode initialisation: the slot wait, the output-stream table and its sources, copy versus
// encode for each output stream, the encoder parameters the options left open, opening encoders
// and decoders, the input clocks, metadata and chapters, and the output headers.
#include "engine/converter/conversion_engine.h"
#include "engine/converter/converter.h"
#include "engine/converter/live_temporaries.h"
#include "engine/converter/picture_shape.h"
#include "engine/converter/two_pass.h"
#include "engine/media/display_rotation.h"
#include "engine/media/ff_error.h"
#include "engine/media/format_helpers.h"
#include "engine/media/stream_checks.h"
#include "platform/error.h"

extern "C" {
#include <libavcodec/dv_profile.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
#include <libavutil/pixdesc.h>
#include <libavutil/time.h>
}

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace vc {

namespace {

// The nearest supported sample rate (first on ties); `rate` itself when the list is empty.
int NearestSampleRate(const int* supported, int rate) {
    // A null list accepts any rate. The scan stops at the list's zero entry, and the strict "<"
    // keeps the earlier rate on a tie: for a list {44100, 48000} and a rate of 46050, both are
    // 1950 away, so 44100 is chosen.
    if (!supported)
        return rate;
    int best = supported[0];
    long best_dist = std::labs(static_cast<long>(best) - rate);
    for (const int* p = supported; *p; ++p) {
        long dist = std::labs(static_cast<long>(*p) - rate);
        if (dist < best_dist) {
            best = *p;
            best_dist = dist;
        }
    }
    return best;
}

// A format the encoder lists is kept as asked; otherwise the encoder's first listed format is
// used. A null list accepts anything.
AVSampleFormat FitSampleFormat(const AVSampleFormat* supported, AVSampleFormat fmt) {
    if (!supported)
        return fmt;
    for (const AVSampleFormat* p = supported; *p != AV_SAMPLE_FMT_NONE; ++p)
        if (*p == fmt)
            return fmt;
    return supported[0];
}

// Chooses from the encoder's own list, except for MJPEG and LJPEG, whose accepted formats depend
// on the strictness. At unofficial strictness or below they also take limited-range YUV; at normal
// strictness MJPEG takes only the full-range formats. A listed format is kept; any other becomes
// the list's first. For example, yuv420p sent to MJPEG at normal strictness becomes yuvj420p.
AVPixelFormat FitPixelFormat(const AVCodec* codec, const AVCodecContext* enc, AVPixelFormat fmt) {
    const AVPixelFormat* list = codec ? codec->pix_fmts : nullptr;
    static const AVPixelFormat kMjpeg[] = {AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUVJ422P, AV_PIX_FMT_YUV420P,
                                           AV_PIX_FMT_YUV422P, AV_PIX_FMT_NONE};
    // At normal strictness this MJPEG encoder takes only full-range pictures.
    static const AVPixelFormat kMjpegStrict[] = {AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUVJ422P,
                                                 AV_PIX_FMT_YUVJ444P, AV_PIX_FMT_NONE};
    static const AVPixelFormat kLjpeg[] = {AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUVJ422P, AV_PIX_FMT_YUVJ444P,
                                           AV_PIX_FMT_YUV420P,  AV_PIX_FMT_YUV422P,  AV_PIX_FMT_YUV444P,
                                           AV_PIX_FMT_BGRA,     AV_PIX_FMT_NONE};
    // Without a codec or a list, the format passes through unchanged, even NONE, which
    // SetupEncoding then refuses.
    if (!list)
        return fmt;
    // The MJPEG and LJPEG replacement lists only apply to codecs that list formats at all, since
    // the line above has already returned for the rest.
    if (enc->strict_std_compliance <= FF_COMPLIANCE_UNOFFICIAL) {
        if (codec->id == AV_CODEC_ID_MJPEG)
            list = kMjpeg;
        else if (codec->id == AV_CODEC_ID_LJPEG)
            list = kLjpeg;
    } else if (codec->id == AV_CODEC_ID_MJPEG) {
        list = kMjpegStrict;
    }
    for (const AVPixelFormat* p = list; *p != AV_PIX_FMT_NONE; ++p)
        if (*p == fmt)
            return fmt;
    return list[0];
}

// DV writes the picture sizes of its standards only. A size taken from a source that no DV
// standard has for this pixel format and rate becomes the standard one (a 1280x720 source into
// 4:2:2 at 25 fps is DV50's 720x576); the scaler gives it.
void FitDvFrameSize(AVCodecContext* enc, AVRational rate) {
    // A size that already matches a DV profile for this pixel format and rate stays as it is.
    if (av_dv_codec_profile2(enc->width, enc->height, enc->pix_fmt, rate))
        return;
    // Sizes are tried in this order. The first whose profile's time base is exactly 1/rate wins;
    // failing that, the first with any profile at all is used. At 25 fps with 4:2:0, 720x576 gives
    // a profile with time base 1/25 and ends the search.
    static const int kSizes[][2] = {{720, 576}, {720, 480}, {960, 720}, {1440, 1080}, {1280, 1080}};
    const AVDVProfile* fallback = nullptr;
    for (const auto& size : kSizes) {
        const AVDVProfile* p = av_dv_codec_profile2(size[0], size[1], enc->pix_fmt, rate);
        if (p && av_cmp_q(p->time_base, av_inv_q(rate)) == 0) {
            fallback = p;
            break;
        }
        if (p && !fallback)
            fallback = p;
    }
    // When no size works, the size is left as it is and avcodec_open2 reports the problem later.
    if (!fallback)
        return; // the encoder names what it misses
    av_log(enc, AV_LOG_INFO, "The picture size %dx%d becomes %dx%d for DV\n", enc->width, enc->height,
           fallback->width, fallback->height);
    enc->width = fallback->width;
    enc->height = fallback->height;
}

} // namespace

// Only an attached picture (a cover) can be left out, and only when no maps were given and video
// is not copied. It is then left out unless the muxer is mp3 or flac, which store covers.
bool ConversionEngine::CoverLeftOut(const InputStream& ist, int file_index) const {
    if (!(ist.st->disposition & AV_DISPOSITION_ATTACHED_PIC) || !stream_maps_.empty() ||
        options_.VideoOptions()->VideoStreamCopy())
        return false;
    return !MuxerKeepsCovers(output_files_[file_index].ctx->oformat->name);
}

// Audio without a sample rate or channels, and video without a size, hold nothing to decode.
// Streams of any other type are never counted as empty here.
bool HoldsNoData(const InputStream& ist) {
    const AVCodecParameters* par = ist.st->codecpar;
    if (par->codec_type == AVMEDIA_TYPE_AUDIO)
        return par->sample_rate <= 0 || par->ch_layout.nb_channels <= 0;
    if (par->codec_type == AVMEDIA_TYPE_VIDEO)
        return par->width <= 0 || par->height <= 0;
    return false;
}

std::string InputStreamName(const InputStream& ist) {
    return MediaTypeName(ist.st->codecpar->codec_type) +
           Format(" stream #%d.%d", ist.file_index, ist.st->index);
}

// Why an output got no stream, in words that say what the input holds.
std::string ConversionEngine::NoStreamText(const OutputFile& of) const {
    // The first empty audio or video stream is remembered. The checks go from most to least
    // specific: a damaged audio header (a rate but no channels), then any empty stream, then an
    // input of subtitles only, then no media at all. Only when real media exists does the generic
    // message remain.
    bool subtitles = false;
    bool media = false;
    const InputStream* empty = nullptr;
    for (const auto& ist : input_streams_) {
        switch (ist->st->codecpar->codec_type) {
        case AVMEDIA_TYPE_SUBTITLE: subtitles = true; break;
        case AVMEDIA_TYPE_VIDEO:
        case AVMEDIA_TYPE_AUDIO:
            if (HoldsNoData(*ist))
                empty = empty ? empty : ist.get();
            else
                media = true;
            break;
        default: break;
        }
    }
    // A single input is named by its path; with several inputs, it is not known which one is
    // meant.
    const std::string input = inputs_.size() == 1 ? inputs_.front() : std::string("the input");
    if (empty && empty->st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO &&
        empty->st->codecpar->sample_rate > 0 && empty->st->codecpar->ch_layout.nb_channels <= 0)
        return input + ": " + InputStreamName(*empty) +
               " has no channels (its header is damaged): there is nothing to convert into " + of.Shown();
    if (empty)
        return input + ": " + InputStreamName(*empty) + " holds no data: there is nothing to convert into " +
               of.Shown();
    if (!media && subtitles)
        return input + " holds only subtitles (no video or audio): there is nothing to convert into " +
               of.Shown() + "; to show them on a video, convert the video with --subtitles " + input;
    if (!media)
        return input + " holds no video or audio stream: there is nothing to convert into " + of.Shown();
    return "Output file does not contain any stream";
}

// Without maps, each output stream takes the same-type stream with the largest frame count among
// those not yet claimed (the discard flag is still set), skipping covers that are left out and
// empty streams. Claiming a stream clears its flag, so a second audio output gets a different
// audio source when one exists. With maps, map i feeds output stream i, and CheckStreamMaps has
// already checked the count and the ranges.
void ConversionEngine::MapStreams() {
    for (size_t i = 0; i < output_streams_.size(); ++i) {
        OutputStream& ost = *output_streams_[i];
        int source = -1;
        if (stream_maps_.empty()) {
            // Starting at -1 lets a stream whose frame count is 0 (unknown) still win. Among equal
            // counts the first stream stays, because later ones must be strictly larger.
            int64_t best_frames = -1;
            for (size_t j = 0; j < input_streams_.size(); ++j) {
                const InputStream& ist = *input_streams_[j];
                if (ist.discard && !ist.discarded_at_demuxer && ist.st->codecpar->codec_type == ost.type &&
                    !CoverLeftOut(ist, ost.file_index) && !HoldsNoData(ist) &&
                    ist.st->nb_frames > best_frames) {
                    best_frames = ist.st->nb_frames;
                    source = static_cast<int>(j);
                }
            }
            // When every fitting stream is already claimed, the output shares one; this loop keeps
            // overwriting its pick, so the last fitting stream is used.
            if (source < 0) {
                for (size_t j = 0; j < input_streams_.size(); ++j) {
                    const InputStream& ist = *input_streams_[j];
                    if (!ist.discarded_at_demuxer && ist.st->codecpar->codec_type == ost.type &&
                        !CoverLeftOut(ist, ost.file_index) && !HoldsNoData(ist))
                        source = static_cast<int>(j);
                }
            }
            if (source < 0)
                throw Error("Could not find input stream matching output stream ");
            ost.sync_input = input_streams_[source].get();
        } else {
            const StreamMapEntry& e = stream_maps_[i];
            // Input streams sit in one flat table, and each file's streams start at its
            // first_stream index.
            source = input_files_[e.file_index].first_stream + e.stream_index;
            const AVMediaType type = input_streams_[source]->st->codecpar->codec_type;
            if (type != ost.type) {
                throw Error(
                    Format("Codec type mismatch for mapping #%d.%d -> #%d.%d: the input stream is %s, "
                           "the output stream %s (maps go in the order of the output streams)",
                           e.file_index, e.stream_index, ost.file_index, ost.stream_index,
                           MediaTypeName(type).c_str(), MediaTypeName(ost.type).c_str()));
            }
            // The sync pair of a map line is its source pair.
            ost.sync_input = input_streams_[source].get();
        }
        // Clearing discard both claims the stream for the search of later output streams and makes
        // it read.
        input_streams_[source]->discard = false;
        ost.source_index = source;
    }
}

// A copied stream takes over the input's codec parameters and side data. The options act only
// through the encoder context's tag and aspect ratio, which are read from there because the copy
// does not use the encoder.
void ConversionEngine::SetupStreamCopy(OutputStream& ost, InputStream& ist) {
    AVCodecParameters* par = ost.st->codecpar;
    const AVCodecParameters* in = ist.st->codecpar;
    const unsigned requested_tag = ost.enc_ctx->codec_tag;
    const AVRational sar = ost.enc_ctx->sample_aspect_ratio;
    if (avcodec_parameters_copy(par, in) < 0)
        throw Error("failed to allocate extradata");
    // What the stream says about itself beyond the codec: the display matrix of a phone clip,
    // stereo or 360-degree layouts, mastering colours.
    for (int i = 0; i < ist.st->nb_side_data; ++i) {
        const AVPacketSideData& sd = ist.st->side_data[i];
        uint8_t* copy = av_stream_new_side_data(ost.st, sd.type, sd.size);
        if (!copy)
            throw Error("no memory");
        std::memcpy(copy, sd.data, sd.size);
    }
    // The muxer chooses a tag for the codec unless one was asked for; the input's tag is kept
    // when the muxer knows it for the same codec or has no tag of its own for it (a muxer's
    // default tag can mean another bitstream form, as H.264 in AVI does).
    const AVOutputFormat* fmt = output_files_[ost.file_index].ctx->oformat;
    unsigned tag = requested_tag;
    // With no tag asked for, the input's tag is kept when the muxer has no tag table, when its
    // table maps that tag to the same codec, or when the table has no tag for the codec. Otherwise
    // the tag stays 0 and the muxer writes its own.
    if (!tag) {
        unsigned own_tag = 0;
        if (!fmt->codec_tag || av_codec_get_id(fmt->codec_tag, in->codec_tag) == in->codec_id ||
            !av_codec_get_tag2(fmt->codec_tag, in->codec_id, &own_tag))
            tag = in->codec_tag;
    }
    par->codec_tag = tag;

    // The time base: the codec's own frame rate when the stream's time base is needlessly fine
    // for a constant-rate container; the library knows which containers want which.
    avformat_transfer_internal_stream_timing_info(fmt, ost.st, ist.st, AVFMT_TBCF_AUTO);
    // Adding 0/1 returns the codec time base in lowest terms. A time base without a positive
    // numerator and denominator falls back to the input stream's.
    ost.st->time_base = av_add_q(av_stream_get_codec_timebase(ost.st), AVRational{0, 1});
    if (ost.st->time_base.num <= 0 || ost.st->time_base.den <= 0)
        ost.st->time_base = ist.st->time_base;
    ost.st->avg_frame_rate = ist.st->avg_frame_rate;
    ost.st->r_frame_rate = ist.st->r_frame_rate;

    switch (par->codec_type) {
    case AVMEDIA_TYPE_AUDIO:
        // A volume of 256 means unchanged; any other value needs decoded samples, which a copy
        // never has.
        if (options_.AudioOptions()->AudioVolume() != 256)
            throw Error("-acodec copy and -vol are incompatible (frames are not decoded)");
        // The block alignment is cleared for AC-3 and for MP3 with an alignment of 1, so the
        // input's value is not written into the output.
        if ((par->block_align == 1 && par->codec_id == AV_CODEC_ID_MP3) || par->codec_id == AV_CODEC_ID_AC3)
            par->block_align = 0;
        break;
    case AVMEDIA_TYPE_VIDEO:
        // Order of choice: the aspect ratio from the options, then the stream's, then the codec
        // parameters', then 0/1 (not stated). The stream and its parameters are given the same
        // value.
        if (sar.num > 0) {
            par->sample_aspect_ratio = sar;
        } else {
            AVRational in_sar = ist.st->sample_aspect_ratio;
            if (in_sar.num <= 0)
                in_sar = in->sample_aspect_ratio;
            if (in_sar.num <= 0)
                in_sar = AVRational{0, 1};
            par->sample_aspect_ratio = in_sar;
        }
        ost.st->sample_aspect_ratio = par->sample_aspect_ratio;
        break;
    case AVMEDIA_TYPE_SUBTITLE:
    case AVMEDIA_TYPE_DATA: break;
    // Only the types listed above can be copied; any other stops the run.
    default: throw Error("unknown codec type");
    }
}

// Fills what the options left open from the decoder, fits it to what the encoder lists, and builds
// the filter graph that converts between the two. It also sets decoding_needed and
// encoding_needed, which the open loops of SetupTranscode read, and prepares the two-pass
// statistics.
void ConversionEngine::SetupEncoding(OutputStream& ost, InputStream& ist) {
    if (!ost.encoder)
        ost.encoder = avcodec_find_encoder(ost.enc_ctx->codec_id);
    AVCodecContext* enc = ost.enc_ctx.get();
    AVCodecContext* dec = ist.dec_ctx.get();
    auto paths = frame_paths();
    switch (ost.type) {
    case AVMEDIA_TYPE_AUDIO: {
        if (enc->sample_rate == 0)
            enc->sample_rate = dec->sample_rate;
        if (ost.encoder && ost.encoder->supported_samplerates) {
            // A rate the encoder does not list becomes the nearest one it lists: with {32000,
            // 44100, 48000}, a rate of 46000 becomes 44100 (1900 away, against 2000 for 48000).
            const int fitted = NearestSampleRate(ost.encoder->supported_samplerates, enc->sample_rate);
            if (fitted != enc->sample_rate)
                av_log(enc, AV_LOG_WARNING,
                       "Requested sampling rate unsupported using closest supported (%d)\n", fitted);
            enc->sample_rate = fitted;
        }
        // The audio time base is one sample, set after the rate has been fitted.
        enc->time_base = AVRational{1, enc->sample_rate};
        if (enc->sample_fmt == AV_SAMPLE_FMT_NONE)
            enc->sample_fmt = dec->sample_fmt;
        if (ost.encoder)
            enc->sample_fmt = FitSampleFormat(ost.encoder->sample_fmts, enc->sample_fmt);
        // No channel count from the options means the decoder's layout. A layout that is still
        // empty, or whose order is unspecified, is replaced by the default layout for its count.
        if (enc->ch_layout.nb_channels == 0)
            av_channel_layout_copy(&enc->ch_layout, &dec->ch_layout);
        if (enc->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || enc->ch_layout.nb_channels == 0) {
            const int channels =
                enc->ch_layout.nb_channels ? enc->ch_layout.nb_channels : dec->ch_layout.nb_channels;
            av_channel_layout_uninit(&enc->ch_layout);
            av_channel_layout_default(&enc->ch_layout, channels);
        }
        // An encoder that lists its layouts gets one of them: the same channel count if it has
        // one, else stereo, else its first.
        if (ost.encoder && ost.encoder->ch_layouts && ost.encoder->ch_layouts[0].nb_channels) {
            const AVChannelLayout* list = ost.encoder->ch_layouts;
            const AVChannelLayout* pick = nullptr;
            for (const AVChannelLayout* p = list; p->nb_channels && !pick; ++p)
                if (!av_channel_layout_compare(p, &enc->ch_layout))
                    pick = p;
            for (const AVChannelLayout* p = list; p->nb_channels && !pick; ++p)
                if (p->nb_channels == enc->ch_layout.nb_channels)
                    pick = p;
            const AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
            for (const AVChannelLayout* p = list; p->nb_channels && !pick; ++p)
                if (!av_channel_layout_compare(p, &stereo))
                    pick = p;
            if (!pick)
                pick = list;
            // By here pick is the list's first entry at worst; the layout is replaced only when it
            // differs, and the audio graph then converts to it.
            if (pick != nullptr && av_channel_layout_compare(pick, &enc->ch_layout)) {
                av_channel_layout_uninit(&enc->ch_layout);
                av_channel_layout_copy(&enc->ch_layout, pick);
            }
        }
        // Asking the decoder for a channel count is a deprecated hint that few decoders honour;
        // the audio graph converts to the encoder's layout instead.
        ist.decoding_needed = true;
        ost.encoding_needed = true;
        paths->BuildAudioGraph(ost, ist);
        break;
    }
    case AVMEDIA_TYPE_VIDEO: {
        if (enc->pix_fmt == AV_PIX_FMT_NONE)
            enc->pix_fmt = dec->pix_fmt;
        // NONE here means neither the options nor the decoder gave a format and the encoder lists
        // none, so there is nothing to convert to.
        enc->pix_fmt = FitPixelFormat(ost.encoder, enc, enc->pix_fmt);
        if (enc->pix_fmt == AV_PIX_FMT_NONE)
            throw Error("Video pixel format is unknown, stream can not be decoded");
        const char* muxer = output_files_[ost.file_index].ctx->oformat->name;
        const AVRational source_rate = SourceFrameRate(ist.st);
        // Disc and tape formats take only their standards' pictures: what a recipe leaves "as the
        // source" becomes the standard's, and the frame carries the standard's aspect flag.
        if (const FrameStandard standard = StandardOfMuxer(muxer); standard != FrameStandard::kNone) {
            // The standard picks the size and rate, leaving a size or rate the recipe gave where
            // the standard allows it.
            const StandardFrame frame =
                StandardFrameFor(standard, enc->width, enc->height, ost.frame_rate, source_rate);
            enc->width = frame.width;
            enc->height = frame.height;
            ost.frame_rate = frame.rate;
            AVRational sar = ist.st->sample_aspect_ratio;
            if (sar.num <= 0)
                sar = dec->sample_aspect_ratio;
            const SourcePicture picture = UprightSourcePicture(ist.st, dec->width, dec->height, sar);
            // The source's display aspect is width times SAR over height, taken upright: 720x576
            // with SAR 16/15 gives 4/3. A picture without a height counts as 4:3.
            const double source_dar =
                picture.height > 0 ? picture.width * av_q2d(picture.sar) / picture.height : 4.0 / 3.0;
            // An aspect ratio given in the options is kept.
            if (ost.frame_aspect_ratio == 0)
                ost.frame_aspect_ratio =
                    static_cast<float>(StandardAspect(standard, enc->width, enc->height, source_dar));
        } else if (ost.frame_rate.num > 0 && ost.frame_rate.den > 0 && TakesAnyFrameRate(muxer) &&
                   !options_.VideoOptions()->FixedFrameRate() && !options_.VideoOptions()->ForceFPS()) {
            // The profile's rate is an upper bound: a slower source keeps its own rate rather than
            // have pictures repeated, which judders and costs bits. A forced rate stays exact.
            const AVRational bound = ost.frame_rate;
            // The logged note appears only when the source's rate replaced the bound.
            ost.frame_rate = BoundFrameRate(bound, source_rate);
            if (av_cmp_q(ost.frame_rate, bound) != 0)
                owner_.DoLog(AV_LOG_INFO,
                             Format("The source's frame rate %d/%d is kept (at most %d/%d)\n",
                                    ost.frame_rate.num, ost.frame_rate.den, bound.num, bound.den));
        }
        // A frame size that is a box: the picture keeps its shape and is never enlarged.
        if (options_.VideoOptions()->PictureShape() == TVideoOptions::psFitInside && enc->width > 0 &&
            enc->height > 0 && StandardOfMuxer(muxer) == FrameStandard::kNone) {
            AVRational sar = ist.st->sample_aspect_ratio;
            if (sar.num <= 0)
                sar = dec->sample_aspect_ratio;
            const PictureSize inside = FitInsideBox(
                UprightSourcePicture(ist.st, dec->width, dec->height, sar), enc->width, enc->height);
            owner_.DoLog(AV_LOG_INFO, Format("The picture is %dx%d inside %dx%d\n", inside.width,
                                             inside.height, enc->width, enc->height));
            enc->width = inside.width;
            enc->height = inside.height;
        }
        // Decided after the box fit, so a box that shrank the picture still counts as a given
        // size.
        const bool size_from_source = enc->width == 0 || enc->height == 0;
        ost.frame_size_given = !size_from_source;
        if (size_from_source) {
            // A source that players turn by a quarter turn takes its sides swapped, so the output
            // is upright.
            const bool upright = TurnSwapsSides(DisplayRotation(ist.st));
            enc->width = upright ? dec->height : dec->width;
            enc->height = upright ? dec->width : dec->height;
            // A size taken from the source fits the chroma planes of the output's pixel format:
            // 4:2:0 encoders such as libx264 refuse odd sizes, and a camera's 321x241 would
            // otherwise fail the run; the scaler gives the one line or column less.
            if (const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(enc->pix_fmt)) {
                // Clearing the low bits rounds down to a multiple of the chroma step: with 4:1:1,
                // whose horizontal step is 4, a width of 322 becomes 320.
                const int w = enc->width & ~((1 << desc->log2_chroma_w) - 1);
                const int h = enc->height & ~((1 << desc->log2_chroma_h) - 1);
                if (w > 0 && h > 0 && (w != enc->width || h != enc->height)) {
                    owner_.DoLog(AV_LOG_INFO,
                                 Format("The picture size %dx%d becomes %dx%d for the %s pixel format\n",
                                        enc->width, enc->height, w, h, desc->name));
                    enc->width = w;
                    enc->height = h;
                }
            }
        }
        // SetupTranscode copied the decoder's bits per raw sample; once the size or format
        // changes, that figure no longer describes the pictures.
        if (enc->width != dec->width || enc->height != dec->height || enc->pix_fmt != dec->pix_fmt)
            enc->bits_per_raw_sample = 0;
        ist.decoding_needed = true;
        ost.encoding_needed = true;
        // No rate from the options means the source's r_frame_rate, or 25/1 when the source states
        // none.
        if (ost.frame_rate.num == 0) {
            ost.frame_rate = ist.st->r_frame_rate;
            if (ost.frame_rate.num == 0 || ost.frame_rate.den == 0)
                ost.frame_rate = AVRational{25, 1};
        }
        // An encoder with a fixed list of rates gets the nearest listed one, unless the rate is
        // forced, which stays exact.
        if (ost.encoder && ost.encoder->supported_framerates && !options_.VideoOptions()->ForceFPS()) {
            const int idx = av_find_nearest_q_idx(ost.frame_rate, ost.encoder->supported_framerates);
            ost.frame_rate = ost.encoder->supported_framerates[idx];
        }
        // MPEG-4 Part 2 counts time in at most 16 bits: a phone clip's 90000/2999 becomes the
        // nearest rate that fits.
        if (enc->codec_id == AV_CODEC_ID_MPEG4 &&
            (ost.frame_rate.num > 65535 || ost.frame_rate.den > 65535)) {
            const AVRational wanted = ost.frame_rate;
            // av_reduce finds the closest fraction whose numerator and denominator are both at
            // most 65535.
            av_reduce(&ost.frame_rate.num, &ost.frame_rate.den, wanted.num, wanted.den, 65535);
            owner_.DoLog(AV_LOG_INFO, Format("The frame rate %d/%d becomes %d/%d for MPEG-4\n", wanted.num,
                                             wanted.den, ost.frame_rate.num, ost.frame_rate.den));
        }
        // DV profiles depend on the rate, so this fit runs after the rate is final, and only for
        // sizes taken from the source.
        if (enc->codec_id == AV_CODEC_ID_DVVIDEO && size_from_source)
            FitDvFrameSize(enc, ost.frame_rate);
        // One tick per frame: 25/1 gives a time base of 1/25.
        enc->time_base = av_inv_q(ost.frame_rate);
        enc->framerate = ost.frame_rate;
        paths->BuildVideoGraph(ost, ist);
        break;
    }
    case AVMEDIA_TYPE_SUBTITLE:
        enc->time_base = AVRational{1, AV_TIME_BASE}; // subtitle times are kept in microseconds
        enc->width = dec->width;
        enc->height = dec->height;
        // The first video stream of the same input file with a known size gives the canvas; if
        // there is none, the size stays unset.
        if (enc->width <= 0 || enc->height <= 0) {
            // DVD subpictures carry no size of their own: the bitmaps are drawn on the picture
            // of the video they came with, so that is the canvas the encoder places them on.
            for (const auto& other : input_streams_)
                if (other->file_index == ist.file_index &&
                    other->st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && other->st->codecpar->width > 0) {
                    enc->width = other->st->codecpar->width;
                    enc->height = other->st->codecpar->height;
                    break;
                }
        }
        ist.decoding_needed = true;
        ost.encoding_needed = true;
        break;
    default: throw Error("unknown codec type");
    }
    // Two-pass statistics ("ffmpeg2pass-<n>.log" in the current folder, or in the run's own folder
    // when it runs both passes); H.264 keeps its own.
    const int pass_flags = enc->flags & (AV_CODEC_FLAG_PASS1 | AV_CODEC_FLAG_PASS2);
    // The stream's place in the output table numbers its statistics file, so the passes of each
    // stream meet the same file.
    int position = 0;
    for (size_t k = 0; k < output_streams_.size(); ++k)
        if (output_streams_[k] == &ost)
            position = static_cast<int>(k);
    const std::string& folder = options_.PassLogFolder;
    // Without a folder, libx264 writes its statistics to its default file.
    if (pass_flags && !folder.empty() && ost.encoder && std::strcmp(ost.encoder->name, "libx264") == 0)
        av_dict_set(ost.options.address(), "stats",
                    Format("%s/x264-%d.log", folder.c_str(), position).c_str(), 0);
    // x265 keeps its own too, but is told the pass and the file through its parameter list (the
    // library in FFmpeg 5.1 does not act on the codec flags).
    const bool x265 = ost.encoder && std::strcmp(ost.encoder->name, "libx265") == 0;
    if (pass_flags && x265) {
        const AVDictionaryEntry* given = av_dict_get(ost.options.get(), "x265-params", nullptr, 0);
        // The pass is 1 when the first-pass flag is set, otherwise 2; an empty file name leaves
        // the stats file to x265's default.
        const std::string params = X265PassParameters(
            given ? given->value : "", enc->flags & AV_CODEC_FLAG_PASS1 ? 1 : 2,
            folder.empty() ? std::string() : Format("%s/x265-%d.log", folder.c_str(), position));
        av_dict_set(ost.options.address(), "x265-params", params.c_str(), 0);
    }
    // Every other encoder uses the shared statistics file. Pass 1 opens it for writing, and the
    // statistics are written to it later; pass 2 reads all of it into a zero-terminated buffer
    // handed to the encoder as stats_in.
    if (pass_flags && enc->codec_id != AV_CODEC_ID_H264 && !x265) {
        const std::string log_name = folder.empty() ? Format("ffmpeg2pass-%d.log", position)
                                                    : Format("%s/pass-%d.log", folder.c_str(), position);
        if (enc->flags & AV_CODEC_FLAG_PASS1) {
            ost.log_file.reset(std::fopen(log_name.c_str(), "wb"));
            if (!ost.log_file)
                throw Error("Cannot write file " + log_name);
        } else {
            std::FILE* f = std::fopen(log_name.c_str(), "rb");
            if (!f)
                throw Error("Cannot open file " + log_name);
            std::string content;
            char chunk[65536];
            size_t n = 0;
            while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
                content.append(chunk, n);
            std::fclose(f);
            char* stats = static_cast<char*>(av_malloc(content.size() + 1));
            if (!stats)
                throw Error("Could not allocate log buffer");
            std::memcpy(stats, content.data(), content.size());
            stats[content.size()] = 0;
            enc->stats_in = stats;
        }
    }
}

// Returns false only when no start slot was granted, and every other failure throws. Order: wait
// for a slot, open the outputs, build the stream table, check and apply the maps, choose copy or
// encode for each stream, open decoders then encoders, set the input clocks, copy metadata and
// chapters, start the bitstream filters, write the headers, and arm the watch.
bool ConversionEngine::SetupTranscode() {
    // The waiting flag covers only the slot acquisition, so a long wait for a slot is not taken
    // for a stall.
    watch_->SetWaiting(true);
    const bool started = owner_.AcquireSlotForStart();
    watch_->SetWaiting(false);
    if (!started)
        return false;
    for (auto& of : output_files_) {
        OpenOutputFile(of);
        if (!of.temp_name.empty())
            RegisterLiveTemporary(of.temp_name);
    }

    for (auto& of : output_files_) {
        // Only formats that declare they need no streams may have none; any other gets a message
        // saying what the input lacks.
        if (of.streams.empty() && !(of.ctx->oformat->flags & AVFMT_NOSTREAMS))
            throw Error(NoStreamText(of));
        for (auto& ost : of.streams)
            output_streams_.push_back(ost.get());
    }
    // The maps are checked first, so MapStreams can index with them without checks of its own.
    CheckStreamMaps();
    MapStreams();

    for (OutputStream* ost : output_streams_) {
        InputStream& ist = *input_streams_[ost->source_index];
        // DONT_OVERWRITE keeps stream metadata already set from the options.
        av_dict_copy(&ost->st->metadata, ist.st->metadata, AV_DICT_DONT_OVERWRITE);
        ost->st->disposition = ist.st->disposition;
        // ConsiderSmartCopy may turn an encode into a copy, so the subtitle fit must come after
        // it.
        ConsiderSmartCopy(*ost, ist);
        if (ost->stream_copy && ost->type == AVMEDIA_TYPE_SUBTITLE)
            FitCopiedSubtitle(*ost, ist);
        if (ost->stream_copy) {
            SetupStreamCopy(*ost, ist);
        } else {
            // Copied before SetupEncoding, which clears bits_per_raw_sample again when the picture
            // changes.
            ost->enc_ctx->bits_per_raw_sample = ist.dec_ctx->bits_per_raw_sample;
            ost->enc_ctx->chroma_sample_location = ist.dec_ctx->chroma_sample_location;
            SetupEncoding(*ost, ist);
        }
        if (ost->type == AVMEDIA_TYPE_VIDEO) {
            const int w = ost->stream_copy ? ost->st->codecpar->width : ost->enc_ctx->width;
            const int h = ost->stream_copy ? ost->st->codecpar->height : ost->enc_ctx->height;
            // The buffer is sized by the picture actually written: the copied stream's size or the
            // encoder's.
            GrowBitBufferSize(w, h);
        }
    }

    // Decoders open first: a subtitle decoder makes the style header its encoder needs.
    for (auto& ist : input_streams_) {
        if (!ist->decoding_needed)
            continue;
        const AVCodec* decoder =
            ist->decoder ? ist->decoder : avcodec_find_decoder(ist->st->codecpar->codec_id);
        if (!decoder)
            throw Error("Unsupported codec for input stream ");
        // The decoder's options dictionary goes to avcodec_open2.
        if (avcodec_open2(ist->dec_ctx.get(), decoder, ist->options.address()) < 0)
            throw Error("Error while opening codec for input stream ");
        ist->decoder_opened = true;
    }

    for (OutputStream* ost : output_streams_) {
        if (!ost->encoding_needed)
            continue;
        if (!ost->encoder)
            throw Error("Unsupported codec for output stream ");
        InputStream& ist = *input_streams_[ost->source_index];
        // The decoder's style header is copied into a zeroed buffer one byte longer, so the copy
        // always ends in a zero byte.
        if (ist.dec_ctx && ist.dec_ctx->subtitle_header && ist.dec_ctx->subtitle_header_size > 0) {
            ost->enc_ctx->subtitle_header =
                static_cast<uint8_t*>(av_mallocz(ist.dec_ctx->subtitle_header_size + 1));
            if (!ost->enc_ctx->subtitle_header)
                throw Error("can not alloc subtitle header");
            std::memcpy(ost->enc_ctx->subtitle_header, ist.dec_ctx->subtitle_header,
                        ist.dec_ctx->subtitle_header_size);
            ost->enc_ctx->subtitle_header_size = ist.dec_ctx->subtitle_header_size;
        }
        // Encoders of the engine's own are opened through their own object; all others through
        // libavcodec.
        if (IsOwnEncoder(ost->encoder)) {
            ost->own_encoder = CreateOwnEncoder(ost->encoder);
            ost->own_encoder->Open(ost->enc_ctx.get(), ost->options.address());
        } else if (avcodec_open2(ost->enc_ctx.get(), ost->encoder, ost->options.address()) < 0) {
            throw Error("Error while opening codec for output stream - maybe incorrect parameters such as "
                        "bit_rate, rate, width or height");
        }
        // The options are cleared once the encoder has been opened.
        ost->options.Clear();
        ost->encoder_opened = true;
        // The stream's parameters are taken from the encoder after opening, when the encoder has
        // filled in what it decides, such as extradata.
        avcodec_parameters_from_context(ost->st->codecpar, ost->enc_ctx.get());
        // What the encoder says about its stream beyond the parameters, such as the decoder
        // buffer an MPEG program stream sizes its packets by.
        for (int i = 0; i < ost->enc_ctx->nb_coded_side_data; ++i) {
            const AVPacketSideData& sd = ost->enc_ctx->coded_side_data[i];
            uint8_t* copy = av_stream_new_side_data(ost->st, sd.type, sd.size);
            if (!copy)
                throw Error("no memory");
            std::memcpy(copy, sd.data, sd.size);
        }
        // The stream starts with the encoder's time base; writing the header may still change it.
        ost->st->time_base = ost->enc_ctx->time_base;
        frame_paths()->EncoderOpened(*ost);
    }

    for (auto& ist : input_streams_) {
        // Each input clock starts in microseconds, moved back by the decoder's frame delay: a
        // video_delay of 2 at 25 fps gives -80000. Streams without an average rate start at 0.
        const AVRational rate = ist->st->avg_frame_rate;
        ist->pts = 0;
        if (rate.num > 0 && rate.den > 0)
            ist->pts = -std::llround(ist->st->codecpar->video_delay * 1000000.0 / av_q2d(rate));
        ist->next_pts = AV_NOPTS_VALUE;
        ist->read_dts = ist->pts;
        ist->next_read_dts = AV_NOPTS_VALUE;
        ist->is_start = true;
    }

    // File metadata comes from the first input only, without replacing what the options set.
    if (!input_files_.empty())
        for (auto& of : output_files_)
            av_dict_copy(&of.ctx->metadata, input_files_[0].ctx->metadata, AV_DICT_DONT_OVERWRITE);

    // Chapters of every input that has any go to every output.
    for (size_t i = 0; i < input_files_.size(); ++i)
        if (input_files_[i].ctx->nb_chapters > 0)
            for (size_t o = 0; o < output_files_.size(); ++o)
                CopyChapters(static_cast<int>(i), static_cast<int>(o));

    // The bitstream filters start after the stream parameters are final and before the headers are
    // written.
    for (OutputStream* ost : output_streams_)
        ost->bsf.Init(ost->st);
    for (auto& of : output_files_) {
        const int ret = avformat_write_header(of.ctx.get(), of.options.address());
        if (ret < 0)
            throw Error("Could not write header for output file " + of.name +
                        " (incorrect codec parameters ?): " + FfErrorText(ret));
        of.header_written = true;
    }

    // From here the run is watched: a stall ends it, and what it wrote so far goes with it.
    std::vector<std::string> names;
    for (const auto& ist : input_streams_)
        names.push_back(StreamText(ist->file_index, ist->st));
    for (const auto& of : output_files_)
        if (!of.temp_name.empty())
            watch_->AddTemporary(of.temp_name);
    // The watch starts on the source of the first output stream.
    if (!output_streams_.empty())
        watch_->Working(output_streams_.front()->source_index);
    watch_->Arm(std::move(names));

    // Set only once, so a second pass goes on from the first pass's start time.
    if (owner_.start_time_ == 0) // a second pass goes on from the first one's clock
        owner_.start_time_ = av_gettime();
    return true;
}

// offset is where the work starts, in the chapter's time base: with a time base of 1/1000, a
// working start of 10 s and a ts_offset of 0, it is 10000. A chapter from 5000 to 20000 is then
// written from 0 to 10000. A recording time bounds the ends; without one, the limit stays at the
// maximum.
void ConversionEngine::CopyChapters(int in_file, int out_file) {
    AVFormatContext* is = input_files_[in_file].ctx.get();
    AVFormatContext* os = output_files_[out_file].ctx.get();
    const int64_t recording = options_.RecordingTime();
    for (unsigned i = 0; i < is->nb_chapters; ++i) {
        const AVChapter* in = is->chapters[i];
        const int64_t offset = av_rescale_q(working_start_time_ - input_files_[in_file].ts_offset,
                                            AVRational{1, AV_TIME_BASE}, in->time_base);
        const int64_t limit = recording == std::numeric_limits<int64_t>::max()
                                  ? std::numeric_limits<int64_t>::max()
                                  : av_rescale_q(recording, AVRational{1, AV_TIME_BASE}, in->time_base);
        // A chapter that ends before the work starts is skipped.
        if (in->end < offset)
            continue;
        // A chapter that starts after the recorded span stops the loop, and later chapters are not
        // looked at.
        if (limit != std::numeric_limits<int64_t>::max() && in->start > limit + offset)
            break;
        if (!AppendChapter(os, *in, std::max<int64_t>(0, in->start - offset),
                           std::min(limit, in->end - offset)))
            throw Error("Copy chapters failed");
    }
}

// The new chapter takes the id, time base and metadata of its source with the new times, and is
// appended to the output context's chapter array. When the array cannot grow, the new chapter is
// freed, the old array stays as it was, and false is returned.
bool ConversionEngine::AppendChapter(AVFormatContext* os, const AVChapter& from, int64_t start, int64_t end) {
    auto* out = static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter)));
    if (!out)
        return false;
    out->id = from.id;
    out->time_base = from.time_base;
    out->start = start;
    out->end = end;
    av_dict_copy(&out->metadata, from.metadata, 0);
    auto** grown =
        static_cast<AVChapter**>(av_realloc_array(os->chapters, os->nb_chapters + 1, sizeof(AVChapter*)));
    if (!grown) {
        av_dict_free(&out->metadata);
        av_free(out);
        return false;
    }
    os->chapters = grown;
    os->chapters[os->nb_chapters++] = out;
    return true;
}

} // namespace vc
