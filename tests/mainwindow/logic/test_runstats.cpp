// The figures printed at exit with OSTREL_STATS: the timer lateness meter, the printed line,
// a stall of the UI thread seen by the running meter, and the program's CPU use.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <ctime>
#include <thread>
#include <vector>

#include "mainwindow/logic/latenessmeter.h"
#include "mainwindow/logic/runstats.h"
#include "tests/mainwindow/logic/loadrig.h"

namespace {

TEST(RunStats, LongestLatenessOfATenMsTimer)
{
    const struct {
        std::vector<double> fires;
        bool measured;
        double longest;
    } cases[] = {
        {{}, false, 0},
        {{0}, false, 0},
        {{0, 10, 20, 30}, true, 0},
        {{0, 9, 18, 27.5}, true, 0},             // early fires are not late
        {{0, 10, 45, 55}, true, 25},
        {{0, 10, 20, 80, 90, 160, 170}, true, 60},  // the longest of two stalls
        {{5, 15.25}, true, 0.25},
    };
    for (const auto& c : cases) {
        LatenessMeter m(10);
        for (double t : c.fires) m.fired(t);
        EXPECT_EQ(m.measured(), c.measured) << c.fires.size() << " fires";
        EXPECT_NEAR(m.longestMs(), c.longest, 1e-9) << c.fires.size() << " fires";
    }
}

// The longest stalls, longest first, each with the time it began (the fire before it plus one
// interval); five are kept.
TEST(RunStats, TheFiveLongestStallsWithTheirStart)
{
    LatenessMeter m(10);
    for (double t : {0.0, 10.0, 30.0, 40.0, 100.0, 110.0, 112.0, 150.0, 200.0, 215.0, 225.0, 260.0, 300.0})
        m.fired(t);
    // late: 10 (from 20), 50 (from 50), 28 (from 122), 40 (from 160), 5 (from 210), 25 (from 235), 30 (from 270)
    const std::vector<std::pair<double, double>> expected = {{50, 50}, {40, 160}, {30, 270}, {28, 122}, {25, 235}};
    ASSERT_EQ(m.longest().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(m.longest()[i].lateMs, expected[i].first, 1e-9) << i;
        EXPECT_NEAR(m.longest()[i].fromMs, expected[i].second, 1e-9) << i;
    }
    EXPECT_EQ(RunStats::stallsLine(m),
              "ostrelkorvanta stalls: 50.0 ms from 50.0, 40.0 ms from 160.0, 30.0 ms from 270.0, 28.0 ms from 122.0, "
              "25.0 ms from 235.0");
    LatenessMeter none(10);
    for (double t : {0.0, 10.0, 19.0}) none.fired(t);
    EXPECT_TRUE(none.longest().empty());
    EXPECT_EQ(RunStats::stallsLine(none), "ostrelkorvanta stalls: -");
}

TEST(RunStats, TheLineAtExit)
{
    LatenessMeter none(10);
    EXPECT_EQ(RunStats::line(none, -1, 0, 0), "ostrelkorvanta stats: ui stall ms (max): -, cpu % of one core: -, "
                                              "jack late callbacks: 0 (xruns: 0, late starts: 0)");
    LatenessMeter stalled(10);
    for (double t : {0.0, 10.0, 53.04, 63.0}) stalled.fired(t);
    EXPECT_EQ(RunStats::line(stalled, 12.345, 2, 5),
              "ostrelkorvanta stats: ui stall ms (max): 33.0, cpu % of one core: 12.3, jack late callbacks: 7 "
              "(xruns: 2, late starts: 5)");
    // more than one core busy
    EXPECT_EQ(RunStats::line(stalled, 250, 0, 0),
              "ostrelkorvanta stats: ui stall ms (max): 33.0, cpu % of one core: 250.0, jack late callbacks: 0 "
              "(xruns: 0, late starts: 0)");
    // the sound layer's own late periods, as the end-to-end tests read them: the CPUs each began
    // and ended on, and every CPU it was seen on in hexadecimal
    EXPECT_EQ(RunStats::ownLateLine({}), "ostrelkorvanta own late periods: -");
    EXPECT_EQ(RunStats::ownLateLine({{1000000, 4500000, false, 3, 3, 0x18}, {7000000, 8250000, true, 5, 5, 0x20}}),
              "ostrelkorvanta own late periods: 1.0-4.5 o 3/3/18, 7.0-8.3 w 5/5/20");
}

// The UI thread blocked for 60 ms between two fires: the running meter's lateness is at least
// the block less one interval. Nothing is measured after stop().
TEST(RunStats, AStalledEventLoopIsMeasuredUntilStop)
{
    loadrig::app();
    RunStats stats;
    stats.start();
    QEventLoop loop;
    QTimer::singleShot(30, &loop, [] { std::this_thread::sleep_for(std::chrono::milliseconds(60)); });
    QTimer::singleShot(150, &loop, &QEventLoop::quit);
    loop.exec();
    stats.stop();
    ASSERT_TRUE(stats.ui().measured());
    const double seen = stats.ui().longestMs();
    EXPECT_GE(seen, 60.0 - RunStats::kIntervalMs);
    QTimer::singleShot(20, &loop, [] { std::this_thread::sleep_for(std::chrono::milliseconds(200)); });
    QTimer::singleShot(260, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(stats.ui().longestMs(), seen);
    // a second start does not start it again
    stats.start();
    QTimer::singleShot(20, &loop, [] { std::this_thread::sleep_for(std::chrono::milliseconds(200)); });
    QTimer::singleShot(260, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(stats.ui().longestMs(), seen);
}

// A stall of 50 ms or more is kept with the UI thread's own CPU time in it, its wait in a run
// queue, and the events that ran in it: the longest the loop dispatched and the longest sent from
// inside one. A timed event names its receiver (its class when it has no name) and its type.
TEST(RunStats, EachStallWithTheUiThreadsTimeAndTheEventsInIt)
{
    loadrig::app();
    RunStats stats;
    stats.start();
    EXPECT_EQ(EventClock::active(), &stats.events());
    QEventLoop loop;
    QTimer busy;
    busy.setObjectName(QStringLiteral("Timer2"));
    busy.setSingleShot(true);
    QObject::connect(&busy, &QTimer::timeout, [&] {
        // the application object times what it dispatches; here the test does
        QEvent paint(QEvent::Paint);
        const EventClock::Scope outer(EventClock::active(), &busy, &paint);
        timespec a{}, b{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &a);
        do clock_gettime(CLOCK_THREAD_CPUTIME_ID, &b);
        while ((b.tv_sec - a.tv_sec) * 1e3 + (b.tv_nsec - a.tv_nsec) / 1e6 < 80);
    });
    busy.start(30);
    QTimer::singleShot(200, &loop, &QEventLoop::quit);
    loop.exec();
    stats.stop();
    ASSERT_FALSE(stats.stalls().empty());
    const RunStats::Stall& s = stats.stalls().front();
    EXPECT_GE(s.lateMs, 80.0 - RunStats::kIntervalMs);
    EXPECT_GE(s.uiCpuMs, 70.0) << "the UI thread's CPU time in the stall (schedstat)";
    EXPECT_GE(s.runQueueMs, 0.0);
    EXPECT_NE(s.events.indexOf(QStringLiteral("Timer2 Paint")), -1) << s.events.toStdString();
    const QString line = RunStats::stallLines(stats.stalls());
    EXPECT_TRUE(line.startsWith(QStringLiteral("ostrelkorvanta stall: "))) << line.toStdString();
    EXPECT_NE(line.indexOf(QStringLiteral(", in: Timer2 Paint ")), -1) << line.toStdString();
    EXPECT_NE(line.indexOf(QStringLiteral("; all events: ")), -1) << line.toStdString();
    EXPECT_NE(line.indexOf(QStringLiteral("Timer2 Paint 1x, cpu ")), -1) << line.toStdString();

    // the longest outer event and the longest inner one that overlap a span
    EventClock c;
    c.add({100, 30, 20, 0, QStringLiteral("form1 UpdateRequest")});
    c.add({105, 20, 18, 1, QStringLiteral("vu1 Paint")});
    c.add({110, 5, 5, 1, QStringLiteral("vu2 Paint")});
    c.add({300, 90, 80, 0, QStringLiteral("Timer2 Timer")});
    EXPECT_EQ(c.during(90, 140),
              QStringLiteral("form1 UpdateRequest 30.0 ms (cpu 20.0 ms) > vu1 Paint 20.0 ms (cpu 18.0 ms)"));
    EXPECT_EQ(c.during(200, 250), QStringLiteral("-"));

    // a stall of many short events: each is summed by receiver and type, the three that took
    // most CPU named, dispatched ones apart from those sent inside them
    EventClock t;
    for (int i = 0; i < 10; ++i) {
        t.addBrief({100.0 + 10 * i, 5, 0, QStringLiteral("form1"), "Tform1", QEvent::UpdateRequest});
        t.addBrief({101.0 + 10 * i, 4, 1, QStringLiteral("vu1"), "TVrQuorAngularMeter", QEvent::Paint});
        if (i % 2) t.addBrief({106.0 + 10 * i, 1, 0, QStringLiteral("Timer2"), "QTimer", QEvent::Timer});
    }
    t.addBrief({104, 0.5, 0, QString(), "QSocketNotifier", QEvent::SockAct});
    t.addBrief({105, 0.2, 0, QString(), "QTimer", QEvent::Timer});
    t.addBrief({400, 9, 0, QStringLiteral("later"), "QTimer", QEvent::Timer});
    EXPECT_EQ(t.tally(100, 200),
              QStringLiteral("17 dispatched, cpu 55.7 ms: form1 UpdateRequest 10x, cpu 50.0 ms, Timer2 Timer 5x, "
                             "cpu 5.0 ms, QSocketNotifier SockAct 1x, cpu 0.5 ms; sent inside: vu1 Paint 10x, "
                             "cpu 40.0 ms"));
    EXPECT_EQ(t.tally(200, 300), QStringLiteral("-"));
}

// The process's CPU time over the wall time from start() to stop(): none before start(); a
// busy thread's work counts; what the program does after stop() does not.
TEST(RunStats, CpuUseFromStartToStop)
{
    loadrig::app();
    RunStats stats;
    EXPECT_EQ(stats.cpuPercent(), -1);
    const auto spin = [](double ms) {
        timespec a{}, b{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &a);
        do clock_gettime(CLOCK_THREAD_CPUTIME_ID, &b);
        while ((b.tv_sec - a.tv_sec) * 1e3 + (b.tv_nsec - a.tv_nsec) / 1e6 < ms);
    };
    stats.start();
    std::thread busy([&] { spin(100); });  // another thread's time counts too
    busy.join();
    stats.stop();
    const double used = stats.cpuPercent();
    EXPECT_GT(used, 0);
    // it is frozen at stop(): waiting and work after it change nothing
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    spin(50);
    EXPECT_EQ(stats.cpuPercent(), used);
    // while it runs, an idle program's share falls and a busy one's rises
    RunStats idle;
    idle.start();
    spin(20);
    const double before = idle.cpuPercent();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_LT(idle.cpuPercent(), before);
}

}  // namespace
