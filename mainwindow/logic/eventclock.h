// With OSTREL_STATS: how long the events the UI thread dispatched took, wall and CPU time, so
// that a stall of the UI thread can name what ran in it. The application object times each
// event through a Scope; events of 10 ms or more are kept, the last kKept of them, and every
// event briefly, the last kBriefKept, so that a stall made of many short events can be summed up.
// The thread's CPU clock is a system call: an event shorter than kCpuReadMs is taken to have
// used its wall time (a stall at start-up holds thousands of them).
// Events of other threads are not timed. Times are monotonic milliseconds (std::chrono::steady_clock).
#pragma once

#include <atomic>
#include <deque>

#include <QObject>
#include <QString>

class QEvent;

class EventClock {
public:
    static constexpr double kKeptMs = 10;
    static constexpr int kKept = 512;
    static constexpr int kBriefKept = 8192;
    static constexpr double kCpuReadMs = 1;

    // The clock events are timed by: monotonic milliseconds.
    static double nowMs();

    struct Event {
        double fromMs = 0, ms = 0, cpuMs = 0;
        int depth = 0;  // 0: dispatched by the event loop; deeper: sent from inside another
        QString what;   // the receiver's name (its class without one) and the event's type
    };

    // An event as it is kept briefly: named only when a stall is summed up.
    struct Brief {
        double fromMs = 0, cpuMs = 0;
        int depth = 0;
        QString name;                // the receiver's object name as the event began, empty when none
        const char* className = "";  // its class (static text of its meta-object)
        int type = 0;
    };

    class Scope {
    public:
        Scope(EventClock* clock, QObject* receiver, QEvent* event);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        EventClock* clock_;
        QString name_;  // the receiver is not touched after the event: it may have deleted itself
        const char* className_ = "";
        int type_ = 0;
        double fromMs_ = 0, cpuMs_ = 0;
    };

    // The events that overlap [fromMs, toMs): the longest dispatched by the loop and the longest
    // sent from inside one, as "NAME TYPE W ms (cpu C ms)", joined by " > "; "-" when none.
    QString during(double fromMs, double toMs) const;
    // Every event that began in [fromMs, toMs), summed by receiver and type: "N dispatched, cpu C
    // ms: NAME TYPE Kx, cpu C ms, ..." for the three that took most CPU time, then the same for
    // those sent from inside them after "; sent inside: "; "-" when none.
    QString tally(double fromMs, double toMs) const;
    const std::deque<Event>& kept() const { return kept_; }
    // for tests
    void add(const Event& e);
    void addBrief(const Brief& e);

    // The clock the application object times events with (nullptr: none); the owner sets it
    // and takes it back before it goes.
    static EventClock* active() { return active_.load(std::memory_order_acquire); }
    static void setActive(EventClock* clock) { active_.store(clock, std::memory_order_release); }

private:
    std::deque<Event> kept_;
    std::deque<Brief> brief_;
    int depth_ = 0;
    static std::atomic<EventClock*> active_;
};
