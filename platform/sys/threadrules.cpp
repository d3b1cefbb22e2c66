/*
 * Reads and sets the calling thread's system name through pthreads, and aborts a UI-only call made
 * from another thread when checksOn says this run checks.
 */
#include "platform/sys/threadrules.h"

#include <QCoreApplication>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pthread.h>

namespace threads {

void setName(const char* name)
{
    // Sixteen bytes with the last left zero: a longer name is cut to 15 characters instead of
    // being refused.
    char shortName[16] = {};
    std::strncpy(shortName, name, sizeof shortName - 1);
    pthread_setname_np(pthread_self(), shortName);
}

std::string name()
{
    char buf[16] = {};
    if (pthread_getname_np(pthread_self(), buf, sizeof buf) != 0) return {};
    return buf;
}

ScopedName::ScopedName(const char* name) : old_(threads::name()) { setName(name); }

ScopedName::~ScopedName() { setName(old_.c_str()); }

bool checksOn()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#else
    // Read once, on the first call; a value starting with '0', or an empty one, turns checks off.
    static const bool on = [] {
        const char* v = std::getenv("OSTREL_RT_CHECKS");
        return v && *v && *v != '0';
    }();
    return on;
#endif
}

void uiThreadOnly(std::source_location where)
{
    if (!checksOn()) return;
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) return;
    std::fprintf(stderr, "UI-thread rule broken: %s called on thread \"%s\" (%s:%u)\n", where.function_name(),
                 name().c_str(), where.file_name(), unsigned(where.line()));
    std::abort();
}

}  // namespace threads
