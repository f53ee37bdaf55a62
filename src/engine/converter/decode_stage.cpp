/*
 * Runs a decoder on its own thread behind two bounded queues: Send pushes packets that ThreadMain
 * pops and feeds to `decode_`, whose output EmitFrame queues for the run's thread to collect with
 * Send, TakeReady or TakeAll. One mutex and one condition variable cover both queues, so every
 * change calls notify_all to wake whichever side waits. A null packet ends the stream and comes
 * back as an empty Decoded marker that sets `drained_`. An exception on the stage's thread is
 * stored in `failure_` and raised on the run's thread at its next call.
 */
#include "engine/converter/decode_stage.h"

#include "platform/error.h"

#include <pthread.h>

#include <algorithm>

namespace vc {

// Capacities of zero become 1, so neither queue can refuse everything; `thread_` is constructed
// last, after every member its ThreadMain reads.
DecodeStage::DecodeStage(std::string name, std::size_t packet_capacity, std::size_t frame_capacity,
                         Decode decode, std::function<void()> thread_start, std::function<void()> thread_end)
    : name_(std::move(name)), packet_capacity_(std::max<std::size_t>(packet_capacity, 1)),
      frame_capacity_(std::max<std::size_t>(frame_capacity, 1)), decode_(std::move(decode)),
      thread_start_(std::move(thread_start)), thread_end_(std::move(thread_end)),
      thread_([this] { ThreadMain(); }) {}

// `aborted_` wakes an EmitFrame blocked on a full frame queue and ThreadMain waiting for packets,
// so the join cannot hang.
DecodeStage::~DecodeStage() {
    {
        std::lock_guard lock(mutex_);
        aborted_ = true;
        packets_.clear();
        frames_.clear();
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

bool DecodeStage::PopFrame(Decoded& item) {
    if (frames_.empty())
        return false;
    item = std::move(frames_.front());
    frames_.pop_front();
    return true;
}

void DecodeStage::Send(const AVPacket* packet, const Take& take) {
    // The packet is cloned before any waiting, so the caller's packet is never held across a wait.
    PacketPtr ref;
    if (packet) {
        ref.reset(av_packet_clone(packet));
        if (!ref)
            throw Error("no memory");
    }
    for (;;) {
        Decoded item;
        {
            std::unique_lock lock(mutex_);
            // Waking on ready frames keeps both sides moving: with one packet slot and one frame
            // slot, a decoder blocked in EmitFrame only continues once this loop takes a frame.
            changed_.wait(
                lock, [this] { return packets_.size() < packet_capacity_ || !frames_.empty() || failed_; });
            if (failed_) {
                lock.unlock();
                RethrowFailure();
            }
            if (packets_.size() < packet_capacity_) {
                if (!packet)
                    ended_ = true;
                packets_.push_back(Queued{std::move(ref)});
                peak_packets_ = std::max(peak_packets_, packets_.size());
                lock.unlock();
                changed_.notify_all();
                return;
            }
            // Only one frame is taken per round, outside the lock, then the wait is checked again.
            PopFrame(item); // the queue is full: the frames ready meanwhile go on
        }
        changed_.notify_all();
        if (item.frame)
            take(item.frame.get(), item.tag);
        else
            drained_ = true;
    }
}

void DecodeStage::TakeReady(const Take& take) {
    for (;;) {
        Decoded item;
        {
            std::unique_lock lock(mutex_);
            if (failed_) {
                lock.unlock();
                RethrowFailure();
            }
            if (!PopFrame(item))
                return;
        }
        changed_.notify_all();
        if (!item.frame) {
            drained_ = true;
            return;
        }
        take(item.frame.get(), item.tag);
    }
}

void DecodeStage::TakeAll(const Take& take) {
    while (!drained_) {
        Decoded item;
        {
            std::unique_lock lock(mutex_);
            // Without an end packet the decoder may never finish, and the wait below could last
            // forever.
            if (!ended_)
                return; // nothing ends the waiting: the end was never sent
            changed_.wait(lock, [this] { return !frames_.empty() || failed_; });
            if (failed_) {
                lock.unlock();
                RethrowFailure();
            }
            PopFrame(item);
        }
        changed_.notify_all();
        if (!item.frame) {
            drained_ = true;
            return;
        }
        take(item.frame.get(), item.tag);
    }
}

std::size_t DecodeStage::PeakPackets() const {
    std::lock_guard lock(mutex_);
    return peak_packets_;
}

std::size_t DecodeStage::PeakFrames() const {
    std::lock_guard lock(mutex_);
    return peak_frames_;
}

void DecodeStage::RethrowFailure() {
    // The pointer is copied under the lock and thrown after it is released, so the mutex is never
    // held while unwinding.
    std::exception_ptr failure;
    {
        std::lock_guard lock(mutex_);
        failure = failure_;
    }
    if (failure)
        std::rethrow_exception(failure);
}

void DecodeStage::EmitFrame(const AVFrame* frame, int64_t tag) {
    // Cloning before locking keeps the allocation out of the critical section.
    FramePtr ref(av_frame_clone(frame));
    if (!ref)
        throw Error("no memory");
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return frames_.size() < frame_capacity_ || aborted_; });
    // After the destructor gave up, the clone is simply dropped.
    if (aborted_)
        return;
    frames_.push_back(Decoded{std::move(ref), tag});
    peak_frames_ = std::max(peak_frames_, frames_.size());
    lock.unlock();
    changed_.notify_all();
}

void DecodeStage::ThreadMain() {
    // The slice keeps the name within the 16 bytes, null included, that Linux allows a thread
    // name.
    pthread_setname_np(pthread_self(), name_.substr(0, 15).c_str());
    if (thread_start_)
        thread_start_();
    const Emit give = [this](const AVFrame* frame, int64_t tag) { EmitFrame(frame, tag); };
    try {
        for (;;) {
            Queued queued;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [this] { return !packets_.empty() || aborted_; });
                if (aborted_)
                    break;
                queued = std::move(packets_.front());
                packets_.pop_front();
            }
            changed_.notify_all();
            const bool end = !queued.packet;
            // Decoding runs unlocked, so Send and the takers proceed meanwhile.
            decode_(queued.packet.get(), give);
            if (end) {
                // The end marker: everything before it was decoded. It does not count against the
                // capacity, so the stage never waits to say it is done.
                {
                    std::lock_guard lock(mutex_);
                    if (!aborted_)
                        frames_.push_back(Decoded{});
                }
                break;
            }
        }
    } catch (...) {
        // Kept for the run's thread, which raises it when it next sends or takes: the run fails
        // there as it would have with the decoder on its own thread.
        std::lock_guard lock(mutex_);
        failed_ = true;
        failure_ = std::current_exception();
        // Both queues are emptied so nothing waits on items that will never be used.
        packets_.clear();
        frames_.clear();
    }
    // Wakes a run's thread waiting in Send or TakeAll so it sees `failed_` or the end marker.
    changed_.notify_all();
    if (thread_end_)
        thread_end_();
}

} // namespace vc
