// The one rule of every judge that needs clean audio periods: it uses the windows its capture
// saw on time while the machine gauge (tests/support/machinegauge.h) was on time too.
//
// - A window the capture saw on time while the gauge was on time is clear: it is judged.
// - A window with the program's own render-domain waits or callback overruns in it is the
//   program's: the judge fails.
// - A window the capture lost while the gauge was on time is not judged, and counted apart in
//   the figures: the capture is the test's own client, and its misses are not the program's
//   (measured: a capture that missed 109 cycles with the gauge on time, beside takes that
//   matched the master at 0.9997 or better). What the program lost shows in the windows judged.
// - A window the gauge was late in (the capture lost something in it or not) is the
//   machine's: not judged. The gauge is late where its bare client's periods were late
//   (kLatePeriods) or its server told of an xrun; its sleepers' late wakes tell whose an
//   overrun of the program's was (MachineGauge::Log::tookTheCpu), not whether a window's
//   periods came on time; an overrun under two periods of a callback another thread preempted
//   is that thread's (aPreemptionCostIt); at a period shorter than the gauge's sleepers resolve,
//   an overrun by less than their interval is not judged (belowTheGaugesResolution).
// Too few clear windows: the step runs again while the test's bound allows; after that the
// test is skipped with the figures, never passed and never failed for the machine.
//
// Positions are frames of the capture; Clock turns the monotonic milliseconds of the gauge
// and the program into those frames.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/spans.h"

namespace periodjudge {

// A period is late when its callback began two periods or more after the one before: a whole
// cycle's time went by without one, and the server may have skipped it. A callback that began
// later than one period but sooner than two kept the server's schedule: the dummy driver
// sleeps that much less before the next cycle, and without an xrun nothing is lost (of 50
// passes of a loop on a quiet host, the 12 that lost whole periods each had an xrun and a
// callback two periods late or more in them; the 16 with neither, only callbacks up to 1.99
// periods late, were every one exact).
constexpr double kLatePeriods = 2.0;

using spans::Span;
using spans::Spans;
using spans::touches;

// Whether an overrun of a real-time callback that another thread took the CPU from is that
// thread's doing, and so the machine's: its thread ran real-time, it was preempted or went on on
// another CPU (`movedMs` from its last sight on one to its first on the next), and its work
// passed the period by less than a period. A real-time callback leaves its CPU only for a thread
// above it, and none of the program's is (JACK runs its clients five below its server, the
// program raises no thread, and a callback neither blocks nor yields: its wait to enter the
// render domain spins): the gauges' sleepers (at 90, the test's own and any other test's on the
// machine) and the servers preempt it, and the kernel pushes it to a CPU that runs nothing
// real-time, most often an idle one, which on a virtual machine has handed itself back to the
// host. Its CPU clock is charged with time the preemption and the move took. Measured at 16
// frames: of 20,374 callbacks nothing preempted, none passed the period (no stream or processor
// took over 0.13 ms); of 2,104 preempted, 21 passed the period, with single streams charged
// 0.3-0.6 ms. Work under two periods keeps the server's schedule (kLatePeriods); work too long
// for the period shows in the callbacks nothing preempted, and a stall of two periods fails.
inline bool aPreemptionCostIt(double workMs, double periodMs, bool preempted, double movedMs, bool realTime)
{
    return realTime && (preempted || movedMs > 0) && workMs < 2 * periodMs;
}

// The machine gauge's sleepers wake once a millisecond (tests/support/gauge/machinegauge.cpp), so
// a host that holds a running CPU for less than that between two of their wakes is seen by none
// of them. Where the server's period is shorter than a wake's interval, an overrun of a callback
// that did not wait, whose work passed its period by less than that interval, may be such a hold:
// the gauge cannot tell whose it was, and its window is not judged. Measured at 16 frames on this
// project's virtual machines: callbacks charged 0.37-0.49 ms, on one CPU, nothing preempting
// them and the sleeper on time, while their streams took under 0.1 ms and all 20,374 callbacks
// nothing preempted in the same runs stayed under the period. A longer overrun, and any overrun
// at a period the sleepers resolve (64 frames and up at 44.1 kHz), is ruled as before.
constexpr double kSleeperWakeMs = 1.0;
inline bool belowTheGaugesResolution(double workMs, double periodMs)
{
    return periodMs < kSleeperWakeMs && workMs < periodMs + kSleeperWakeMs;
}

// Frames of a capture against the monotonic clock: anchors (frame, ms) taken as the capture
// ran, in order; between two anchors the time is read in a straight line, beyond the last at
// the nominal rate.
class Clock {
public:
    explicit Clock(int rate = 44100) : rate_(rate) {}
    void add(int64_t frame, double ms)
    {
        if (anchors_.empty() || frame > anchors_.back().first) anchors_.emplace_back(frame, ms);
    }
    bool empty() const { return anchors_.empty(); }
    int64_t frameAt(double ms) const
    {
        if (anchors_.empty()) return 0;
        auto after = std::lower_bound(anchors_.begin(), anchors_.end(), ms,
                                      [](const std::pair<int64_t, double>& a, double t) { return a.second < t; });
        if (after == anchors_.begin()) return after->first - int64_t((after->second - ms) * rate_ / 1e3);
        if (after == anchors_.end())
            return anchors_.back().first + int64_t((ms - anchors_.back().second) * rate_ / 1e3);
        const auto before = std::prev(after);
        const double share = (ms - before->second) / std::max(after->second - before->second, 1e-9);
        return before->first + int64_t(share * double(after->first - before->first));
    }
    double msAt(int64_t frame) const
    {
        if (anchors_.empty()) return 0;
        auto after = std::lower_bound(anchors_.begin(), anchors_.end(), frame,
                                      [](const std::pair<int64_t, double>& a, int64_t f) { return a.first < f; });
        if (after == anchors_.begin()) return after->second - double(after->first - frame) * 1e3 / rate_;
        if (after == anchors_.end())
            return anchors_.back().second + double(frame - anchors_.back().first) * 1e3 / rate_;
        const auto before = std::prev(after);
        const double share = double(frame - before->first) / double(after->first - before->first);
        return before->second + share * (after->second - before->second);
    }
    // spans of monotonic ms as frames, each widened by `padFrames` on both sides
    Spans frames(const std::vector<std::pair<double, double>>& ms, int64_t padFrames) const
    {
        Spans out;
        for (const auto& [from, to] : ms) out.push_back({frameAt(from) - padFrames, frameAt(to) + padFrames});
        return out;
    }

private:
    int rate_;
    std::vector<std::pair<int64_t, double>> anchors_;
};

// What a capture went through, in its frames.
struct Evidence {
    Spans lost;           // periods the capture did not see on time: cycles missed, xruns, late periods
    Spans gauge;          // the gauge was late (or did not speak)
    Spans own;            // the program's own render-domain waits and callback overruns
    int programLate = 0;  // late periods of the program's server the capture counted
    int gaugeLate = 0;    // late periods of the gauge's own server
};

enum class Seen { clear, machine, lostOnTime, own };

inline Seen see(int64_t from, int64_t to, const Evidence& e)
{
    if (touches(e.own, from, to)) return Seen::own;
    const bool gaugeLate = touches(e.gauge, from, to);
    if (touches(e.lost, from, to)) return gaugeLate ? Seen::machine : Seen::lostOnTime;
    return gaugeLate ? Seen::machine : Seen::clear;
}

struct Tally {
    int windows = 0, clear = 0, machine = 0, lostOnTime = 0, own = 0;
    int programLate = 0, gaugeLate = 0;
    int attempts = 1;
    int lossRuns = 0;  // runs that lost a window while the gauge was on time

    void count(Seen s)
    {
        ++windows;
        if (s == Seen::clear) ++clear;
        else if (s == Seen::machine) ++machine;
        else if (s == Seen::lostOnTime) ++lostOnTime;
        else ++own;
    }
    // the figures a skip or a failure gives
    std::string figures() const
    {
        char b[320];
        std::snprintf(b, sizeof b,
                      "late periods of the program %d, of the gauge %d; clear windows %d of %d (the machine's %d, "
                      "lost while the gauge was on time %d, with the program's own overruns %d; attempts %d)",
                      programLate, gaugeLate, clear, windows, machine, lostOnTime, own, attempts);
        return b;
    }
    // adds another attempt's windows
    void add(const Tally& t)
    {
        windows += t.windows;
        clear += t.clear;
        machine += t.machine;
        lostOnTime += t.lostOnTime;
        own += t.own;
        programLate += t.programLate;
        gaugeLate += t.gaugeLate;
        attempts += t.attempts;
        lossRuns += std::max(t.lossRuns, t.lostOnTime > 0 ? 1 : 0);
    }
};

enum class Verdict { judge, retry, skip, fail };
struct Ruling {
    Verdict verdict = Verdict::judge;
    std::string why;
};

// `needed` clear windows to judge; `mayRetry`: the step can run again within its bound.
inline Ruling rule(const Tally& t, int needed, bool mayRetry, const std::string& what)
{
    if (t.own > 0) return {Verdict::fail, what + ": the program overran its periods: " + t.figures()};
    // windows the capture lost while the gauge was on time are not clear and not judged: the
    // capture is the test's own client, whose misses the gauge cannot vouch for; what the
    // program lost shows in the clear windows the judge reads (a take or an output that lost
    // sound fails there), and its own overruns fail above
    if (t.clear >= needed) return {Verdict::judge, {}};
    if (mayRetry)
        return {Verdict::retry,
                what + ": too few windows clear of the machine's late periods; running again: " + t.figures()};
    return {Verdict::skip, what + ": too few windows clear of the machine's late periods (needed " +
                               std::to_string(needed) + "): " + t.figures()};
}

// Runs `attempt` (one run of the step: its windows' tally) until the rule judges or fails, or
// until another run would pass `boundSeconds` (each run is taken to last as long as the runs
// so far did on average). The summed tally goes to *all; the last ruling is returned: judge,
// fail or skip, never retry.
template <typename Attempt>
Ruling runJudged(Attempt attempt, int needed, double boundSeconds, const std::string& what, Tally* all,
                 double (*clockSeconds)() = nullptr)
{
    const auto now = [&] {
        if (clockSeconds) return clockSeconds();
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    };
    const double began = now();
    Tally sum;
    sum.attempts = 0;
    for (;;) {
        Tally t = attempt();
        t.attempts = 1;
        sum.add(t);
        const double spent = now() - began;
        const Ruling r = rule(sum, needed, spent + spent / sum.attempts <= boundSeconds, what);
        std::printf("%s, run %d: %s\n", what.c_str(), sum.attempts, t.figures().c_str());
        if (r.verdict != Verdict::retry) {
            if (all) *all = sum;
            return r;
        }
    }
}

// The ruling of a check that either of two readings may judge (a take against the render and
// at the master ports): a failure of either fails it, either judging judges it; else it is
// skipped with both reasons.
inline Ruling either(const Ruling& a, const Ruling& b)
{
    if (a.verdict == Verdict::fail) return a;
    if (b.verdict == Verdict::fail) return b;
    if (a.verdict == Verdict::judge || b.verdict == Verdict::judge) return {Verdict::judge, {}};
    return {Verdict::skip, a.why + "; " + b.why};
}

// A check inside a test that goes on (and may pass) without having judged it: the marker line
// ./test.sh's summary lists with the skipped tests (scripts/skipped-tests.sh), so that a pass
// never hides a check that judged nothing.
inline void unjudged(const std::string& what, const std::string& why)
{
    std::printf("UNJUDGED: %s: %s\n", what.c_str(), why.c_str());
    std::fflush(stdout);
}
// The same for a ruling the test goes on past: marked when it is a skip (its why names the
// check and gives the figures).
inline void unjudged(const Ruling& r)
{
    if (r.verdict != Verdict::skip) return;
    std::printf("UNJUDGED: %s\n", r.why.c_str());
    std::fflush(stdout);
}

// How long a test may run a step again: OSTREL_JUDGE_RETRY_SECONDS (default `seconds`). With
// the suite's largest judges at their bound, ./test.sh stays within its time on two cores.
inline double retrySeconds(double seconds)
{
    if (const char* v = std::getenv("OSTREL_JUDGE_RETRY_SECONDS")) return std::max(0.0, std::atof(v));
    return seconds;
}

}  // namespace periodjudge

// Applies a ruling in a test's body, the one way every judged test does: a failure fails the
// test with its why (and the detail, when one is given), a skip skips it with its why; both
// whys hold the figures. A ruling to judge goes on to the test's own checks. Retries never get
// here: runJudged returns judge, fail or skip only. (GoogleTest's FAIL and GTEST_SKIP return
// from the function they expand in, hence a macro.)
#define OSTREL_APPLY_RULING(ruling, ...)                                                              \
    do {                                                                                              \
        const ::periodjudge::Ruling ostrelRuling_ = (ruling);                                         \
        if (ostrelRuling_.verdict == ::periodjudge::Verdict::fail)                                    \
            FAIL() << ostrelRuling_.why __VA_OPT__(<< ": " << __VA_ARGS__);                           \
        if (ostrelRuling_.verdict == ::periodjudge::Verdict::skip) GTEST_SKIP() << ostrelRuling_.why; \
    } while (0)
