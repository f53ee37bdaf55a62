#include "engine/dvd/program_packs.h"

namespace vc {

namespace {

constexpr uint8_t kPackHeader = 0xBA;
constexpr uint8_t kSystemHeader = 0xBB;
constexpr uint8_t kPrivateStream1 = 0xBD;
constexpr uint8_t kPadding = 0xBE;

bool IsStartCode(const uint8_t* p) {
    return p[0] == 0 && p[1] == 0 && p[2] == 1;
}

// Where the first packet after the pack header starts; 0 when the block is no pack.
int32_t FirstPacket(const uint8_t* block, int32_t length) {
    if (length < 14 || !IsStartCode(block) || block[3] != kPackHeader)
        return 0;
    if ((block[4] & 0xC0) == 0x40) // MPEG-2: 14 bytes and the stuffing it names
        return 14 + (block[13] & 7);
    return 12; // MPEG-1
}

// The sound stream of an MPEG-2 packet (see PackContent), or -1.
int SoundStream(const uint8_t* block, int32_t at, int32_t end) {
    const uint8_t id = block[at + 3];
    if (id >= 0xC0 && id <= 0xDF)
        return id;
    if (id != kPrivateStream1 || at + 9 > end)
        return -1;
    const int32_t sub_at = at + 9 + block[at + 8];
    if (sub_at >= end)
        return -1;
    const uint8_t sub = block[sub_at];
    // AC-3 and DTS (0x80-0x8F), LPCM (0xA0-0xAF); subpictures (0x20-0x3F) are no sound.
    if ((sub >= 0x80 && sub <= 0x8F) || (sub >= 0xA0 && sub <= 0xAF))
        return 0x100 + sub;
    return -1;
}

std::optional<int64_t> PacketPts(const uint8_t* block, int32_t at, int32_t end) {
    if (at + 14 > end || (block[at + 6] & 0xC0) != 0x80 || !(block[at + 7] & 0x80))
        return std::nullopt; // not an MPEG-2 packet header, or no PTS
    const uint8_t* t = block + at + 9;
    return (static_cast<int64_t>((t[0] >> 1) & 7) << 30) | (static_cast<int64_t>(t[1]) << 22) |
           (static_cast<int64_t>(t[2] >> 1) << 15) | (static_cast<int64_t>(t[3]) << 7) | (t[4] >> 1);
}

// Calls `visit(start, end)` for each whole packet after the pack header, in order.
template <typename Visit> void ForEachPacket(const uint8_t* block, int32_t length, Visit&& visit) {
    for (int32_t at = FirstPacket(block, length); at > 0 && at + 6 <= length;) {
        if (!IsStartCode(block + at))
            return;
        const int32_t end = at + 6 + ((block[at + 4] << 8) | block[at + 5]);
        if (end > length)
            return;
        visit(at, end);
        at = end;
    }
}

} // namespace

PackContent LookAtPack(const uint8_t* block, int32_t length) {
    PackContent content;
    ForEachPacket(block, length, [&](int32_t at, int32_t end) {
        const uint8_t id = block[at + 3];
        const bool video = id >= 0xE0 && id <= 0xEF;
        const int sound = video ? -1 : SoundStream(block, at, end);
        if ((video || sound >= 0) && !content.video && content.audio_stream < 0) {
            content.video = video;
            content.audio_stream = sound;
            content.pts = PacketPts(block, at, end);
        }
    });
    return content;
}

void PadPack(uint8_t* block, int32_t length, bool keep_sound) {
    ForEachPacket(block, length, [&](int32_t at, int32_t end) {
        if (block[at + 3] != kSystemHeader && !(keep_sound && SoundStream(block, at, end) >= 0))
            block[at + 3] = kPadding;
    });
}

} // namespace vc
