// The machine's share of a stall of the UI thread, from what the program printed about the stall
// and what the machine gauge and the X server's watch saw in it; the rest is the program's own.
#pragma once

#include <algorithm>
#include <utility>
#include <vector>

namespace stallshare {

struct Figures {
    double lateMs = 0;      // the stall
    double uiCpuMs = 0;     // the UI thread's CPU time in it
    double waitMs = 0;      // its wait in a run queue
    double stealMs = 0;     // the host's steal
    double cpuInEventsMs = -1;  // the CPU time of the events it dispatched (-1: not told)
    double gapsOnUiCpusMs = 0;  // the gauge's sleepers late on the UI thread's CPUs
    double gapsAnywhereMs = 0;  // the gauge late on any CPU
    double xWaitMs = 0;         // the X server's threads waiting for a CPU
    double xForTestMs = 0;      // the X server's run time while the test photographed the screen
    double gapsRunMs = 0;       // of the gauge's gaps on its CPUs, what its CPU time was charged with
    double xHeldMs = 0;         // of the gauge's gaps, what the X server's run time was charged with
};

struct Share {
    double machineMs = 0, ownMs = 0;
    double blockedMs = 0;        // the stall neither on a CPU nor waiting for one
    double outsideEventsMs = 0;  // the UI thread's CPU time outside the events it dispatched
};

// The UI thread's time in a run queue and the host's steal are the machine's. The gauge's
// sleepers late on its CPUs are the machine's too: that time fell in the thread's wait, or in its
// CPU time (a held CPU's time is charged to the thread that was on it). Its CPU time outside the
// events it dispatched is the event loop's own, a few milliseconds, so gaps there are told apart;
// so are those its sampled CPU time shows it charged with (gapsRunMs); other gaps inside the
// events count only beyond the wait. The time it was blocked
// (waiting for the X server, say) is the machine's where the gauge was late anywhere meanwhile or
// the X server's threads waited for a CPU, and the test's while the X server ran as the test
// photographed the screen, or while its run time was charged with a held CPU (xHeldMs).
inline Share of(const Figures& f)
{
    Share s;
    const double uiCpu = std::max(0.0, f.uiCpuMs), waited = std::max(0.0, f.waitMs) + std::max(0.0, f.stealMs);
    const double gaps = std::max(0.0, f.gapsOnUiCpusMs);
    s.blockedMs = std::max(0.0, f.lateMs - uiCpu - waited);
    s.outsideEventsMs = f.cpuInEventsMs >= 0 ? std::max(0.0, uiCpu - f.cpuInEventsMs) : 0.0;
    const double charged = std::min(gaps, std::max({0.0, s.outsideEventsMs, std::min(uiCpu, f.gapsRunMs)}));
    const double held = std::max({waited, gaps, waited + charged});
    const double besides =
        std::max(std::max(0.0, f.gapsAnywhereMs), std::max(0.0, f.xWaitMs) + std::max({0.0, f.xForTestMs, f.xHeldMs}));
    s.machineMs = std::min(f.lateMs, held + std::min(s.blockedMs, besides));
    s.ownMs = f.lateMs - s.machineMs;
    return s;
}

// Of `gaps` (the gauge's sleepers late on CPU `cpu`, joined, in order), the milliseconds a
// thread's CPU time was charged with: a CPU the host holds is charged to the thread that was on
// it, at the next tick after the hold. `samples` are the thread's run time so far and the CPU it
// was last on, in order, taken every few milliseconds. Gaps are taken in groups whose sample
// windows overlap; a group's window runs from the last sample at or before its first gap to the
// first at or after its last gap's end plus `tickMs`, the longest a running thread's time goes
// uncharged. A group counts only where the thread was on `cpu` at both ends (any CPU when `cpu`
// is -1). Of the run time charged in the window, all but what could have been work counts: the
// window's time outside the gaps, and one tick of work done before it but charged in it. So it
// is a bound from below: a hold that fell in the thread's wait, or work of its own, never counts.
struct RunSample {
    double ms = 0, runMs = 0;
    int cpu = -1;
};
using RunSamples = std::vector<RunSample>;

// the last sample at or before `ms`, or end()
inline RunSamples::const_iterator sampleBefore(const RunSamples& samples, double ms)
{
    const auto it =
        std::upper_bound(samples.begin(), samples.end(), ms, [](double v, const RunSample& r) { return v < r.ms; });
    return it == samples.begin() ? samples.end() : it - 1;
}
// the first sample at or after `ms`, or end()
inline RunSamples::const_iterator sampleAfter(const RunSamples& samples, double ms)
{
    return std::lower_bound(samples.begin(), samples.end(), ms, [](const RunSample& r, double v) { return r.ms < v; });
}

template <class Span>
double gapsRunMs(const std::vector<Span>& gaps, const RunSamples& samples, double tickMs, int cpu = -1)
{
    double sum = 0;
    for (size_t i = 0; i < gaps.size();) {
        const auto a = sampleBefore(samples, gaps[i].from);
        double inGaps = 0;
        size_t j = i;
        auto b = samples.end();
        for (; j < gaps.size(); ++j) {
            if (j > i && (b == samples.end() || gaps[j].from > b->ms)) break;
            inGaps += gaps[j].to - gaps[j].from;
            b = sampleAfter(samples, gaps[j].to + tickMs);
        }
        i = j;
        if (a == samples.end() || b == samples.end()) continue;
        if (cpu >= 0 && (a->cpu != cpu || b->cpu != cpu)) continue;
        const double charged = b->runMs - a->runMs, outside = (b->ms - a->ms) - inGaps;
        sum += std::clamp(charged - outside - tickMs, 0.0, inGaps);
    }
    return sum;
}

// The same over several CPUs, each with its gaps: at most the run time the samples show charged
// over all of them, as a thread is on one CPU at a time.
template <class Span>
double gapsRunMs(const std::vector<std::pair<int, std::vector<Span>>>& byCpu, const RunSamples& samples, double tickMs)
{
    double sum = 0, from = 1e300, to = -1e300;
    for (const auto& [cpu, gaps] : byCpu) {
        sum += gapsRunMs(gaps, samples, tickMs, cpu);
        for (const Span& g : gaps) {
            from = std::min(from, double(g.from));
            to = std::max(to, double(g.to));
        }
    }
    if (sum <= 0) return 0;
    // the run time charged from the sample before the first gap to the one a tick after the last
    const auto a = sampleBefore(samples, from), b = sampleAfter(samples, to + tickMs);
    if (a == samples.end() || b == samples.end()) return 0;
    return std::min(sum, b->runMs - a->runMs);
}

}  // namespace stallshare
