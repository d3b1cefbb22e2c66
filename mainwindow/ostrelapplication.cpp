/*
 * Delivers every event through QApplication inside an EventClock scope. Any exception thrown from
 * a handler is caught and reported to onException, or printed on standard error when none is set.
 */
#include "mainwindow/ostrelapplication.h"

#include "mainwindow/logic/eventclock.h"

#include <cstdio>
#include <stdexcept>

OstrelApplication::OstrelApplication(int& argc, char** argv) : QApplication(argc, argv) {}

OstrelApplication* OstrelApplication::instance() { return dynamic_cast<OstrelApplication*>(QCoreApplication::instance()); }

bool OstrelApplication::notify(QObject* receiver, QEvent* event)
{
    // with OSTREL_STATS the UI thread's events are timed for the stalls' account
    const EventClock::Scope timed(EventClock::active(), receiver, event);
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        if (onException) onException(e);
        else std::fprintf(stderr, "ostrelkorvanta: %s\n", e.what());
    } catch (...) {
        // Other thrown types are reported as a runtime_error with a fixed text.
        const std::runtime_error unknown("an exception of unknown type");
        if (onException) onException(unknown);
        else std::fprintf(stderr, "ostrelkorvanta: %s\n", unknown.what());
    }
    return false;
}
