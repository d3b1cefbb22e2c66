// Thread names as the system shows them, the names library threads inherit, and the thread
// rules of test runs (these tests run with OSTREL_RT_CHECKS set).
#include <gtest/gtest.h>

#include <QFile>
#include <source_location>
#include <string>
#include <thread>
#include <unistd.h>
#include <sys/syscall.h>

#include "platform/sound/realtime.h"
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
            std::thread([] { threads::uiThreadOnly(); }).join();
            std::exit(QCoreApplication::instance() ? 2 : 0);
        },
        testing::ExitedWithCode(0), "");
}

namespace {

// Each check called from a function of this file; each gives back the place of its own call
// (on the same line, so the same place as the check's).
std::source_location uiCheckHere() { return (threads::uiThreadOnly(), std::source_location::current()); }
std::source_location audioCheckHere()
{
    return (sound::forbidOnAudioThread("opening a file"), std::source_location::current());
}

using Check = std::source_location (*)();

void offTheUiThread(Check check) { std::thread(check).join(); }
void onAnAudioThread(Check check)
{
    std::thread([check] {
        sound::renderingInRealTime = true;
        check();
    }).join();
}

// A thread rule, checked where it holds and then where it is broken: the abort names the rule,
// and the calling function, file and line.
struct BrokenRule {
    const char* function;
    Check checkHere;
    void (*breakIt)(Check);
    const char* message;  // how the message begins
};

void PrintTo(const BrokenRule& rule, std::ostream* os) { *os << rule.function; }

class ThreadRuleBroken : public ::testing::TestWithParam<BrokenRule> {};

}  // namespace

TEST_P(ThreadRuleBroken, AbortsNamingTheCallersFunctionFileAndLine)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ASSERT_TRUE(threads::checksOn()) << "the tests run with OSTREL_RT_CHECKS set";
    const BrokenRule& rule = GetParam();
    coreApp();
    // the application's own thread, not an audio thread: passes
    const std::source_location call = rule.checkHere();
    const std::string file = __FILE__;
    const std::string place = std::string(rule.message) + ".*" + rule.function + ".*" +
                              file.substr(file.rfind('/') + 1) + ":" + std::to_string(call.line()) + "\\)";
    EXPECT_DEATH(
        {
            coreApp();
            rule.breakIt(rule.checkHere);
        },
        place);
}

INSTANTIATE_TEST_SUITE_P(Checks, ThreadRuleBroken,
                         ::testing::Values(BrokenRule{"uiCheckHere", uiCheckHere, offTheUiThread,
                                                      "UI-thread rule broken: "},
                                           BrokenRule{"audioCheckHere", audioCheckHere, onAnAudioThread,
                                                      "real-time rule broken on an audio thread: opening a file in "}),
                         [](const ::testing::TestParamInfo<BrokenRule>& i) { return std::string(i.param.function); });
