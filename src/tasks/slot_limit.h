#pragma once
// The number of conversions this process runs at once, as the user set it ("Simultaneous
// conversions"), in front of the slot pool shared by every running copy. The limit can change
// while conversions run: a higher one lets waiting runs go at once, a lower one lets the running
// ones finish and holds the next until fewer run than it allows.
#include "platform/thread_sem.h"

#include <condition_variable>
#include <mutex>

namespace vc {

class SlotLimit final : public TSemaphore {
public:
    // `pool` (not owned, may be null when the system gave none) outlives this object.
    SlotLimit(TSemaphore* pool, int limit);
    ~SlotLimit() override;
    SlotLimit(const SlotLimit&) = delete;
    SlotLimit& operator=(const SlotLimit&) = delete;

    // Waits until fewer conversions hold a unit than the limit allows, then for a unit of the
    // pool. `cancelled` is polled at least every 50 ms.
    bool Acquire(const std::function<bool()>& cancelled = {}) override;
    void Release() override;

    // At least 1.
    void SetLimit(int limit);
    int Limit() const;
    // Units held now (tests and diagnostics).
    int InUse() const;

private:
    TSemaphore* pool_;
    mutable std::mutex mutex_; // guards limit_ and in_use_
    std::condition_variable changed_;
    int limit_ = 1;
    int in_use_ = 0;
};

} // namespace vc
