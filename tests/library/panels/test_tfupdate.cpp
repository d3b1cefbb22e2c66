// The update form: its controls, the file download (an HTTP GET off the UI thread into a file
// of the profile folder) against a server of the test's own on 127.0.0.1, and the check's
// version comparison with its boxes, which saves the archive and says where.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <map>

#include "library/panels/tfupdate.h"
#include "snkins/vr/tvrprogressbar.h"
#include "tests/snkins/quor/kitapp.h"
#include "tests/support/cannedhttp.h"

TEST(ExplorerUpdateForm, VersionAndCheck)
{
    const QString v = TFupdate::GetAppVersion();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$")).match(v).hasMatch()) << v.toStdString();
    EXPECT_TRUE(v.startsWith(QStringLiteral(OSTREL_VERSION_TEST))) << v.toStdString();
    EXPECT_TRUE(TFupdate::checkit(v));
    EXPECT_TRUE(TFupdate::checkit(QStringLiteral("9.9.9.9")));
}

TEST(ExplorerUpdateForm, TheFormAndItsCancel)
{
    kitApp();
    // An empty URL and the temporary path are enough to build the form; nothing is fetched.
    TFupdate form(QUrl(), QDir::tempPath());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Korvanta Update"));
    EXPECT_EQ(form.size(), QSize(604, 301));
    EXPECT_EQ(form.Label1->text(), QStringLiteral("Welcome to Korvanta Update"));
    EXPECT_EQ(form.Label2->text(), QStringLiteral("A new version is released and you can download and install it."));
    EXPECT_EQ(form.Label3->text(), QStringLiteral("This new version has new features and fixes some bugs."));
    EXPECT_EQ(form.Label4->text(), QStringLiteral("We strongly recommend installing this update."));
    // Texts, sizes and positions are compared exactly, so any layout change shows up here.
    EXPECT_EQ(form.VrProgressBar1->Position(), 50);
    EXPECT_EQ(form.VrProgressBar1->geometry(), QRect(181, 221, 396, 19));
    EXPECT_FALSE(form.Image1->pixmap().isNull()) << "the picture is in the explorer set";
    EXPECT_EQ(form.Image1->pos(), QPoint(8, 8));
    EXPECT_EQ(form.Button1->text(), QStringLiteral("Update Now"));
    form.show();
    ASSERT_TRUE(form.isVisible());
    form.Button1->click();
    EXPECT_TRUE(form.isVisible()) << "Update Now does nothing";
    form.Button2->click();
    EXPECT_FALSE(form.isVisible());
}

namespace {

// Pumps events in 10 ms slices until done() or ms elapse, then asks done() once more so a late
// change still counts.
template <class F>
bool until(F done, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // A missing or unreadable file reads as "<missing>", which no case expects, so an absent file
    // fails the comparison.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

}  // namespace

// The download runs off the UI thread (the servers answer from the UI thread's own events while
// it goes), over http and over https with a certificate the system trusts; the outcome comes
// back on the UI thread, a failure's cause also on standard error. A redirect is followed, a
// body in chunks taken. A failure leaves the file as it was.
TEST(UpdateFormDownload, FetchesIntoAFileOrSaysWhyNot)
{
    kitApp();
    // Two separate self-signed identities; only trusted is added to the trust store, so the
    // stranger server's certificate must be rejected.
    const CannedHttp::Identity trusted = CannedHttp::selfSigned(), unknown = CannedHttp::selfSigned();
    ASSERT_TRUE(trusted.valid() && unknown.valid()) << "openssl made no certificate";
    CannedHttp::trust(trusted.certificate);
    CannedHttp http, https(trusted), stranger(unknown);
    // 300000 bytes with a letter every 97 bytes, so a cut or shifted body differs; byte 97 becomes
    // 'a' + 97 % 26 = 't'.
    QByteArray big(300000, 'x');
    for (int i = 0; i < big.size(); i += 97) big[i] = char('a' + i % 26);
    // Every server gets the same canned answers, so each path behaves alike over http, https and
    // the untrusted server.
    for (CannedHttp* server : {&http, &https, &stranger}) {
        server->answers["/file"] = CannedHttp::ok(big);
        server->answers["/empty"] = CannedHttp::ok("");
        // /moved answers 301 pointing at /file, so following the redirect yields big.
        server->answers["/moved"] = "HTTP/1.0 301 Moved Permanently\r\nLocation: /file\r\nContent-Length: 0\r\n\r\n";
        // /short promises 100 bytes in its header and sends 10.
        server->answers["/short"] = "HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\nonly ten b";
        // /chunked sends one 3-byte chunk "abc" and then the closing zero-length chunk.
        server->answers["/chunked"] = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n";
        // /garbage does not begin with an HTTP status line.
        server->answers["/garbage"] = "SSH-2.0-OpenSSH\r\n\r\n";
    }
    // Listening on port 0 takes a free port; closing it right away leaves a port where nothing
    // listens, for the refused case.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    const QUrl refused(QStringLiteral("https://127.0.0.1:%1/file").arg(closed.serverPort()));
    closed.close();

    QTemporaryDir dir;
    TFupdate form(http.url(), dir.path());
    // Each case gives an address, a file relative to dir, and either a fragment the error must
    // contain or, when error is empty, the exact bytes expected in the file.
    const struct {
        const char* name;
        QUrl address;
        const char* file;
        const char* error;  // a part of the reason; empty: written
        QByteArray written;
    } cases[] = {
        {"a file", http.url("/file"), "a.bin", "", big},
        {"a file over https", https.url("/file"), "s.bin", "", big},
        {"an empty file", http.url("/empty"), "e.bin", "", ""},
        {"a redirect", https.url("/moved"), "m.bin", "", big},
        {"in chunks", http.url("/chunked"), "c.bin", "", "abc"},
        {"not found", https.url("/none"), "b.bin", "404", {}},
        {"cut short", http.url("/short"), "b.bin", "cut short", {}},
        {"not HTTP", http.url("/garbage"), "b.bin", "could not be read", {}},
        {"refused", refused, "b.bin", "no connection", {}},
        {"an unknown certificate", stranger.url("/file"), "b.bin", "secure connection", {}},
        {"neither http:// nor https://", QUrl("ftp://127.0.0.1/file"), "b.bin", "only http:// and https://", {}},
        {"a folder that is not there", http.url("/file"), "no/such/folder/b.bin", "cannot write", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath(QLatin1String(c.file));
        // Files that can be created are seeded with "before", to prove a failed download leaves
        // them untouched; the missing-folder case gets no seed.
        if (QFileInfo(file).dir().exists()) {
            QFile before(file);
            ASSERT_TRUE(before.open(QIODevice::WriteOnly | QIODevice::Truncate));
            before.write("before");
        }
        bool done = false;
        QString error;
        ::testing::internal::CaptureStderr();
        // The test expects DownloadFile to return true when a fetch starts. The callback is where
        // the outcome arrives; it must run on the application thread, and an empty string means
        // success.
        ASSERT_TRUE(form.DownloadFile(c.address, file, [&](const QString& e) {
            EXPECT_EQ(QThread::currentThread(), qApp->thread());
            error = e;
            done = true;
        }));
        // Stderr is captured across the whole wait, so messages printed from the worker are
        // included, and it is read back before the ASSERT so the capture always ends.
        const bool ended = until([&] { return done; });
        const std::string err = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(ended);
        // An empty c.error marks a success case.
        if (*c.error == 0) {
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
            EXPECT_EQ(readFile(file), c.written);
            // A success must print nothing tagged "update form" to stderr.
            EXPECT_EQ(err.find("update form"), std::string::npos) << err;
        } else {
            EXPECT_TRUE(error.contains(QLatin1String(c.error))) << error.toStdString();
            // A failure must print the exact error text passed to the callback to stderr as well.
            EXPECT_NE(err.find(error.toStdString()), std::string::npos) << "the cause on stderr: " << err;
            if (QFileInfo(file).dir().exists()) {
                EXPECT_EQ(readFile(file), "before");
            }
        }
    }
}

// One fetch at a time; a form destroyed while its download goes stops it, and nothing is
// called afterwards.
TEST(UpdateFormDownload, StopsWithTheForm)
{
    kitApp();
    // Accepts connections but never answers, so the fetch stays in progress.
    QTcpServer silent;  // accepts and never answers
    silent.listen(QHostAddress::LocalHost, 0);
    QTemporaryDir dir;
    bool called = false;
    {
        TFupdate form(QUrl(), dir.path());
        ASSERT_TRUE(form.DownloadFile(QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(silent.serverPort())),
                                      dir.filePath("x"), [&](const QString&) { called = true; }));
        // While the first fetch runs, a second DownloadFile must return false.
        EXPECT_FALSE(form.DownloadFile(QUrl(QStringLiteral("http://127.0.0.1:%1/y").arg(silent.serverPort())),
                                       dir.filePath("y"), [&](const QString&) { called = true; }))
            << "one fetch at a time";
        // Waiting for the connection ensures the form is destroyed with a fetch in flight.
        until([&] { return silent.hasPendingConnections(); }, 5000);
    }
    // With the form gone, 200 ms of events give any queued callback a chance to run; none may run,
    // and file x must not exist.
    until([] { return false; }, 200);
    EXPECT_FALSE(called);
    EXPECT_FALSE(QFile::exists(dir.filePath("x")));
}

// The check: no server, nothing to fetch; a newer version on the server is offered, and the
// archive is saved into the profile folder and the user told where, nothing run; the same
// version has nothing new; no version file gives the no-connection message.
TEST(UpdateFormCheck, ComparesVersionsAndSavesTheArchive)
{
    kitApp();
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/profile/");
    // The tests treat a null result as the form having no box open.
    const auto box = [](TFupdate& f) { return f.openMessage(); };

    {
        // With an empty server URL, the message is expected to be there as soon as check returns,
        // before any event is processed.
        TFupdate form(QUrl(), folder);
        form.check(QStringLiteral("2.0.1"));
        ASSERT_TRUE(box(form));
        EXPECT_EQ(box(form)->text(), "No update server is set: there is nothing to fetch.");
    }

    CannedHttp http;
    // The version file is version, date and notes on CRLF lines; the later case uses LF lines, so
    // both line endings are covered.
    http.answers["/updates/korvanta.txt"] = CannedHttp::ok("9.9.9\r\n2030-01-01\r\nnotes\r\n");
    http.answers["/updates/korvanta_act.zip"] = CannedHttp::ok("PK\x03\x04 archive");
    // The expected question joins this program's version with the server's version and date.
    const QString text = QStringLiteral("Versión en este ordenador: ") + TFupdate::GetAppVersion() +
                         QStringLiteral("\nVersión en el Servidor____: 9.9.9 de 2030-01-01");
    // The same flow runs twice: No fetches only the version file; Yes also fetches the archive.
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        TFupdate form(http.url(), folder);
        // Cleared each round, so each round sees only its own requests.
        http.requested.clear();
        form.check(QStringLiteral("2.0.1"));
        ASSERT_TRUE(until([&] { return box(form) && box(form)->isVisible(); }));
        EXPECT_EQ(box(form)->windowTitle(), "Descargar actualización KORVANTA");
        EXPECT_EQ(box(form)->text(), text + QStringLiteral("\n\nQuieres descargar la nueva versión"));
        EXPECT_EQ(box(form)->icon(), QMessageBox::Question);
        EXPECT_EQ(box(form)->defaultButton(), box(form)->button(QMessageBox::No));
        // The fetched version file is already deleted while the question is shown.
        EXPECT_FALSE(QFile::exists(folder + "korvanta.txt")) << "the local copy is deleted";
        bool done = false;
        // Connected before the click so the checkEnded that follows the answer is caught.
        QObject::connect(&form, &TFupdate::checkEnded, &form, [&done] { done = true; });
        box(form)->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
        ASSERT_TRUE(until([&] { return done; }));
        if (!yes) {
            EXPECT_EQ(http.requested, QList<QByteArray>{"/updates/korvanta.txt"});
            EXPECT_FALSE(QFile::exists(folder + "korvanta_act.zip"));
            continue;
        }
        EXPECT_EQ(http.requested, (QList<QByteArray>{"/updates/korvanta.txt", "/updates/korvanta_act.zip"}));
        EXPECT_EQ(readFile(folder + "korvanta_act.zip"), QByteArray("PK\x03\x04 archive"));
        ASSERT_TRUE(box(form));
        EXPECT_EQ(box(form)->windowTitle(), "Actualizar KORVANTA");
        // After Yes the box names the full saved path: the folder plus the archive name.
        EXPECT_EQ(box(form)->text(), "Ha descargado la nueva actualización en " + folder + "korvanta_act.zip");
    }

    // the same version on the server
    {
        // The server now reports the same version that is passed to check.
        http.answers["/updates/korvanta.txt"] = CannedHttp::ok("2.0.1\n2030-01-01\n");
        TFupdate form(http.url(), folder);
        form.check(QStringLiteral("2.0.1"));
        ASSERT_TRUE(until([&] { return box(form) && box(form)->isVisible(); }));
        EXPECT_EQ(box(form)->windowTitle(), "Comprobación versiones");
        EXPECT_EQ(box(form)->icon(), QMessageBox::Warning);
        EXPECT_TRUE(box(form)->text().endsWith("2.0.1 de 2030-01-01\n\nNO HAY NUEVAS ACTUALIZACIONES"));
    }
    // no version file
    {
        // Without an answer for the version file the fetch fails, and the no-connection text is
        // expected.
        http.answers.erase("/updates/korvanta.txt");
        TFupdate form(http.url(), folder);
        form.check(QStringLiteral("2.0.1"));
        ASSERT_TRUE(until([&] { return box(form) && box(form)->isVisible(); }));
        EXPECT_EQ(box(form)->text(), "Esta comprobación solo se puede hacer\nen ordenadores conectados a Internet.\n"
                                     "Su equipo no tiene esta conexión\n- Proceso Cancelado -");
    }
}

// The check over https (a certificate the system trusts) asks as over http; a server that
// refuses, one whose certificate is unknown and one without the version file each give the one
// no-connection message, and standard error names the cause.
TEST(UpdateFormCheck, OverHttpsAndWhenTheFetchFails)
{
    kitApp();
    const CannedHttp::Identity trusted = CannedHttp::selfSigned(), unknown = CannedHttp::selfSigned();
    ASSERT_TRUE(trusted.valid() && unknown.valid()) << "openssl made no certificate";
    CannedHttp::trust(trusted.certificate);
    // empty has the trusted certificate but no answers, so its only fault is the missing version
    // file.
    CannedHttp https(trusted), stranger(unknown), empty(trusted);
    for (CannedHttp* s : {&https, &stranger})
        s->answers["/updates/korvanta.txt"] = CannedHttp::ok("9.9.9\n2030-01-01\n");
    // The listener goes out of scope so its port is free; https to it is refused.
    quint16 closedPort = 0;
    {
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost, 0);
        closedPort = closed.serverPort();
    }
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/profile/");
    const auto box = [](TFupdate& f) { return f.openMessage(); };
    {
        // Over https with a trusted certificate the question appears with the server's version, as
        // over http; No closes it.
        TFupdate form(https.url(), folder);
        form.check(QStringLiteral("2.0.1"));
        ASSERT_TRUE(until([&] { return box(form) && box(form)->isVisible(); }));
        EXPECT_EQ(box(form)->windowTitle(), "Descargar actualización KORVANTA");
        EXPECT_TRUE(box(form)->text().contains("9.9.9 de 2030-01-01"));
        box(form)->button(QMessageBox::No)->click();
    }
    const struct {
        const char* name;
        QUrl server;
        const char* cause;
    } cases[] = {
        {"refused", QUrl(QStringLiteral("https://127.0.0.1:%1").arg(closedPort)), "no connection"},
        {"an unknown certificate", stranger.url(), "secure connection"},
        {"no version file", empty.url(), "404"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TFupdate form(c.server, folder);
        // Counts checkEnded; each failing check must end exactly once.
        int ended = 0;
        QObject::connect(&form, &TFupdate::checkEnded, &form, [&ended] { ++ended; });
        ::testing::internal::CaptureStderr();
        form.check(QStringLiteral("2.0.1"));
        const bool shown = until([&] { return box(form) && box(form)->isVisible(); });
        const std::string err = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(shown);
        EXPECT_EQ(box(form)->text(),
                  "Esta comprobación solo se puede hacer\nen ordenadores conectados a Internet.\n"
                  "Su equipo no tiene esta conexión\n- Proceso Cancelado -");
        EXPECT_EQ(ended, 1);
        // For each case stderr must name the cause and carry the "update form" tag.
        EXPECT_NE(err.find(c.cause), std::string::npos) << err;
        EXPECT_NE(err.find("update form"), std::string::npos) << err;
    }
}
