// When a bare JACK client's callbacks began, each against the one before: a callback that began
// more than one and a half periods after it is a late start (its server stalled, or the machine
// held the server or the client). The machine gauge's own client (gauge/machinegauge.cpp) and
// the e2e capture client with its bare peer (tests/e2e/helpers/jackcapture.cpp) count alike,
// through this. Lock-free: begin() runs on the client's process thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>

class CallbackStarts {
public:
    struct Start {
        std::int64_t atNs;     // CLOCK_MONOTONIC
        std::int64_t sinceNs;  // since the callback before began (0 for the first)
        std::uint64_t index;   // callbacks before this one
        bool late;
    };

    void setPeriod(double periodNs) { periodNs_ = periodNs; }
    double periodNs() const { return periodNs_; }

    // at the start of each callback, on the process thread
    Start begin()
    {
        const std::int64_t t = nowNs(), last = lastNs_.exchange(t);
        const std::uint64_t index = callbacks_.fetch_add(1);
        const std::int64_t since = last != 0 ? t - last : 0;
        const bool late = last != 0 && double(since) > 1.5 * periodNs_;
        if (late) late_.fetch_add(1);
        return {t, since, index, late};
    }
    std::uint64_t callbacks() const { return callbacks_.load(); }
    std::uint64_t late() const { return late_.load(); }

    static std::int64_t nowNs()
    {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
    }

private:
    double periodNs_ = 0;
    std::atomic<std::int64_t> lastNs_{0};
    std::atomic<std::uint64_t> callbacks_{0}, late_{0};
};
