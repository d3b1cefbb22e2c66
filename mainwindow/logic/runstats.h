// The figures the program prints at exit when OSTREL_STATS is set: how long the UI thread
// kept a 10 ms timer waiting at most and how much CPU the whole program used, both from
// start() (the first activation) to stop() (the close question), and the late periods of our
// JACK clients. Each stall of the UI thread over kStallMs is kept with what the machine took
// of it (the UI thread's wait in the CPU's run queue, /proc/thread-self/schedstat, and the
// host's steal, /proc/stat) and the events that ran in it (EventClock). The window makes one
// only when wanted(): without OSTREL_STATS no timer runs.
// The fire times are the monotonic clock's (CLOCK_MONOTONIC, std::chrono::steady_clock), so
// that another process can tell what it was doing when a stall began.
#pragma once

#include <cstdint>
#include <vector>

#include <QElapsedTimer>
#include <QString>
#include <QTimer>

#include "mainwindow/logic/eventclock.h"
#include "mainwindow/logic/latenessmeter.h"
#include "platform/sound/sound.h"

class RunStats {
public:
    static constexpr int kIntervalMs = 10;
    static constexpr double kStallMs = 50;
    static constexpr int kStallsKept = 200;
    static bool wanted();

    // A stall of the UI thread and the machine's share of it.
    struct Stall {
        double fromMs = 0, lateMs = 0;
        double uiCpuMs = -1;                // the UI thread's CPU time from the fire before to the late one
        double runQueueMs = -1;             // its wait in a run queue meanwhile (-1: not readable)
        double stealMs = -1;                // the host's steal of the CPU that lost most meanwhile
        int cpuBefore = -1, cpuAfter = -1;  // the CPU the UI thread was on at the two fires
        QString events;                     // EventClock::during
        QString tally;                      // EventClock::tally: every event that began in it
    };

    RunStats();
    ~RunStats();
    // the first start() starts the timer, the first stop() ends it for good
    void start();
    void stop();
    const LatenessMeter& ui() const { return meter_; }
    EventClock& events() { return events_; }
    const std::vector<Stall>& stalls() const { return stalls_; }
    // The process's CPU time (all its threads) over the wall time from start() to stop(), or
    // to now before stop(), in % of one core; -1 before start().
    double cpuPercent() const;

    // "ostrelkorvanta stats: ui stall ms (max): S, cpu % of one core: C, jack late callbacks: L
    // (xruns: X, late starts: T)" on one line. S in ms with one decimal ("-" when no gap was
    // measured), C with one decimal ("-" when negative), L = X + T.
    static QString line(const LatenessMeter& ui, double cpuPercent, std::uint64_t xruns, std::uint64_t lateStarts);
    // "ostrelkorvanta stalls: A ms from T, B ms from U, ..." : the meter's longest stalls, longest
    // first, each with the monotonic clock's milliseconds when it began; "-" when there was none.
    static QString stallsLine(const LatenessMeter& ui);
    // "ostrelkorvanta own late periods: FROM-TO K C/D/M, ..." : the sound layer's own late periods
    // (sound::ownLatePeriods), each from and to in monotonic ms with one decimal, K "o" for an
    // overrun or "w" for a wait to enter the render domain, C and D the CPUs it began and ended
    // on, M in hexadecimal every CPU it was seen on (bit N for CPU N); "-" when there was none.
    static QString ownLateLine(const std::vector<sound::OwnLate>& own);
    // "ostrelkorvanta stall: L ms from F, ui cpu C ms, run-queue wait W ms, steal S ms, cpus A/B,
    // in: EVENTS; all events: TALLY", one line a stall of kStallMs or more (ms with one decimal,
    // -1 where not read).
    static QString stallLines(const std::vector<Stall>& stalls);

private:
    void fired();
    void readMachine(double* runNs, double* waitNs, std::vector<long long>* steal) const;

    QTimer timer_;
    EventClock events_;
    std::vector<Stall> stalls_;
    int schedFd_ = -1, statFd_ = -1;
    double lastRunNs_ = -1, lastWaitNs_ = -1;
    std::vector<long long> lastSteal_, steal_;  // each CPU's steal at the last fire and this one
    int lastCpu_ = -1;
    double lastFireMs_ = 0;
    QElapsedTimer clock_;
    std::int64_t cpuStartNs_ = 0;
    std::int64_t cpuNs_ = -1, wallNs_ = -1;  // from start() to stop(); -1 before stop()
    LatenessMeter meter_{kIntervalMs};
    bool started_ = false;
};
