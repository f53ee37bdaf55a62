/*
 * Implements TAVProbe: opening a file with FFmpeg reads the container's duration and format name,
 * and describes its first video and first audio stream by opening a decoder for each. The
 * container stays open while the probe is active and is closed by SetActive(false) or the
 * destructor. Failures are thrown as vc::Error.
 */
#include "engine/probe/av_probe.h"

#include "engine/media/ff_error.h"
#include "engine/media/stream_checks.h"
#include "platform/error.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <filesystem>
#include <limits>
#include <memory>

namespace vc {

namespace {

// Deleters for unique_ptr, so that a throw between opening and release still frees the context.
struct InputCloser {
    void operator()(AVFormatContext* ic) const { avformat_close_input(&ic); }
};
struct CodecContextFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};

// Clamps to the int32_t range: a 5,000,000,000 bit/s figure becomes 2,147,483,647.
int32_t ToInt32(int64_t v) {
    if (v > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

} // namespace

TAVProbe::~TAVProbe() {
    Close();
}

void TAVProbe::SetActive(bool active) {
    // Setting the current state again does nothing, so an active probe is not reopened.
    if (active == active_)
        return;
    if (active)
        Open();
    else
        Close();
}

void TAVProbe::Open() {
    std::error_code ec;
    // An empty name or a missing file returns quietly and leaves the probe inactive. The
    // error_code keeps exists from throwing, and u8path reads the name as UTF-8.
    if (file_name_.empty() || !std::filesystem::exists(std::filesystem::u8path(file_name_), ec))
        return;
    AVFormatContext* raw = nullptr;
    if (const int rc = avformat_open_input(&raw, file_name_.c_str(), forced_format_, nullptr); rc < 0)
        throw Error("Error Opening File " + file_name_ + ": " + FfErrorText(rc));
    std::unique_ptr<AVFormatContext, InputCloser> ic(raw);
    if (const int rc = avformat_find_stream_info(ic.get(), nullptr); rc < 0)
        throw Error("Can not find stream information in " + file_name_ + ": " + FfErrorText(rc));

    has_video_ = false;
    has_audio_ = false;
    // A missing or non-positive duration is stored as 0.
    duration_us_ = ic->duration != AV_NOPTS_VALUE && ic->duration > 0 ? ic->duration : 0;
    // The container as a person reads it ("QuickTime / MOV"), not the demuxer's list of names.
    const AVInputFormat* format = ic->iformat;
    format_name_ = !format ? "" : format->long_name ? format->long_name : format->name ? format->name : "";
    for (unsigned i = 0; i < ic->nb_streams; ++i) {
        const AVMediaType type = ic->streams[i]->codecpar->codec_type;
        // Only the first stream of each kind is described; later ones are skipped.
        if (type == AVMEDIA_TYPE_VIDEO && !has_video_) {
            has_video_ = true;
            DescribeStream(ic.get(), static_cast<int>(i));
        } else if (type == AVMEDIA_TYPE_AUDIO && !has_audio_) {
            has_audio_ = true;
            DescribeStream(ic.get(), static_cast<int>(i));
        }
    }
    // Ownership passes to container_ only after every check passed.
    container_ = ic.release();
    active_ = true;
}

void TAVProbe::DescribeStream(AVFormatContext* ic, int index) {
    AVStream* st = ic->streams[index];
    const AVCodecParameters* par = st->codecpar;
    // The converter's copy refuses what this refuses, in the same words (stream_checks.h).
    CheckStreamDecodes(st, index);
    const AVCodec* decoder = avcodec_find_decoder(par->codec_id);
    std::unique_ptr<AVCodecContext, CodecContextFree> ctx(avcodec_alloc_context3(decoder));
    if (!ctx || avcodec_parameters_to_context(ctx.get(), par) < 0 ||
        avcodec_open2(ctx.get(), decoder, nullptr) < 0)
        throw Error("Error while opening codec (" + CodecNameText(par) + ") for input stream " +
                    std::to_string(index));
    if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
        video_codec_ = decoder->name;
        width_ = ctx->width;
        height_ = ctx->height;
        video_bitrate_ = ToInt32(ctx->bit_rate);
        // A zero denominator means no rate is known, so 0 is stored instead of dividing.
        frame_rate_ = st->r_frame_rate.den != 0 ? av_q2d(st->r_frame_rate) : 0.0;
    } else {
        audio_codec_ = decoder->name;
        sample_rate_ = ctx->sample_rate;
        channels_ = ctx->ch_layout.nb_channels;
        // Codecs with a fixed sample size give an exact rate: 44100 Hz, 2 channels and 16 bits
        // make 1,411,200 bit/s. Other codecs fall back to the decoder's bit_rate.
        const int bits = av_get_bits_per_sample(par->codec_id);
        audio_bitrate_ =
            bits != 0 ? ToInt32(int64_t(sample_rate_) * channels_ * bits) : ToInt32(ctx->bit_rate);
    }
}

void TAVProbe::Close() {
    // Closed whether or not the file is still there: a deleted file must not keep its container.
    if (!active_)
        return;
    // avformat_close_input also sets container_ back to null.
    avformat_close_input(&container_);
    active_ = false;
}

} // namespace vc
