/*
 * Shares one run's watch state between its worker and the watchdog: the last activity time, the
 * position, the armed, waiting, stalled and abandoned flags, and the temporary outputs. The worker
 * arms, touches and checks. The watchdog calls CheckStalled and later Abandon. The two sides meet
 * through the mutex and the atomics.
 */
#include "engine/converter/run_watch.h"

#include "platform/error.h"

extern "C" {
#include <libavutil/time.h>
}

#include <chrono>
#include <cstdio>
#include <thread>

namespace vc {

void RunWatch::Touch() {
    last_activity_us_ = av_gettime_relative();
}

void RunWatch::At(int stream, int64_t position_us) {
    stream_ = stream;
    position_us_ = position_us;
}

void RunWatch::Arm(std::vector<std::string> stream_names, std::string place) {
    std::lock_guard lock(mutex_);
    names_ = std::move(stream_names);
    place_ = std::move(place);
    // Arming clears returned_ and restarts the clock, so time spent before arming never counts as
    // idle and Abandon sees a worker that is still out.
    armed_ = true;
    returned_ = false;
    last_activity_us_ = av_gettime_relative();
}

void RunWatch::SetWaiting(bool waiting) {
    // The clock restarts before waiting_ drops, so the watchdog never sees a wait end with the
    // old, long idle time.
    if (!waiting)
        Touch();
    waiting_ = waiting;
}

void RunWatch::Disarm() {
    std::unique_lock lock(mutex_);
    // Park never returns, so an abandoned worker stops here; the lock is released first so the
    // watchdog is not blocked by it.
    if (abandoned_) {
        lock.unlock();
        Park();
    }
    armed_ = false;
    returned_ = true;
}

void RunWatch::Check() {
    std::unique_lock lock(mutex_);
    if (abandoned_) {
        lock.unlock();
        Park();
    }
    if (!stalled_)
        return;
    armed_ = false;
    returned_ = true;
    const std::string message = message_;
    lock.unlock();
    throw Error(message);
}

bool RunWatch::Opening() const {
    std::lock_guard lock(mutex_);
    return names_.empty();
}

void RunWatch::AddTemporary(const std::string& path) {
    std::lock_guard lock(mutex_);
    temporaries_.push_back(path);
}

bool RunWatch::CheckStalled(int64_t timeout_us, std::string& message) {
    std::lock_guard lock(mutex_);
    // No stall is declared while the run is disarmed, already stalled, or waiting.
    if (!armed_ || stalled_ || waiting_.load())
        return false;
    const int64_t idle_us = av_gettime_relative() - last_activity_us_.load();
    if (idle_us < timeout_us)
        return false;
    const int stream = stream_.load();
    const int64_t position_us = position_us_.load();
    std::string where = !names_.empty() && stream >= 0 && stream < static_cast<int>(names_.size())
                            ? "stream " + names_[static_cast<size_t>(stream)]
                            : (place_.empty() ? std::string("the input") : place_);
    char text[96];
    if (position_us != INT64_MIN) {
        std::snprintf(text, sizeof text, ", %.3f s", static_cast<double>(position_us) / 1e6);
        where += text;
    }
    std::snprintf(text, sizeof text, "%g", static_cast<double>(timeout_us) / 1e6);
    message_ = std::string("No progress for ") + text + " s " + (names_.empty() ? "" : "at ") + where +
               ": nothing was read or written, so the conversion was ended (the input may be damaged)";
    stalled_ = true;
    // interrupted_ makes the interrupt callback return 1, so a read blocked in the library gives
    // up.
    interrupted_ = true;
    message = message_;
    return true;
}

bool RunWatch::Abandon(std::vector<std::string>& temporaries) {
    std::lock_guard lock(mutex_);
    // A worker that already came back, through Disarm or a stall throw, is not abandoned.
    if (returned_.load())
        return false;
    abandoned_ = true;
    interrupted_ = true;
    temporaries = temporaries_;
    return true;
}

int RunWatch::InterruptCallback(void* watch) {
    return static_cast<const RunWatch*>(watch)->interrupted_.load() ? 1 : 0;
}

void RunWatch::Park() {
    // The run was ended without this thread; whatever it holds stays untouched.
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(24));
}

} // namespace vc
