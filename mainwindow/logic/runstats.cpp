#include "mainwindow/logic/runstats.h"

#include <chrono>
#include <ctime>

#include <QStringList>

namespace {

double monotonicMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The CPU time all threads of the process have used, in nanoseconds.
std::int64_t processCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

}  // namespace

bool RunStats::wanted() { return qEnvironmentVariableIsSet("OSTREL_STATS"); }

RunStats::RunStats()
{
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(kIntervalMs);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { meter_.fired(monotonicMs()); });
}

void RunStats::start()
{
    if (started_) return;
    started_ = true;
    clock_.start();
    cpuStartNs_ = processCpuNs();
    meter_.fired(monotonicMs());
    timer_.start();
}

void RunStats::stop()
{
    timer_.stop();
    if (!started_ || wallNs_ >= 0) return;
    cpuNs_ = processCpuNs() - cpuStartNs_;
    wallNs_ = clock_.nsecsElapsed();
}

double RunStats::cpuPercent() const
{
    if (!started_) return -1;
    const std::int64_t cpu = wallNs_ >= 0 ? cpuNs_ : processCpuNs() - cpuStartNs_;
    const std::int64_t wall = wallNs_ >= 0 ? wallNs_ : clock_.nsecsElapsed();
    return wall > 0 ? 100.0 * double(cpu) / double(wall) : 0.0;
}

QString RunStats::line(const LatenessMeter& ui, double cpuPercent, std::uint64_t xruns, std::uint64_t lateStarts)
{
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
