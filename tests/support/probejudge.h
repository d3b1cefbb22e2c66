// What a JackProbe's capture went through, for the rule of periodjudge.h: the cycles it missed,
// those whose sound this process's JACK outputs did not deliver in time, and its late periods;
// the machine gauge's late periods and this process's own late periods (the sound layer's), all
// in frames of the capture.
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/sound/sound.h"
#include "tests/support/jackprobe.h"
#include "tests/support/machinegauge.h"
#include "tests/support/periodjudge.h"

namespace periodjudge {

// The machine gauge's late spans and this process's own late periods over frames [0, captured)
// of a capture whose frames `clock` places in time. The gauge's spans are widened by 50 ms each
// side: its clock and the capture's are read apart.
inline void addGaugeAndOwn(Evidence& e, const Clock& clock, int rate, const MachineGauge& gauge, size_t captured,
                           int64_t period)
{
    const int64_t pad = rate / 20;
    const double from = clock.msAt(0), to = clock.msAt(int64_t(captured));
    const MachineGauge::Log log = gauge.read();
    for (const MachineGauge::MsSpan& s : log.periodsLateOrUnknown(from, to))
        e.gauge.push_back({clock.frameAt(s.from) - pad, clock.frameAt(s.to) + pad});
    e.gaugeLate = log.latePeriods(from, to);
    // an overrun (or a wait for one) while the machine had its CPU is the machine's
    for (const sound::OwnLate& o : sound::ownLatePeriods()) {
        const double a = double(o.fromNs) / 1e6, b = double(o.toNs) / 1e6;
        if (b < from || a > to) continue;
        const Span s{clock.frameAt(a) - period, clock.frameAt(b) + period};
        if (log.tookTheCpu(o.cpuFrom, o.cpuTo, a, b, o.ranOn) ||
            (!o.wait && aPreemptionCostIt(double(o.workNs) / 1e6, double(o.periodNs) / 1e6, o.preempted,
                                          double(o.movedNs) / 1e6, o.realTime))) {
            e.gauge.push_back(s);
        } else if (!o.wait && belowTheGaugesResolution(double(o.workNs) / 1e6, double(o.periodNs) / 1e6)) {
            std::printf(
                "an overrun the gauge cannot resolve, not judged: %.1f-%.1f ms, work %.3f ms in a period of "
                "%.3f ms on cpus %d/%d\n",
                a, b, double(o.workNs) / 1e6, double(o.periodNs) / 1e6, o.cpuFrom, o.cpuTo);
            e.gauge.push_back(s);
        } else {
            // what a failing judge saw, for its reader: when, which kind, where, and the gauge
            // around it
            std::printf(
                "the program's own late period: %.1f-%.1f ms (%.1f ms), %s on cpus %d/%d (seen on %llx; work %.3f ms, "
                "moving %.3f ms%s%s); the gauge late %.1f ms within 50 ms of it\n",
                a, b, b - a, o.wait ? "a wait to enter the render domain" : "an overrun", o.cpuFrom, o.cpuTo,
                static_cast<unsigned long long>(o.ranOn), double(o.workNs) / 1e6, double(o.movedNs) / 1e6,
                o.preempted ? ", preempted" : "", o.realTime ? "" : ", not real-time", log.lateMs(a - 50, b + 50));
            e.own.push_back(s);
        }
    }
}

// `period`: the server's; a missed cycle is marked at the first cycle after the server told
// of its xrun, which may come `gapNews` frames after the glitch.
inline Evidence probeEvidence(const JackProbe& probe, const MachineGauge& gauge, size_t captured, int64_t period,
                              int64_t gapNews = 8192)
{
    Evidence e;
    const std::vector<size_t> gaps = probe.gapsAndMissed(), late = probe.late();
    for (size_t g : gaps) e.lost.push_back({int64_t(g) - gapNews, int64_t(g) + period});
    for (size_t l : late) e.lost.push_back({int64_t(l) - 2 * period, int64_t(l) + 2 * period});
    e.programLate = int(gaps.size() + late.size());
    addGaugeAndOwn(e, probe.clock(), probe.rate(), gauge, captured, period);
    return e;
}

}  // namespace periodjudge
