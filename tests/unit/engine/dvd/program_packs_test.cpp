// What a DVD pack carries, and padding that keeps its size: hand-made packs.
#include "engine/dvd/program_packs.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace vc {
namespace {

using Block = std::array<uint8_t, 2048>;

// An MPEG-2 pack header, then packets of `id` (and a private-stream substream when given), each
// with a PTS when `pts` >= 0, then padding to the end of the block.
Block MakePack(std::vector<std::pair<int, int64_t>> packets) {
    Block b{};
    const uint8_t header[14] = {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 0x01, 0x89, 0xC3, 0xF8};
    std::copy(std::begin(header), std::end(header), b.begin());
    size_t at = 14;
    for (const auto& [id, pts] : packets) {
        const bool sub = id > 0xFF;
        const size_t payload = 100;
        const size_t header_data = pts >= 0 ? 5 : 0;
        const size_t length = 3 + header_data + (sub ? 1 : 0) + payload;
        b[at] = 0, b[at + 1] = 0, b[at + 2] = 1, b[at + 3] = sub ? 0xBD : static_cast<uint8_t>(id);
        b[at + 4] = static_cast<uint8_t>(length >> 8), b[at + 5] = static_cast<uint8_t>(length);
        b[at + 6] = 0x81, b[at + 7] = pts >= 0 ? 0x80 : 0, b[at + 8] = static_cast<uint8_t>(header_data);
        if (pts >= 0) {
            uint8_t* t = &b[at + 9];
            t[0] = static_cast<uint8_t>(0x21 | ((pts >> 29) & 0x0E));
            t[1] = static_cast<uint8_t>(pts >> 22);
            t[2] = static_cast<uint8_t>(((pts >> 14) & 0xFE) | 1);
            t[3] = static_cast<uint8_t>(pts >> 7);
            t[4] = static_cast<uint8_t>(((pts << 1) & 0xFE) | 1);
        }
        if (sub)
            b[at + 9 + header_data] = static_cast<uint8_t>(id - 0x100);
        at += 6 + length;
    }
    const size_t rest = b.size() - at - 6;
    b[at] = 0, b[at + 1] = 0, b[at + 2] = 1, b[at + 3] = 0xBE;
    b[at + 4] = static_cast<uint8_t>(rest >> 8), b[at + 5] = static_cast<uint8_t>(rest);
    return b;
}

TEST(ProgramPacks, EachPackSaysWhatItCarriesAndWhen) {
    struct Case {
        std::vector<std::pair<int, int64_t>> packets;
        bool video;
        int sound;
        int64_t pts; // -1: none
    } cases[] = {
        {{{0xE0, 103080}}, true, -1, 103080},
        {{{0xC0, 0x1FFFFFFFFLL}}, false, 0xC0, 0x1FFFFFFFFLL}, // MPEG audio, the largest time
        {{{0x180, 5000}}, false, 0x180, 5000},                 // AC-3 in private stream 1
        {{{0x1A1, -1}}, false, 0x1A1, -1},                     // LPCM without a time stamp
        {{{0x120, 7000}}, false, -1, -1},                      // a subpicture is no sound
        {{{0x120, 7000}, {0xC1, 9000}}, false, 0xC1, 9000},    // the first packet of interest
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.packets.front().first);
        const Block b = MakePack(c.packets);
        const PackContent content = LookAtPack(b.data(), static_cast<int32_t>(b.size()));
        EXPECT_EQ(content.video, c.video);
        EXPECT_EQ(content.audio_stream, c.sound);
        EXPECT_EQ(content.pts.value_or(-1), c.pts);
    }
    const Block garbage{};
    EXPECT_EQ(LookAtPack(garbage.data(), 2048).audio_stream, -1);
    EXPECT_FALSE(LookAtPack(garbage.data(), 2048).video);
}

TEST(ProgramPacks, PaddingKeepsTheBlockAndOnlyTheSoundAskedFor) {
    Block b = MakePack({{0xE0, 100}, {0x180, 200}});
    const Block before = b;
    PadPack(b.data(), 2048, /*keep_sound=*/true);
    EXPECT_EQ(b[14 + 3], 0xBE); // the video packet is padding now
    EXPECT_EQ(LookAtPack(b.data(), 2048).audio_stream, 0x180);
    EXPECT_FALSE(LookAtPack(b.data(), 2048).video);
    PadPack(b.data(), 2048, /*keep_sound=*/false);
    EXPECT_EQ(LookAtPack(b.data(), 2048).audio_stream, -1);
    // Only stream ids change: every length and payload byte stays where it was.
    int changed = 0;
    for (size_t i = 0; i < b.size(); ++i)
        changed += b[i] != before[i];
    EXPECT_EQ(changed, 2);
}

} // namespace
} // namespace vc
