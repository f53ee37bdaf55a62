#pragma once
// Smart copy: a source stream that already is what its output asks for — the codec, the picture
// size and frame rate or the sample rate and channels, and not above the bit rate — is copied
// rather than re-encoded. CopyRefusal compares the two; the engine adds what the options would do
// to the pictures or the sound (ConversionEngine::ConsiderSmartCopy).
extern "C" {
#include <libavcodec/codec_id.h>
#include <libavutil/avutil.h>
#include <libavutil/pixfmt.h>
#include <libavutil/rational.h>
}

#include <cstdint>
#include <string>

namespace vc {

// What a source stream is.
struct CopySource {
    AVCodecID codec = AV_CODEC_ID_NONE;
    int64_t bit_rate = 0;       // bit/s; 0 when the file does not say
    int64_t bit_rate_bound = 0; // the whole file's bit rate: at least the stream's; 0 when unknown
    // video
    int width = 0;
    int height = 0;
    AVRational sar{0, 1}; // 0/1: not stated (square)
    AVRational rate{0, 0};
    int pix_fmt = -1;    // AVPixelFormat
    int profile = -99;   // FF_PROFILE_UNKNOWN
    int level = -99;     // FF_LEVEL_UNKNOWN
    bool turned = false; // stored turned, with a display matrix that players apply
    // audio
    int sample_rate = 0;
    int channels = 0;
};

// What the output asks of it.
struct CopyTarget {
    AVCodecID codec = AV_CODEC_ID_NONE;
    int64_t max_bit_rate = 0; // bit/s; 0: no bound
    // video
    int width = 0; // 0 (either side): the source's size
    int height = 0;
    bool box = false;                        // the size is a box the picture fits inside, never enlarged
    AVRational rate{0, 0};                   // 0/0: the source's
    bool rate_is_bound = false;              // a slower source keeps its own rate
    const AVPixelFormat* pix_fmts = nullptr; // what the encoder writes (NONE-terminated); null: any
    int pix_fmt = -1;                        // a pixel format the options force; -1: none
    std::string codec_profile; // the codec option "profile" ("high", "main", "66", ...), or empty
    std::string codec_level;   // the codec option "level" ("41", "4.1"), or empty
    // audio
    int sample_rate = 0; // 0: the source's
    int channels = 0;    // 0: the source's
};

// Why `source` must be re-encoded to be what `target` asks for, as the end of a log line ("its bit
// rate 9,000 kb/s is above the profile's 8,000 kb/s"); empty when a copy already is.
std::string CopyRefusal(AVMediaType type, const CopySource& source, const CopyTarget& target);

// How a log line shows the source: "h264 1920x1080 25 fps, 4,000 kb/s", "aac 48000 Hz 2 channels".
std::string CopySourceText(AVMediaType type, const CopySource& source);

// 4000000 -> "4,000 kb/s".
std::string KilobitText(int64_t bits_per_second);

} // namespace vc
