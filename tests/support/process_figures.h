#pragma once
// Figures of this test process from /proc: its resident memory and how long a thread waited,
// runnable, for a processor (so a stall caused by a loaded machine can be told from one caused by
// the program).
#include <unistd.h>

#include <fstream>
#include <string>

namespace vc::test {

// Resident memory of this process in kB; -1 when unknown.
inline long ResidentKb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// Nanoseconds the calling thread has run on a processor; -1 without scheduler statistics.
inline long long OnCpuNs() {
    std::ifstream stat("/proc/self/task/" + std::to_string(gettid()) + "/schedstat");
    long long on_cpu = -1;
    if (!(stat >> on_cpu))
        return -1;
    return on_cpu;
}

// Nanoseconds the calling thread has waited, runnable, for a processor (the kernel's run-queue
// delay); -1 without scheduler statistics.
inline long long RunQueueDelayNs() {
    std::ifstream stat("/proc/self/task/" + std::to_string(gettid()) + "/schedstat");
    long long on_cpu = 0, waiting = -1;
    if (!(stat >> on_cpu >> waiting))
        return -1;
    return waiting;
}

} // namespace vc::test
