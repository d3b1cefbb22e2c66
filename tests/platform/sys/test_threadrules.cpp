// Thread names as the system shows them, the names library threads inherit, and the UI-thread
// rule of test runs (these tests run with OSTREL_RT_CHECKS set).
#include <gtest/gtest.h>

#include <QFile>
#include <thread>
#include <unistd.h>
#include <sys/syscall.h>

#include "platform/sys/threadrules.h"
#include "tests/platform/sys/coreapp.h"

namespace {

// The calling thread's name in /proc, where per-thread figures read it.
QString procName()
{
    QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(long(syscall(SYS_gettid))));
    return comm.open(QIODevice::ReadOnly) ? QString::fromUtf8(comm.readAll()).trimmed() : QString();
}

}  // namespace

TEST(ThreadRules, ANamedThreadShowsItsNameCutTo15Characters)
{
    QString shortName, longName;
    std::thread([&] {
        threads::setName("peaks-scan");
        shortName = procName();
        threads::setName("a-name-of-twenty-chars");
        longName = procName();
    }).join();
    EXPECT_EQ(shortName, QStringLiteral("peaks-scan"));
    EXPECT_EQ(longName, QStringLiteral("a-name-of-twent"));
}

TEST(ThreadRules, ThreadsStartedInAScopedNameTakeItAndTheCallerGetsItsOwnBack)
{
    std::string inherited, during, after;
    std::thread([&] {
        threads::setName("sound-devices");
        {
            const threads::ScopedName library("jack-client");
            during = threads::name();
            // a library's thread, started meanwhile, names nothing itself
            std::thread([&] { inherited = threads::name(); }).join();
        }
        after = threads::name();
    }).join();
    EXPECT_EQ(during, "jack-client");
    EXPECT_EQ(inherited, "jack-client");
    EXPECT_EQ(after, "sound-devices");
}

TEST(ThreadRules, WithoutAnApplicationTheUiRulePassesOnAnyThread)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ASSERT_TRUE(threads::checksOn()) << "the tests run with OSTREL_RT_CHECKS set";
    // in a process of its own, in which no application object was made
    EXPECT_EXIT(
        {
            std::thread([] { threads::uiThreadOnly("Headless::step"); }).join();
            std::exit(QCoreApplication::instance() ? 2 : 0);
        },
        testing::ExitedWithCode(0), "");
}

TEST(ThreadRules, WithAnApplicationTheUiRuleAbortsOffItsThread)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    coreApp();
    threads::uiThreadOnly("Mixer::gain");  // the application's own thread: passes
    EXPECT_DEATH(
        {
            coreApp();
            std::thread([] { threads::uiThreadOnly("Mixer::gain"); }).join();
        },
        "UI-thread rule broken: Mixer::gain called on thread");
}
