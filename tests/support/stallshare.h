// The machine's share of a stall of the UI thread, from what the program printed about the stall
// and what the machine gauge and the X server's watch saw in it; the rest is the program's own.
#pragma once

#include <algorithm>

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
// gaps inside the events are not, and count only beyond the wait. The time it was blocked
// (waiting for the X server, say) is the machine's where the gauge was late anywhere meanwhile or
// the X server's threads waited for a CPU, and the test's while the X server ran as the test
// photographed the screen.
inline Share of(const Figures& f)
{
    Share s;
    const double uiCpu = std::max(0.0, f.uiCpuMs), waited = std::max(0.0, f.waitMs) + std::max(0.0, f.stealMs);
    const double gaps = std::max(0.0, f.gapsOnUiCpusMs);
    s.blockedMs = std::max(0.0, f.lateMs - uiCpu - waited);
    s.outsideEventsMs = f.cpuInEventsMs >= 0 ? std::max(0.0, uiCpu - f.cpuInEventsMs) : 0.0;
    const double held = std::max({waited, gaps, waited + std::min(gaps, s.outsideEventsMs)});
    const double besides = std::max(std::max(0.0, f.gapsAnywhereMs), std::max(0.0, f.xWaitMs) + std::max(0.0, f.xForTestMs));
    s.machineMs = std::min(f.lateMs, held + std::min(s.blockedMs, besides));
    s.ownMs = f.lateMs - s.machineMs;
    return s;
}

}  // namespace stallshare
