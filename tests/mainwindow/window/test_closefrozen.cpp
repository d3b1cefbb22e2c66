// The program closed while its JACK server is frozen (SIGSTOP): the whole program, as main()
// runs it, in a process of its own (closechild.cpp) with its output on a JACK dummy server of
// the test's own. The close ends within 2 s with exit code 0 and the configuration saved,
// whether the server answers or not, and whether a rebuild of the outputs waits on it or not.
// What the machine took from a thread of the test's own during the close is not judged.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "base/psoundconfig.h"
#include "library/tmsql.h"
#include "tests/e2e/child.h"
#include "tests/mainwindow/support/privatehome.h"
#include "tests/support/jackserver.h"
#include "tests/support/stallgauge.h"

namespace {

// The program's bound; a sanitizer build tears the window down several times slower.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr double kBound = 6.0;
#else
constexpr double kBound = 2.0;
#endif

struct Case {
    const char* name;
    bool freeze;   // the server stopped before the close
    bool rebuild;  // a rebuild of the outputs asked for first
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// One close of the program: how long it took, what the machine took meanwhile, the exit code.
struct Close {
    double took = 0.0;  // s
    double lostMs = 0.0;
    int code = -1;
};

class CloseWithJack : public ::testing::TestWithParam<Case> {};

void closeOnce(const Case& c, Close& out)
{
    JackServer server;
    ASSERT_TRUE(server.startWhenFree());
    PrivateHome home;
    QDir().mkpath(home.profile());
    {
        // JACK output on the server's "system", the first JACK device
        Tmsql sql(home.profile() + QStringLiteral("korvanta.db"));
        sql.db().ExecSQL(
            QStringLiteral("UPDATE config SET devicemode = 0, workmode = 1, asnum1 = 0, asname1 = 'system', dr = 10"));
    }

    std::vector<std::string> env;
    const auto ours = [](const std::string& v) {
        for (const char* name : {"HOME=", "XDG_RUNTIME_DIR=", "TMPDIR=", "QT_QPA_PLATFORM=", "JACK_DEFAULT_SERVER="})
            if (v.rfind(name, 0) == 0) return true;
        return false;
    };
    for (char** e = environ; *e; ++e)
        if (!ours(*e)) env.emplace_back(*e);
    env.push_back("HOME=" + home.home().toStdString());
    env.push_back("XDG_RUNTIME_DIR=" + home.runtime().toStdString());
    env.push_back("TMPDIR=" + home.tmp().toStdString());
    env.push_back("QT_QPA_PLATFORM=offscreen");
    env.push_back("JACK_DEFAULT_SERVER=" + server.name());

    e2e::Child program;
    const QString log = home.tmp() + QStringLiteral("/program.log");
    ASSERT_TRUE(program.start(QStringLiteral(OSTREL_CLOSE_CHILD), {}, env, log));
    const auto tail = [&log] {
        QFile f(log);
        return f.open(QIODevice::ReadOnly) ? f.readAll().right(4000).toStdString() : std::string();
    };
    ASSERT_FALSE(program.waitLine("ready", 90000).empty()) << "the window did not come up with its JACK output:\n"
                                                           << program.output() << tail();

    if (c.freeze) {
        ASSERT_EQ(kill(server.pid(), SIGSTOP), 0);
    }
    if (c.rebuild) {
        ASSERT_TRUE(program.send("rebuild"));
        ASSERT_FALSE(program.waitLine("rebuilding", 10000).empty());
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the worker is inside libjack now
    }
    StallGauge gauge;
    const auto asked = std::chrono::steady_clock::now();
    ASSERT_TRUE(program.send("close"));
    const int code = program.wait(10000);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
    const double lostMs = gauge.totalMs();
    if (c.freeze) kill(server.pid(), SIGCONT);
    std::printf("%s: the close took %.3f s, the machine took %.0f ms of it, exit code %d\n", c.name, took, lostMs,
                code);
    out = Close{took, lostMs, code};
    EXPECT_EQ(code, 0) << "signal " << program.signalled();

    // what the close keeps is in the configuration, and the library opens as it was left
    Tmsql sql(home.profile() + QStringLiteral("korvanta.db"));
    PSoundConfig cfg;
    sql.asignoconfig(cfg);
    EXPECT_EQ(cfg.dr.load(), 42) << "the fade-out slider's place, saved by the close";
    EXPECT_EQ(cfg.devicemode.load(), 0);
    if (code != 0) std::fprintf(stderr, "%s\n", tail().c_str());
}

TEST_P(CloseWithJack, EndsWithinTwoSecondsSavingTheConfiguration)
{
    const Case c = GetParam();
    // a close over the bound that the machine took more than a quarter of the bound from is
    // tried again; one within the bound, whatever the machine took, is judged
    constexpr int kTries = 3;
    Close close;
    for (int i = 0; i < kTries; ++i) {
        closeOnce(c, close);
        if (HasFailure()) return;
        if (close.took <= kBound || close.lostMs <= kBound * 250.0) {
            EXPECT_LE(close.took - close.lostMs / 1000.0, kBound)
                << "the close took " << close.took << " s, the machine " << close.lostMs << " ms of it";
            return;
        }
    }
    GTEST_SKIP() << "the machine took too much of every close: the last took " << close.took << " s, the machine "
                 << close.lostMs << " ms of it";
}

INSTANTIATE_TEST_SUITE_P(Server, CloseWithJack,
                         ::testing::Values(Case{"answering", false, false}, Case{"frozen", true, false},
                                           Case{"frozenDuringARebuild", true, true}),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
