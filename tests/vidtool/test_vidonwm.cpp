// The downloader itself, started as ostrelkorvanta starts it, on an X server under a window
// manager (wm.sh runs it under openbox), driven by the pointer through the X server.
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>

#include "snkins/quor/tquorswitch1.h"
#include "tests/support/waituntil.h"
#include "tests/vidtool/vidtestsupport.h"
#include "vidtool/tdownload.h"

using vidtest::PrivateRoot;

namespace {

// An X tool's standard output, trimmed; empty when it failed.
QString x11(const QString& tool, const QStringList& args)
{
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(15000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return {};
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The first shown window whose name `name` (a regular expression) matches, 0 while none is.
QString shownWindow(const QString& name)
{
    return x11(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", name}).section(u'\n', 0, 0);
}

}  // namespace

// Check Url with no address: the warning box's window is titled "WARNING" and nothing else, as
// the window manager is told (_NET_WM_NAME); a picture of the screen with the box goes into
// screenshots/ostrelvid-warning.png.
TEST(VidOnWm, CheckUrlWithoutAnAddressWarnsInABoxTitledWarning)
{
    vidtest::app();
    PrivateRoot root;
    root.installFake({QStringLiteral("exit 0")});
    // where Check Url lies in the window: the window's own layout, made here without a screen
    QPoint checkUrl;
    {
        PrivateRoot scratch;
        tdownload probe(scratch.profile, VideoEngine{});
        probe.setAttribute(Qt::WA_DontShowOnScreen);
        probe.show();
        checkUrl = probe.bffd1->mapTo(&probe, probe.bffd1->rect().center());
    }
    QProcess program;
    QProcessEnvironment env = testsupport::privateEnvironment(root.dir.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(OSTREL_VID_PROGRAM), {QStringLiteral("OSTREL_KORVANTA")});
    ASSERT_TRUE(program.waitForStarted(5000));
    QString window;
    ASSERT_TRUE(
        waitUntil([&] { return !(window = shownWindow(QStringLiteral("^OSTREL Clipwell$"))).isEmpty(); }, 20000))
        << "the window came";
    waitUntil([] { return false; }, 500);  // its first paint
    x11(QStringLiteral("xdotool"), {"windowactivate", "--sync", window});
    x11(QStringLiteral("xdotool"),
        {"mousemove", "--window", window, QString::number(checkUrl.x()), QString::number(checkUrl.y()), "click", "1"});
    QString box;
    ASSERT_TRUE(waitUntil([&] { return !(box = shownWindow(QStringLiteral("^WARNING"))).isEmpty(); }, 10000))
        << "no warning box";
    const QString name = x11(QStringLiteral("xprop"), {"-id", box, "_NET_WM_NAME"});
    EXPECT_EQ(name.toStdString(), "_NET_WM_NAME(UTF8_STRING) = \"WARNING\"");
    // room for the title beside the frame's icon and buttons
    const QString size = x11(QStringLiteral("xdotool"), {"getwindowgeometry", box});
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Geometry: (\\d+)x")).match(size);
    ASSERT_TRUE(m.hasMatch()) << size.toStdString();
    EXPECT_GE(m.captured(1).toInt(), 240) << "a box too narrow for its title";
    waitUntil([] { return false; }, 500);
    const QString shots = QStringLiteral(OSTREL_TEST_BIN_DIR "/../../screenshots");
    QDir().mkpath(shots);
    QGuiApplication::primaryScreen()->grabWindow(0).save(shots + QStringLiteral("/ostrelvid-warning.png"));
    program.terminate();
    EXPECT_TRUE(program.waitForFinished(10000));
}
