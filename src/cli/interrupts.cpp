#include "cli/interrupts.h"

#include "engine/converter/live_temporaries.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <thread>

namespace vc::cli {

namespace {

std::atomic<bool> g_follow{false};
std::atomic<bool> g_interrupted{false};

[[noreturn]] void EndWithSignal(int sig) {
    RemoveLiveTemporaries();
    std::signal(sig, SIG_DFL);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, sig);
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    raise(sig);
    _exit(128 + sig); // not reached: the default action ends the process
}

} // namespace

void InstallInterruptHandling() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    // Blocked here, so in every thread started after this: only the thread below takes them.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread([set] {
        pthread_setname_np(pthread_self(), "vconv signals");
        for (;;) {
            int sig = 0;
            if (sigwait(&set, &sig) != 0)
                continue;
            if (sig == SIGINT && g_follow.load() && !g_interrupted.exchange(true))
                continue; // the command stops its conversions
            EndWithSignal(sig);
        }
    }).detach();
}

void FollowInterrupts(bool follow) {
    g_interrupted = false;
    g_follow = follow;
}

bool Interrupted() {
    return g_interrupted.load();
}

} // namespace vc::cli
