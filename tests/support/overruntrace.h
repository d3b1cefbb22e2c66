// What the sound layer's render timing (platform/sound/graph.h) tells of each device callback
// whose CPU time passed its period: the kernel's counts for its thread meanwhile (page faults,
// switches away to wait, preemptions) and what it rendered longest. Kept from the audio thread
// without allocation or lock, for a judge that ruled such an overrun the program's to print.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "platform/sound/graph.h"

inline const char* renderKindName(sound::Kind k)
{
    switch (k) {
    case sound::Kind::Decoder: return "decoder";
    case sound::Kind::Reverse: return "reverse";
    case sound::Kind::Tempo: return "tempo";
    case sound::Kind::Mixer: return "mixer";
    case sound::Kind::Push: return "bus";
    case sound::Kind::Dsp: return "dsp";
    case sound::Kind::Fx: return "fx";
    case sound::Kind::Record: return "recorder";
    case sound::Kind::None: return "commands";
    default: return "other";
    }
}

class OverrunTrace : public sound::RenderTiming {
public:
    // Times the callbacks from now until it is destroyed.
    OverrunTrace() { sound::setRenderTiming(this); }
    ~OverrunTrace() override { sound::setRenderTiming(nullptr); }
    OverrunTrace(const OverrunTrace&) = delete;
    OverrunTrace& operator=(const OverrunTrace&) = delete;

    void callback(std::int64_t cpuNs, std::int64_t wallNs, std::int64_t periodNs, std::int64_t, int cpuFrom, int cpuTo,
                  const Kernel& kernel, const Item* items, int count) override
    {
        if (cpuNs <= periodNs) return;
        const std::size_t k = n_.fetch_add(1, std::memory_order_relaxed);
        if (k >= kept_.size()) return;
        Kept& o = kept_[k];
        timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        o.endMs = double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
        o.cpuNs = cpuNs;
        o.wallNs = wallNs;
        o.cpuFrom = cpuFrom;
        o.cpuTo = cpuTo;
        o.kernel = kernel;
        o.count = std::min(count, kItems);
        std::copy(items, items + o.count, o.items);
        o.ready.store(true, std::memory_order_release);
    }

    // Prints each callback kept: when it ended (CLOCK_MONOTONIC ms), its times, the kernel's
    // counts, the CPU time its streams and processors account for, and the four that took
    // longest. A stream whose CPU time passed its wall time shows the thread's CPU clock charged
    // with time that was not its work (most likely while the host held its virtual CPU).
    void print() const
    {
        const std::size_t n = std::min(n_.load(), kept_.size());
        for (std::size_t k = 0; k < n; ++k) {
            const Kept& o = kept_[k];
            if (!o.ready.load(std::memory_order_acquire)) continue;  // a callback still writing it
            std::int64_t rendered = 0;
            for (int j = 0; j < o.count; ++j) rendered += o.items[j].cpuNs;
            std::printf(
                "a callback's CPU time past its period, ended %.1f ms: wall %.3f ms, cpu %.3f ms (its streams "
                "and processors %.3f), cpu%d->cpu%d (seen on %llx), faults %ld major %ld minor, switched away %ld "
                "waiting %ld preempted; longest:",
                o.endMs, double(o.wallNs) / 1e6, double(o.cpuNs) / 1e6, double(rendered) / 1e6, o.cpuFrom, o.cpuTo,
                static_cast<unsigned long long>(o.kernel.ranOn), o.kernel.majorFaults, o.kernel.minorFaults,
                o.kernel.waits, o.kernel.preemptions);
            Item by[kItems];
            std::copy(o.items, o.items + o.count, by);
            std::sort(by, by + o.count, [](const Item& a, const Item& b) { return a.cpuNs > b.cpuNs; });
            for (int j = 0; j < o.count && j < 4; ++j)
                std::printf(" %s %u %.3f/%.3f ms", renderKindName(by[j].kind), unsigned(by[j].handle),
                            double(by[j].cpuNs) / 1e6, double(by[j].wallNs) / 1e6);
            std::printf(" (cpu/wall, its own)\n");
        }
    }

private:
    struct Kept {
        double endMs = 0;
        std::int64_t cpuNs = 0, wallNs = 0;
        int cpuFrom = -1, cpuTo = -1;
        Kernel kernel;
        int count = 0;
        Item items[kItems];
        std::atomic<bool> ready{false};  // written whole by the callback
    };
    std::array<Kept, 256> kept_;
    std::atomic<std::size_t> n_{0};
};
