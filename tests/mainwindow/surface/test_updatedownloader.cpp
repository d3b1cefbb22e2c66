// The update check against HTTP and HTTPS servers of the test's own on 127.0.0.1, the downloader's
// launch through a recording launcher, and the default samples' first-run copy.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "mainwindow/logic/defaultsamples.h"
#include "mainwindow/logic/downloaderlaunch.h"
#include "mainwindow/logic/updatecheck.h"
#include "tests/support/cannedhttp.h"

namespace {

// Runs the event loop until `cond` holds or `ms` pass (the check itself never waits).
template <class F>
bool until(F cond, int ms = 8000)
{
    // QElapsedTimer measures time since start() on a monotonic clock, so the ms limit holds even
    // if the wall clock is changed.
    QElapsedTimer t;
    t.start();
    while (!cond() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // cond() is checked once more after the loop, so a condition met during the last processEvents
    // pass still counts when time has run out.
    return cond();
}

// The check's host: answers the question with yes, records what the check asks of the window.
struct CheckRig : UpdateCheck::Host {
    QTemporaryDir dir;
    // The rig is the check's host. dir is declared first, so it exists when the constructor body
    // below builds destination inside it.
    UpdateCheck check{*this};
    QStringList questions;
    QList<QUrl> opened;
    // yes is the answer ask() gives. modal is what dialogOpen() reports. finished and asked are
    // filled by done.
    bool yes = false, modal = false, finished = false, asked = false;
    int loopOns = 0, focus = 0;  // the main loop switched on, the grids focused
    CheckRig()
    {
        check.destination = dir.filePath(QStringLiteral("verfree.txt"));
        check.productUrl = QUrl(QStringLiteral("http://127.0.0.1:9/product"));
        check.dialogPollMs = 10;
        // done is the check's only end signal here. The tests wait on finished, and the argument
        // passed to done is kept in asked.
        check.done = [this](bool a) {
            finished = true;
            asked = a;
        };
    }
    bool dialogOpen() override { return modal; }
    // The answer is given at once, inside the call. With yes set, the check opens productUrl (see
    // the HTTP test).
    void ask(const QString& caption, const QString& text, std::function<void(bool)> answer) override
    {
        EXPECT_EQ(caption, QStringLiteral("New Update Available"));
        questions << text;
        answer(yes);
    }
    void openUrl(const QUrl& u) override { opened << u; }
    void mainLoopOn() override { ++loopOns; }
    void focusGrids() override { ++focus; }
};

}  // namespace

TEST(UpdateCheck, QuestionFromTheVersionFile)
{
    // Example: "2.1.0\r\n2026-12-01\r\nFaster loading\r\nNew skin" gives version and date on one
    // line, seven blanks apart. Each further line follows on its own line with CR dropped, then a
    // blank line and the prompt.
    EXPECT_EQ(UpdateCheck::question("2.1.0\n2026-12-01\n"),
              QStringLiteral("Version 2.1.0       Date: 2026-12-01\n\nDo you want to download ? "));
    EXPECT_EQ(UpdateCheck::question("2.1.0\r\n2026-12-01\r\nFaster loading\r\nNew skin"),
              QStringLiteral("Version 2.1.0       Date: 2026-12-01\nFaster loading\nNew skin\n\nDo you want to download ? "));
}

TEST(UpdateCheck, VersionCompare)
{
    // A file naming 2.0.1 gives no question. Any other version text gives one, even an older one
    // or the same text with a trailing blank.
    EXPECT_FALSE(UpdateCheck::question("2.0.1\n2026-01-01\n"));
    // any other text counts, older, newer or with a trailing blank
    for (const char* v : {"2.0.1 ", "2.0.0", "3.0", "2.0.10"})
        EXPECT_TRUE(UpdateCheck::question(QByteArray(v) + "\ndate\n")) << v;
}

TEST(UpdateCheck, MalformedFilesAskNothing)
{
    // Files with no date line, or with bytes such as NUL or escape, give no question. Fewer than
    // two lines ending in a newline also count as malformed.
    for (const QByteArray& f : {QByteArray(), QByteArray("2.1.0"), QByteArray("2.1.0\n"), QByteArray("2.1\0\n2\n", 8),
                                QByteArray("\xff\xfe\x32\x00\n\x33\n"), QByteArray("2.1\x1b[2J\nd\n")})
        EXPECT_FALSE(UpdateCheck::question(f)) << f.toHex().constData();
}

TEST(UpdateCheck, AsksOverHttpAndYesOpensTheProductPage)
{
    CannedHttp http;
    const QByteArray file = "2.2.0\n2026-11-30\nNotes line\n";
    http.answers["/updates/verkorvanta.txt"] = CannedHttp::ok(file);
    CheckRig r;
    r.yes = true;
    r.check.address = http.url("/updates/verkorvanta.txt");
    r.check.descargarAct();
    // descargarAct only starts the fetch, so finished can turn true only while the event loop runs
    // inside until().
    EXPECT_FALSE(r.finished);  // nothing waits in the call
    ASSERT_TRUE(until([&] { return r.finished; }));
    EXPECT_EQ(r.questions, QStringList({"Version 2.2.0       Date: 2026-11-30\nNotes line\n\nDo you want to download ? "}));
    EXPECT_EQ(r.opened, QList<QUrl>({r.check.productUrl}));
    EXPECT_TRUE(http.lastRequest.startsWith("GET /updates/verkorvanta.txt "));
    // The check keeps a byte-for-byte copy of the fetched file at destination.
    QFile copy(r.check.destination);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), file);
    // After the answer, the main loop is switched on once and the grids are focused once.
    EXPECT_EQ(r.loopOns, 1);
    EXPECT_EQ(r.focus, 1);
    // once per run
    r.check.descargarAct();
    // processEvents gives a second request the chance to reach the server; requests staying 1
    // shows the check runs at most once per rig.
    QCoreApplication::processEvents();
    EXPECT_EQ(http.requests, 1);
}

TEST(UpdateCheck, NoOpensNothingAndTheSameVersionAsksNothing)
{
    CannedHttp http;
    // fallback answers every path, so the request path does not matter in this test.
    http.fallback = CannedHttp::ok("2.3\nd\n");
    CheckRig r;
    r.check.address = http.url("/updates/verkorvanta.txt");
    r.check.descargarAct();
    ASSERT_TRUE(until([&] { return r.finished; }));
    EXPECT_EQ(r.questions.size(), 1);
    // yes is false by default, so the question is asked and nothing is opened.
    EXPECT_TRUE(r.opened.isEmpty());

    CannedHttp same;
    // The same version asks nothing, yet the check still switches the main loop on.
    same.fallback = CannedHttp::ok("2.0.1\nd\n");
    CheckRig s;
    s.check.address = same.url("/updates/verkorvanta.txt");
    s.check.descargarAct();
    ASSERT_TRUE(until([&] { return s.finished; }));
    EXPECT_TRUE(s.questions.isEmpty());
    EXPECT_EQ(s.loopOns, 1);
}

// The check over https with a certificate the system trusts asks as over http; a server that
// refuses, one whose certificate is unknown, a 404, a redirect to nowhere, a file of one line,
// one too long and a server that never answers each end the check with no question, the main
// loop on, and standard error names the cause of a failed fetch.
TEST(UpdateCheck, OverHttpsAndWhenTheFetchFails)
{
    // Two separate self-signed identities are made. Only trusted is added below, so a server using
    // unknown fails the secure connection.
    const CannedHttp::Identity trusted = CannedHttp::selfSigned(), unknown = CannedHttp::selfSigned();
    ASSERT_TRUE(trusted.valid() && unknown.valid()) << "openssl made no certificate";
    CannedHttp::trust(trusted.certificate);
    {
        CannedHttp https(trusted);
        https.fallback = CannedHttp::ok("2.4\nd\n");
        CheckRig r;
        r.check.address = https.url("/updates/verkorvanta.txt");
        r.check.descargarAct();
        ASSERT_TRUE(until([&] { return r.finished; }));
        EXPECT_EQ(r.questions, QStringList({"Version 2.4       Date: d\n\nDo you want to download ? "}));
        EXPECT_TRUE(https.lastRequest.startsWith("GET /updates/verkorvanta.txt "));
    }
    // The server listens on port 0, which picks a free port. It closes when the scope ends, so
    // connecting there later finds nothing of the test listening.
    quint16 closedPort = 0;
    {
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost, 0);
        closedPort = closed.serverPort();
    }
    struct Case {
        const char* what;
        std::function<std::unique_ptr<CannedHttp>()> server;  // null: nobody listens
        QByteArray answer;
        const char* cause;  // on stderr; empty: the file came and says nothing
    };
    // "moved to nowhere" redirects to /gone, which has no canned answer, and ends in the 404
    // cause. "too long" adds kMaxBytes bytes to a valid file. "one line" fails without any stderr
    // message.
    const Case cases[] = {
        {"refused", nullptr, {}, "no connection"},
        {"an unknown certificate", [&] { return std::make_unique<CannedHttp>(unknown); }, CannedHttp::ok("2.2\nd\n"),
         "secure connection"},
        {"not found", [&] { return std::make_unique<CannedHttp>(trusted); },
         CannedHttp::ok("2.2\nd\n", "404 Not Found"), "404"},
        {"moved to nowhere", [] { return std::make_unique<CannedHttp>(); },
         "HTTP/1.1 301 Moved Permanently\r\nLocation: /gone\r\nContent-Length: 0\r\n\r\n", "404"},
        {"one line", [] { return std::make_unique<CannedHttp>(); }, CannedHttp::ok("2.2\n"), ""},
        {"too long", [] { return std::make_unique<CannedHttp>(); },
         CannedHttp::ok("2.2\nd\n" + QByteArray(UpdateCheck::kMaxBytes, 'x')), "larger than"},
        {"no answer",
         [] {
             // A silent server takes the request but never answers, so only the check's own
             // time-out ends it. That is why the wait below allows kTimeoutMs plus 5 s.
             auto s = std::make_unique<CannedHttp>();
             s->silent = true;
             return s;
         },
         {},
         "no answer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A null factory means no server. The URL then points at closedPort over https.
        std::unique_ptr<CannedHttp> server = c.server ? c.server() : nullptr;
        if (server) server->answers["/updates/verkorvanta.txt"] = c.answer;
        CheckRig r;
        r.check.address = server ? server->url("/updates/verkorvanta.txt")
                                 : QUrl(QStringLiteral("https://127.0.0.1:%1/updates/verkorvanta.txt").arg(closedPort));
        ::testing::internal::CaptureStderr();
        r.check.descargarAct();
        const bool ended = until([&] { return r.finished; }, UpdateCheck::kTimeoutMs + 5000);
        // Stderr is collected before the ASSERT so that a failed wait does not leave stderr
        // captured for the tests that follow.
        const std::string err = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(ended);
        EXPECT_TRUE(r.questions.isEmpty());
        EXPECT_EQ(r.loopOns, 1);
        // An empty cause marks the case where the file arrived but is malformed. Only failed
        // fetches must name their cause and leave no copy.
        if (*c.cause) {
            EXPECT_NE(err.find(c.cause), std::string::npos) << err;
            EXPECT_NE(err.find("update check"), std::string::npos) << err;
            EXPECT_FALSE(QFile::exists(r.check.destination)) << "no copy of a failed fetch";
        } else {
            EXPECT_EQ(err.find("update check"), std::string::npos) << err;
        }
    }
}

TEST(UpdateCheck, NoRequestForAnEmptyAddress)
{
    CannedHttp http;
    CheckRig r;
    // With no address, done fires inside the call itself and no request is sent.
    r.check.descargarAct();
    EXPECT_TRUE(r.finished);
    EXPECT_TRUE(r.questions.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(http.requests, 0);
}

TEST(UpdateCheck, WaitsForTheOpenDialogAndLeavesThePausedLoopAlone)
{
    // failure path while a dialog is open: no question, no main loop switched on
    {
        CannedHttp http;
        // A 500 with an empty body is a failed fetch. With a dialog open, the check ends without
        // switching the main loop on.
        http.fallback = CannedHttp::ok("", "500 Internal Server Error");
        CheckRig r;
        r.modal = true;
        r.check.address = http.url("/updates/verkorvanta.txt");
        r.check.descargarAct();
        ASSERT_TRUE(until([&] { return r.finished; }));
        EXPECT_EQ(r.loopOns, 0);
        EXPECT_TRUE(r.questions.isEmpty());
    }
    // a question waits until the dialog closes
    CannedHttp http;
    http.fallback = CannedHttp::ok("2.4\nd\n");
    CheckRig r;
    r.modal = true;
    r.check.address = http.url("/updates/verkorvanta.txt");
    r.check.descargarAct();
    // The request arrives while the dialog is open. The 500 ms wait then shows the question is
    // held back, not dropped.
    ASSERT_TRUE(until([&] { return http.requests == 1; }));
    until([&] { return r.finished; }, 500);
    EXPECT_FALSE(r.finished);
    EXPECT_TRUE(r.questions.isEmpty());
    EXPECT_EQ(r.loopOns, 0);
    // Closing the dialog lets the held question through. Only then does the main loop come on.
    r.modal = false;
    ASSERT_TRUE(until([&] { return r.finished; }));
    EXPECT_EQ(r.questions.size(), 1);
    EXPECT_EQ(r.loopOns, 1);
}

TEST(DownloaderLaunch, StartsOstrelvidWithItsOneArgument)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("ostrelvid"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The script is written without the execute bit, so the first launch() stops before calling
    // the launcher.
    f.write("#!/bin/sh\nexit 0\n");
    f.close();
    QStringList started;
    DownloaderLaunch d;
    d.folder = dir.path();
    d.launcher = [&](const QString& program, const QStringList& args) {
        started << program << args;
        return true;
    };
    // not executable yet
    EXPECT_TRUE(d.launch().contains(QStringLiteral("not executable")));
    EXPECT_TRUE(started.isEmpty());
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    EXPECT_EQ(d.launch(), QString());
    // The launcher gets the full path in the folder and exactly one argument.
    EXPECT_EQ(started, QStringList({file, "OSTREL_KORVANTA"}));
    // a launcher that fails says so
    d.launcher = [](const QString&, const QStringList&) { return false; };
    EXPECT_FALSE(d.launch().isEmpty());
}

TEST(DownloaderLaunch, MissingFileGivesItsMessage)
{
    QTemporaryDir dir;
    DownloaderLaunch d;
    d.folder = dir.path();
    bool called = false;
    // The lambda returns the assignment's value, true, and records that it was called.
    d.launcher = [&](const QString&, const QStringList&) { return called = true; };
    const QString m = d.launch();
    // The message names the full expected path and ends with two blanks.
    EXPECT_EQ(m, QStringLiteral("The downloader %1 is missing.  ").arg(dir.filePath(QStringLiteral("ostrelvid"))));
    EXPECT_FALSE(called);
}

TEST(DownloaderLaunch, TheRealLauncherStartsADetachedProgram)
{
    QTemporaryDir dir;
    const QString mark = dir.filePath(QStringLiteral("started"));
    const QString file = dir.filePath(QStringLiteral("ostrelvid"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The script writes its argument count and first argument to mark, so the real launcher's
    // arguments can be checked through a separate process.
    f.write(QStringLiteral("#!/bin/sh\necho \"$#:$1\" > '%1'\n").arg(mark).toUtf8());
    f.close();
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    DownloaderLaunch d;
    d.folder = dir.path();
    ASSERT_EQ(d.launch(), QString());
    // The size check matters because the file may exist before echo has written to it.
    ASSERT_TRUE(until([&] { return QFile::exists(mark) && QFileInfo(mark).size() > 0; }));
    QFile m(mark);
    ASSERT_TRUE(m.open(QIODevice::ReadOnly));
    EXPECT_EQ(m.readAll(), "1:OSTREL_KORVANTA\n");
}

TEST(SamplerDefaultSamples, CopiedAtTheFirstRunAndAnExistingFileKept)
{
    QTemporaryDir dir;
    const QString samples = dir.filePath(QStringLiteral("Samples"));
    QDir().mkpath(samples);
    {
        QFile mine(QDir(samples).filePath(QStringLiteral("POLICE.mp3")));
        ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
        mine.write("mine");
    }
    // copyInto returns how many files it copied. POLICE.mp3 already exists, so it is kept as
    // written and not counted.
    EXPECT_EQ(DefaultSamples::copyInto(samples), 5);
    for (const QString& n : DefaultSamples::names()) {
        const QString f = QDir(samples).filePath(n);
        ASSERT_TRUE(QFile::exists(f)) << n.toStdString();
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray b = file.readAll();
        if (n == QLatin1String("POLICE.mp3")) {
            EXPECT_EQ(b, "mine");
        } else {
            // an MPEG audio file of our own making, writable by the user
            EXPECT_GT(b.size(), 10000);
            // A sample starts either with an ID3 tag or with an MPEG frame sync: 0xFF followed by
            // a byte whose top three bits are set.
            EXPECT_TRUE(b.startsWith("ID3") || (uchar(b[0]) == 0xFF && (uchar(b[1]) & 0xE0) == 0xE0)) << n.toStdString();
            // The copied samples must be writable by their owner.
            EXPECT_TRUE(file.permissions() & QFileDevice::WriteOwner);
        }
    }
    // a second run copies nothing
    EXPECT_EQ(DefaultSamples::copyInto(samples), 0);
}
