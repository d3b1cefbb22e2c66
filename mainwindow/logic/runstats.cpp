#include "mainwindow/logic/runstats.h"

#include <chrono>

#include <QStringList>

namespace {

double monotonicMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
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
    meter_.fired(monotonicMs());
    timer_.start();
}

void RunStats::stop() { timer_.stop(); }

QString RunStats::line(const LatenessMeter& ui, std::uint64_t xruns, std::uint64_t lateStarts)
{
    const QString stall = ui.measured() ? QString::number(ui.longestMs(), 'f', 1) : QStringLiteral("-");
    return QStringLiteral("ostrelkorvanta stats: ui stall ms (max): %1, jack late callbacks: %2 (xruns: %3, late starts: %4)")
        .arg(stall)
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
