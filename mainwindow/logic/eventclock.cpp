/*
 * Times UI-thread events through Scope objects and keeps two rolling logs: every event briefly,
 * and long ones in full. A Scope records the receiver's name, class, event type and start times,
 * and raises the clock's depth, so an event sent from inside another is deeper. Its destructor
 * lowers the depth and appends the records. during() picks the longest kept events over a span,
 * and tally() sums the brief ones.
 */
#include "mainwindow/logic/eventclock.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <tuple>
#include <utility>
#include <vector>
#include <ctime>

#include <QCoreApplication>
#include <QEvent>
#include <QMetaEnum>
#include <QObject>
#include <QStringList>
#include <QThread>

namespace {

// The calling thread's own CPU time in milliseconds, from POSIX clock_gettime.
double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

QString describe(QString name, const char* className, int type)
{
    if (name.isEmpty()) name = QString::fromLatin1(className);
    // Event types with no name in QEvent::Type, such as user types, print as their number.
    const char* key = QMetaEnum::fromType<QEvent::Type>().valueToKey(type);
    return name + QLatin1Char(' ') + (key ? QString::fromLatin1(key) : QString::number(type));
}

}  // namespace

std::atomic<EventClock*> EventClock::active_{nullptr};

double EventClock::nowMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

EventClock::Scope::Scope(EventClock* clock, QObject* receiver, QEvent* event) : clock_(clock)
{
    if (!clock_) return;
    const QCoreApplication* app = QCoreApplication::instance();
    // Outside the application's thread, or with no application object, the scope times nothing and
    // its destructor returns at once.
    if (!app || QThread::currentThread() != app->thread()) {
        clock_ = nullptr;
        return;
    }
    if (receiver) name_ = receiver->objectName();
    className_ = receiver ? receiver->metaObject()->className() : "";
    type_ = event ? int(event->type()) : 0;
    fromMs_ = nowMs();
    cpuMs_ = threadCpuMs();
    // Raised before the event runs, so events sent from inside it record depth 1 or more.
    ++clock_->depth_;
}

EventClock::Scope::~Scope()
{
    if (!clock_) return;
    const int depth = --clock_->depth_;
    const double ms = nowMs() - fromMs_;
    // Below kCpuReadMs, wall time stands in for CPU time: a 0.4 ms event counts as 0.4 ms of CPU.
    const double cpuMs = ms < kCpuReadMs ? ms : threadCpuMs() - cpuMs_;
    clock_->addBrief({fromMs_, cpuMs, depth, name_, className_, type_});
    if (ms >= kKeptMs) clock_->add({fromMs_, ms, cpuMs, depth, describe(name_, className_, type_)});
}

void EventClock::add(const Event& e)
{
    kept_.push_back(e);
    // At kKept + 1 entries the oldest is dropped, so the log holds at most kKept.
    if (int(kept_.size()) > kKept) kept_.pop_front();
}

void EventClock::addBrief(const Brief& e)
{
    brief_.push_back(e);
    if (int(brief_.size()) > kBriefKept) brief_.pop_front();
}

QString EventClock::tally(double fromMs, double toMs) const
{
    // summed by receiver and type first, named only for the three printed: a stall at start-up
    // holds thousands of events
    using Key = std::tuple<QString, const char*, int>;
    struct Sum {
        int count = 0;
        double cpuMs = 0;
    };
    std::map<Key, Sum> outer, inner;
    int dispatched = 0;
    double cpuMs = 0;
    for (const Brief& e : brief_) {
        // Counted by start time alone, unlike during(), which takes any overlap.
        if (e.fromMs < fromMs || e.fromMs >= toMs) continue;
        // Only depth-0 events add to the dispatched count and the total CPU, since an outer
        // event's CPU time already includes what ran nested in it.
        Sum& s = (e.depth == 0 ? outer : inner)[Key{e.name, e.className, e.type}];
        ++s.count;
        s.cpuMs += e.cpuMs;
        if (e.depth == 0) {
            ++dispatched;
            cpuMs += e.cpuMs;
        }
    }
    const auto most = [](const std::map<Key, Sum>& sums) {
        std::vector<std::pair<Key, Sum>> all(sums.begin(), sums.end());
        std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.second.cpuMs > b.second.cpuMs; });
        QStringList parts;
        for (size_t i = 0; i < all.size() && i < 3; ++i) {
            const auto& [name, className, type] = all[i].first;
            parts << QStringLiteral("%1 %2x, cpu %3 ms")
                         .arg(describe(name, className, type))
                         .arg(all[i].second.count)
                         .arg(all[i].second.cpuMs, 0, 'f', 1);
        }
        return parts.join(QStringLiteral(", "));
    };
    if (outer.empty() && inner.empty()) return QStringLiteral("-");
    QString text = QStringLiteral("%1 dispatched, cpu %2 ms: ").arg(dispatched).arg(cpuMs, 0, 'f', 1) + most(outer);
    if (!inner.empty()) text += QStringLiteral("; sent inside: ") + most(inner);
    return text;
}

QString EventClock::during(double fromMs, double toMs) const
{
    const Event* outer = nullptr;
    const Event* inner = nullptr;
    for (const Event& e : kept_) {
        // An event overlaps when it starts before toMs and ends after fromMs.
        if (e.fromMs >= toMs || e.fromMs + e.ms <= fromMs) continue;
        const Event*& best = e.depth == 0 ? outer : inner;
        // Depth 0 events compete for outer; every nested depth shares inner.
        if (!best || e.ms > best->ms) best = &e;
    }
    const auto text = [](const Event& e) {
        return QStringLiteral("%1 %2 ms (cpu %3 ms)").arg(e.what).arg(e.ms, 0, 'f', 1).arg(e.cpuMs, 0, 'f', 1);
    };
    QStringList parts;
    if (outer) parts << text(*outer);
    if (inner) parts << text(*inner);
    return parts.isEmpty() ? QStringLiteral("-") : parts.join(QStringLiteral(" > "));
}
