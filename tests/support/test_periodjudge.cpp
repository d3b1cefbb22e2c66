// The rule of the judges of audio periods (periodjudge.h) on captures made up here, with the
// machine gauge's log (machinegauge.h) as the gauge writes it.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <unistd.h>

#include "tests/support/machinegauge.h"
#include "tests/support/periodjudge.h"

using namespace periodjudge;

namespace {

constexpr int kRate = 44100;

// 20 one-second windows of a capture that began at monotonic 1000 ms
std::vector<Span> seconds(int n = 20)
{
    std::vector<Span> w;
    for (int i = 0; i < n; ++i) w.push_back({int64_t(i) * kRate, int64_t(i + 1) * kRate});
    return w;
}

Clock captureClock()
{
    Clock c(kRate);
    for (int i = 0; i <= 40; ++i) c.add(int64_t(i) * kRate, 1000.0 + 1000.0 * i);
    return c;
}

std::string writeLog(const std::string& text)
{
    const std::string path = "/tmp/ostrel-gauge-test-" + std::to_string(getpid()) + ".log";
    std::ofstream(path) << text;
    return path;
}

Tally tallyOf(const std::vector<Span>& windows, const Evidence& e)
{
    Tally t;
    for (const Span& w : windows) t.count(see(w.from, w.to, e));
    t.programLate = e.programLate;
    t.gaugeLate = e.gaugeLate;
    return t;
}

// the gauge's late spans of its log, as frames of the capture
Evidence fromLog(const MachineGauge::Log& log, const Clock& c, double fromMs, double toMs)
{
    Evidence e;
    for (const MachineGauge::MsSpan& s : log.periodsLateOrUnknown(fromMs, toMs))
        e.gauge.push_back({c.frameAt(s.from), c.frameAt(s.to)});
    e.gaugeLate = log.latePeriods(fromMs, toMs);
    return e;
}

double fakeNow = 0;
double fakeClock() { return fakeNow; }

}  // namespace

TEST(PeriodJudge, TheGaugesLogIsReadWithItsSilenceCountedLate)
{
    const std::string path = writeLog(
        "ready 1000.0 cpus 2 period 5.805\n"
        "late cpu1 2000.0 2004.0\n"
        "late jack 2002.0 2011.0\n"
        "alive 2100.0 7 300\n"
        "late jack 3000.0 3012.0\n"
        "late xrun 5000.0 5000.0\n"
        "alive 9000.0 9 1500\n");
    const MachineGauge::Log log = MachineGauge::parse(path);
    std::remove(path.c_str());
    ASSERT_TRUE(log.ready);
    EXPECT_EQ(log.cpus, 2);
    EXPECT_EQ(log.jackLate, 2);
    EXPECT_EQ(log.xruns, 1);
    EXPECT_EQ(log.sleeperLate, 1);
    EXPECT_EQ(log.stealNow - log.stealStart, 2);
    // the sleeper's and the client's late spans overlap: one span
    ASSERT_EQ(log.late.size(), 3u);
    EXPECT_DOUBLE_EQ(log.late[0].from, 2000.0);
    EXPECT_DOUBLE_EQ(log.late[0].to, 2011.0);
    // a late period is a callback two periods late or more, or an xrun: a callback 1.55
    // periods late kept the server's schedule, and a late sleeper is no period of the gauge's
    EXPECT_EQ(log.latePeriods(0, 10000), 2);
    ASSERT_EQ(log.periodsLate.size(), 2u);
    EXPECT_DOUBLE_EQ(log.periodsLate[0].from, 3000.0);
    EXPECT_DOUBLE_EQ(log.periodsLate[1].from, 5000.0);
    EXPECT_TRUE(log.periodsLateOrUnknown(1500, 2500).empty());
    EXPECT_EQ(log.lateOrUnknown(1500, 2500).size(), 1u);
    // before ready and after the last alive the gauge did not speak: late
    EXPECT_DOUBLE_EQ(log.lateMs(500, 1500), 500.0);
    EXPECT_DOUBLE_EQ(log.lateMs(8000, 10000), 1000.0);
    EXPECT_DOUBLE_EQ(log.lateMs(3500, 4500), 0.0);
}

TEST(PeriodJudge, TheClockTurnsMillisecondsIntoFramesAndBack)
{
    const Clock c = captureClock();
    EXPECT_EQ(c.frameAt(1500.0), kRate / 2);
    EXPECT_NEAR(c.msAt(kRate * 3 / 2), 2500.0, 1e-6);
    // beyond the anchors at the nominal rate
    EXPECT_EQ(c.frameAt(1000.0 + 41000.0), int64_t(41) * kRate);
    EXPECT_NEAR(c.msAt(-kRate), 0.0, 1e-6);
}

// Each window is read once: the program's own overrun before anything else, a loss with the
// gauge late the machine's, a loss with the gauge on time the program's.
TEST(PeriodJudge, EachWindowIsReadByTheRule)
{
    Evidence e;
    e.own = {{100, 200}};
    e.gauge = {{150, 400}, {1000, 1100}};
    e.lost = {{300, 350}, {2000, 2010}};
    EXPECT_EQ(see(0, 250, e), Seen::own);         // own, though the gauge was late
    EXPECT_EQ(see(250, 500, e), Seen::machine);   // lost, gauge late
    EXPECT_EQ(see(900, 1200, e), Seen::machine);  // seen on time, but the gauge was late
    EXPECT_EQ(see(1900, 2100, e), Seen::lostOnTime);
    EXPECT_EQ(see(3000, 4000, e), Seen::clear);
}

// A capture whose gauge was late the whole time: the step runs again, then the test is
// skipped with the figures; it neither passes nor fails.
TEST(PeriodJudge, AGaugeLateThroughoutGivesARetryThenASkipWithTheFigures)
{
    std::string late;
    for (int ms = 1000; ms < 21000; ms += 400)
        late += "late jack " + std::to_string(ms) + ".0 " + std::to_string(ms + 12) + ".0\n";
    const std::string path = writeLog("ready 900.0 cpus 1 period 5.805\n" + late + "alive 22000.0 0 3000\n");
    const MachineGauge::Log log = MachineGauge::parse(path);
    std::remove(path.c_str());
    const Clock c = captureClock();
    int runs = 0;
    std::vector<Verdict> seen;
    Tally all;
    fakeNow = 0;
    const Ruling r = runJudged(
        [&] {
            ++runs;
            fakeNow += 10;  // each run of the step takes 10 s
            Evidence e = fromLog(log, c, 1000, 21000);
            // the gauge's spans padded as the judges pad them: 50 ms each side
            for (Span& s : e.gauge) s = {s.from - kRate / 20, s.to + kRate / 20};
            e.lost = {{int64_t(kRate) * 5 + 100, int64_t(kRate) * 5 + 400}};  // lost while the gauge was late
            e.programLate = 1;
            const Tally t = tallyOf(seconds(), e);
            seen.push_back(rule(t, 5, true, "test").verdict);
            return t;
        },
        5, 25, "a capture with the gauge late", &all, &fakeClock);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(seen.front(), Verdict::retry);
    EXPECT_EQ(r.verdict, Verdict::skip);
    EXPECT_EQ(all.attempts, 2);
    EXPECT_EQ(all.clear, 0);
    EXPECT_EQ(all.machine, 40);
    EXPECT_NE(r.why.find("late periods of the program 2, of the gauge 100; clear windows 0 of 40"), std::string::npos)
        << r.why;
}

namespace {

// The same evidence tallied at each run of the judged step; *runs counts the runs.
Ruling judgeEach(const Evidence& e, int need, const char* what, Tally* all, int* runs)
{
    return runJudged(
        [&] {
            ++*runs;
            return tallyOf(seconds(), e);
        },
        need, 1000, what, all);
}

}  // namespace

// Periods the capture lost while the gauge was on time are not judged and are counted apart;
// the clear windows are judged, and too few of them give a retry, then a skip.
TEST(PeriodJudge, PeriodsTheCaptureLostWhileTheGaugeWasOnTimeAreNotJudged)
{
    Evidence e;
    e.lost = {{int64_t(kRate) * 3, int64_t(kRate) * 3 + 512}};
    e.programLate = 1;
    int runs = 0;
    Tally all;
    const Ruling r = judgeEach(e, 5, "a capture that lost a period", &all, &runs);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(r.verdict, Verdict::judge) << r.why;
    EXPECT_EQ(all.lostOnTime, 1);
    EXPECT_EQ(all.clear, all.windows - 1);
    EXPECT_EQ(rule(tallyOf(seconds(), e), all.windows, false, "x").verdict, Verdict::skip);
}

// The program's own overruns fail the judge even where the gauge was late.
TEST(PeriodJudge, TheProgramsOwnOverrunsFailWhateverTheGaugeSaw)
{
    Evidence e;
    e.gauge = {{0, int64_t(kRate) * 20}};
    e.own = {{int64_t(kRate) * 2, int64_t(kRate) * 2 + 2205}};
    const Tally t = tallyOf(seconds(), e);
    EXPECT_EQ(rule(t, 5, true, "x").verdict, Verdict::fail);
    EXPECT_EQ(t.own, 1);
}

// Enough clear windows: judged at once, whatever the rest.
// An overrun of a callback's CPU time is the machine's only where the machine had that CPU
// meanwhile: a sleeper of a CPU the callback ran on (its first, its last, or one it was seen on
// between) woke late or slow during the callback or in the 5 ms before it, or the sleepers of
// two other CPUs were late over most of it, or the callback ran on more than one CPU while
// another CPU's sleeper was late over three quarters of it (it was pushed there), or at one
// moment of it the sleepers of three quarters of the other CPUs were all held past their
// deadlines, or the gauge's bare client (at the callbacks' priority) went without its callback
// over half of it, with the sleepers above the audio threads or the host telling of stolen time.
TEST(PeriodJudge, AnOverrunIsTheMachinesOnlyWhereItsCpuWasTaken)
{
    const auto logOf = [](const std::string& rt, const std::string& steal2) {
        const std::string path = writeLog("ready 1000.0 cpus 4 period 2.667 rt " + rt +
                                          "\nalive 1500.0 5 10\n"
                                          "slow cpu2 2000.0 2000.6\n"
                                          "late cpu3 3000.0 3004.0\n"
                                          "late cpu0 5000.0 5008.0\nlate cpu1 5001.0 5008.5\n"
                                          "late cpu3 6000.0 6008.0\n"
                                          "slow cpu0 6503.0 6504.6\nslow cpu1 6504.0 6504.4\n"
                                          "slow cpu3 6503.5 6504.55\n"
                                          "slow cpu0 6601.0 6601.6\nslow cpu1 6604.0 6604.4\n"
                                          "slow cpu3 6607.0 6607.5\n"
                                          "late jack 4000.0 4000.8\nlate jack 4001.0 4001.6\n"
                                          "alive 7000.0 " +
                                          steal2 + " 20\n");
        const MachineGauge::Log log = MachineGauge::parse(path);
        std::remove(path.c_str());
        return log;
    };
    const MachineGauge::Log realTime = logOf("1", "5"), below = logOf("0", "5"), stolen = logOf("0", "9");
    struct Case {
        const MachineGauge::Log* log;
        int cpuFrom, cpuTo;
        double from, to;
        bool machines;
        std::uint64_t ranOn = 0;  // the CPUs it was seen on besides its first and last
    } cases[] = {
        {&realTime, 2, 2, 1999.0, 2004.0, true},            // a slow wake during it
        {&realTime, 0, 2, 2003.0, 2007.0, true},            // ended on that CPU, 2.4 ms after the slow wake
        {&realTime, 2, 2, 2007.0, 2011.0, false},           // 6.4 ms after it
        {&realTime, 1, 1, 1999.0, 2004.0, false},           // another CPU
        {&realTime, 1, 1, 1999.0, 2004.0, true, 1u << 2},   // ... that it ran on between its first and last
        {&realTime, 1, 1, 1999.0, 2004.0, false, 1u << 0},  // ran on one whose sleeper was on time
        {&realTime, 3, 1, 3001.0, 3005.0, true},            // a late wake
        {&below, 3, 3, 3001.0, 3005.0, false},              // sleepers below the callbacks: late for it
        {&stolen, 3, 3, 3001.0, 3005.0, true},              // ... unless the host told of stolen time
        {&realTime, 2, 2, 5000.0, 5009.0, true},            // two other CPUs late over most of it: the machine stalled
        {&realTime, 2, 2, 6000.0, 6009.0, false},           // one other CPU late: that CPU's business
        {&realTime, 1, 2, 6000.0, 6009.0, true},            // ... unless it moved meanwhile: pushed onto it
        {&realTime, 2, 2, 6000.0, 6009.0, true, 1u << 1},   // ... and back
        {&realTime, 1, 2, 5995.0, 6015.0, false},           // moved, that CPU late over less than 3/4 of it
        {&realTime, 2, 2, 4990.0, 5030.0, false},           // two late over less than half of it
        {&realTime, 2, 2, 6500.0, 6510.0, true},            // every other CPU's sleeper held at once: a pause of all
        {&realTime, 2, 2, 6504.5, 6510.0, false},           // two of the three
        {&realTime, 2, 2, 6600.0, 6610.0, false},           // each held, at different moments
        {&below, 2, 2, 6500.0, 6510.0, false},              // sleepers below the callbacks
        {&realTime, 2, 2, 4000.2, 4000.7, true},            // the bare client went without its callback then
        {&realTime, 2, 2, 4000.4, 4001.4, true},            // ... over half of it, in two spans
        {&realTime, 2, 2, 4000.6, 4002.4, false},           // ... over less than half of it
        {&realTime, 2, 2, 4001.7, 4002.5, false},           // just after it
        {&below, 2, 2, 4000.2, 4000.7, false},              // sleepers below the callbacks
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.log->tookTheCpu(c.cpuFrom, c.cpuTo, c.from, c.to, c.ranOn), c.machines)
            << "CPU " << c.cpuFrom << "->" << c.cpuTo << " seen on " << c.ranOn << " from " << c.from;
}

// An overrun of a real-time callback that another thread preempted (or that went on on another
// CPU) is that thread's while its work stays under two periods; one not preempted, not
// real-time, or of two periods' work or more (a stall) is the program's.
TEST(PeriodJudge, APreemptedCallbacksOverrunUnderTwoPeriodsIsThePreemptors)
{
    struct Case {
        double work, period;
        bool preempted;
        double moved;
        bool realTime, theirs;
    } cases[] = {
        {0.45, 0.363, true, 0.4, true, true},    // a stream charged 0.3 ms at 16 frames, moved meanwhile
        {0.45, 0.363, true, 0.0, true, true},    // preempted where it ran
        {0.45, 0.363, false, 0.4, true, true},   // moved (preempted before its count was read)
        {0.78, 0.363, true, 0.05, true, false},  // over two periods
        {0.45, 0.363, false, 0.0, true, false},  // nothing took its CPU
        {0.45, 0.363, true, 0.4, false, false},  // not real-time: a thread of its own may have taken it
        {50.0, 5.805, true, 3.0, true, false},   // a stall
        {10.0, 5.805, true, 0.0, true, true},    // 256 frames, under two periods
    };
    for (const Case& c : cases)
        EXPECT_EQ(aPreemptionCostIt(c.work, c.period, c.preempted, c.moved, c.realTime), c.theirs)
            << c.work << " ms of work in " << c.period << " ms, preempted " << c.preempted << ", moving " << c.moved
            << " ms";
}

// At a period shorter than the gauge's sleepers' interval an overrun by less than that interval
// is not judged; a longer one, and any overrun at a period the sleepers resolve, is.
TEST(PeriodJudge, AnOverrunTheGaugeCannotResolveIsNotJudged)
{
    struct Case {
        double work, period;
        bool unjudged;
    } cases[] = {
        {0.45, 0.363, true},   // 16 frames: a host's hold between two wakes
        {1.30, 0.363, true},   // 16 frames, just under a wake's interval past the period
        {1.40, 0.363, false},  // 16 frames, past the period by more than a wake's interval
        {0.90, 0.726, true},   // 32 frames
        {1.60, 1.451, false},  // 64 frames: the sleepers resolve the period
        {9.00, 5.805, false},  // 256 frames
    };
    for (const Case& c : cases)
        EXPECT_EQ(belowTheGaugesResolution(c.work, c.period), c.unjudged)
            << c.work << " ms of work in " << c.period << " ms";
}

TEST(PeriodJudge, EnoughClearWindowsAreJudged)
{
    Evidence e;
    e.gauge = {{0, int64_t(kRate) * 10}};
    e.lost = {{kRate, kRate + 256}};
    int runs = 0;
    Tally all;
    const Ruling r = judgeEach(e, 10, "x", &all, &runs);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(r.verdict, Verdict::judge);
    EXPECT_EQ(all.clear, 10);
}

// A check either of two readings may judge: a failure of either fails it, either judging
// judges it, two skips skip it with both reasons. A reading the test goes on past without
// judging prints the marker the run's summary lists; one that judged prints nothing.
TEST(PeriodJudge, TwoReadingsOfOneCheckAndTheOneThatJudgedNothing)
{
    const Ruling judged{Verdict::judge, {}}, fewA{Verdict::skip, "a: too few"}, fewB{Verdict::skip, "b: too few"},
        overran{Verdict::fail, "b: overran"};
    struct Case {
        Ruling a, b;
        Verdict verdict;
        std::string why;
    };
    for (const Case& c :
         {Case{judged, fewB, Verdict::judge, ""}, Case{fewA, judged, Verdict::judge, ""},
          Case{fewA, fewB, Verdict::skip, "a: too few; b: too few"}, Case{judged, overran, Verdict::fail, "b: overran"},
          Case{fewA, overran, Verdict::fail, "b: overran"}}) {
        const Ruling r = either(c.a, c.b);
        EXPECT_EQ(r.verdict, c.verdict) << c.a.why << " | " << c.b.why;
        EXPECT_EQ(r.why, c.why);
    }
    ::testing::internal::CaptureStdout();
    unjudged(judged);
    unjudged(fewA);
    unjudged("the take", "no sound");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "UNJUDGED: a: too few\nUNJUDGED: the take: no sound\n");
}

namespace {
void applyOverran() { OSTREL_APPLY_RULING((Ruling{Verdict::fail, "x: overran"}), "the detail"); }
void applyJudged()
{
    OSTREL_APPLY_RULING((Ruling{Verdict::judge, {}}));
    ADD_FAILURE() << "went on";
}
}  // namespace

// A ruling applied in a test: a failure fails with its why and the detail; one to judge goes on.
TEST(PeriodJudge, AnAppliedRulingFailsWithItsWhyOrGoesOn)
{
    EXPECT_FATAL_FAILURE(applyOverran(), "x: overran: the detail");
    EXPECT_NONFATAL_FAILURE(applyJudged(), "went on");
}
