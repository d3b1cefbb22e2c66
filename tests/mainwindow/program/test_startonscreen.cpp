// The start on an X server with a window manager (wm.sh runs the tests under openbox): the real
// program's splash as the screen shows it at a start-up step, three starts in a row of the real
// program with a demo song in its profile, the window made in the test process losing the
// activation to another X client and taking it back, and the main loop once the window shows.
#include <gtest/gtest.h>

#include <algorithm>

#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QThread>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include "controllers/controllerset.h"
#include "engine/audiobase.h"
#include "base/psoundconfig.h"
#include "base/microsf.h"
#include "mainwindow/form/formbuilder.h"
#include "mainwindow/form/formdata.h"
#include "library/tmsql.h"
#include "library/tsqlitedatabase.h"
#include "mainwindow/views/firstexposure.h"
#include "mainwindow/views/splashlink.h"
#include "snkins/dialogs/tsplashform.h"
#include "snkins/quor/tquorswitch1.h"
#include "tests/controllers/definitionxml.h"
#include "tests/controllers/hiddevice.h"
#include "tests/engine/deck/deckrig.h"
#include "tests/mainwindow/support/activationcheck.h"
#include "tests/mainwindow/support/configdialogrig.h"
#include "tests/mainwindow/support/privatehome.h"
#include "tests/mainwindow/support/windowrig.h"
#include "tests/mainwindow/support/xresolution.h"
#include "tests/support/jackserver.h"
#include "library/panels/librarypanel.h"
#include "mainwindow/explorerpanelview.h"
#include "mainwindow/logic/paneltextsize.h"
#include "mainwindow/songpanelviews.h"
#include "snkins/quor/tquorgrid.h"
#include "snkins/quor/tquorpanel.h"
#include "snkins/vr/tvrledclock.h"
#include "snkins/vr/tvrquorangularmeter.h"

namespace {

// An X tool's standard output, trimmed; empty when it failed. The event loop runs meanwhile.
QString x11(const QString& tool, const QStringList& args)
{
    QProcess p;
    p.start(tool, args);
    if (!p.waitForStarted(5000)) return {};
    waitUntil([&] { return p.state() == QProcess::NotRunning; }, 15000);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return {};
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

// The id of a shown window whose name is `name` exactly, 0 while there is none.
WId shownWindow(const QString& name)
{
    const QString ids = x11(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name",
                                                        QLatin1Char('^') + QRegularExpression::escape(name) + '$'});
    return ids.isEmpty() ? 0 : WId(ids.split(QLatin1Char('\n')).first().toULongLong());
}

// The real program, started as a user starts it, in a private home with `env` added.
struct Program {
    explicit Program(const PrivateHome& home, const QStringList& env = {})
    {
        QProcessEnvironment e = home.environment();
        for (const QString& kv : env) e.insert(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1));
        p.setProcessEnvironment(e);
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(QStringLiteral(OSTREL_PROGRAM), {});
        p.waitForStarted(5000);
    }
    ~Program()
    {
        if (p.state() == QProcess::NotRunning) return;
        p.terminate();
        if (!p.waitForFinished(10000)) {
            p.kill();
            p.waitForFinished(5000);
        }
    }
    bool running() const { return p.state() == QProcess::Running; }
    QProcess p;
};

QImage grabWindow(WId id)
{
    return QGuiApplication::primaryScreen()->grabWindow(id).toImage().convertToFormat(QImage::Format_RGB32);
}

// The share of the picture's pixels (its fuchsia ones apart: they are cut out of the window)
// that the grab shows within `tolerance` in each channel.
double sameShare(const QImage& own, const QImage& grabbed, int tolerance)
{
    if (own.size() != grabbed.size()) return 0;
    const QImage a = own.convertToFormat(QImage::Format_RGB32);
    long counted = 0, same = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = grabbed.pixel(x, y);
            if (p == qRgb(255, 0, 255)) continue;
            ++counted;
            same += std::abs(qRed(p) - qRed(q)) <= tolerance && std::abs(qGreen(p) - qGreen(q)) <= tolerance &&
                    std::abs(qBlue(p) - qBlue(q)) <= tolerance;
        }
    return counted ? double(same) / counted : 0;
}

int colours(const QImage& image)
{
    QSet<QRgb> seen;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) seen.insert(image.pixel(x, y));
    return int(seen.size());
}

}  // namespace

// The start held at a step: the splash's X window, grabbed by its id, shows what the splash
// paints for that step (its own picture), the step's text included, and not the screen's
// background. Two steps, each with its own text.
TEST(StartOnScreen, TheSplashIsOnTheScreenAtEachStep)
{
    windowApp("xcb");
    std::vector<QImage> shown;
    for (const char* step : {"Connecting Database...", "Initialize Deck A..."}) {
        SCOPED_TRACE(step);
        PrivateHome home;
        const QString hold = home.tmp() + QStringLiteral("/hold");
        Program program(home,
                        {QStringLiteral("OSTREL_SPLASH_HOLD=") + QLatin1String(step),
                         QStringLiteral("OSTREL_SPLASH_HOLD_FILES=") + hold,
                         QStringLiteral("JACK_DEFAULT_SERVER=ostrel-none"), QStringLiteral("JACK_NO_START_SERVER=1")});
        ASSERT_TRUE(waitUntil([&] { return QFile::exists(hold + QStringLiteral(".id")); }, 30000)) << "the step came";
        waitUntil([] { return false; }, 300);
        QFile idFile(hold + QStringLiteral(".id"));
        ASSERT_TRUE(idFile.open(QIODevice::ReadOnly));
        const WId id = WId(idFile.readAll().toULongLong());
        const QImage own(hold + QStringLiteral(".png"));
        ASSERT_FALSE(own.isNull());
        const QImage grabbed = grabWindow(id);
        grabbed.save(home.tmp() + QStringLiteral("/grabbed.png"));
        ASSERT_EQ(grabbed.size(), own.size());
        EXPECT_GE(sameShare(own, grabbed, 24), 0.98) << "the screen shows the splash's picture of the step";
        EXPECT_GE(colours(grabbed), 64) << "not the background of the screen";
        // the step's text as painted: the right-aligned label left of the progress bar
        const QRect text(280, 273, 274, 17);
        EXPECT_GE(sameShare(own.copy(text), grabbed.copy(text), 24), 0.99);
        shown.push_back(grabbed.copy(text));
        QFile(hold + QStringLiteral(".go")).open(QIODevice::WriteOnly);
        EXPECT_TRUE(waitUntil([&] { return shownWindow(QStringLiteral("OSTRELKORVANTA v2.0")) != 0; }, 30000))
            << "the start went on";
    }
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_LT(sameShare(shown[0], shown[1], 24), 0.95) << "each step shows its own text";
}

// A demo song in the profile: the program starts, runs until it is closed (through the window
// manager, as a user closes it) and ends well, three times in a row; CURRENT holds the song once.
TEST(StartOnScreen, ThreeStartsWithADemoSongEachEndOnlyWhenClosed)
{
    windowApp("xcb");
    JackServer jack;
    ASSERT_TRUE(jack.startWhenFree()) << "no JACK server";
    PrivateHome home;
    const QString profile = home.profile();
    ASSERT_TRUE(QDir().mkpath(profile + QStringLiteral("demosongs")));
    ASSERT_TRUE(deckrig::tone(profile + QStringLiteral("demosongs/Demo Band - Demo Song.wav"), 44100, 5, 440, 0.3));
    {
        Tmsql sql(profile + QStringLiteral("korvanta.db"));
        sql.db().ExecSQL(
            QStringLiteral("UPDATE config SET devicemode = 0, workmode = 1, asnum1 = 0, asname1 = 'system'"));
    }
    for (int start = 1; start <= 3; ++start) {
        SCOPED_TRACE(start);
        Program program(home);
        WId window = 0;
        ASSERT_TRUE(
            waitUntil([&] { return (window = shownWindow(QStringLiteral("OSTRELKORVANTA v2.0"))) != 0; }, 30000))
            << "the window came";
        waitUntil([] { return false; }, 3000);
        ASSERT_TRUE(program.running()) << "exit code " << program.p.exitCode();
        EXPECT_EQ(shownWindow(QStringLiteral("Configuration")), WId(0)) << "the JACK output started";
        // closed as a user closes a window: the window manager's close (Alt+F4)
        x11(QStringLiteral("xdotool"), {"windowactivate", "--sync", QString::number(window)});
        x11(QStringLiteral("xdotool"), {"key", "--clearmodifiers", "alt+F4"});
        ASSERT_TRUE(waitUntil([&] { return !program.running(); }, 20000)) << "the close ended it";
        EXPECT_EQ(program.p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.p.exitCode(), 0);
    }
    Tmsql sql(profile + QStringLiteral("korvanta.db"));
    EXPECT_EQ(sql.db().GetTableValue(QStringLiteral("SELECT COUNT(*) FROM songs WHERE Tipo = 1 AND fichero LIKE ?"),
                                     {QStringLiteral("%Demo Song.wav")}),
              1);
}

// The window made in the test process, a HID controller configured: the start is one
// activation (4 enumerations: each driver made, one set-up of two); the activation given to
// another X client and taken back runs the every-activation steps alone, each time: one set-up,
// the fixed-mode text flags cleared, the main loop on; no driver made, no dialog, no view restored.
TEST(StartOnScreen, AReturnFromAnotherClientIsOneActivation)
{
    windowApp("xcb");
    WindowRig rig(
        [](const QString& profile) {
            QDir().mkpath(profile + QStringLiteral("Devices/hid"));
            QFile f(profile + QStringLiteral("Devices/hid/deck.xml"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(definition({{"INPUT", "9", "144", "BTNPLAYA", "127"}}));
            f.close();
            Tmsql sql(profile + QStringLiteral("korvanta.db"));
            sql.db().ExecSQL(QStringLiteral("UPDATE config SET hid = 'deck.xml', porthid = 'Deck'"));
        },
        true, [](WindowRig& r) { r.hid.plug(device("/dev/hidraw4", "Deck", 20, 3)); });
    Tform1& f = *rig.form;
    closeFirstActivationDialog(f);
    ASSERT_TRUE(waitUntil([&] { return f.isActiveWindow(); }, 10000)) << "the window manager gave the window the focus";
    waitUntil([] { return false; }, 500);
    QProcess other;
    other.start(QStringLiteral("xmessage"), {"-title", "ostrel other client", "another program"});
    ASSERT_TRUE(other.waitForStarted(5000));
    WId otherId = 0;
    ASSERT_TRUE(waitUntil([&] { return (otherId = shownWindow(QStringLiteral("ostrel other client"))) != 0; }, 10000));
    checkReturns(rig, [&] {
        x11(QStringLiteral("xdotool"), {"windowactivate", "--sync", QString::number(otherId)});
        ASSERT_TRUE(waitUntil([&] { return !f.isActiveWindow(); }, 10000)) << "the other client took the focus";
        x11(QStringLiteral("xdotool"), {"windowactivate", "--sync", QString::number(f.winId())});
        ASSERT_TRUE(waitUntil([&] { return f.isActiveWindow(); }, 10000)) << "the window took it back";
        waitUntil([] { return false; }, 300);
    });
    other.kill();
    other.waitForFinished(5000);
}

// The window manager gives the splash the focus as it maps it; a start of a second or more (the
// engine, the library) leaves that notice unread until the start has ended, after the window was
// shown and the splash hidden. Here the splash is shown without taking the focus, and the notice
// is sent through the X server right after the start, so that its order does not hang on when
// the window manager's own would have come in.
namespace {
void splashFocusedLate(QWidget& splash)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return;
    xcb_focus_in_event_t e{};
    e.response_type = XCB_FOCUS_IN;
    e.detail = XCB_NOTIFY_DETAIL_NONLINEAR;
    e.event = xcb_window_t(splash.winId());
    e.mode = XCB_NOTIFY_MODE_NORMAL;
    xcb_send_event(c, 0, e.event, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e));
    xcb_flush(c);
}
}  // namespace

// The start as the program makes it: the kit's splash shown, the window made once the splash
// is exposed. Half a second after the window shows, the main loop runs (the jog wheels answer
// the mouse), with the update check at the start and without it: the check's end, about a
// second later, would switch the loop on in any case.
TEST(StartOnScreen, TheMainLoopRunsHalfASecondAfterTheWindowShows)
{
    windowApp("xcb");
    for (const int check : {0, 1}) {
        SCOPED_TRACE(check ? "update check on" : "update check off");
        std::unique_ptr<Tsplashform> splash;
        std::unique_ptr<SplashLink> link;
        WindowRig rig(
            [check](const QString& profile) {
                QDir().mkpath(profile);
                Tmsql sql(profile + QStringLiteral("korvanta.db"));
                sql.db().ExecSQL(QStringLiteral("UPDATE config SET micout = %1").arg(check));
            },
            true,
            [&](WindowRig& r) {
                splash = std::make_unique<Tsplashform>();
                splash->setAttribute(Qt::WA_ShowWithoutActivating);
                splash->show();
                link = std::make_unique<SplashLink>(splash.get());
                r.realSplash = link.get();
                // as the program does: the window made once the splash is on the screen
                r.makeWhen = [&](std::function<void()> make) {
                    afterExposure(splash->windowHandle(), [&splash, make = std::move(make)] {
                        make();
                        splashFocusedLate(*splash);
                    });
                };
            });
        ASSERT_TRUE(rig.form);
        Tform1& f = *rig.form;
        ASSERT_EQ(f.adj->soundcfg->micout, check);
        closeFirstActivationDialog(f);
        ASSERT_TRUE(f.isVisible());
        EXPECT_FALSE(splash->isVisible()) << "the splash went when the window showed";
        waitUntil([] { return false; }, 500);
        EXPECT_TRUE(f.mainRunning());
    }
}

// F5 held two seconds through the X server (xdotool keydown, keyup), keyboard control on: the X
// server repeats it as release and press pairs with one timestamp, which Qt flags as auto-repeat
// only now and then. The dispatcher gets one press and one release. Skipped when the X server
// sent no repeats.
TEST(StartOnScreen, AHeldKeyIsOnePressAndOneRelease)
{
    windowApp("xcb");
    WindowRig rig([](const QString& profile) {
        QDir().mkpath(profile + QStringLiteral("Devices"));
        QFile map(profile + QStringLiteral("Devices/teclado.key"));
        ASSERT_TRUE(map.open(QIODevice::WriteOnly));
        map.write(definition({{"INPUT", "116", "144", "BTNTIMEFXMASA", "127"}}));  // F5: deck A's length up
    });
    Tform1& f = *rig.form;
    closeFirstActivationDialog(f);
    ASSERT_TRUE(waitUntil([&] { return f.isActiveWindow(); }, 10000)) << "the window manager gave the window the focus";
    f.VsButton3Click(nullptr);
    ASSERT_TRUE(f.set->keyboard.usekeyboard);
    // the F5 events as the window system delivers them, before any filter of the window's
    struct Counter : QObject {
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (o->isWindowType() && e->spontaneous() &&
                (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) &&
                static_cast<QKeyEvent*>(e)->key() == Qt::Key_F5) {
                ++(e->type() == QEvent::KeyPress ? presses : releases);
                flagged += static_cast<QKeyEvent*>(e)->isAutoRepeat() && e->type() == QEvent::KeyPress;
            }
            return false;
        }
        int presses = 0, releases = 0, flagged = 0;
    } raw;
    qApp->installEventFilter(&raw);
    DispatcherState& s = f.set->state;
    s.lo1 = 4;
    const auto xdotool = [](const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral("xdotool"), args);
        return waitUntil([&] { return p.state() == QProcess::NotRunning; }, 10000) && p.exitCode() == 0;
    };
    ASSERT_TRUE(xdotool({"keydown", "F5"}));
    waitUntil([] { return false; }, 2000);
    ASSERT_TRUE(xdotool({"keyup", "F5"}));
    ASSERT_TRUE(waitUntil([&] { return raw.releases == raw.presses && !f.set->keyboard.holding(); }, 5000));
    qApp->removeEventFilter(&raw);
    std::fprintf(stderr, "F5 held: %d presses and %d releases from the X server, %d presses flagged as repeats by Qt\n",
                 raw.presses, raw.releases, raw.flagged);
    if (raw.presses < 3) GTEST_SKIP() << "the X server repeated the key " << raw.presses - 1 << " times";
    EXPECT_EQ(s.lo1, 5) << "one press";
    EXPECT_EQ(f.set->bp.accion, 177);
    EXPECT_EQ(f.set->bp.valor, 0) << "and its release";
}

namespace {

// A control's designed rectangle in the window: its place in the form data as the narrow width
// mode and the deck view `view` set it, its parents' places added.
QRect designedRect(const FormData& data, const QString& view, const QString& name)
{
    const FormData::Control* c = data.control(name);
    if (!c || c->name == QLatin1String("form1") || c->name == data.surfaceName()) return QRect();
    QRect r = c->rect;
    for (const QString& v : {QStringLiteral("Narrow"), view}) {
        const FormData::View* mode = data.view(v);
        const QMap<QString, QString>* keys = mode ? mode->find(c->name) : nullptr;
        if (!keys) continue;
        if (keys->contains(QStringLiteral("Rect"))) {
            const QStringList p = keys->value(QStringLiteral("Rect")).split(QLatin1Char(','));
            r = QRect(p[0].toInt(), p[1].toInt(), p[2].toInt(), p[3].toInt());
        }
        if (keys->contains(QStringLiteral("Top"))) r.moveTop(keys->value(QStringLiteral("Top")).toInt());
    }
    return r.translated(designedRect(data, view, c->parent).topLeft());
}

}  // namespace

// The X server's resolution (Xft.dpi, OSTREL_TEST_XFT_DPI, 120 when unset), set before the
// application connects: the splash and the configuration dialog, with the places and sizes of
// what they hold, are their designed sizes times 120/157 in device-independent pixels at exactly
// 120 pixels per inch, and the designed sizes at 96, 144 and 168; Qt's own scaling by the
// resolution over 96 comes on top on the screen.
TEST(StartOnScreen, TheSplashAndTheDialogTakeTheScreensResolution)
{
    const int dpi = testResolution();
    connectAtResolution(dpi);
    if (HasFatalFailure()) return;

    const auto scaled = [dpi](int v) { return dpi == 120 ? v * 120.0 / 157.0 : double(v); };
    const auto near = [&](const QRect& got, const QRect& designed, const char* what, double tolerance = 1.0) {
        SCOPED_TRACE(what);
        EXPECT_NEAR(got.x(), scaled(designed.x()), tolerance);
        EXPECT_NEAR(got.y(), scaled(designed.y()), tolerance);
        EXPECT_NEAR(got.width(), scaled(designed.width()), tolerance);
        EXPECT_NEAR(got.height(), scaled(designed.height()), tolerance);
    };

    auto* splash = new Tsplashform();
    splash->show();
    ASSERT_TRUE(waitUntil(
        [&] { return splash->isVisible() && splash->windowHandle() && splash->windowHandle()->isExposed(); }, 10000));
    near(QRect(QPoint(), splash->size()), QRect(0, 0, 679, 321), "the splash");
    near(splash->Loading->geometry(), QRect(280, 273, 274, 17), "its step text");
    near(splash->sp1->geometry(), QRect(560, 277, 104, 9), "its progress bar");
    EXPECT_NEAR(splash->Loading->font().pixelSize(), scaled(12), 1.0);
    EXPECT_EQ(splash->Image1->hasScaledContents(), dpi == 120) << "the picture drawn to its box";
    // the X window: the size in device-independent pixels times Qt's own scale
    const QString info = x11(QStringLiteral("xwininfo"), {"-id", QString::number(splash->winId())});
    const QRegularExpressionMatch w = QRegularExpression(QStringLiteral("Width: (\\d+)")).match(info);
    ASSERT_TRUE(w.hasMatch()) << qPrintable(info);
    EXPECT_NEAR(w.captured(1).toInt(), scaled(679) * dpi / 96.0, 2.0);
    delete splash;

    WindowRig rig;
    Tform1& f = *rig.form;
    // the first activation's dialog when no output started, else the configuration button's
    if (!f.showpanel && !f.deviceGone) openConfigDialog(f);
    ASSERT_TRUE(waitUntil([&] { return Tfnewconfig::fnewconfig() && Tfnewconfig::fnewconfig()->isVisible(); }));
    Tfnewconfig* d = Tfnewconfig::fnewconfig();
    ASSERT_TRUE(waitUntil([&] { return d->pagesBuilt(); }, 15000));
    near(QRect(QPoint(), d->size()), QRect(0, 0, 939, 660), "the dialog");
    near(d->JvHTButton2->geometry(), QRect(20, 628, 120, 24), "its OK");
    near(d->JvHTButton1->geometry(), QRect(939 - 140, 628, 120, 24), "its CANCEL");
    // the device row as the work mode places it once the model has filled
    ASSERT_LT(d->model().audio.mode, 5);
    // (its least height is the style sheet's, whose paddings round to whole pixels)
    near(d->dev[0]->geometry(), QRect(120, 70, 312, 26), "the device row", 1.5);
    // the text size its style sheet gives (Qt's own scale comes on top on the screen)
    EXPECT_NEAR(d->JvHTButton2->font().pixelSize(), scaled(12), 1.0);
    d->model().cancel();
    ASSERT_TRUE(waitUntil([&] { return !f.configBridge->open(); }));
}

// The main window at the X server's resolution on a 1024 x 768 screen: at exactly 120 pixels
// per inch it is its designed width times 120/157 in device-independent pixels (Qt's own 1.25
// on top: 978 pixels on the screen), its controls at their designed places and sizes times
// 120/157, inside the screen, painted where they stand, and no see-through key colour shows;
// at 96, 144 and 168 the designed sizes.
TEST(StartOnScreen, TheWindowTakesTheScreensResolution)
{
    const int dpi = testResolution();
    connectAtResolution(dpi);
    if (HasFatalFailure()) return;
    const double dpr = QGuiApplication::primaryScreen()->devicePixelRatio();
    const auto scaled = [dpi](int v) { return dpi == 120 ? v * 120.0 / 157.0 : double(v); };

    WindowRig rig;
    Tform1& f = *rig.form;
    closeFirstActivationDialog(f);
    ASSERT_TRUE(waitUntil([&] { return f.isVisible() && f.windowHandle() && f.windowHandle()->isExposed(); }, 10000));
    // the normal width, or in the wide mode the screen's width up to the wide maximum
    const int screenWidth = QGuiApplication::primaryScreen()->geometry().width();
    const double width = f.form().wide() ? std::clamp(double(screenWidth), scaled(1024), scaled(1280)) : scaled(1024);
    EXPECT_NEAR(f.width(), width, 1.0) << "the window's width";
    EXPECT_EQ(f.height(), QGuiApplication::primaryScreen()->availableGeometry().height()) << "as high as the work area";
    // on this screen the window fits at 96 and 120 pixels per inch only
    const bool fits = dpi <= 120;

    const FormData designed(FormBuilder::defaultFormData());
    const QString view = f.form().currentView();
    // the screen's picture of the window, in the screen's pixels
    waitUntil([] { return false; }, 500);
    QImage shot;
    if (fits) {
        shot = QGuiApplication::primaryScreen()->grabWindow(f.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(shot.isNull());
        EXPECT_NEAR(shot.width(), f.width() * dpr, 2.0) << "the window on the screen";
    }
    const QRgb window = qRgb(0x21, 0x21, 0x21);
    // deck B's jog wheel stays hidden on its picture in the background until a preset shows it:
    // its size is judged
    for (const char* name : {"btnplay1", "btnplay2", "display1grande", "trackfrequency2", "vrWheelb"}) {
        SCOPED_TRACE(name);
        QWidget* w = f.form().control(QString::fromLatin1(name));
        ASSERT_NE(w, nullptr);
        const QRect d = designedRect(designed, view, QString::fromLatin1(name));
        const QRect got(w->mapTo(&f, QPoint(0, 0)), w->size());
        EXPECT_NEAR(got.width(), scaled(d.width()), 1.0);
        EXPECT_NEAR(got.height(), scaled(d.height()), 1.0);
        if (!w->isVisibleTo(&f)) continue;
        // each level of parents rounds its own place
        EXPECT_NEAR(got.x(), scaled(d.x()), 2.0);
        EXPECT_NEAR(got.y(), scaled(d.y()), 2.0);
        if (!fits) continue;
        const QRect onScreen(w->mapToGlobal(QPoint(0, 0)) * dpr, w->size() * dpr);
        EXPECT_LE(onScreen.right(), 1023) << "inside a 1024-pixel screen";
        // painted there: most of its pixels are not the window's colour
        const QRect in = QRect(got.topLeft() * dpr, got.size() * dpr).intersected(shot.rect());
        ASSERT_FALSE(in.isEmpty());
        int painted = 0;
        for (int y = in.top(); y <= in.bottom(); ++y)
            for (int x = in.left(); x <= in.right(); ++x) painted += shot.pixel(x, y) != window;
        EXPECT_GT(painted, in.width() * in.height() / 2) << "of " << in.width() * in.height() << " pixels";
    }
    // the key colour (fuchsia) and colours blended with it show nowhere
    int keyed = 0;
    for (int y = 0; y < shot.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
        for (int x = 0; x < shot.width(); ++x)
            keyed += qRed(line[x]) > 160 && qBlue(line[x]) > 160 &&
                     qGreen(line[x]) < qMin(qRed(line[x]), qBlue(line[x])) / 2;
    }
    EXPECT_EQ(keyed, 0) << "pixels of the key colour on the screen";
}

namespace {

// The rows of `image` holding a pixel that `ink` accepts: first and last, {-1, -1} when none.
template <class Ink>
std::pair<int, int> inkedRows(const QImage& image, Ink ink)
{
    int first = -1, last = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (ink(image.pixel(x, y))) {
                if (first < 0) first = y;
                last = y;
                break;
            }
    return {first, last};
}

// The height in pixels of `text` as `font` inks it, light on dark.
int inkHeight(const QFont& font, const QString& text)
{
    QImage image(QFontMetrics(font).horizontalAdvance(text) + 8, QFontMetrics(font).height() + 8, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(4, 4 + QFontMetrics(font).ascent(), text);
    p.end();
    const auto [top, bottom] = inkedRows(image, [](QRgb c) { return qGray(c) > 128; });
    return top < 0 ? 0 : bottom - top + 1;
}

}  // namespace

// The mixer's LED clocks and the jog wheels' needle meters at the X server's resolution, as
// each paints itself: the hours and minutes inside the clock's round face, and the deck's
// state word above the times under the hub, clear of them.
TEST(StartOnScreen, TheClocksAndTheMetersReadWholeAtTheScreensResolution)
{
    const int dpi = testResolution();
    connectAtResolution(dpi);
    if (HasFatalFailure()) return;
    const auto scaled = [dpi](int v) { return dpi == 120 ? v * 120.0 / 157.0 : double(v); };

    WindowRig rig;
    Tform1& f = *rig.form;
    closeFirstActivationDialog(f);
    for (const char* name : {"VrLedClock1", "VrLedClock2"}) {
        SCOPED_TRACE(name);
        auto* clock = qobject_cast<TVrLedClock*>(f.form().control(QString::fromLatin1(name)));
        ASSERT_NE(clock, nullptr);
        EXPECT_NEAR(clock->width(), scaled(64), 1.0);
        clock->SetActive(false);
        // the widest digits
        clock->SetHours(8);
        clock->SetMinutes(8);
        ASSERT_EQ(clock->TimeText(), "08:08");
        const QImage image = clock->RenderImage().convertToFormat(QImage::Format_RGB32);
        const QRgb back = image.pixel(0, 0);
        // the columns the digits' dots light, counted in runs: four digits and the colon
        const double a = image.width() / 2.0, b = image.height() / 2.0;
        int runs = 0, runStart = 0, left = -1, right = -1, outside = 0;
        bool inRun = false;
        for (int x = 0; x < image.width(); ++x) {
            bool lit = false;
            for (int y = 0; y < image.height(); ++y) {
                const QRgb c = image.pixel(x, y);
                if (qGray(c) <= qGray(back) + 40) continue;
                lit = true;
                const double dx = (x + 0.5 - a) / a, dy = (y + 0.5 - b) / b;
                outside += dx * dx + dy * dy > 1;
            }
            if (lit && !inRun) runStart = x;
            // a digit is a run of lit columns wider than a third of the face's height
            if (!lit && inRun) runs += x - runStart >= image.height() / 6;
            if (lit) right = x, left = left < 0 ? x : left;
            inRun = lit;
        }
        EXPECT_EQ(runs, 4) << "four digits apart";
        EXPECT_GE(left, 1) << "the first digit whole";
        EXPECT_LE(right, image.width() - 2) << "the last digit whole";
        EXPECT_EQ(outside, 0) << "lit pixels outside the round face";
        // as wide as the face allows: at least half the clock
        EXPECT_GT(right - left, image.width() / 2);
    }

    for (const char* name : {"vu1", "vu2"}) {
        SCOPED_TRACE(name);
        auto* meter = qobject_cast<TVrQuorAngularMeter*>(f.form().control(QString::fromLatin1(name)));
        ASSERT_NE(meter, nullptr);
        EXPECT_NEAR(meter->width(), scaled(89), 1.0);
        // the state word in its colour; the times under it in theirs
        KitFont word = meter->Font();
        word.Color = 0x1CD089;
        meter->SetFont(word);
        meter->SetCaption(QStringLiteral("PLAY"));
        meter->setremain(QStringLiteral("0:01:26:05"));
        meter->setelapsed(QStringLiteral("0:00:03:94"));
        const QImage image = meter->RenderImage().convertToFormat(QImage::Format_RGB32);
        const auto green = [](QRgb c) {
            return qGreen(c) > 120 && qGreen(c) > qRed(c) + 40 && qGreen(c) > qBlue(c) + 60;
        };
        const auto grey = [](QRgb c) {
            return qRed(c) > 170 && std::abs(qRed(c) - qGreen(c)) < 12 && std::abs(qRed(c) - qBlue(c)) < 12;
        };
        // the word's pixels: between the scale's arc and the hub
        const QImage wordArea = image.copy(0, image.height() / 4, image.width(), image.height() / 4);
        const auto [top, bottom] = inkedRows(wordArea, green);
        ASSERT_GE(top, 0) << "the state word is painted";
        int letters = 0;
        for (int y = 0; y < wordArea.height(); ++y)
            for (int x = 0; x < wordArea.width(); ++x) letters += green(wordArea.pixel(x, y));
        EXPECT_GE(letters, 12) << "the word's pixels";
        // the remaining time starts below the word
        const QImage timeArea = image.copy(0, image.height() / 2, image.width(), image.height() / 2);
        const auto [timeTop, timeBottom] = inkedRows(timeArea, grey);
        ASSERT_GE(timeTop, 0) << "the times are painted";
        EXPECT_LT(image.height() / 4 + bottom, image.height() / 2 + timeTop) << "the word clear of the times";
    }
}

// The library panels under the decks at the X server's resolution: at exactly 120 pixels per
// inch their row heights, fonts and widths are the designed ones times 120/157, as the decks
// above them; at 96, 144 and 168 the designed ones.
TEST(StartOnScreen, TheLibraryPanelsTakeTheScreensResolution)
{
    const int dpi = testResolution();
    connectAtResolution(dpi);
    if (HasFatalFailure()) return;
    const auto scaled = [dpi](double v) { return dpi == 120 ? v * 120.0 / 157.0 : v; };

    WindowRig rig;
    Tform1& f = *rig.form;
    closeFirstActivationDialog(f);
    ASSERT_TRUE(waitUntil([&] { return f.isVisible() && f.windowHandle() && f.windowHandle()->isExposed(); }, 10000));
    ASSERT_TRUE(f.ep && f.ep2 && f.ep3);
    // the text size the window starts with
    const PanelTextSize text = PanelTextSize::of(2);
    const struct {
        LibraryPanelFrame* panel;
        const char* name;
        int treeWidth;
        int firstColumn;
    } panels[] = {{f.ep->panel(), "groups", 165, 38},
                  {f.ep3->panel(), "playlists", 165, 38},
                  {f.ep2->panel(), "explorer", 165, 38}};
    int shown = 0;
    for (const auto& p : panels) {
        SCOPED_TRACE(p.name);
        TquorGrid* sg = p.panel->sg;
        EXPECT_NEAR(sg->DefaultRowHeight(), scaled(text.rowHeight), 1.0) << "the rows' height";
        // the grid's text as painted: its capitals' height, against the designed font's
        QFont designed = sg->font();
        designed.setPointSize(text.font);
        EXPECT_NEAR(inkHeight(sg->font(), QStringLiteral("BPM")), scaled(inkHeight(designed, QStringLiteral("BPM"))),
                    1.0)
            << "the grid's text";
        // the tree's title as its label's font inks it
        QLabel* title = p.panel->pdt->tcaplabel;
        QFont titleFont(QStringLiteral("Arial"));
        titleFont.setPixelSize(15);
        titleFont.setBold(true);
        EXPECT_NEAR(inkHeight(title->font(), title->text()), scaled(inkHeight(titleFont, title->text())), 1.0)
            << "the title's letters";
        // the search label as painted, against the designed window font
        QLabel* search = p.panel->spSkinStdLabel1;
        EXPECT_NEAR(inkHeight(search->font(), search->text()), scaled(inkHeight(f.font(), search->text())), 1.0)
            << "the search label";
        // the widths: the tree beside the grid (in a panel shown), the grid's first column
        if (p.panel->pdt->isVisible() && !p.panel->xmpanel1->size().isEmpty()) {
            EXPECT_NEAR(p.panel->pdt->width(), scaled(p.treeWidth), 2.0) << "the tree's width";
            ++shown;
        }
        EXPECT_NEAR(sg->ColWidths(0), scaled(p.firstColumn), 1.0) << "the first column";
    }
    // on this screen at 168 pixels per inch the decks leave the browser area no room
    EXPECT_GE(shown, dpi < 168 ? 1 : 0) << "panels shown";
    // the folder tree's indentation (the style's, as a tree made here has it) and its 16-pixel icons
    const QTreeView plain;
    const TDirectoryTree2* tree = f.ep2->panel()->dt;
    ASSERT_TRUE(tree);
    EXPECT_NEAR(tree->indentation(), scaled(plain.indentation()), 1.0) << "the tree's indentation";
    EXPECT_NEAR(tree->iconSize().width(), scaled(16), 1.0) << "the tree's icons";
}
