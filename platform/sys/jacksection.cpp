#include "platform/sys/jacksection.h"

#include <atomic>
#include <csignal>
#include <ctime>

#include <pthread.h>

namespace jacksection {

namespace {

std::atomic<int> sections{0};
static_assert(std::atomic<int>::is_always_lock_free, "read from a signal handler");

constexpr int kEnding[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kWaitMs = 2000;

sigset_t endingSet()
{
    sigset_t s;
    sigemptyset(&s);
    for (int sig : kEnding) sigaddset(&s, sig);
    return s;
}

// Only async-signal-safe calls: waits for the sections, then lets the signal take its own
// action (it is blocked while its handler runs, so it lands as the handler returns).
void onEnding(int sig)
{
    for (int waited = 0; waited < kWaitMs && sections.load(std::memory_order_acquire) > 0; waited += 5) {
        timespec ts{0, 5 * 1000 * 1000};
        nanosleep(&ts, nullptr);
    }
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    raise(sig);
}

}  // namespace

void holdEndingSignalsOutsideSections()
{
    for (int sig : kEnding) {
        struct sigaction old {};
        sigaction(sig, nullptr, &old);
        if (old.sa_handler == SIG_IGN) continue;  // started to ignore it (nohup): left so
        struct sigaction sa {};
        sa.sa_handler = onEnding;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        sigaction(sig, &sa, nullptr);
    }
}

Section::Section()
{
    const sigset_t ending = endingSet();
    pthread_sigmask(SIG_BLOCK, &ending, &before_);
    sections.fetch_add(1, std::memory_order_acq_rel);
}

Section::~Section()
{
    sections.fetch_sub(1, std::memory_order_acq_rel);
    pthread_sigmask(SIG_SETMASK, &before_, nullptr);
}

}  // namespace jacksection
