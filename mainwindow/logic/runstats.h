// The figures the program prints at exit when OSTREL_STATS is set: how long the UI thread
// kept a 10 ms timer waiting at most and how much CPU the whole program used, both from
// start() (the first activation) to stop() (the close question), and the late periods of our
// JACK clients. The window makes one only when wanted(): without OSTREL_STATS no timer runs.
// The fire times are the monotonic clock's (CLOCK_MONOTONIC, std::chrono::steady_clock), so
// that another process can tell what it was doing when a stall began.
#pragma once

#include <cstdint>

#include <QElapsedTimer>
#include <QString>
#include <QTimer>

#include "mainwindow/logic/latenessmeter.h"

class RunStats {
public:
    static constexpr int kIntervalMs = 10;
    static bool wanted();

    RunStats();
    // the first start() starts the timer, the first stop() ends it for good
    void start();
    void stop();
    const LatenessMeter& ui() const { return meter_; }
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

private:
    QTimer timer_;
    QElapsedTimer clock_;
    std::int64_t cpuStartNs_ = 0;
    std::int64_t cpuNs_ = -1, wallNs_ = -1;  // from start() to stop(); -1 before stop()
    LatenessMeter meter_{kIntervalMs};
    bool started_ = false;
};
