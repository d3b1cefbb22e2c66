// One running copy per user and profile folder, with the real program started as a user starts
// it (offscreen, a private HOME, TMPDIR and XDG_RUNTIME_DIR each).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QThread>
#include <memory>


#include "platform/sys/singleinstance.h"
#include "tests/mainwindow/support/privatehome.h"

namespace {

// Builds the one QCoreApplication on first call and keeps it for the whole process; argc and argv
// are static because Qt requires them to stay valid for the application's lifetime.
QCoreApplication& app()
{
    static int argc = 1;
    static char arg0[] = "onecopy_test";
    static char* argv[] = {arg0, nullptr};
    static QCoreApplication* a = new QCoreApplication(argc, argv);
    return *a;
}

// The child gets the private home's environment plus an offscreen platform. Its stderr goes to the
// test's own. A failed start is not reported here, so callers check the state themselves.
std::unique_ptr<QProcess> start(const PrivateHome& home)
{
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = home.environment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("JACK_DEFAULT_SERVER"), QStringLiteral("ostrel-none"));
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(QStringLiteral(OSTREL_PROGRAM), {});
    p->waitForStarted(5000);
    return p;
}

// Asks politely first, and kills only if the process has not ended within five seconds.
void stop(QProcess& p)
{
    if (p.state() == QProcess::NotRunning) return;
    p.terminate();
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished(5000);
    }
}

// The first copy's socket path as the program names it.
QString socketOf(const PrivateHome& home)
{
    // Makes sure an application object exists before SingleInstance is built.
    app();
    const QByteArray old = qgetenv("XDG_RUNTIME_DIR");
    // Points XDG_RUNTIME_DIR at the home's runtime folder only while the path is computed, so it
    // matches what the child process sees. The previous value is put back afterwards.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home.runtime()));
    const QString path = SingleInstance(QStringLiteral("ostrelkorvanta"), home.profile()).socketPath();
    qputenv("XDG_RUNTIME_DIR", old);
    return path;
}

bool listening(const QString& socket)
{
    QLocalSocket s;
    s.connectToServer(socket);
    // A connection accepted within 200 ms means a server is answering. Abort drops the connection
    // without waiting for it to close.
    const bool ok = s.waitForConnected(200);
    s.abort();
    return ok;
}

// Checks pred before the deadline, so a true result returns at once. Between checks it keeps
// events flowing, and with a predicate that is always false it serves as an event-processing
// sleep.
bool waitFor(const std::function<bool()>& pred, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!pred()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
    return true;
}

}  // namespace

TEST(OneCopy, ASecondStartAsksTheFirstToComeForwardAndEnds)
{
    PrivateHome home;
    const QString socket = socketOf(home);
    auto first = start(home);
    ASSERT_TRUE(first->waitForStarted(5000));
    // Waits until the first copy serves its socket, so the second start cannot race it for the
    // lock.
    ASSERT_TRUE(waitFor([&] { return listening(socket); }, 20000));
    auto second = start(home);
    ASSERT_TRUE(second->waitForFinished(15000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(first->state(), QProcess::Running);
    EXPECT_TRUE(listening(socket)) << "the first copy still answers";
    stop(*first);
}

TEST(OneCopy, ALockAndASocketLeftByACrashDoNotBlockAStart)
{
    PrivateHome home;
    const QString socket = socketOf(home);
    // Drops the socket path's last five characters and appends ".lock".
    const QString lock = socket.chopped(5) + QStringLiteral(".lock");
    auto crashed = start(home);
    ASSERT_TRUE(waitFor([&] { return listening(socket); }, 20000));
    // no clean-up at all, as after a crash; a SIGTERM, which ends it by its own action, and not
    // a SIGKILL, which could land inside libjack's shared lock as the program lists devices and
    // leave every later JACK client of the machine waiting for it
    crashed->terminate();
    ASSERT_TRUE(crashed->waitForFinished(5000));
    // Both files remain, yet nothing answers on the socket: the state a crash leaves behind.
    ASSERT_TRUE(QFile::exists(lock));
    ASSERT_TRUE(QFile::exists(socket));
    ASSERT_FALSE(listening(socket));

    auto next = start(home);
    ASSERT_TRUE(waitFor([&] { return listening(socket); }, 20000)) << "the next start took over";
    EXPECT_EQ(next->state(), QProcess::Running);
    stop(*next);
}

TEST(OneCopy, TwoStartsAtOnceLeaveOneCopy)
{
    PrivateHome home;
    const QString socket = socketOf(home);
    auto a = start(home);
    auto b = start(home);
    ASSERT_TRUE(waitFor([&] { return a->state() == QProcess::NotRunning || b->state() == QProcess::NotRunning; }, 20000));
    // A further half second lets a copy that is still shutting down finish before the processes
    // are counted.
    waitFor([] { return false; }, 500);
    const int running = int(a->state() == QProcess::Running) + int(b->state() == QProcess::Running);
    EXPECT_EQ(running, 1);
    QProcess& ended = a->state() == QProcess::Running ? *b : *a;
    EXPECT_EQ(ended.exitCode(), 0);
    EXPECT_TRUE(listening(socket));
    // Calls stop on both; for the one already ended, stop returns at once.
    stop(*a);
    stop(*b);
}

TEST(OneCopy, ProgramsWithTheirOwnHomeDoNotSeeEachOther)
{
    PrivateHome one, two;
    auto a = start(one);
    auto b = start(two);
    // socketOf is evaluated for each home; the separate profile and runtime folders give the two
    // copies distinct socket paths.
    ASSERT_TRUE(waitFor([&] { return listening(socketOf(one)) && listening(socketOf(two)); }, 20000));
    EXPECT_EQ(a->state(), QProcess::Running);
    EXPECT_EQ(b->state(), QProcess::Running);
    stop(*a);
    stop(*b);
}
