#include "mainwindow/logic/eventclock.h"

#include <chrono>
#include <ctime>

#include <QCoreApplication>
#include <QEvent>
#include <QMetaEnum>
#include <QObject>
#include <QStringList>
#include <QThread>

namespace {

double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

QString describe(QObject* receiver, const char* className, int type)
{
    QString name = receiver ? receiver->objectName() : QString::fromLatin1(className) + QStringLiteral(" (deleted)");
    if (name.isEmpty()) name = QString::fromLatin1(className);
    const char* key = QMetaEnum::fromType<QEvent::Type>().valueToKey(type);
    return name + QLatin1Char(' ') + (key ? QString::fromLatin1(key) : QString::number(type));
}

}  // namespace

std::atomic<EventClock*> EventClock::active_{nullptr};

double EventClock::nowMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

EventClock::Scope::Scope(EventClock* clock, QObject* receiver, QEvent* event)
    : clock_(clock)
{
    if (!clock_) return;
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        clock_ = nullptr;
        return;
    }
    receiver_ = receiver;
    className_ = receiver ? receiver->metaObject()->className() : "";
    type_ = event ? int(event->type()) : 0;
    fromMs_ = nowMs();
    cpuMs_ = threadCpuMs();
    ++clock_->depth_;
}

EventClock::Scope::~Scope()
{
    if (!clock_) return;
    const int depth = --clock_->depth_;
    const double ms = nowMs() - fromMs_;
    if (ms < kKeptMs) return;
    // the receiver may be gone (an event that deleted it)
    clock_->add({fromMs_, ms, threadCpuMs() - cpuMs_, depth, describe(receiver_.data(), className_, type_)});
}

void EventClock::add(const Event& e)
{
    kept_.push_back(e);
    if (int(kept_.size()) > kKept) kept_.pop_front();
}

QString EventClock::during(double fromMs, double toMs) const
{
    const Event* outer = nullptr;
    const Event* inner = nullptr;
    for (const Event& e : kept_) {
        if (e.fromMs >= toMs || e.fromMs + e.ms <= fromMs) continue;
        const Event*& best = e.depth == 0 ? outer : inner;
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
