// The configuration dialog and the program's boxes on an X server under a window manager
// (openbox, run by wm.sh), as a user meets them: every list of the dialog opens under its box;
// with the stored output missing at start, the boxes over the dialog answer Return and clicks
// given through the X server, the box on top first; CANCEL after switching to a driver with no
// device names the output row and pauses the playing deck. Every top-level window the program
// maps meanwhile, grabbed from the X server by its id within a second of mapping, shows its
// own picture. A box stays above its window when a second start raises the window.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QSet>
#include <QWindow>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "engine/audiobase.h"
#include "engine/carga.h"
#include "library/tmsql.h"
#include "snkins/dialogs/ttquormessage.h"
#include "snkins/quor/tquorswitch1.h"
#include "tests/engine/deck/deckrig.h"
#include "tests/mainwindow/support/configdialogrig.h"

namespace {

// The place of an X window on the screen, as the X server has it.
QRect xPlace(WId id)
{
    QProcess p;
    p.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(id)});
    if (!p.waitForFinished(5000)) return {};
    int x = 0, y = 0, w = 0, h = 0;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const QString v = line.section(QLatin1Char(':'), 1).trimmed();
        if (line.contains(QLatin1String("Absolute upper-left X"))) x = v.toInt();
        if (line.contains(QLatin1String("Absolute upper-left Y"))) y = v.toInt();
        if (line.trimmed().startsWith(QLatin1String("Width"))) w = v.toInt();
        if (line.trimmed().startsWith(QLatin1String("Height"))) h = v.toInt();
    }
    return QRect(x, y, w, h);
}

// The client windows the window manager manages, bottom first.
std::vector<WId> stacking()
{
    QProcess p;
    p.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    std::vector<WId> out;
    if (!p.waitForFinished(5000)) return out;
    const QString line = QString::fromUtf8(p.readAllStandardOutput()).section(QLatin1Char('#'), 1);
    for (const QString& id : line.split(QLatin1Char(','), Qt::SkipEmptyParts))
        out.push_back(WId(id.trimmed().toULongLong(nullptr, 16)));
    return out;
}

bool xdotool(const QStringList& args) { return QProcess::execute(QStringLiteral("xdotool"), args) == 0; }

// A click of the pointer at a point of the screen, through the X server.
bool clickAt(QPoint at)
{
    return xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                    QStringLiteral("click"), QStringLiteral("1")});
}

// A control's middle on the screen, as the X server places its window (the window's handle
// names the X window: a box taken over by a dialog is made anew, which the widget's own winId()
// does not follow).
QPoint xCentre(QWidget* w)
{
    QWidget* top = w->window();
    const WId id = top->windowHandle() ? top->windowHandle()->winId() : top->winId();
    return xPlace(id).topLeft() + w->mapTo(top, w->rect().center());
}

// Each top-level window the program maps, grabbed from the X server by its id 600 ms after it
// was shown, beside its own picture. What other windows of the program cover is left out.
class MappedWindows : public QObject {
public:
    struct Grab {
        QString name;
        bool uniform = true;
        double differing = 1;  // share of the compared pixels that differ from its own picture
        int compared = 0;
        int waited = 0;  // ms from the first grab to the judged one
    };
    explicit MappedWindows(QWidget* main) : main_(main) { qApp->installEventFilter(this); }
    ~MappedWindows() override { qApp->removeEventFilter(this); }
    std::vector<Grab> grabs;
    int pending = 0;  // grabs to come

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // a window of the program on the screen: its first exposure after it was mapped
        auto* window = qobject_cast<QWindow*>(o);
        if (e->type() == QEvent::Expose && window && window->isExposed() && !exposed_.contains(window->winId())) {
            QWidget* w = nullptr;
            for (QWidget* t : QApplication::topLevelWidgets())
                if (t->windowHandle() == window) w = t;
            if (w && w->windowType() != Qt::Popup && w->windowType() != Qt::ToolTip) {
                exposed_.insert(window->winId());
                QPointer<QWidget> shown(w);
                const WId id = window->winId();
                ++pending;
                QTimer::singleShot(600, this, [this, shown, id] { grab(shown, id, 25); });
            }
        }
        if (e->type() == QEvent::Hide && qobject_cast<QWindow*>(o)) exposed_.remove(static_cast<QWindow*>(o)->winId());
        return false;
    }

private:
    // `w` as mapped with the X window `id`, `tries` more times 200 ms apart while the X server
    // gives no picture of it or the program's windows stacked over it hide nearly all of it (the X
    // server keeps no picture of a hidden part; a loaded machine's window manager may restack
    // late); a window hidden or replaced meanwhile is not judged, one still hidden under the
    // others after the tries is judged one colour
    void grab(QPointer<QWidget> w, WId id, int tries, int waited = 0)
    {
        --pending;
        if (!w || !w->isVisible() || w->winId() != id) return;
        Grab g;
        g.name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
        const QImage screen =
            QGuiApplication::primaryScreen()->grabWindow(id).toImage().convertToFormat(QImage::Format_RGB32);
        if (screen.isNull() && tries > 0) {
            ++pending;
            QTimer::singleShot(200, this, [this, w, id, tries, waited] { grab(w, id, tries - 1, waited + 200); });
            return;
        }
        const QImage own = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect place = xPlace(w->winId());
        // the program's windows stacked over it (the window manager's order, bottom first)
        QRegion covered;
        const std::vector<WId> order = stacking();
        const auto at = std::find(order.begin(), order.end(), w->winId());
        for (QWidget* other : QApplication::topLevelWidgets())
            if (other != w && other->isVisible() && std::find(at, order.end(), other->winId()) != order.end())
                covered += xPlace(other->winId()).translated(-place.topLeft());
        if (const QString shots = qEnvironmentVariable("DIALOGSONWM_SHOTS"); !shots.isEmpty()) {
            screen.save(QStringLiteral("%1/%2-%3-x.png").arg(shots, g.name).arg(grabs.size()));
            own.save(QStringLiteral("%1/%2-%3-own.png").arg(shots, g.name).arg(grabs.size()));
        }
        bool any = false;
        QRgb first = 0;
        qint64 differing = 0, compared = 0;
        for (int y = 0; y < std::min(screen.height(), own.height()); ++y)
            for (int x = 0; x < std::min(screen.width(), own.width()); ++x) {
                if (covered.contains(QPoint(x, y))) continue;
                const QRgb a = screen.pixel(x, y), b = own.pixel(x, y);
                if (!any) first = a;
                any = true;
                if (a != first) g.uniform = false;
                ++compared;
                differing += std::abs(qRed(a) - qRed(b)) > 40 || std::abs(qGreen(a) - qGreen(b)) > 40 ||
                             std::abs(qBlue(a) - qBlue(b)) > 40;
            }
        const qint64 all = qint64(std::min(screen.height(), own.height())) * std::min(screen.width(), own.width());
        if (compared * 20 < all && tries > 0) {
            ++pending;
            QTimer::singleShot(200, this, [this, w, id, tries, waited] { grab(w, id, tries - 1, waited + 200); });
            return;
        }
        g.compared = int(compared);
        g.waited = waited;
        g.differing = compared ? double(differing) / double(compared) : 0;
        grabs.push_back(g);
    }
    QWidget* main_;
    QSet<WId> exposed_;  // windows exposed since they were mapped
};

// `f` on the UI thread, from the user's thread, waited for
template <class F>
auto onUi(F f) -> decltype(f())
{
    decltype(f()) r{};
    QMetaObject::invokeMethod(
        qApp, [&] { r = f(); }, Qt::BlockingQueuedConnection);
    return r;
}

// the program's message box open on the screen, the newest first; null when none
Ttquormessage* shownBox()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<Ttquormessage*>(w); b && b->isVisible() && b->waiting()) return b;
    return nullptr;
}

QMessageBox* shownQuestion()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) return b;
    return nullptr;
}

void expectPainted(const MappedWindows& mapped)
{
    EXPECT_GE(mapped.grabs.size(), 4u);
    for (const MappedWindows::Grab& g : mapped.grabs) {
        SCOPED_TRACE(g.name.toStdString());
        EXPECT_FALSE(g.uniform) << "one colour from the X server";
        EXPECT_LT(g.differing, 0.03) << "of " << g.compared << " pixels differ from its own picture";
    }
}

}  // namespace

namespace {

// The profile's stored ALSA device is gone: the first activation tells it and opens the dialog.
void storedAlsaDeviceGone(const QString& profile)
{
    QDir().mkpath(profile);
    Tmsql sql(profile + QStringLiteral("korvanta.db"));
    sql.db().ExecSQL(
        QStringLiteral("UPDATE config SET devicemode = 1, workmode = 1, dsnum1 = 999, dsname1 = 'gone_card'"));
}

// Each list of the dialog with entries, its page in front, opened: the list's window opens on
// the list's box as the X server places the dialog.
void listsOpenUnderTheirBoxes(Tfnewconfig* d)
{
    ASSERT_TRUE(waitUntil([&] { return d->isVisible() && xPlace(d->winId()).width() == d->width(); }));
    ASSERT_TRUE(waitUntil([&] { return d->pagesBuilt(); }));
    waitUntil([] { return false; }, 300);
    const QRect dialog = xPlace(d->winId());
    EXPECT_EQ(dialog.center(), QGuiApplication::primaryScreen()->geometry().center()) << "centred on the screen";
    int opened = 0;
    for (QComboBox* c : d->findChildren<QComboBox*>()) {
        if (c->count() == 0) continue;
        for (int i = 0; i < d->JvPageControl1->count(); ++i)
            if (d->JvPageControl1->widget(i)->isAncestorOf(c)) d->JvPageControl1->setCurrentIndex(i);
        QCoreApplication::processEvents();
        if (!c->isVisibleTo(d)) continue;
        SCOPED_TRACE(c->objectName().toStdString());
        const QRect box(dialog.topLeft() + c->mapTo(d, QPoint(0, 0)), c->size());
        c->showPopup();
        QWidget* popup = c->view()->window();
        ASSERT_TRUE(waitUntil([&] { return popup->isVisible() && xPlace(popup->winId()).isValid(); }));
        waitUntil([] { return false; }, 100);
        const QRect list = xPlace(popup->winId());
        EXPECT_LE(std::abs(list.left() - box.left()), 4)
            << "list at x " << list.left() << ", its box at " << box.left();
        EXPECT_TRUE(list.top() <= box.bottom() + 4 && list.bottom() >= box.top() - 4)
            << "list from y " << list.top() << " to " << list.bottom() << ", its box from " << box.top() << " to "
            << box.bottom();
        c->hidePopup();
        waitUntil([&] { return !popup->isVisible(); });
        ++opened;
    }
    EXPECT_GE(opened, 3);
}

}  // namespace

// The dialog the first activation opens (the stored output is gone), then the one the
// configuration button opens: every list opens under its box, the first time too.
TEST(DialogsOnWm, EveryListOpensUnderItsBox)
{
    WindowRig rig(storedAlsaDeviceGone, false);
    Tform1& f = *rig.form;
    f.show();
    ASSERT_TRUE(waitUntil([&] { return Tfnewconfig::fnewconfig() && Tfnewconfig::fnewconfig()->isVisible(); }, 20000));
    {
        SCOPED_TRACE("the first activation's dialog");
        listsOpenUnderTheirBoxes(Tfnewconfig::fnewconfig());
    }
    Tfnewconfig::fnewconfig()->model().cancel();
    ASSERT_TRUE(waitUntil([&] { return !f.configBridge->open() && !f.adj->devicesbusy(); }, 20000));
    Tfnewconfig* d = openConfigDialog(f);
    ASSERT_TRUE(d);
    {
        SCOPED_TRACE("the configuration button's dialog");
        listsOpenUnderTheirBoxes(d);
    }
    d->model().cancel();
}

// The stored ALSA device is gone at start: its box and the first activation's dialog. The box
// answers Return given through the X server; a box shown later over the dialog answers a click;
// with the dialog's question opened over a waiting box, Return answers the question on top and
// only then the box. Switched to JACK (no server) with deck A playing, CANCEL rebuilds on a
// driver with no device: the box names the output row and the deck reads paused. Every window
// mapped meanwhile shows its own picture.
TEST(DialogsOnWm, BoxesOverTheDialogAnswerTheirOwnInputAndEveryWindowPaints)
{
    WindowRig rig(storedAlsaDeviceGone, false, [](WindowRig& r) { r.realBoxes = true; });
    Tform1& f = *rig.form;
    MappedWindows mapped(&f);
    const QString tone = rig.dir.filePath(QStringLiteral("tone.wav"));
    ASSERT_TRUE(deckrig::tone(tone, 44100, 60, 440, 0.5));
    // The user's part runs on a thread of its own: the boxes wait in loops of their own on the
    // UI thread, which handles events meanwhile (this test's checks among them).
    std::atomic<bool> done{false};
    std::thread user([&] {
        const auto pause = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
        const auto poll = [&](const std::function<bool()>& what, int ms = 5000) {
            for (int waited = 0; waited < ms; waited += 50) {
                if (onUi(what)) return true;
                pause(50);
            }
            return false;
        };
        // the program's box with `text`, shown from its event loop; true once it is on the screen
        const auto boxLater = [&](const QString& text) {
            onUi([&] {
                QTimer::singleShot(0, &f, [&f, text] { f.ShowMessage(text); });
                return true;
            });
            const bool shown = poll([] { return shownBox() != nullptr; });
            pause(800);
            return shown;
        };
        const auto run = [&] {
            // the start's box, then the dialog over the window
            if (!poll([] { return shownBox() && Tfnewconfig::fnewconfig() && Tfnewconfig::fnewconfig()->isVisible(); },
                      20000))
                return ADD_FAILURE() << "no box and dialog at start";
            EXPECT_TRUE(onUi([] { return shownBox()->Label1->text().contains(QStringLiteral("gone_card")); }));
            pause(800);
            xdotool({QStringLiteral("key"), QStringLiteral("Return")});
            if (!poll([] { return !shownBox(); }, 3000)) return ADD_FAILURE() << "Return did not answer the box";

            // a box over the open dialog, answered by a click on Accept
            if (!boxLater(QStringLiteral("A box over the dialog !  "))) return ADD_FAILURE() << "no box";
            clickAt(onUi([] { return xCentre(shownBox()->bffd1); }));
            if (!poll([] { return !shownBox(); }, 3000)) return ADD_FAILURE() << "the click did not answer the box";

            // a box waits; the user clicks the dialog's JACK switch: its question opens over the box
            if (!boxLater(QStringLiteral("An older box !  "))) return ADD_FAILURE() << "no older box";
            clickAt(
                onUi([] { return xCentre(Tfnewconfig::fnewconfig()->findChild<QWidget*>(QStringLiteral("rdm1"))); }));
            if (!poll([] { return shownQuestion() != nullptr; }, 3000)) return ADD_FAILURE() << "no question";
            pause(800);
            xdotool({QStringLiteral("key"), QStringLiteral("Return")});  // No, the question's default
            if (!poll([] { return !shownQuestion(); }, 3000))
                return ADD_FAILURE() << "Return did not reach the question on top";
            EXPECT_TRUE(onUi([] { return shownBox() != nullptr; })) << "the older box still waits";
            pause(800);
            xdotool({QStringLiteral("key"), QStringLiteral("Return")});
            if (!poll([] { return !shownBox(); }, 3000))
                return ADD_FAILURE() << "the older box did not answer when it was on top again";
            EXPECT_TRUE(onUi([] { return Tfnewconfig::fnewconfig()->model().audio.rdm2; })) << "No kept ALSA";

            // CANCEL; deck A plays (into no device); the dialog again: JACK, Yes, CANCEL
            onUi([] {
                Tfnewconfig::fnewconfig()->model().cancel();
                return true;
            });
            if (!poll([&] { return !f.configBridge->open() && !f.adj->devicesbusy(); }, 20000))
                return ADD_FAILURE() << "closing";
            pause(500);
            while (onUi([] { return shownBox() != nullptr; })) {  // what the first rebuild had to say
                xdotool({QStringLiteral("key"), QStringLiteral("Return")});
                pause(500);
            }
            onUi([&] {
                dropOnDeck(&f, tone, 1);
                return true;
            });
            if (!poll([&] { return !f.loader.loading(1) && f.adj->carga1->loaded; }, 20000))
                return ADD_FAILURE() << "load";
            EXPECT_TRUE(onUi([&] {
                f.MouseDown(SurfaceButton::btnplay1);
                return f.adj->carga1->basseqfx->Fstatus == sPlay;
            }));
            onUi([&] { return pressConfigButton(f) != nullptr; });
            if (!poll([] { return Tfnewconfig::fnewconfig() && Tfnewconfig::fnewconfig()->isVisible(); }))
                return ADD_FAILURE() << "dialog";
            pause(800);
            clickAt(
                onUi([] { return xCentre(Tfnewconfig::fnewconfig()->findChild<QWidget*>(QStringLiteral("rdm1"))); }));
            if (!poll([] { return shownQuestion() != nullptr; }, 3000)) return ADD_FAILURE() << "no question";
            pause(800);
            clickAt(onUi([] { return xCentre(shownQuestion()->button(QMessageBox::Yes)); }));
            if (!poll([&] { return f.adj->stoppedcarga.load() && !Tfnewconfig::fnewconfig()->model().audio.waiting; }))
                return ADD_FAILURE() << "the switch";
            onUi([] {
                Tfnewconfig::fnewconfig()->model().cancel();
                return true;
            });
            if (!poll([] { return shownBox() != nullptr; }, 20000)) return ADD_FAILURE() << "no box after CANCEL";
            EXPECT_TRUE(onUi([] {
                return shownBox()->Label1->text().contains(QStringLiteral("for the output \"Device\""));
            })) << onUi([] { return shownBox()->Label1->text(); }).toStdString();
            EXPECT_TRUE(onUi([&] { return f.adj->carga1->basseqfx->Fstatus == sPause; })) << "deck A reads paused";
            pause(800);
            xdotool({QStringLiteral("key"), QStringLiteral("Return")});
            EXPECT_TRUE(poll([] { return !shownBox(); }, 3000));
        };
        run();
        done = true;
    });
    f.show();
    const bool ended = waitUntil([&] { return done.load(); }, 170000);
    if (!ended) {
        // let the user's thread go: every box answered
        for (int i = 0; i < 50 && !done; ++i) {
            if (Ttquormessage* b = shownBox()) b->bffd1Click();
            waitUntil([] { return false; }, 100);
        }
    }
    user.join();
    ASSERT_TRUE(ended);
    EXPECT_TRUE(waitUntil([&] { return mapped.pending == 0; }, 8000)) << "grabs still to come";
    expectPainted(mapped);
    for (const auto& g : mapped.grabs)
        std::fprintf(stderr, "mapped %s (judged %d ms after the first grab): %.4f of %d pixels differ%s\n",
                     qPrintable(g.name), g.waited, g.differing, g.compared, g.uniform ? ", one colour" : "");
}

// A box open on the window, then the configuration dialog, which takes the box over (as at a
// start whose JACK output did not start: "Can't start JACK Output !", then the dialog); then the
// program started a second time: the first copy restores and raises its window. In the window
// manager's stacking order the dialog stays over the window and the box over the dialog, and the
// box answers a click on Accept: with the window on top before, and with another program's window
// over it, which the window then comes over.
TEST(DialogsOnWm, ABoxStaysAboveItsWindowWhenASecondStartRaisesIt)
{
    WindowRig rig({}, true, [](WindowRig& r) { r.realBoxes = true; });
    Tform1& f = *rig.form;
    closeFirstActivationDialog(f);
    ASSERT_TRUE(waitUntil([&] { return f.isActiveWindow(); }, 10000)) << "the window manager gave the window the focus";
    const WId window = f.winId();
    // where `id` stands in the window manager's stacking order, bottom first; -1 not there
    const auto at = [](WId id) {
        const std::vector<WId> order = stacking();
        const auto it = std::find(order.begin(), order.end(), id);
        return it == order.end() ? -1 : int(it - order.begin());
    };
    std::atomic<bool> done{false};
    std::thread user([&] {
        const auto pause = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
        const auto poll = [&](const std::function<bool()>& what, int ms = 5000) {
            for (int waited = 0; waited < ms; waited += 50) {
                if (what()) return true;
                pause(50);
            }
            return false;
        };
        const auto round = [&](bool otherProgram) {
            SCOPED_TRACE(otherProgram ? "another program over the window" : "the window on top");
            onUi([&f] {
                QTimer::singleShot(0, &f, [&f] { f.ShowMessage(QStringLiteral("Can't start JACK Output !  ")); });
                return true;
            });
            if (!poll([] { return onUi([] { return shownBox() != nullptr; }); })) return ADD_FAILURE() << "no box";
            pause(500);
            // the dialog opened while the box waits takes the box over
            onUi([&f] { return pressConfigButton(f) != nullptr; });
            if (!poll([] {
                    return onUi([] { return Tfnewconfig::fnewconfig() && Tfnewconfig::fnewconfig()->isVisible(); });
                }))
                return ADD_FAILURE() << "no dialog";
            const WId dialog = onUi([] { return Tfnewconfig::fnewconfig()->winId(); });
            // the box's X window as it is now: the take-over makes it anew, which the widget's own
            // winId() does not follow
            const auto box = [] {
                return onUi([] {
                    return shownBox() && shownBox()->windowHandle() ? shownBox()->windowHandle()->winId() : WId(0);
                });
            };
            const auto inOrder = [&] { return at(window) >= 0 && at(dialog) > at(window) && at(box()) > at(dialog); };
            const auto where = [&] {
                return QStringLiteral("window at %1, dialog at %2, box at %3")
                    .arg(at(window))
                    .arg(at(dialog))
                    .arg(at(box()))
                    .toStdString();
            };
            if (!poll(inOrder))
                return ADD_FAILURE() << "the box did not come over the dialog over the window: " << where();
            QProcess other;
            WId otherId = 0;
            if (otherProgram) {
                other.start(QStringLiteral("xmessage"), {"-title", "ostrel other client", "another program"});
                if (!other.waitForStarted(5000)) return ADD_FAILURE() << "no xmessage";
                poll([&] {
                    QProcess search;
                    search.start(QStringLiteral("xdotool"),
                                 {"search", "--onlyvisible", "--name", "^ostrel other client$"});
                    search.waitForFinished(5000);
                    const QString ids = QString::fromLocal8Bit(search.readAllStandardOutput()).trimmed();
                    otherId = ids.isEmpty() ? 0 : WId(ids.split(QLatin1Char('\n')).first().toULongLong());
                    return otherId != 0 && at(otherId) > at(window);
                });
                if (at(otherId) <= at(window)) return ADD_FAILURE() << "the other program is not over the window";
            }
            const std::vector<WId> before = stacking();
            // the second start: the first copy restores and raises its window
            onUi([&f] {
                f.restoreAndRaise();
                return true;
            });
            if (otherProgram && !poll([&] { return at(window) > at(otherId); }, 10000))
                ADD_FAILURE() << "the window did not come over the other program";
            // the window manager's restacking seen, or given 3 s (over the window, nothing may move)
            if (!otherProgram) poll([&] { return stacking() != before; }, 3000);
            // a window manager under load may restack the others a moment later
            EXPECT_TRUE(poll(inOrder)) << where();
            if (otherProgram) {
                other.kill();
                other.waitForFinished(5000);
            }
            clickAt(onUi([] { return xCentre(shownBox()->bffd1); }));
            EXPECT_TRUE(poll([] { return onUi([] { return shownBox() == nullptr; }); }, 3000))
                << "Accept answered the box";
            onUi([] {
                if (Tfnewconfig* d = Tfnewconfig::fnewconfig()) d->model().cancel();
                return true;
            });
            poll([&] { return onUi([&] { return !f.configBridge->open(); }); });
        };
        round(false);
        round(true);
        // a box left waiting holds the UI thread's loop: it is answered
        while (onUi([] { return shownBox() != nullptr; })) {
            onUi([] {
                shownBox()->bffd1Click();
                return true;
            });
            pause(100);
        }
        done = true;
    });
    const bool ended = waitUntil([&] { return done.load(); }, 120000);
    if (!ended)
        for (int i = 0; i < 50 && !done; ++i) {
            if (Ttquormessage* b = shownBox()) b->bffd1Click();
            waitUntil([] { return false; }, 100);
        }
    user.join();
    ASSERT_TRUE(ended);
}
