// Output files: the muxer context, the kinds of stream an output gets (at most one video, one
// audio and one subtitle stream), the streams with their encoder settings, file metadata, and
// the file opened for writing.
#include "engine/converter/conversion_engine.h"
#include "engine/converter/converter.h"
#include "engine/converter/legacy_codec_options.h"
#include "engine/media/ff_error.h"
#include "engine/media/show_error.h"
#include "engine/options/option_bounds.h"
#include "engine/options/string_lists.h"
#include "platform/error.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace vc {

AVCodecID FindCodec(const std::string& name, AVMediaType type, bool encoder); // input_files.cpp

namespace {

// Names the I/O layer opens as something other than a local file.
bool IsLocalFileName(const std::string& name) {
    if (name.rfind("file:", 0) == 0)
        return true;
    if (name.rfind("stream:", 0) == 0)
        return false;
    auto colon = name.find(':');
    // "proto:..." with a protocol-like prefix (letters only, more than one, so "C:" stays a path)
    if (colon != std::string::npos && colon > 1) {
        bool letters = true;
        for (size_t i = 0; i < colon; ++i)
            letters = letters && std::isalpha(static_cast<unsigned char>(name[i]));
        if (letters)
            return false;
    }
    return true;
}

// Strips only the five-character "file:" prefix, so "file:/tmp/a.mp4" becomes "/tmp/a.mp4". Any
// other name is returned as given.
std::string LocalPath(const std::string& name) {
    return name.rfind("file:", 0) == 0 ? name.substr(5) : name;
}

// Turns a display aspect into a sample aspect, frame_aspect * height / width. For example, 16/9 at
// 720x576 gives 1.4222, which av_d2q (terms up to 255) makes 64/45. A nonpositive input gives 0/1,
// which the library treats as unknown.
AVRational AspectRatio(float frame_aspect, int width, int height) {
    if (frame_aspect <= 0 || width <= 0 || height <= 0)
        return AVRational{0, 1};
    return av_d2q(static_cast<double>(frame_aspect) * height / width, 255);
}

} // namespace

// Compares every local output that already exists against every local input. It first compares
// device and inode, which also catches hard links and symlinks. When that fails or differs, it
// compares weakly canonical paths, so a stat failure on the input still gets a path comparison.
void ConversionEngine::CheckOutputsAreNotInputs() const {
    for (const auto& out : outputs_) {
        if (!IsLocalFileName(out))
            continue;
        const std::string out_path = LocalPath(out);
        struct stat out_stat {};
        if (::stat(out_path.c_str(), &out_stat) != 0)
            continue; // an output that does not exist yet cannot be an input
        for (const auto& in : inputs_) {
            if (!IsLocalFileName(in))
                continue;
            const std::string in_path = LocalPath(in);
            struct stat in_stat {};
            // A stat failure on the input leaves same false here, and the path comparison below
            // decides instead.
            bool same = ::stat(in_path.c_str(), &in_stat) == 0 && in_stat.st_dev == out_stat.st_dev &&
                        in_stat.st_ino == out_stat.st_ino;
            if (!same) {
                std::error_code ec1, ec2;
                auto a = std::filesystem::weakly_canonical(in_path, ec1);
                auto b = std::filesystem::weakly_canonical(out_path, ec2);
                same = !ec1 && !ec2 && a == b;
            }
            if (same)
                throw Error(
                    "The output file \"" + out + "\" is the input file \"" + in +
                    "\" itself; writing it would destroy the input. Choose another output name or folder.");
        }
    }
}

// Returns null for stream copy. With no name, it returns the library's encoder for the codec that
// the muxer guesses from the output name. Otherwise it maps the stored name to its current form
// and prefers an own encoder of the matching media type only when the linked library has no
// encoder of that name.
const AVCodec* ConversionEngine::ChooseEncoder(OutputFile& of, AVMediaType type, const QString& name,
                                               bool copy) {
    if (copy)
        return nullptr;
    if (name.isEmpty()) {
        AVCodecID id = av_guess_codec(of.ctx->oformat, nullptr, of.name.c_str(), nullptr, type);
        return avcodec_find_encoder(id);
    }
    const std::string n = CurrentEncoderName(name.toStdString()); // stored names of older versions
    // Our own encoder stands in for one this FFmpeg build lacks.
    if (const AVCodec* own = FindOwnEncoder(n);
        own && own->type == type && !avcodec_find_encoder_by_name(n.c_str()))
        return own;
    FindCodec(n, type, true);
    // Null when the build has no encoder of this name; callers then fall back to a codec id
    // guessed from the muxer and file name.
    return avcodec_find_encoder_by_name(n.c_str());
}

// Adds an AVStream to the muxer context and an OutputStream that records its file index, stream
// index, media type and encoder. The OutputStream is owned through a unique_ptr in of.streams, so
// the returned reference stays valid as more streams are added.
OutputStream& ConversionEngine::NewOutputStream(OutputFile& of, int file_index, const AVCodec* encoder,
                                                AVMediaType type) {
    AVStream* st = avformat_new_stream(of.ctx.get(), nullptr);
    if (!st)
        throw Error("Could not alloc stream.");
    auto ost = std::make_unique<OutputStream>();
    ost->file_index = file_index;
    ost->stream_index = st->index;
    ost->st = st;
    ost->type = type;
    ost->encoder = encoder;
    // With no encoder (copy, or nothing found) the stream's codec options stay empty. Otherwise
    // only the options that apply to this encoder's codec id are kept.
    if (encoder)
        ost->options =
            library_options_.FilterCodecOptions(library_options_.codec_options().get(), encoder->id, true);
    // The context of an own encoder carries the settings only; the library never opens it.
    ost->enc_ctx.reset(avcodec_alloc_context3(IsOwnEncoder(encoder) ? nullptr : encoder));
    if (!ost->enc_ctx)
        throw Error("Could not alloc stream.");
    // Routes the encoder context's library log messages to owner_.
    TagLogTarget(ost->enc_ctx.get(), &owner_);
    ost->scaler_flags = library_options_.ScalerFlagsValue();
    of.streams.push_back(std::move(ost));
    return *of.streams.back();
}

// Builds the video stream. Settings common to copy and encoding come first; then either an aspect
// ratio only (copy) or the full encoder setup is applied. The working size comes from memory_,
// which OpenOutput fills before calling this.
void ConversionEngine::NewVideoStream(OutputFile& of, int file_index) {
    TVideoOptions* v = options_.VideoOptions();
    const bool copy = v->VideoStreamCopy();
    const AVCodec* encoder = ChooseEncoder(of, AVMEDIA_TYPE_VIDEO, v->EncoderVideoCodecName(), copy);
    OutputStream& ost = NewOutputStream(of, file_index, encoder, AVMEDIA_TYPE_VIDEO);
    ost.stream_copy = copy;
    if (!copy)
        ost.frame_aspect_ratio = v->FrameAspectRatio();
    ost.bsf.Parse(options_.MuxerOptions()->VideoBitstreamFilters());

    AVCodecContext* enc = ost.enc_ctx.get();
    // The option's thread count is passed through ClampThreadCount before it reaches the encoder.
    enc->thread_count = ClampThreadCount(options_.ThreadCount());
    if (v->VideoCodecTag() != 0)
        enc->codec_tag = static_cast<unsigned>(v->VideoCodecTag());
    // Muxers that store codec headers once in the container need the encoder to put them in
    // extradata rather than in the stream.
    if (of.ctx->oformat->flags & AVFMT_GLOBALHEADER)
        enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    enc->codec_type = AVMEDIA_TYPE_VIDEO;

    if (copy) {
        // Without a working size there is no quotient: the aspect ratio stays unset and the
        // input's is taken later.
        const AVRational sar = AspectRatio(v->FrameAspectRatio(), memory_.frame_width, memory_.frame_height);
        enc->sample_aspect_ratio = sar;
        ost.st->sample_aspect_ratio = sar;
    } else {
        // A zero numerator means no rate was chosen, and ost.frame_rate is left as it is.
        if (v->FrameRate()->num() != 0)
            ost.frame_rate = AVRational{v->FrameRate()->num(), v->FrameRate()->den()};
        // Without an encoder, the codec id is the one the muxer guesses for this file name.
        if (encoder)
            enc->codec_id = encoder->id;
        else
            enc->codec_id =
                av_guess_codec(of.ctx->oformat, nullptr, of.name.c_str(), nullptr, AVMEDIA_TYPE_VIDEO);
        // A picture sequence writes every picture to a file of its own, so each must be a whole
        // GIF rather than the next frame of one animation.
        if (enc->codec_id == AV_CODEC_ID_GIF && (of.ctx->oformat->flags & AVFMT_NOFILE))
            av_dict_set(ost.options.address(), "gifimage", "1", 0);
        enc->width = memory_.frame_width;
        enc->height = memory_.frame_height;
        enc->pix_fmt = static_cast<AVPixelFormat>(v->PixelFormat);
        enc->bits_per_raw_sample = 0;
        // Nothing above sets enc->sample_aspect_ratio in this branch, so the stream gets the
        // context's value as allocated.
        ost.st->sample_aspect_ratio = enc->sample_aspect_ratio;
        // A GOP size of 0 makes every frame a key frame.
        if (v->IntraOnly())
            enc->gop_size = 0;
        // The quality scale becomes lambda units: a scale of 2 gives 2 * 118 = 236. Same quality
        // with a scale of 0 sets the flag with a global quality of 0.
        if (v->VideoQscale() != 0 || v->SameQuality()) {
            enc->flags |= AV_CODEC_FLAG_QSCALE;
            enc->global_quality = static_cast<int>(FF_QP2LAMBDA * v->VideoQscale());
        }
        // Builds the 8x8 quantiser matrix (64 entries) with av_malloc, so the codec context can
        // own it and free it with itself. If allocation fails, the matrix stays null and the
        // encoder uses its default.
        auto matrix = [](const TVideoOptions::Matrix& values) {
            auto* m = static_cast<uint16_t*>(av_malloc(sizeof(uint16_t) * 64));
            if (m)
                for (int i = 0; i < 64; ++i)
                    m[i] = values[i];
            return m;
        };
        if (!v->IntraMatrix().isEmpty())
            enc->intra_matrix = matrix(v->IntraMatrixValues);
        if (!v->InterMatrix().isEmpty())
            enc->inter_matrix = matrix(v->InterMatrixValues);
        enc->rc_override_count = 0;
        // Fills an unset initial occupancy with three quarters of the buffer: a 2000000-bit buffer
        // gives 1500000. A buffer size of 0 leaves it 0.
        if (enc->rc_initial_buffer_occupancy == 0)
            enc->rc_initial_buffer_occupancy = enc->rc_buffer_size * 3 / 4;
        // The motion-estimation threshold is no longer an encoder setting.
        enc->intra_dc_precision = v->IntraDcPrecision() - 8;
        // Pass 1 writes statistics. Any other nonzero pass reads them as pass 2. Pass 0 sets
        // neither flag.
        if (v->Pass() == 1)
            enc->flags |= AV_CODEC_FLAG_PASS1;
        else if (v->Pass() != 0)
            enc->flags |= AV_CODEC_FLAG_PASS2;
        // A negative factor means none was chosen.
        if (v->ConstantRateFactor() >= 0)
            UseConstantRateFactor(ost, v->ConstantRateFactor());
        // Players of phones and tablets take H.265 in MP4 and QuickTime files only under the tag
        // that keeps the parameter sets out of the pictures.
        const char* muxer = of.ctx->oformat->name;
        // Only when no tag was given by the options, so a tag from VideoCodecTag always wins.
        if (!enc->codec_tag && enc->codec_id == AV_CODEC_ID_HEVC &&
            (!std::strcmp(muxer, "mp4") || !std::strcmp(muxer, "mov")))
            enc->codec_tag = MKTAG('h', 'v', 'c', '1');
    }
    const QString language = v->VideoLanguage().trimmed();
    if (!language.isEmpty())
        av_dict_set(&ost.st->metadata, "language", language.toUtf8().constData(), 0);
}

// Looks for a "crf" option on the encoder's private class without an instance, using
// AV_OPT_SEARCH_FAKE_OBJ. Encoders without one, and streams with no encoder, get a warning and
// keep their bit rate settings.
void ConversionEngine::UseConstantRateFactor(OutputStream& ost, int crf) {
    const AVClass* priv = ost.encoder ? ost.encoder->priv_class : nullptr;
    if (!priv || !av_opt_find(&priv, "crf", nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ)) {
        owner_.DoLog(AV_LOG_WARNING, std::string("The encoder ") + (ost.encoder ? ost.encoder->name : "?") +
                                         " has no constant rate factor: it encodes at a bit rate\n");
        return;
    }
    // By quality alone: a bit rate would turn the encoders' quality modes into capped or average
    // rate modes.
    av_dict_set_int(ost.options.address(), "crf", crf, 0);
    // A null value deletes "b" from the options, so a bit rate given there cannot reach the
    // encoder alongside crf.
    av_dict_set(ost.options.address(), "b", nullptr, 0);
    ost.enc_ctx->bit_rate = 0;
}

// Builds the audio stream. The layout, sample format and rate come from memory_ only when they are
// set there, so unset values keep the encoder context's defaults.
void ConversionEngine::NewAudioStream(OutputFile& of, int file_index) {
    TAudioOptions* a = options_.AudioOptions();
    const bool copy = a->AudioStreamCopy();
    const AVCodec* encoder = ChooseEncoder(of, AVMEDIA_TYPE_AUDIO, a->EncoderAudioCodecName(), copy);
    OutputStream& ost = NewOutputStream(of, file_index, encoder, AVMEDIA_TYPE_AUDIO);
    ost.stream_copy = copy;
    ost.bsf.Parse(options_.MuxerOptions()->AudioBitstreamFilters());

    AVCodecContext* enc = ost.enc_ctx.get();
    enc->thread_count = ClampThreadCount(options_.ThreadCount());
    enc->codec_type = AVMEDIA_TYPE_AUDIO;
    if (a->AudioCodecTag() != 0)
        enc->codec_tag = static_cast<unsigned>(a->AudioCodecTag());
    if (of.ctx->oformat->flags & AVFMT_GLOBALHEADER)
        enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (!copy) {
        if (encoder)
            enc->codec_id = encoder->id;
        else
            enc->codec_id =
                av_guess_codec(of.ctx->oformat, nullptr, of.name.c_str(), nullptr, AVMEDIA_TYPE_AUDIO);
        // -99999 and below means no audio quality scale was chosen.
        if (a->AudioQScale() > -99999) {
            enc->flags |= AV_CODEC_FLAG_QSCALE;
            enc->global_quality = static_cast<int>(FF_QP2LAMBDA * a->AudioQScale());
        }
        if (memory_.audio_channels != 0) {
            // The old layout is released before the default one for the channel count is written,
            // for example 2 channels gives the default stereo layout.
            av_channel_layout_uninit(&enc->ch_layout);
            av_channel_layout_default(&enc->ch_layout, memory_.audio_channels);
        }
        // -1 marks an unset sample format.
        if (memory_.audio_sample_format != -1)
            enc->sample_fmt = static_cast<AVSampleFormat>(memory_.audio_sample_format);
        if (memory_.audio_sample_rate != 0)
            enc->sample_rate = memory_.audio_sample_rate;
    }
    const QString language = a->AudioLanguage().trimmed();
    if (!language.isEmpty())
        av_dict_set(&ost.st->metadata, "language", language.toUtf8().constData(), 0);
}

// Builds the subtitle stream the same way as the other two, but sets no thread count and no size
// or rate.
void ConversionEngine::NewSubtitleStream(OutputFile& of, int file_index) {
    TSubtitleOptions* s = options_.SubtitleOptions();
    const bool copy = s->SubtitleStreamCopy();
    const AVCodec* encoder = ChooseEncoder(of, AVMEDIA_TYPE_SUBTITLE, s->SubtitleCodecName().trimmed(), copy);
    OutputStream& ost = NewOutputStream(of, file_index, encoder, AVMEDIA_TYPE_SUBTITLE);
    ost.stream_copy = copy;
    ost.bsf.Parse(options_.MuxerOptions()->SubtitleBitstreamFilters());

    AVCodecContext* enc = ost.enc_ctx.get();
    enc->codec_type = AVMEDIA_TYPE_SUBTITLE;
    if (s->SubtitleCodecTag() != 0)
        enc->codec_tag = static_cast<unsigned>(s->SubtitleCodecTag());
    if (of.ctx->oformat->flags & AVFMT_GLOBALHEADER)
        enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (!copy)
        enc->codec_id = encoder ? encoder->id
                                : av_guess_codec(of.ctx->oformat, nullptr, of.name.c_str(), nullptr,
                                                 AVMEDIA_TYPE_SUBTITLE);
    if (!s->SubtitleLanguage().isEmpty())
        av_dict_set(&ost.st->metadata, "language", s->SubtitleLanguage().toUtf8().constData(), 0);
}

// Updates memory_ only from options that are set, so values already held there stay for this
// output. Then it creates the muxer context, decides which of video, audio and subtitle to write,
// and fills in metadata and muxer options. It does not open the file.
void ConversionEngine::OpenOutput(int index) {
    const std::string& name = outputs_[index];
    TAudioOptions* a = options_.AudioOptions();
    TVideoOptions* v = options_.VideoOptions();
    if (a->AudioChannels() != 0)
        memory_.audio_channels = a->AudioChannels();
    if (a->AudioSampleRate() != 0)
        memory_.audio_sample_rate = a->AudioSampleRate();
    // The option's formats are offset by one from AVSampleFormat: option value 1 becomes 0,
    // AV_SAMPLE_FMT_U8.
    if (a->AudioSampleFmt() != TAudioOptions::sfAuto)
        memory_.audio_sample_format = static_cast<int>(a->AudioSampleFmt()) - 1;
    if (v->FrameWidth() != 0)
        memory_.frame_width = v->FrameWidth();
    if (v->FrameHeight() != 0)
        memory_.frame_height = v->FrameHeight();
    if (memory_.frame_width < 0 || memory_.frame_height < 0)
        ShowError("crop dimensions are outside the range of the original image.");

    const std::string format_name = options_.OutputFormat().trimmed().toStdString();
    AVFormatContext* raw = nullptr;
    // With no format name, the library picks the muxer from the output file name.
    avformat_alloc_output_context2(&raw, nullptr, format_name.empty() ? nullptr : format_name.c_str(),
                                   name.c_str());
    if (!raw)
        throw Error("Unable to find a suitable output format for " + name);
    OutputFile file;
    file.name = name;
    file.ctx.reset(raw);
    TagLogTarget(raw, &owner_);
    output_files_.push_back(std::move(file));
    OutputFile& of = output_files_.back();
    const AVOutputFormat* fmt = of.ctx->oformat;

    // Only indices 0, 1 and 3 are read below; data streams are counted but never turn a stream on.
    bool has[4] = {false, false, false, false}; // video, audio, data, subtitle present in the inputs
    // Index of the new entry in output_files_. It is used for the cover and subtitle checks, while
    // the stream builders receive index.
    const int file_index = static_cast<int>(output_files_.size()) - 1;
    for (const auto& ist : input_streams_) {
        switch (ist->st->codecpar->codec_type) {
        case AVMEDIA_TYPE_VIDEO:
            // An album's cover alone makes no video: MP3 into M4A gives sound only.
            if (!CoverLeftOut(*ist, file_index))
                has[0] = true;
            break;
        case AVMEDIA_TYPE_AUDIO:
            // A stream without data cannot be decoded or copied; the rest of the input still can.
            if (!HoldsNoData(*ist))
                has[1] = true;
            break;
        case AVMEDIA_TYPE_SUBTITLE: has[3] = true; break;
        default: has[2] = true; break;
        }
    }
    TSubtitleOptions* s = options_.SubtitleOptions();
    // Each kind needs a way to encode it (a muxer default codec, stream copy or a named encoder),
    // a usable input stream of that kind, and no disable option.
    const bool use_video = (fmt->video_codec != AV_CODEC_ID_NONE || v->VideoStreamCopy() ||
                            !v->EncoderVideoCodecName().isEmpty()) &&
                           has[0] && !v->VideoDisable();
    const bool use_audio = (fmt->audio_codec != AV_CODEC_ID_NONE || a->AudioStreamCopy() ||
                            !a->EncoderAudioCodecName().isEmpty()) &&
                           has[1] && !a->AudioDisable();
    const bool use_subtitle = (fmt->subtitle_codec != AV_CODEC_ID_NONE || s->SubtitleStreamCopy() ||
                               !s->SubtitleCodecName().isEmpty()) &&
                              has[3] && !s->SubtitleDisable() &&
                              (!stream_maps_.empty() || SubtitleTrackFits(of, file_index));
    // The warning is logged only when the output will still have video, because then the empty
    // audio input is dropped silently otherwise.
    if (use_video && !a->AudioDisable())
        for (const auto& ist : input_streams_)
            if (ist->st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && HoldsNoData(*ist))
                owner_.DoLog(AV_LOG_WARNING,
                             InputStreamName(*ist) + " holds no data: converted the video only\n");
    // Streams are created in this order, so their indices follow it: an output with audio only has
    // its audio at index 0.
    if (use_video)
        NewVideoStream(of, index);
    if (use_audio)
        NewAudioStream(of, index);
    if (use_subtitle)
        NewSubtitleStream(of, index);

    // av_dict_set with flags 0 replaces an earlier value, so for a repeated name the last line
    // wins.
    for (const QString& line : options_.MetaData()) {
        const NameValue nv = SplitNameValue(line);
        av_dict_set(&of.ctx->metadata, nv.name.toUtf8().constData(), nv.value.toUtf8().constData(), 0);
    }
    // Each output file gets its own copy of the format options.
    of.options = library_options_.format_options().Copy();

    // Numbered-sequence muxers need a frame-number pattern in the name: "img%03d.png" passes,
    // while "img.png" throws here.
    if ((fmt->flags & AVFMT_NEEDNUMBER) && !av_filename_number_test(name.c_str()))
        throw Error("unexpected error");

    // The file itself is opened once the run has its slot (OpenOutputFile): a waiting task
    // touches nothing on disk.
    of.local = !(fmt->flags & AVFMT_NOFILE) && IsLocalFileName(name);
    // A sequence is a local image2 output, which writes one file per picture rather than a single
    // file.
    of.sequence = IsLocalFileName(name) && std::strcmp(fmt->name, "image2") == 0;
    if (IsLocalFileName(name))
        of.path = LocalPath(name);

    // Seconds to microseconds, rounded: 0.7 becomes 700000.
    of.ctx->max_delay = static_cast<int>(std::lround(options_.MuxerOptions()->MuxMaxDelay() * 1000000.0));
    // The initial demux-decode delay is a private option of the muxers that have one.
    if (of.ctx->priv_data && av_opt_find(of.ctx->priv_data, "preload", nullptr, 0, 0))
        av_opt_set_int(of.ctx->priv_data, "preload",
                       std::lround(options_.MuxerOptions()->MuxPreload() * 1000000.0), 0);

    // Comes last because the streams' codec options and this file's format options have been
    // copied out above.
    library_options_.Reset();
}

} // namespace vc
