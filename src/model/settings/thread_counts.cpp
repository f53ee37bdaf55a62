/*
 * Turns the thread and simultaneous-conversion settings into the counts conversions use, clamping
 * through ClampThreadCount and falling back to the pool size when a setting is 0.
 */
#include "model/settings/thread_counts.h"

#include "engine/options/option_bounds.h"
#include "platform/thread_sem.h"

#include <QThread>

#include <algorithm>

namespace vc {

int ConversionThreadCount(int configured) {
    return ClampThreadCount(configured);
}

int BatchThreadCount(int configured, int processors, int files, int slot_count) {
    if (configured > 0)
        return ClampThreadCount(configured);
    const int at_once = std::min(std::max(1, files), std::max(1, slot_count));
    if (at_once == 1)
        return 0;
    // Example: 8 processors, 10 files and 3 slots let 3 run at once, each with 8 / 3 = 2 threads;
    // 2 files and 16 slots let 2 run, each with 4.
    return ClampThreadCount(std::max(1, processors / at_once));
}

int SlotsAtOnce(int slot_count) {
    return slot_count > 0 ? slot_count : DefaultSlotCount();
}

int MaxSimultaneousConversions() {
    return std::max(1, QThread::idealThreadCount()) * 2;
}

int SimultaneousConversionsLimit(int configured, int slot_count) {
    if (configured <= 0)
        return SlotsAtOnce(slot_count);
    return std::min(configured, MaxSimultaneousConversions());
}

} // namespace vc
