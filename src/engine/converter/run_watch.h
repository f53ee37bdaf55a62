#pragma once
// The progress watchdog of one run. The worker marks every packet it reads and every packet it
// writes; a watchdog thread of the converter ends a run that did neither for the bound (damaged
// input on which a decoder or encoder never finishes, a source that stops sending).
//
// Ending is two steps. First the run is marked stalled: the worker throws at its next check
// point (after each library call that can take long) and the run fails the usual way, its
// temporary outputs removed and its slot given back. A worker that does not come back within a
// grace period is stuck inside a library call: the watchdog then abandons it — removes the run's
// temporary outputs, gives the slot back and ends the run for the owner — and the worker, should
// the call ever return, parks for good at its next check point without touching anything.
// Thread use: the worker and the watchdog thread; every field is atomic or under `mutex`.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace vc {

class RunWatch {
public:
    // Worker: a packet was read or written (`stream` is the input stream's index in the run's
    // table, `position_us` where it stands; negative / INT64_MIN when unknown).
    void Touch();
    void At(int stream, int64_t position_us);
    void Working(int stream) { stream_ = stream; }
    // Worker: watching begins (transcoding) and ends (the run's outputs are complete or failed).
    // `place` names where the run is while it has no streams yet ("while opening X").
    void Arm(std::vector<std::string> stream_names, std::string place = {});
    // Watchdog: the run was still opening its inputs (it ends as a run that could not open them).
    bool Opening() const;
    // Worker: waiting for a pause to end or for a slot is no stall; the clock restarts after it.
    void SetWaiting(bool waiting);
    void Disarm();
    // Worker, at each check point: throws vc::Error with the watchdog's message once the run is
    // stalled; parks the thread for good once it was abandoned.
    void Check();
    // Worker: a temporary output of this run, removed by an abandonment.
    void AddTemporary(const std::string& path);

    // Watchdog: true (and marks the run stalled) when the run is armed and did nothing for
    // `timeout_us`. `message` gets the words that end the run.
    bool CheckStalled(int64_t timeout_us, std::string& message);
    // Watchdog, after the grace period: true when the worker has not come back, so the run is
    // abandoned now; `temporaries` gets what to remove.
    bool Abandon(std::vector<std::string>& temporaries);
    bool Returned() const { return returned_.load(); }
    // For the inputs' interrupt callback: reads give up once the run is stalled.
    static int InterruptCallback(void* watch);

private:
    [[noreturn]] static void Park();

    mutable std::mutex mutex_; // guards armed_, stalled_, abandoned_, message_, names_, temporaries_
    bool armed_ = false;
    bool stalled_ = false;
    bool abandoned_ = false;
    std::string message_;
    std::vector<std::string> names_;
    std::string place_;
    std::vector<std::string> temporaries_;
    std::atomic<bool> waiting_{false};
    std::atomic<bool> interrupted_{false}; // stalled_ or abandoned_, for the interrupt callback
    std::atomic<bool> returned_{false};    // the worker saw the stall (or finished) and came back
    std::atomic<int64_t> last_activity_us_{0};
    std::atomic<int> stream_{-1};
    std::atomic<int64_t> position_us_{INT64_MIN};
};

} // namespace vc
