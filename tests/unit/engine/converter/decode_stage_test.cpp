// The decode stage between the packet reader and the filters: every frame arrives once and in the
// decoder's order while both queues stay within their bounds, the end drains everything, a
// failure on the stage's thread reaches the run's thread, and a stage given up in the middle ends
// without waiting for a taker.
#include "engine/converter/decode_stage.h"
#include "platform/error.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace vc {
namespace {

// A small picture with its own buffer, so the stage's references are real ones.
FramePtr Picture() {
    FramePtr frame(av_frame_alloc());
    frame->format = AV_PIX_FMT_GRAY8;
    frame->width = 4;
    frame->height = 4;
    EXPECT_EQ(av_frame_get_buffer(frame.get(), 0), 0);
    return frame;
}

PacketPtr Packet(int64_t pts) {
    PacketPtr packet(av_packet_alloc());
    EXPECT_EQ(av_new_packet(packet.get(), 16), 0);
    packet->pts = pts;
    return packet;
}

// A decoder that gives `per_packet` pictures for every packet, each tagged with its number, and
// holds the last packet's pictures back until the end, as a decoder with a delay does.
DecodeStage::Decode Decoder(int per_packet, int fail_at = -1) {
    return [per_packet, fail_at, held = std::make_shared<std::vector<int64_t>>()](
               const AVPacket* packet, const DecodeStage::Emit& give) {
        FramePtr frame = Picture();
        auto release = [&] {
            for (const int64_t tag : *held) {
                frame->pts = tag;
                give(frame.get(), tag);
            }
            held->clear();
        };
        if (!packet) {
            release();
            return;
        }
        if (packet->pts == fail_at)
            throw Error("the decoder failed");
        release();
        for (int i = 0; i < per_packet; ++i)
            held->push_back(packet->pts * per_packet + i);
    };
}

TEST(DecodeStage, EveryFrameArrivesInOrderWithinTheBoundsAndTheEndDrainsAll) {
    for (const bool slow_taker : {false, true}) {
        SCOPED_TRACE(slow_taker ? "slow filters" : "slow decoder");
        DecodeStage stage("test", 2, 3, Decoder(3));
        std::vector<int64_t> taken;
        const DecodeStage::Take take = [&](AVFrame* frame, int64_t tag) {
            EXPECT_EQ(frame->pts, tag);
            EXPECT_EQ(frame->width, 4);
            taken.push_back(tag);
            if (slow_taker)
                std::this_thread::sleep_for(std::chrono::microseconds(300));
        };
        constexpr int kPackets = 40;
        for (int i = 0; i < kPackets; ++i) {
            stage.Send(Packet(i).get(), take);
            stage.TakeReady(take);
        }
        stage.Send(nullptr, take);
        stage.TakeAll(take);
        ASSERT_EQ(taken.size(), 3u * kPackets);
        for (size_t i = 0; i < taken.size(); ++i)
            ASSERT_EQ(taken[i], static_cast<int64_t>(i));
        EXPECT_LE(stage.PeakPackets(), 2u);
        EXPECT_LE(stage.PeakFrames(), 3u);
        EXPECT_GE(stage.PeakFrames(), 1u);
        stage.TakeReady(take); // nothing more after the end
        EXPECT_EQ(taken.size(), 3u * kPackets);
    }
}

TEST(DecodeStage, AFailureOnTheStagesThreadReachesTheRunsThread) {
    DecodeStage stage("test", 2, 2, Decoder(1, 5));
    const DecodeStage::Take take = [](AVFrame*, int64_t) {};
    std::string error;
    try {
        for (int i = 0; i < 100; ++i) {
            stage.Send(Packet(i).get(), take);
            stage.TakeReady(take);
        }
        stage.Send(nullptr, take);
        stage.TakeAll(take);
    } catch (const Error& e) {
        error = e.what();
    }
    EXPECT_EQ(error, "the decoder failed");
}

TEST(DecodeStage, AStageGivenUpWhileItsThreadWaitsForRoomEndsAtOnce) {
    auto stage = std::make_unique<DecodeStage>("test", 4, 1, Decoder(8));
    // The second packet releases the first one's eight pictures into a queue of one: the stage's
    // thread waits for room that nobody makes.
    const DecodeStage::Take take = [](AVFrame*, int64_t) {};
    stage->Send(Packet(0).get(), take);
    stage->Send(Packet(1).get(), take);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(stage->PeakFrames(), 1u);
    const auto start = std::chrono::steady_clock::now();
    stage.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

} // namespace
} // namespace vc
