#pragma once
// What a stream is, in words, and whether its decoder opens: shared by the probe and the
// converter so both accept and refuse the same files with the same message.
#include <string>

extern "C" {
#include <libavformat/avformat.h>
}

namespace vc {

// The codec's name ("h264"); for a codec the library does not know, "unknown codec" with the
// stream's tag when it has a readable one ("unknown codec, tag ZZZZ"). Never a number.
std::string CodecNameText(const AVCodecParameters* par);

// "#0:1 (audio, aac)": the stream as messages name it.
std::string StreamText(int file_index, const AVStream* st);

// Opens and closes a decoder for the stream to prove it can be decoded. Throws vc::Error
// "Unsupported codec (<name>) for input stream <n>" or "Error while opening codec (<name>) for
// input stream <n>: <reason>".
void CheckStreamDecodes(const AVStream* st, int index);

} // namespace vc
