#pragma once
// The packs of a DVD's MPEG program stream, one 2048-byte block each: what a block carries, and
// turning packets into padding, which the demuxer skips while the block keeps its size and place.
#include <cstdint>
#include <optional>

namespace vc {

struct PackContent {
    bool video = false;
    // The sound stream of the block: 0xC0-0xDF for MPEG audio, 0x100 + the substream number for
    // AC-3, DTS and LPCM in private stream 1; -1 when the block carries no sound.
    int audio_stream = -1;
    // The presentation time (90 kHz) of the block's first video or sound packet, when it has one.
    std::optional<int64_t> pts;
};

// Reads the packets of one pack; a block that is not a pack reads as empty.
PackContent LookAtPack(const uint8_t* block, int32_t length);

// Turns the packets of one pack into padding, all of them or all but its sound.
void PadPack(uint8_t* block, int32_t length, bool keep_sound);

} // namespace vc
