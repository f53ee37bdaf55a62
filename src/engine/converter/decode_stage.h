#pragma once
// The decode stage of one decoded video stream: its decoder on a thread of its own, between the
// packet reader and the filters. The run's thread (read, filter) sends it packets through one
// bounded queue and takes the decoded frames back through another, so decoding overlaps the
// filters and the memory held stays bounded: at most `packet_capacity` packets and
// `frame_capacity` frames wait at once, whatever the speed of either side.
//
// Every frame reaches the run's thread in the decoder's order, and all bookkeeping on the frames
// (time stamps, the filter graphs) stays there; the stage's thread only decodes.
//
// Threads: Send, TakeReady and TakeAll are called on the run's thread only; the stage's thread
// owns the decoder context from Start until the stage is destroyed or has decoded the end.
#include "engine/media/ff_handles.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace vc {

class DecodeStage {
public:
    // Queues a new reference to a decoded frame with a number the decoder side worked out for it
    // (read on the stage's thread, where the decoder may be looked at); waits while the frame
    // queue is full.
    using Emit = std::function<void(const AVFrame* frame, int64_t tag)>;
    // Sends one packet (null: the end of the stream) to the decoder and gives out what comes out. It
    // may throw, which ends the stage and is raised again on the run's thread.
    using Decode = std::function<void(const AVPacket* packet, const Emit& give)>;
    // Gets a decoded frame on the run's thread; it may change the frame and throw.
    using Take = std::function<void(AVFrame* frame, int64_t tag)>;

    DecodeStage(std::string name, std::size_t packet_capacity, std::size_t frame_capacity, Decode decode,
                std::function<void()> thread_start = {}, std::function<void()> thread_end = {});
    // Drops what is still queued and waits for the thread.
    ~DecodeStage();
    DecodeStage(const DecodeStage&) = delete;
    DecodeStage& operator=(const DecodeStage&) = delete;

    // Queues a new reference to `packet` (null: the end of the stream); while the packet queue is
    // full, hands the frames that are ready to `take` meanwhile. Throws the stage's error.
    void Send(const AVPacket* packet, const Take& take);
    // Hands the frames that are ready to `take`, without waiting for more.
    void TakeReady(const Take& take);
    // After the end was sent: waits for the decoder to be drained, handing every frame to `take`.
    void TakeAll(const Take& take);

    // Packets and frames queued at most at once so far (for tests).
    std::size_t PeakPackets() const;
    std::size_t PeakFrames() const;

private:
    struct Decoded {
        FramePtr frame; // null: the decoder gave out everything after the end
        int64_t tag = 0;
    };
    struct Queued {
        PacketPtr packet; // null: the end of the stream
    };

    void ThreadMain();
    void EmitFrame(const AVFrame* frame, int64_t tag);
    // With the lock held: takes the first ready frame off the queue, or none.
    bool PopFrame(Decoded& item);
    void RethrowFailure();

    const std::string name_;
    const std::size_t packet_capacity_;
    const std::size_t frame_capacity_;
    Decode decode_;
    std::function<void()> thread_start_;
    std::function<void()> thread_end_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Queued> packets_;   // guarded by mutex_
    std::deque<Decoded> frames_;   // guarded by mutex_
    bool ended_ = false;           // guarded by mutex_: the end was sent; no more packets
    bool drained_ = false;         // run's thread only: the end marker was taken
    bool aborted_ = false;         // guarded by mutex_: the owner gave up, queued items are dropped
    bool failed_ = false;          // guarded by mutex_
    std::exception_ptr failure_;   // guarded by mutex_
    std::size_t peak_packets_ = 0; // guarded by mutex_
    std::size_t peak_frames_ = 0;  // guarded by mutex_
    std::thread thread_;           // last: started when everything above exists
};

} // namespace vc
