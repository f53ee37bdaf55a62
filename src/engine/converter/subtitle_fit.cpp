// Which subtitles an output container can hold: a copy of a kind the container cannot store is
// converted to a text kind it stores (mov_text to SubRip for Matroska, SubRip to mov_text for
// MP4), and a subtitle track that can be neither stored nor converted is left out with a warning.
#include "engine/converter/conversion_engine.h"
#include "engine/converter/converter.h"
#include "engine/media/stream_checks.h"
#include "engine/options/convert_options.h"
#include "platform/error.h"

#include <cstring>

namespace vc {

namespace {

// True only when libavcodec has a descriptor for the id and that descriptor carries the
// text-subtitle property; an id without a descriptor counts as a picture kind here.
bool IsTextSubtitle(AVCodecID id) {
    const AVCodecDescriptor* d = avcodec_descriptor_get(id);
    return d && (d->props & AV_CODEC_PROP_TEXT_SUB);
}

// 1: stored, 0: not stored, negative: the muxer does not say.
int Stores(const AVOutputFormat* fmt, AVCodecID id) {
    // Callers read the answer in two ways: SubtitleFits and FitCopiedSubtitle treat anything but 0
    // as stored, so a muxer that does not say keeps the copy, while TextSubtitleCodecFor accepts a
    // kind only on an explicit 1.
    return avformat_query_codec(fmt, id, FF_COMPLIANCE_NORMAL);
}

bool HasEncoder(AVCodecID id) {
    return avcodec_find_encoder(id) != nullptr;
}

// The long name reads better in a warning; the short name stands in only when the muxer has no
// long one.
std::string ContainerName(const AVOutputFormat* fmt) {
    return fmt->long_name ? fmt->long_name : fmt->name;
}

} // namespace

// A container named here gets its usual text kind first (Matroska SubRip, WebM WebVTT, the MP4
// family mov_text), but only if the muxer answers 1 for it and an encoder for it exists. Otherwise
// the candidate list below is tried in order, and NONE means no text kind can be written at all.
AVCodecID TextSubtitleCodecFor(const AVOutputFormat* fmt) {
    AVCodecID preferred = AV_CODEC_ID_NONE;
    if (std::strcmp(fmt->name, "matroska") == 0)
        preferred = AV_CODEC_ID_SUBRIP;
    else if (std::strcmp(fmt->name, "webm") == 0)
        preferred = AV_CODEC_ID_WEBVTT;
    else if (std::strcmp(fmt->name, "mp4") == 0 || std::strcmp(fmt->name, "mov") == 0 ||
             std::strcmp(fmt->name, "ipod") == 0 || std::strcmp(fmt->name, "3gp") == 0)
        preferred = AV_CODEC_ID_MOV_TEXT;
    if (preferred != AV_CODEC_ID_NONE && Stores(fmt, preferred) == 1 && HasEncoder(preferred))
        return preferred;
    // The muxer's own default subtitle codec leads the list; it may be NONE or a picture kind, and
    // the loop's checks skip both.
    const AVCodecID candidates[] = {fmt->subtitle_codec, AV_CODEC_ID_SUBRIP, AV_CODEC_ID_ASS,
                                    AV_CODEC_ID_MOV_TEXT, AV_CODEC_ID_WEBVTT};
    for (AVCodecID id : candidates)
        if (id != AV_CODEC_ID_NONE && IsTextSubtitle(id) && Stores(fmt, id) == 1 && HasEncoder(id))
            return id;
    return AV_CODEC_ID_NONE;
}

// For a copy, a stream fits when the muxer does not refuse its kind, or when it is text and some
// text kind can be written, which FitCopiedSubtitle then converts to. For an encode, the chosen
// encoder must exist and be the same family as the input: a DVD bitmap track cannot become SubRip.
bool SubtitleFits(const AVOutputFormat* fmt, AVCodecID input, bool copy, AVCodecID encoder) {
    if (copy)
        return Stores(fmt, input) != 0 ||
               (IsTextSubtitle(input) && TextSubtitleCodecFor(fmt) != AV_CODEC_ID_NONE);
    // Text becomes text and pictures become pictures; the encoders convert nothing else.
    return encoder != AV_CODEC_ID_NONE && IsTextSubtitle(input) == IsTextSubtitle(encoder);
}

// Answers true as soon as one subtitle stream of any input fits this output. Only when none fits
// is the warning logged, and it names every stream that was tried.
bool ConversionEngine::SubtitleTrackFits(OutputFile& of, int file_index) {
    TSubtitleOptions* s = options_.SubtitleOptions();
    const bool copy = s->SubtitleStreamCopy();
    AVCodecID encoder = AV_CODEC_ID_NONE;
    if (!copy) {
        const QString name = s->SubtitleCodecName().trimmed();
        const AVCodec* codec =
            name.isEmpty() ? nullptr : avcodec_find_encoder_by_name(name.toUtf8().constData());
        // No name in the options means the encoder libavcodec guesses from the output format and
        // the file name; that guess can be NONE, and then no stream fits.
        encoder =
            codec ? codec->id
                  : av_guess_codec(of.ctx->oformat, nullptr, of.name.c_str(), nullptr, AVMEDIA_TYPE_SUBTITLE);
        if (!name.isEmpty() && !codec)
            return true; // an unknown name is refused, by name, where the stream is made
    }
    std::string left_out;
    for (const auto& ist : input_streams_) {
        const AVCodecParameters* par = ist->st->codecpar;
        // Streams dropped at the demuxer never reach the output, so they neither make the track
        // fit nor appear in the warning.
        if (par->codec_type != AVMEDIA_TYPE_SUBTITLE || ist->discarded_at_demuxer)
            continue;
        if (SubtitleFits(of.ctx->oformat, par->codec_id, copy, encoder))
            return true;
        left_out += std::string(left_out.empty() ? "" : ", ") + StreamText(ist->file_index, ist->st);
    }
    (void)file_index;
    // A copy fails because of what the container holds, an encode because of the text-or-picture
    // mismatch, so the sentence is worded for each case.
    owner_.DoLog(AV_LOG_WARNING, "Subtitles left out of " + of.name + ": " + ContainerName(of.ctx->oformat) +
                                     (copy ? " cannot hold " : " cannot get by conversion ") + left_out +
                                     (copy ? " and they cannot be converted to a kind it holds\n" : "\n"));
    return false;
}

// Runs after the copy decision and before SetupStreamCopy. A kind the muxer does not refuse is
// left as a copy. A text kind is turned into an encode to the container's text kind, and a picture
// kind that the muxer refuses ends the run.
void ConversionEngine::FitCopiedSubtitle(OutputStream& ost, InputStream& ist) {
    const AVOutputFormat* fmt = output_files_[ost.file_index].ctx->oformat;
    const AVCodecID input = ist.st->codecpar->codec_id;
    if (Stores(fmt, input) != 0)
        return;
    const AVCodecID target = IsTextSubtitle(input) ? TextSubtitleCodecFor(fmt) : AV_CODEC_ID_NONE;
    if (target == AV_CODEC_ID_NONE)
        throw Error("Subtitle stream " + StreamText(ist.file_index, ist.st) + " cannot be written to " +
                    output_files_[ost.file_index].Shown() + ": " + ContainerName(fmt) + " cannot hold " +
                    avcodec_get_name(input) +
                    " subtitles; leave the subtitles out "
                    "(SubtitleOptions.SubtitleDisable=1)");
    // With stream_copy off, SetupTranscode goes on to SetupEncoding for this stream, which marks
    // the input for decoding and opens the target's encoder along with the other encoders.
    ost.stream_copy = false;
    ost.encoder = avcodec_find_encoder(target);
    ost.enc_ctx->codec_id = target;
    ost.enc_ctx->codec_type = AVMEDIA_TYPE_SUBTITLE;
    owner_.DoLog(AV_LOG_WARNING, "Stream " + StreamText(ist.file_index, ist.st) + ": " + ContainerName(fmt) +
                                     " cannot hold " + avcodec_get_name(input) + " subtitles; converted to " +
                                     avcodec_get_name(target) + "\n");
}

} // namespace vc
