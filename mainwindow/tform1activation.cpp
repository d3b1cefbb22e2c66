// Activation and shut-down: what every activation of the window does, the first activation
// (the window shown, the configuration dialog when the output is not usable, the saved views),
// the close question, the shut-down in its order (ShutDown) and the exceptions that reach the
// event loop.
//
// The first activation runs at the end of start-up (a hidden window is never activated). When
// the configuration dialog must open, it opens once the window's first frame is on the screen,
// and the rest of the first activation runs once the dialog has closed: nothing waits in a
// nested event loop.
#include <QAbstractScrollArea>
#include <QApplication>
#include <QBackingStore>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPainter>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "controllers/controllerset.h"
#include "engine/audiobase.h"
#include "engine/carga.h"
#include "library/sqliteexception.h"
#include "library/tmsql.h"
#include "mainwindow/explorerpanelview.h"
#include "mainwindow/songpanelviews.h"
#include "mainwindow/config/configbridge.h"
#include "mainwindow/form/ellipticregion.h"
#include "mainwindow/logic/automixswitch.h"
#include "mainwindow/logic/buttonview.h"
#include "mainwindow/logic/labelview.h"
#include "mainwindow/logic/positionview.h"
#include "mainwindow/logic/runstats.h"
#include "mainwindow/logic/splashview.h"
#include "mainwindow/ostrelapplication.h"
#include "mainwindow/tform1.h"
#include "mainwindow/views/firstexposure.h"
#include "platform/sound/sound.h"
#include "platform/sys/sleepinhibitor.h"
#include "platform/sys/windowstacking.h"
#include "snkins/dialogs/ttquormessage.h"
#include "snkins/vr/tvrquorangularmeter.h"

void Tform1::FormActivate()
{
    // files may be dropped; the mouse timer runs
    setAcceptDrops(true);
    if (auto* t = get<QTimer>(QStringLiteral("timer4"))) t->start();
    // the first activation ends with the HID set-up and the main loop itself, maybe after the
    // configuration dialog
    if (actualizoskin) {
        firstActivation();
        return;
    }
    // the HID controllers set up again, then the main loop on
    activationControllers();
    mmain(true);
}

void Tform1::firstActivation()
{
    prepareFirstFrame();
    if (runStats) runStats->start();
    firstActivationPanels();
    actualizoskin = false;
    // the window shown, the splash ended
    update();
    show();
    settleScrollBars();
    dropShowUpdates();
    if (groupsListPending_) QTimer::singleShot(1000, this, &Tform1::firstGroupsListing);
    if (options_.splash) options_.splash->startupEnded(QStringLiteral("2.0.1"));
    firstActivationSetup();
}

// Qt posts every control that show() made visible an update of its own, to run after the
// window's first frame. The whole window is updated above and its first frame paints every
// control, so those updates would paint all of them a second time, in one go, right after it:
// they are dropped. Controls shown later post theirs as usual.
void Tform1::dropShowUpdates()
{
    QCoreApplication::removePostedEvents(this, QEvent::UpdateLater);
    for (QWidget* w : findChildren<QWidget*>())
        if (w->window() == this) QCoreApplication::removePostedEvents(w, QEvent::UpdateLater);
}

// Showing the window lays out its scroll areas (lists, trees, grids), and each whose range
// changed posts itself a call that shows or hides its scroll bars to fit. Run from the event
// loop, once the pointer's entry into the window has been handled, each bar that call shows asks
// the X server where the pointer is and waits for the answer, which comes only after the server
// has copied the window's first frame. Run now, before anything of the window is on the screen
// or under the pointer, the same calls ask the server nothing, and the bars are in the first
// frame; the posted calls then find them in place.
void Tform1::settleScrollBars()
{
    for (QAbstractScrollArea* area : findChildren<QAbstractScrollArea*>())
        if (area->window() == this && area->isVisible())
            QMetaObject::invokeMethod(area, "_q_showOrHideScrollBars", Qt::DirectConnection);
}

// The window's backing store (a buffer the size of the window, shared with the X server) made
// and written once before the window is shown, at its final size: the first frame then does not
// pay for the first touch of every page of it. Then the window is painted once off the screen,
// while the splash still shows: its controls polished and laid out, their pending moves and
// resizes sent, the fonts' glyphs, the pictures' converted copies and the painting code loaded.
// The first frame's turn then holds only its paint (about half of what it held).
void Tform1::prepareFirstFrame()
{
    create();
    QBackingStore* store = backingStore();
    if (!store) return;
    store->resize(size());
    const QRegion all(rect());
    store->beginPaint(all);
    if (QPaintDevice* device = store->paintDevice()) QPainter(device).fillRect(rect(), palette().color(QPalette::Window));
    store->endPaint();
    QImage warm(size(), QImage::Format_RGB32);
    render(&warm);
}

void Tform1::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    if (e->type() != QEvent::ActivationChange || !isActiveWindow() || actualizoskin || shutdown.begun()) return;
    // The first activation ran at the end of start-up, for the window the user had not yet
    // been given: the window becoming active for the first time is that same activation, and
    // like every activation it ends with the main loop on (the splash, whose activation pauses
    // it, may have been active in between). Every later one (a return from another program,
    // from a dialog) is an activation of its own.
    if (!activatedOnce_) {
        activatedOnce_ = true;
        // while the first activation's dialog is still to come, its end switches the loop on
        if (firstActivationEnded_) mmain(true);
        return;
    }
    FormActivate();
}

// A second start of the program: the window restored and raised, and with it every window of the
// program shown over it (the configuration dialog, a box waiting on it, the about box) in the order
// they stood, the topmost taking the focus. A window manager raises the windows that belong to a
// window in an order of its own: openbox puts a modal dialog over the box waiting on it, which
// then stays mapped but hidden while the program waits for its answer.
void Tform1::restoreAndRaise()
{
    if (isMinimized()) showNormal();
    else show();
    raise();
    std::vector<QWidget*> shown;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible() && w->windowHandle() && w->windowType() != Qt::Popup &&
            w->windowType() != Qt::ToolTip)
            shown.push_back(w);
    // bottom first: as the window manager stacked them; where it tells nothing, the modal dialog
    // over the others and the boxes, which wait for an answer, over it
    const std::vector<quintptr> order = sys::windowStacking();
    const auto rank = [&order](QWidget* w) {
        const auto at = std::find(order.begin(), order.end(), quintptr(w->windowHandle()->winId()));
        if (at != order.end()) return size_t(at - order.begin());
        return order.size() + (qobject_cast<Ttquormessage*>(w) ? 2 : w == QApplication::activeModalWidget() ? 1 : 0);
    };
    std::stable_sort(shown.begin(), shown.end(), [&rank](QWidget* a, QWidget* b) { return rank(a) < rank(b); });
    for (QWidget* w : shown) w->raise();
    (shown.empty() ? static_cast<QWidget*>(this) : shown.back())->activateWindow();
}

// The first activation's start: the centre panels at their marks, round regions
void Tform1::firstActivationPanels()
{
    const std::pair<const char*, const char*> marks[] = {
        {"pautomix", "biautomix"}, {"effects", "bifx"}, {"sampler", "bisampler"}};
    for (const auto& [panel, mark] : marks) {
        auto* p = get<QWidget>(QLatin1String(panel));
        auto* m = get<QWidget>(QLatin1String(mark));
        if (p && m) p->move(m->pos());
    }
    for (const char* name : {"panrelojes1", "panelwheel1", "pvu1", "vrwheela", "panrelojes2", "panelwheel2", "pvu2",
                             "vrWheelb"})
        Redondea(get<QWidget>(QLatin1String(name)));
    for (const char* name : {"panvumetercentro1", "panvumetercentro2"})
        redondeacom(get<QWidget>(QLatin1String(name)));
}

// The first activation's set-up: the HID drivers (the controllers', tform1controllers.cpp) and the
// configuration dialog, which opens when the output did not start or a stored device is gone
void Tform1::firstActivationSetup()
{
    mmain(false);
    createHidDrivers();
    // the engine holds its own start value until the crossfader is applied once
    mixer.applyCrossfader();
    const auto rest = [this] {
        firstActivationViews();
        activationControllers();
        mmain(true);
        firstActivationEnded_ = true;
    };
    if ((showpanel || deviceGone) && firstActivationDialog) {
        afterFirstExposure([this, rest] { firstActivationDialog(rest); });
        return;
    }
    rest();
}

// `then` runs once the window has painted its first frame, in a turn of the event loop of its
// own: a timer of a millisecond comes after the timers overdue by then (a queued call may come
// first), so that the window's other timers get their turn between the two.
void Tform1::afterFirstExposure(std::function<void()> then)
{
    QWindow* w = windowHandle();
    auto later = [this, then = std::move(then)] { QTimer::singleShot(1, this, then); };
    if (!w || w->isExposed()) later();
    else afterExposure(w, std::move(later));
}

// The first activation's views, after the configuration dialog when it opened
void Tform1::firstActivationViews()
{
    if (!adj) return;
    PSoundConfig& cfg = *adj->soundcfg;
    // the key lock buttons as configured
    for (DeckControls* d : {&deckA, &deckB})
        if (d->key) d->key->setEnabled(cfg.usekeylock);
    // the jog modes as configured
    const struct {
        DeckControls& d;
        int mode;
        MouseHandler scratch, search, effects;
    } modes[] = {{deckA, cfg.wmode1, &Tform1::scratch1MouseDown, &Tform1::search1MouseDown, &Tform1::effects1MouseDown},
                 {deckB, cfg.wmode2, &Tform1::scratch2MouseDown, &Tform1::search2MouseDown, &Tform1::effects2MouseDown}};
    for (const auto& m : modes) {
        ButtonView* b = m.mode == 1 ? m.d.scratch : m.mode == 2 ? m.d.search : m.mode == 3 ? m.d.effects : nullptr;
        MouseHandler h = m.mode == 1 ? m.scratch : m.mode == 2 ? m.search : m.effects;
        if (!b) continue;
        (this->*h)(this, Qt::LeftButton, Qt::NoModifier, 1, 1);
        b->setDown(true);
    }
    // the cue button modes
    for (auto [d, w] : {std::pair{&deckA, cfg.wcue1.load()}, std::pair{&deckB, cfg.wcue2.load()}})
        if (d->nhcue && (w == 0 || w == 1)) d->nhcue->setDown(w == 1);
    // the stored panel views
    panels.applyWexp(cfg.wexp);
    // the shown panels' grids take the focus as at the end of the start-up, now that the window
    // shows them (a window shown with no focus given gives it to its first control, the view combo)
    panels.focusStart();
    // the load source: Playlists, else Explorer, else Groups
    SongGrid* grid = panels.vpl && ep3 ? ep3->grid() : panels.vex && ep2 ? ep2->grid() : panels.vgr && ep ? ep->grid() : nullptr;
    if (grid) source.msender = source.msenderold = grid;
    // each deck's stored waveform zoom
    for (auto [d, z, dial] : {std::tuple{&deckA, cfg.wzoom1.load(), "zoomleft"}, std::tuple{&deckB, cfg.wzoom2.load(), "zoomright"}}) {
        if (carga* p = d->player()) p->basseqfx->zoom = z - 2;
        if (PositionView* v = positionView(QLatin1String(dial))) v->setPosition(z);
    }
    // each deck's headphone level as its knob shows it (the engine starts its decks at full level)
    mixer.volheadChange(deckA);
    mixer.volheadChange(deckB);
    // the sampler volumes
    if (PositionView* v = positionView(QStringLiteral("samplevolume"))) v->setPosition(cfg.svol1);
    if (PositionView* v = positionView(QStringLiteral("samplevolume2"))) v->setPosition(cfg.svol2);
    // the automix walk and switch on the Playlists panel's grid
    walk.playlist = automix->playlist = ep3 ? ep3->grid() : nullptr;
}

// at every activation: the HID controllers set up again (tform1controllers.cpp), and a
// fixed-mode HID display shows its text again
void Tform1::activationControllers()
{
    setUpHidControllers();
    state.changedis1 = state.changedis2 = 0;
}

// ---- closing

bool Tform1::FormCloseQuery()
{
    if (runStats) runStats->stop();
    CloseVariable = true;
    if (closeAnswered || shutdown.begun()) return true;
    const auto q = ShutDown::closeQuestion(deckA.artist ? deckA.artist->caption() : QString(),
                                           deckB.artist ? deckB.artist->caption() : QString(), deckPlaying(0),
                                           deckPlaying(1));
    if (q == ShutDown::Question::none) return true;
    if (closeBox) return false;
    auto* box = new QMessageBox(q == ShutDown::Question::playing ? QMessageBox::Critical : QMessageBox::Warning,
                                ShutDown::questionCaption(), ShutDown::questionText(q),
                                QMessageBox::Yes | QMessageBox::No, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    closeBox = box;
    connect(box, &QMessageBox::finished, this, [this, box](int) {
        const bool yes = box->clickedButton() == box->button(QMessageBox::Yes);
        CloseVariable = yes;
        if (!yes) return;
        closeAnswered = true;
        QTimer::singleShot(0, this, &QWidget::close);
    });
    box->open();
    CloseVariable = false;
    return false;
}

void Tform1::closeEvent(QCloseEvent* e)
{
    if (!FormCloseQuery()) {
        e->ignore();
        return;
    }
    FormClose();
    e->accept();
}

void Tform1::FormClose() { shutdown.FormClose(); }

QString Tform1::statsLine() const
{
    if (!runStats) return {};
    const sound::JackLateness jack = sound::jackLateness();
    // the figures, then the longest stalls on a line of their own
    return RunStats::line(runStats->ui(), runStats->cpuPercent(), jack.xruns, jack.lateStarts) + QLatin1Char('\n') +
           RunStats::stallsLine(runStats->ui()) + QLatin1Char('\n') + RunStats::ownLateLine(sound::ownLatePeriods()) +
           (runStats->stalls().empty() ? QString() : QLatin1Char('\n') + RunStats::stallLines(runStats->stalls()));
}

// The work area changed (WMSettingChange): the window's top at the work area's, the layout
// redone for its height.
void Tform1::WMSettingChange()
{
    const QScreen* screen = windowHandle() && windowHandle()->screen() ? windowHandle()->screen()
                                                                       : QGuiApplication::primaryScreen();
    if (!screen || shutdown.begun()) return;
    R = screen->availableGeometry();
    move(x(), R.top());
    AlturaVieja = R.height();
    maximizo();
    update();
}

void Tform1::wireShutDown()
{
    if (QScreen* screen = QGuiApplication::primaryScreen())
        connect(screen, &QScreen::availableGeometryChanged, this, &Tform1::WMSettingChange);
    if (OstrelApplication* app = OstrelApplication::instance()) {
        app->onException = [this](const std::exception& e) { AppException(e); };
        connect(this, &QObject::destroyed, app, [app] { app->onException = nullptr; });
    }
}

// ---- the shut-down steps (ShutDown::FormClose runs them in this order)
void WindowLogicHost::restoreSleep() {}  // the power scheme is not changed on Linux

void WindowLogicHost::stopMainLoop()
{
    w_.mmain(false);
    w_.loop.stop();
}

void WindowLogicHost::stopTimers()
{
    for (const char* name : {"Timer1", "Timer2", "Timer3", "timer4", "Timer5", "Tscratch", "actjo"})
        if (auto* t = w_.get<QTimer>(QLatin1String(name))) {
            t->stop();
            t->disconnect(&w_);
        }
}

void WindowLogicHost::hidInputsOff()
{
    if (!w_.set) return;
    for (TOstrelHid* d : {w_.set->hid.hidcontrol1.get(), static_cast<TOstrelHid*>(w_.set->hid.Hidcontrol2.get())})
        if (d) d->setfenabled(false);
}

void WindowLogicHost::finishLoads()
{
    // a loading thread that asks for a deck's box from now on is answered at once; the boxes it
    // posted are dropped with whatever the loads would still hand over
    w_.loader.shutdown();
    for (auto& box : w_.boxes_)
        if (box) QCoreApplication::removePostedEvents(box, QEvent::MetaCall);
}

void WindowLogicHost::stopMeters()
{
    for (const char* vu : {"vu1", "vu2"})
        if (auto* meter = w_.get<TVrQuorAngularMeter>(QLatin1String(vu))) meter->settimerenabled(false);
}

void WindowLogicHost::midiLightsOff()
{
    if (w_.set) w_.set->lights.apagamidilights();
}

void WindowLogicHost::stopEngineTick()
{
    if (w_.adj && w_.adj->fchangetimer) w_.adj->fchangetimer->stop();
}

void WindowLogicHost::graboconfig() { w_.graboconfigRow(); }

void WindowLogicHost::freeHid()
{
    if (w_.set) w_.set->hid.close();
}

void WindowLogicHost::fatalFromHere() {}  // AppException reads shutdown.begun()

void WindowLogicHost::activatescreensaver()
{
    if (w_.sleep_) w_.sleep_->release();
}

void WindowLogicHost::desinit()
{
    if (w_.adj) w_.adj->desinit();
}

// The window's own state into the configuration row, then the row written (graboconfig).
void Tform1::graboconfigRow()
{
    if (!adj || !quorsql) return;
    ConfigBridge::WindowState w;
    w.modemax = modemax;
    const auto down = [](ButtonView* b) { return b && b->down(); };
    w.jogA = {down(deckA.scratch), down(deckA.search), down(deckA.effects)};
    w.jogB = {down(deckB.scratch), down(deckB.search), down(deckB.effects)};
    w.nhcue1 = down(deckA.nhcue);
    w.nhcue2 = down(deckB.nhcue);
    w.vex = panels.vex;
    w.vpl = panels.vpl;
    w.vgr = panels.vgr;
    if (carga* p = deckA.player()) w.zoomA = p->basseqfx->zoom;
    if (carga* p = deckB.player()) w.zoomB = p->basseqfx->zoom;
    const auto at = [this](const char* name) {
        PositionView* v = positionView(QLatin1String(name));
        return v ? v->position() : 0;
    };
    w.ffout = at("ffout");
    w.ffin = at("ffin");
    w.samplevolume = at("samplevolume");
    w.samplevolume2 = at("samplevolume2");
    ConfigBridge::storeWindowState(*adj->soundcfg, w);
    quorsql->graboconfig(*adj->soundcfg);
}

void Tform1::AppException(const std::exception& e)
{
    std::fprintf(stderr, "ostrelkorvanta: %s\n", e.what());
    if (shutdown.begun()) std::_Exit(1);
    if (const auto* damaged = dynamic_cast<const ELibraryFile*>(&e)) {
        if (startEnded_) libraryDamaged(*damaged);
        else failStart(*damaged);
    }
    if (isMinimized()) showNormal();
}
