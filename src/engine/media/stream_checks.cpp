/*
 * Turns a stream's codec parameters into message text and proves that a decoder can be set up for
 * them. CodecNameText feeds both StreamText and the two error messages of CheckStreamDecodes, so a
 * stream is named the same way wherever it is reported.
 */
#include "engine/media/stream_checks.h"

#include "engine/media/ff_error.h"
#include "engine/media/ff_handles.h"
#include "platform/error.h"

#include <cctype>

namespace vc {

std::string CodecNameText(const AVCodecParameters* par) {
    if (par->codec_id != AV_CODEC_ID_NONE)
        return avcodec_get_name(par->codec_id);
    std::string text = "unknown codec";
    const unsigned tag = par->codec_tag;
    std::string tag_text;
    // A zero tag skips the loop and leaves plain "unknown codec". Otherwise the four bytes are
    // read lowest first, so bytes 'a', 'b', 'c', 'd' from the low end give "abcd". Any unprintable
    // byte returns the bare text, so a partly readable tag is never shown.
    for (int i = 0; i < 4 && tag; ++i) {
        const char c = static_cast<char>((tag >> (8 * i)) & 0xFF);
        if (!std::isprint(static_cast<unsigned char>(c)))
            return text;
        tag_text += c;
    }
    return tag_text.empty() ? text : text + ", tag " + tag_text;
}

std::string StreamText(int file_index, const AVStream* st) {
    const char* type = av_get_media_type_string(st->codecpar->codec_type);
    return "#" + std::to_string(file_index) + ":" + std::to_string(st->index) + " (" +
           (type ? type : "unknown") + ", " + CodecNameText(st->codecpar) + ")";
}

void CheckStreamDecodes(const AVStream* st, int index) {
    const AVCodecParameters* par = st->codecpar;
    const AVCodec* decoder = avcodec_find_decoder(par->codec_id);
    const std::string name = CodecNameText(par);
    if (!decoder)
        throw Error("Unsupported codec (" + name + ") for input stream " + std::to_string(index));
    CodecContextPtr ctx(avcodec_alloc_context3(decoder));
    // A failed allocation surfaces as std::bad_alloc, not as vc::Error, so callers that catch only
    // vc::Error do not see it.
    if (!ctx)
        throw std::bad_alloc();
    // A failure while copying the parameters skips the open and falls through to the same "Error
    // while opening codec" message, carrying the library's reason.
    int rc = avcodec_parameters_to_context(ctx.get(), par);
    if (rc >= 0) {
        ctx->thread_count = 1; // only the set-up is checked; no frame is decoded
        rc = avcodec_open2(ctx.get(), decoder, nullptr);
    }
    if (rc < 0)
        throw Error("Error while opening codec (" + name + ") for input stream " + std::to_string(index) +
                    ": " + FfErrorText(rc));
}

} // namespace vc
