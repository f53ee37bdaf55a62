#include "tasks/slot_limit.h"

#include <algorithm>
#include <chrono>

namespace vc {

SlotLimit::SlotLimit(TSemaphore* pool, int limit) : pool_(pool), limit_(std::max(1, limit)) {}

SlotLimit::~SlotLimit() = default;

bool SlotLimit::Acquire(const std::function<bool()>& cancelled) {
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (cancelled && cancelled())
                return false;
            if (in_use_ < limit_)
                break;
            changed_.wait_for(lock, std::chrono::milliseconds(50));
        }
        ++in_use_; // counted before the pool's wait, so no two runs pass the limit meanwhile
    }
    if (!pool_ || pool_->Acquire(cancelled))
        return true;
    std::lock_guard lock(mutex_);
    --in_use_;
    changed_.notify_all();
    return false;
}

void SlotLimit::Release() {
    {
        std::lock_guard lock(mutex_);
        if (in_use_ == 0)
            return; // no unit is held through this object: nothing to give back
        --in_use_;
    }
    if (pool_)
        pool_->Release();
    changed_.notify_all();
}

void SlotLimit::SetLimit(int limit) {
    {
        std::lock_guard lock(mutex_);
        limit_ = std::max(1, limit);
    }
    changed_.notify_all();
}

int SlotLimit::Limit() const {
    std::lock_guard lock(mutex_);
    return limit_;
}

int SlotLimit::InUse() const {
    std::lock_guard lock(mutex_);
    return in_use_;
}

} // namespace vc
