// The main window made in the test process: a private HOME (entered before the QApplication),
// a profile folder of the test's own, fake splash, MIDI ports and sleep inhibitor, and an
// engine whose outputs nobody pulls. Notices for the user are recorded.
#pragma once

#include <QApplication>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QMimeData>
#include <QUrl>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <memory>

#include "controllers/controllerset.h"
#include "mainwindow/logic/splashview.h"
#include "mainwindow/tform1.h"
#include "platform/hid/fakehidbackend.h"
#include "platform/midi/fakemidibackend.h"
#include "platform/sys/sleepinhibitor.h"
#include "tests/mainwindow/support/privatehome.h"
#include "tests/support/waituntil.h"

class FakeSplash : public SplashView {
public:
    struct Step {
        QString text;
        int position;
    };
    void step(const QString& text, int position) override { steps.push_back({text, position}); }
    void setVersion(const QString& text) override { version = text; }
    void setLabel1(const QString& text) override { label1 = text; }
    void hideProgress() override { progressHidden = true; }
    void skinChange(bool shown) override { skinChanges.push_back(shown); }
    void startupEnded(const QString& exever) override
    {
        ended = exever;
        stepsWhenEnded = int(steps.size());
    }
    std::vector<Step> steps;
    QString version, label1, ended;
    bool progressHidden = false;
    int stepsWhenEnded = -1;
    std::vector<bool> skinChanges;  // each skinChange(shown), in order
};

class FakeSleep : public SleepInhibitor {
public:
    void acquire() override { ++acquired; }
    void release() override { ++released; }
    bool held() const override { return acquired > released; }
    int acquired = 0, released = 0;
};

// The process's QApplication, made once, after the process moved into a private HOME.
inline QApplication& windowApp(const char* platform = "offscreen")
{
    static PrivateHome home;
    static QApplication* app = [platform] {
        // a test that made its own application object (in its own private HOME) keeps it
        if (auto* made = qobject_cast<QApplication*>(QCoreApplication::instance())) return made;
        home.enter();
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", platform);
        qputenv("QT_SCALE_FACTOR", "1");
        static int argc = 1;
        static char arg0[] = "mainwindow_test";
        static char* argv[] = {arg0, nullptr};
        return new QApplication(argc, argv);
    }();
    return *app;
}

// Files dropped on `w` from outside at `at` (its pixels), as a file manager's drag ends: the
// drag's entry, a move and the drop.
inline void dropFiles(QWidget* w, QPoint at, const QStringList& files)
{
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& f : files) urls << QUrl::fromLocalFile(f);
    mime.setUrls(urls);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &move);
    QDropEvent dropped(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &dropped);
}

// A file dropped on the window from outside, at a point of deck n's half (1 left, 2 right).
inline void dropOnDeck(QWidget* window, const QString& path, int n)
{
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    const QPoint at(n == 1 ? 100 : 900, 100);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    QDropEvent dropped(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &dropped);
}

// A press of the left button in the middle of a control, the pointer moved over it first, as
// the pointer gives them; false for no control.
inline bool pressIn(QWidget* w)
{
    if (!w) return false;
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &move);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    return true;
}

// The press above and its release: a click; false for no control.
inline bool clickIn(QWidget* w)
{
    if (!pressIn(w)) return false;
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(w, &release);
    return true;
}

struct WindowRig {
    // `prepare` runs on the profile folder before the window starts (it may not exist yet)
    // `before` runs on the rig right before the window is made (devices plugged into the fakes)
    explicit WindowRig(const std::function<void(const QString& profile)>& prepare = {}, bool offline = true,
                       const std::function<void(WindowRig&)>& before = {})
    {
        windowApp();
        profile = dir.filePath(QStringLiteral("Documents/OSTREL_KORVANTA/"));
        if (prepare) prepare(profile);
        Tform1::Options& o = options;
        o.profile = profile;
        o.splash = &splash;
        o.midi = &midi;
        o.sleep = &sleep;
        o.offlineEngine = offline;
        o.tell = [this](const QString& t) { told << t; };
        o.hid = &hid;
        if (before) before(*this);
        if (realBoxes) o.tell = nullptr;
        if (realSplash) o.splash = realSplash;
        o.listAfterShow = listAfterShow;
        o.loadHandOver = loadHandOver;
        if (!makeWhen) {
            form = std::make_unique<Tform1>(o);
            return;
        }
        makeWhen([this, o] { form = std::make_unique<Tform1>(o); });
        waitUntil([this] { return form != nullptr; }, 60000);
    }
    ~WindowRig() { form.reset(); }

    // The window closed and started again on the same profile folder, as a user restarts the
    // program.
    void restart()
    {
        form.reset();
        form = std::make_unique<Tform1>(options);
    }

    QTemporaryDir dir;
    QString profile;
    Tform1::Options options;
    FakeSplash splash;
    midi::FakeMidiBackend midi;
    hid::FakeHidBackend hid;
    FakeSleep sleep;
    QStringList told;
    bool listAfterShow = false;  // Tform1::Options::listAfterShow, set by `before`
    bool realBoxes = false;      // set by `before`: notices open the program's own boxes, not `told`
    SplashView* realSplash = nullptr;  // set by `before`: the start writes to it, not to `splash`
    // set by `before`: called with the window's making, which it runs from the event loop when it
    // will (as the program makes the window once its splash is on the screen)
    std::function<void(std::function<void()> make)> makeWhen;
    SongLoader::HandOver loadHandOver;  // Tform1::Options::loadHandOver, set by `before`
    std::unique_ptr<Tform1> form;
};

// The HID device lists the window's drivers read at their starts and set-ups: every read of the
// fake backend but the hot-plug timer's.
inline int hidSetUpReads(WindowRig& rig)
{
    int polls = 0;
    if (ControllerSet* set = rig.form ? rig.form->set.get() : nullptr)
        for (TOstrelHid* d : {set->hid.hidcontrol1.get(), static_cast<TOstrelHid*>(set->hid.Hidcontrol2.get())})
            if (d) polls += d->pollReads();
    return rig.hid.enumerateCount() - polls;
}
