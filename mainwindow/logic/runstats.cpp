/*
 * Samples how late the UI thread is with a precise 10 ms timer and keeps each late fire as a
 * stall, together with the machine's share of it. Every fire reads the thread's schedstat and each
 * CPU's steal from /proc and compares them with the previous fire's values. It appends a Stall
 * when the fire came kStallMs or more past its due time, then feeds the lateness meter. start
 * opens the /proc files, makes events_ the active EventClock and fires once to take a baseline;
 * stop freezes the CPU and wall totals. The static functions only format figures into report
 * lines.
 */
#include "mainwindow/logic/runstats.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <QStringList>

namespace {

// The CPU time all threads of the process have used, in nanoseconds.
std::int64_t processCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    // For example, 2 s and 5 ns give 2000000005.
    return std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

}  // namespace

// Only whether the variable is set counts, not its value.
bool RunStats::wanted() { return qEnvironmentVariableIsSet("OSTREL_STATS"); }

RunStats::RunStats()
{
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(kIntervalMs);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { fired(); });
}

RunStats::~RunStats()
{
    // Detaches events_ only while it is still the active clock.
    if (EventClock::active() == &events_) EventClock::setActive(nullptr);
    for (int fd : {schedFd_, statFd_})
        if (fd >= 0) close(fd);
}

// The UI thread's CPU time and run-queue wait (schedstat) and each CPU's steal so far (clock
// ticks): read at every fire, so each delta spans one interval, or a stall.
void RunStats::readMachine(double* runNs, double* waitNs, std::vector<long long>* steal) const
{
    // One buffer serves both files, with one byte kept for the terminating zero.
    char buf[4096];
    *runNs = *waitNs = -1;
    if (schedFd_ >= 0) {
        // pread at offset 0 rereads the open file from its start at each fire, without seeking.
        const ssize_t n = pread(schedFd_, buf, sizeof buf - 1, 0);
        if (n > 0) {
            buf[n] = 0;
            unsigned long long run = 0, wait = 0;
            // The schedstat line begins with the run time and then the run-queue wait, both in
            // nanoseconds.
            if (std::sscanf(buf, "%llu %llu", &run, &wait) == 2) {
                *runNs = double(run);
                *waitNs = double(wait);
            }
        }
    }
    steal->clear();
    if (statFd_ >= 0) {
        const ssize_t n = pread(statFd_, buf, sizeof buf - 1, 0);
        if (n > 0) {
            buf[n] = 0;
            // "cpuN user nice system idle iowait irq softirq steal ..." after the total line
            for (char* line = buf; line && *line;
                 line = std::strchr(line, '\n') ? std::strchr(line, '\n') + 1 : nullptr) {
                // The cpu lines come first, so the first line of another kind ends the scan.
                if (std::strncmp(line, "cpu", 3) != 0) break;
                // The total line "cpu " is skipped; only the per-CPU lines are kept.
                if (line[3] == ' ') continue;
                long long v[8] = {};
                int cpu = 0;
                // The eighth value after the CPU number is steal. A line with fewer fields is
                // dropped, so the vector can hold fewer entries than there are CPUs.
                if (std::sscanf(line, "cpu%d %lld %lld %lld %lld %lld %lld %lld %lld", &cpu, &v[0], &v[1], &v[2], &v[3],
                                &v[4], &v[5], &v[6], &v[7]) == 9)
                    steal->push_back(v[7]);
            }
        }
    }
}

void RunStats::fired()
{
    const double now = EventClock::nowMs();  // the events' clock: they are told by the stalls they overlap
    double run = -1, wait = -1;
    readMachine(&run, &wait, &steal_);  // into storage kept from fire to fire
    // Kept as cpuBefore for the next stall.
    const int cpu = sched_getcpu();
    {
        // With the last fire at 1000 ms and now at 1075, due is 1010 and late is 65, which is at
        // least 50, so a stall is recorded.
        const double due = lastFireMs_ + kIntervalMs, late = now - due;
        // lastFireMs_ 0 means there was no fire yet, so the first fire only takes the baseline;
        // stalls beyond kStallsKept are not kept.
        if (lastFireMs_ > 0 && late >= kStallMs && int(stalls_.size()) < kStallsKept) {
            Stall s;
            s.fromMs = due;
            s.lateMs = late;
            // The deltas go from nanoseconds to milliseconds; each stays -1 when either reading
            // failed.
            if (run >= 0 && lastRunNs_ >= 0) s.uiCpuMs = (run - lastRunNs_) / 1e6;
            if (wait >= 0 && lastWaitNs_ >= 0) s.runQueueMs = (wait - lastWaitNs_) / 1e6;
            // Steal is compared only when both fires saw the same number of CPUs. The largest
            // increase in ticks becomes milliseconds, e.g. 3 ticks at 100 per second gives 30 ms.
            if (!steal_.empty() && steal_.size() == lastSteal_.size()) {
                long long most = 0;
                for (size_t i = 0; i < steal_.size(); ++i) most = std::max(most, steal_[i] - lastSteal_[i]);
                s.stealMs = double(most) * 1000.0 / double(sysconf(_SC_CLK_TCK));
            }
            s.cpuBefore = lastCpu_;
            s.cpuAfter = cpu;
            // The events cover the whole span from the previous fire to now, which contains the
            // stall.
            s.events = events_.during(lastFireMs_, now);
            s.tally = events_.tally(lastFireMs_, now);
            stalls_.push_back(s);
        }
    }
    lastFireMs_ = now;
    lastRunNs_ = run;
    lastWaitNs_ = wait;
    // Swapping keeps both vectors' storage, so the next readMachine clears and refills the older
    // one.
    lastSteal_.swap(steal_);
    lastCpu_ = cpu;
    // The meter gets every fire, whether it was late or not.
    meter_.fired(now);
}

void RunStats::start()
{
    // Later calls do nothing, so the baseline is taken once.
    if (started_) return;
    started_ = true;
    clock_.start();
    cpuStartNs_ = processCpuNs();
    // the UI thread's own schedstat: start() runs on it
    schedFd_ = open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    statFd_ = open("/proc/stat", O_RDONLY | O_CLOEXEC);
    EventClock::setActive(&events_);
    // This first fire sets lastFireMs_ and the /proc baselines before the timer runs.
    fired();
    timer_.start();
}

void RunStats::stop()
{
    timer_.stop();
    // Only the first stop after start records the totals; later calls only stop the timer.
    if (!started_ || wallNs_ >= 0) return;
    cpuNs_ = processCpuNs() - cpuStartNs_;
    wallNs_ = clock_.nsecsElapsed();
}

double RunStats::cpuPercent() const
{
    if (!started_) return -1;
    // Uses the frozen totals after stop and the running ones before it, e.g. 1.5 s of CPU over 3 s
    // of wall time gives 50.
    const std::int64_t cpu = wallNs_ >= 0 ? cpuNs_ : processCpuNs() - cpuStartNs_;
    const std::int64_t wall = wallNs_ >= 0 ? wallNs_ : clock_.nsecsElapsed();
    // Can exceed 100 while several threads run at once.
    return wall > 0 ? 100.0 * double(cpu) / double(wall) : 0.0;
}

QString RunStats::line(const LatenessMeter& ui, double cpuPercent, std::uint64_t xruns, std::uint64_t lateStarts)
{
    // Prints one decimal, e.g. 12.34 becomes "12.3".
    const QString stall = ui.measured() ? QString::number(ui.longestMs(), 'f', 1) : QStringLiteral("-");
    const QString cpu = cpuPercent >= 0 ? QString::number(cpuPercent, 'f', 1) : QStringLiteral("-");
    return QStringLiteral("ostrelkorvanta stats: ui stall ms (max): %1, cpu % of one core: %2, jack late callbacks: %3 "
                          "(xruns: %4, late starts: %5)")
        .arg(stall)
        .arg(cpu)
        .arg(xruns + lateStarts)
        .arg(xruns)
        .arg(lateStarts);
}

QString RunStats::stallsLine(const LatenessMeter& ui)
{
    QStringList stalls;
    for (const LatenessMeter::Stall& s : ui.longest())
        stalls << QStringLiteral("%1 ms from %2").arg(s.lateMs, 0, 'f', 1).arg(s.fromMs, 0, 'f', 1);
    return QStringLiteral("ostrelkorvanta stalls: ") + (stalls.isEmpty() ? QStringLiteral("-") : stalls.join(QStringLiteral(", ")));
}

QString RunStats::ownLateLine(const std::vector<sound::OwnLate>& own)
{
    QStringList each;
    for (const sound::OwnLate& o : own)
        each << QStringLiteral("%1-%2 %3 %4/%5/%6")
                    .arg(double(o.fromNs) / 1e6, 0, 'f', 1)
                    .arg(double(o.toNs) / 1e6, 0, 'f', 1)
                    .arg(o.wait ? QLatin1Char('w') : QLatin1Char('o'))
                    .arg(o.cpuFrom)
                    .arg(o.cpuTo)
                    .arg(qulonglong(o.ranOn), 0, 16);
    return QStringLiteral("ostrelkorvanta own late periods: ") +
           (each.isEmpty() ? QStringLiteral("-") : each.join(QStringLiteral(", ")));
}

QString RunStats::stallLines(const std::vector<Stall>& stalls)
{
    QStringList lines;
    for (const Stall& s : stalls)
        lines << QStringLiteral(
                     "ostrelkorvanta stall: %1 ms from %2, ui cpu %3 ms, run-queue wait %4 ms, steal %5 ms, "
                     "cpus %6/%7, in: %8; all events: %9")
                     .arg(s.lateMs, 0, 'f', 1)
                     .arg(s.fromMs, 0, 'f', 1)
                     .arg(s.uiCpuMs, 0, 'f', 1)
                     .arg(s.runQueueMs, 0, 'f', 1)
                     .arg(s.stealMs, 0, 'f', 1)
                     .arg(s.cpuBefore)
                     .arg(s.cpuAfter)
                     .arg(s.events)
                     .arg(s.tally);
    // One line per stall; the result is empty when there is none.
    return lines.join(QLatin1Char('\n'));
}
