// The main window: one frameless skinned window built from the form data (FormBuilder, from
// tform1.skn), whose controls are found by the names the handlers use (btnplay1,
// trackfrequency, ...). It is the engine's owner and Hint mailbox (MainServices) and the surface
// the controllers drive (ControllerSurface). Its handlers forward to the display-free layer in
// mainwindow/logic, whose views the window binds to its controls.
//
// One source file per concern, tform1<concern>.cpp. In this header every concern keeps its
// members and handler declarations in one block of its own, headed by a comment line naming the
// file, so that work on different concerns touches different lines. A handler whose behaviour
// belongs to a concern not built yet is declared in that concern's block and does nothing.
#pragma once

#include <array>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "controllers/dispatch/controllersurface.h"
#include "controllers/dispatch/controllervalues.h"
#include "controllers/dispatch/dispatcherstate.h"
#include "base/hintmailbox.h"
#include "base/mainservices.h"
#include "mainwindow/logic/automixwalk.h"
#include "mainwindow/logic/deckcontrols.h"
#include "mainwindow/logic/hotcues.h"
#include "mainwindow/logic/jogwheel.h"
#include "mainwindow/logic/loadsource.h"
#include "mainwindow/logic/mainloop.h"
#include "mainwindow/logic/mixercontrols.h"
#include "mainwindow/logic/panelarrangement.h"
#include "mainwindow/logic/shutdown.h"
#include "mainwindow/logic/songloader.h"
#include "mainwindow/logic/statustimer.h"
#include "mainwindow/logic/transport.h"
#include "mainwindow/logic/updatecheck.h"
#include "mainwindow/logic/centreselectors.h"
#include "mainwindow/logic/effectcontrols.h"
#include "mainwindow/logic/presetcontrols.h"
#include "mainwindow/logic/samplercontrols.h"

class BrowserPanel;
class ExplorerPanelView;
class MountTable;
class PanelView;
class PlaylistsPanelView;
class TFupdate;
class Tnskinexplore;
class Tnskinfiles;
class Tnskinplay;
template <class Panel, class Base>
class SongPanelView;
using GroupsPanelView = SongPanelView<Tnskinfiles, BrowserPanel>;
class ButtonView;
class ControlView;
class ControllerSet;
class FormBuilder;
class GridView;
class LabelView;
class PositionView;
class ProgressLink;
class SleepInhibitor;
class SpeedSliderLink;
class SplashView;
class TQuorPanel;
class TVisuales;
class TmsqlDeckLibrary;
class Tmsql;
class TquorGrid;
class Ttquormessage;
class audiobase;
class cargaasio;
class QCloseEvent;
class AutomixHost;
class ConfigBridge;
class ConfigBridgeHost;
class Tfnewconfig;
class AutomixSwitch;
class RecordingControls;
class TTquorsavedialog2;
class RunStats;
class FramePacer;
class RecordingHost;
class ELibraryFile;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
namespace midi {
class Backend;
}
namespace hid {
class Backend;
}
class Tform1;

// What the window's logic objects ask of the window (the main loop, the mixer, the presets, the
// transport, the song loader, the status timer, the jog wheels, the automix walk, the hot cues,
// the shut-down and the update check), answered by the window's own steps. Each step is defined
// beside the window's handlers of that concern.
class WindowLogicHost final : public MainLoop::Host,
                              public MixerControls::Host,
                              public PresetControls::Host,
                              public Transport::Host,
                              public SongLoader::Host,
                              public StatusTimer::Host,
                              public JogWheel::Host,
                              public AutomixWalk::Host,
                              public HotCues::Host,
                              public ShutDown::Host,
                              public UpdateCheck::Host {
public:
    explicit WindowLogicHost(Tform1& w) : w_(w) {}
    // main loop (tform1mainloop.cpp)
    void doPlaying() override;
    // mixer (tform1mixer.cpp)
    bool midiDisplayModeZero() override;
    // presets (tform1presets.cpp)
    bool extendedView() override;
    void setdisplayspec(int mode) override;
    void setFace(int deck, const QString& holder) override;
    // transport (tform1transport.cpp)
    void automixOff() override;
    void bmixMouseDown() override;
    void bfxMouseDown() override;
    bool bfxDown() override;
    bool stripShowsEffects() override;
    void lucesloop() override;
    // song loading (tform1songload.cpp)
    void updatemidilights() override;
    void trackfrequencyChange(int deck) override;
    void lucescues(int deck) override;
    void lucesloop(int deck) override;
    void scroll(int deck, const QString& text) override;
    void loadFinished(int deck, bool loaded) override;
    // status timer and automix walk (tform1status.cpp)
    QTime now() override;
    bool iskeyboard() override;
    void followHint(const QString& word) override;
    bool blink(int deck) override;
    void salvatag(int deck, bool playcount) override;
    void fxswitch(int deck, bool on) override;
    void meter(int deck, const QString& remain, const QString& elapsed) override;
    void others() override;
    void btnloadMouseDown(int deck) override;
    // jog wheels (tform1jog.cpp)
    int wheelCount(int deck) override;
    bool nobend(int deck) override;
    void rotate(int deck, float rotacion) override;
    // hot cues (tform1hotcues.cpp)
    void salvacues(int deck) override;
    void btnplayMouseDown(DeckControls& d) override;
    // shut-down (tform1activation.cpp)
    void restoreSleep() override;
    void stopMainLoop() override;
    void stopTimers() override;
    void hidInputsOff() override;
    void finishLoads() override;
    void stopMeters() override;
    void midiLightsOff() override;
    void stopEngineTick() override;
    void graboconfig() override;
    void freeHid() override;
    void fatalFromHere() override;
    void activatescreensaver() override;
    void desinit() override;
    // update check (tform1update.cpp)
    bool dialogOpen() override;
    void ask(const QString& caption, const QString& text, std::function<void(bool yes)> answer) override;
    void openUrl(const QUrl& url) override;
    void focusGrids() override;
    void mainLoopOn() override;

private:
    Tform1& w_;
};

class Tform1 : public QWidget, public MainServices, public ControllerSurface {
    Q_OBJECT
    friend class WindowLogicHost;

public:
    // What tests and benchmarks give in place of the real services; empty fields take the real
    // ones.
    struct Options {
        QString profile;                    // the profile folder; empty: GetUserProfile()
        SplashView* splash = nullptr;       // the start-up splash; null: none shown
        midi::Backend* midi = nullptr;      // null: the system's MIDI ports
        hid::Backend* hid = nullptr;        // null: the system's HID devices
        SleepInhibitor* sleep = nullptr;    // null: logind
        bool offlineEngine = false;         // the outputs are pulled by the caller, no device
        // the Groups panel's first listing waits until the window has been painted (a large
        // library takes seconds to list); false: it is listed while the panel is built
        bool listAfterShow = false;
        // a notice for the user that needs no answer; null: the kit's message box, shown once
        // the window runs
        std::function<void(const QString&)> tell;
        // how the song loader's workers hand their results to the window; null: as each ends
        SongLoader::HandOver loadHandOver;
    };

    // FormCreate: builds the form and everything the window holds, then shows the window.
    Tform1();
    explicit Tform1(Options options);
    ~Tform1() override;

    // ---- MainServices
    bool mmain(bool flag) override;
    bool mainRunning() const override;
    HintMailbox& hint() override { return Hint_; }
    QObject* owner() override { return this; }
    // The library file is damaged: while the window starts the error is thrown on (the start
    // fails with the box that names the file); later the user is told once per run.
    void libraryDamaged(const ELibraryFile& e) override;
    // The box text a start that failed once the window was being made ended with (empty: none):
    // the library's check before the show, or a listing after it.
    const QString& startFailure() const { return startFailure_; }

    // ======================================================================== core: tform1.cpp
    // The form's controls by name (null for a name the form does not hold).
    QObject* object(const QString& name) const;
    template <class T>
    T* get(const QString& name) const { return qobject_cast<T*>(object(name)); }
    FormBuilder& form() { return *form_; }

    // The views bound to the form's controls, by control name (null for other names).
    ButtonView* buttonView(const QString& name);
    // the view of the button that sent an event (null for the window or no sender)
    ButtonView* senderButton(QObject* sender) { return buttonView(sender ? sender->objectName() : QString()); }
    PositionView* positionView(const QString& name);
    // A control the controllers' copy reads and writes many times a second, found once by its
    // name (a name that lives as long as the program): the control and its position view.
    struct SurfaceSlot {
        QObject* object = nullptr;
        PositionView* view = nullptr;
    };
    SurfaceSlot surfaceSlot(const char* name) const;
    LabelView* labelView(const QString& name);
    ControlView* controlView(const QString& name);

    // Connects a control's mouse-down, mouse-up, click and change events to handlers taking
    // the sender (skinned controls, the kit's buttons, knobs and sliders alike).
    using MouseHandler = void (Tform1::*)(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift,
                                          int X, int Y);
    using NotifyHandler = void (Tform1::*)(QObject* Sender);
    void onMouseDown(const QString& name, MouseHandler h);
    void onMouseUp(const QString& name, MouseHandler h);
    void onClick(const QString& name, NotifyHandler h);
    void onChange(const QString& name, NotifyHandler h);
    void onTimer(const QString& name, void (Tform1::*h)());

private:
    void bindViews();
    void wireHandlers();

    std::unique_ptr<FormBuilder> form_;
    struct Views;
    std::unique_ptr<Views> views_;
    Options options_;
    HintMailbox Hint_;

public:
    // ============================================================== startup: tform1startup.cpp
    void FormCreate();
    void volrecChange(QObject* Sender);
    // the profile folder, ending in "/"
    QString myApplicationdir;
    QString softversion;
    std::unique_ptr<Tmsql> quorsql;
    bool CloseVariable = true;
    bool actualizoskin = false;  // the first activation is still to come
    bool modemax = false;        // the wide window mode (wfull)
    int AnchoViejo = 0, AlturaVieja = 0;
    QRect R;  // the work area
    TquorGrid* sgdrag = nullptr;
    SplashView* splash() const { return options_.splash; }

private:
    void splashStep(const QString& text, int position);
    void stylePanels();
    void buildPanels();
    void tell(const QString& text);
    std::unique_ptr<GridView> sgdragView_;

public:
    // ================================================================== setup: tform1setup.cpp
    void iniciaadj();
    // Keeps the system from sleeping (the flag is kept for the shut-down's call).
    void activatescreensaver(bool flag);

private:
    std::array<QPointer<Ttquormessage>, 5> boxes_;  // decks 1..4, then the engine's own
    std::unique_ptr<TmsqlDeckLibrary> deckLibrary_;
    // The engine with its message box and the library the decks save into. It is made with the
    // window, so the logic objects below hold it from their construction; iniciaadj sets it up.
    std::unique_ptr<audiobase> makeEngine();

public:
    // the engine (makeEngine), from the window's construction until its destructor lets it go
    std::unique_ptr<audiobase> adj;
    // The deck flags (jog modes, the controllers' jog drive, loop lengths, beat fractions, the
    // single-deck controller layers, the display texts): one for the window, shared by both
    // decks' handlers, the jog wheels, the status timer and the controller set.
    DispatcherState state;
    // The controller copies of the window's sliders and dials, shared by the decks' and the
    // mixer's handlers and the controller set.
    ControllerValues controllerValues;
    std::unique_ptr<ControllerSet> set;
    bool showpanel = false;  // the output did not start
    bool deviceGone = false; // a stored output device of the driver mode in use is not listed
    // sampler files sp1 .. sp6 (the sampler's own concern fills them with the configuration)
    std::array<QString, 6> sp;

    // the visual step of the deck displays (the engine reaches it as adj->visual)
    std::shared_ptr<TVisuales> visual;

private:
    void createDecks();
    void sampleCaptions();
    void visualTargets();
    void startVisual();
    std::vector<std::shared_ptr<void>> visualLinks_;  // the links from the step to the controls
    std::array<std::unique_ptr<cargaasio>, 4> decks_;
    std::array<std::unique_ptr<SpeedSliderLink>, 2> speedSliders_;
    std::array<std::unique_ptr<ProgressLink>, 2> progressBars_;
    std::unique_ptr<SleepInhibitor> ownSleep_;
    SleepInhibitor* sleep_ = nullptr;

public:
    // ============================================================ mainloop: tform1mainloop.cpp
    // what the logic objects below ask of the window
    WindowLogicHost logicHost{*this};
    MainLoop loop{logicHost};
    void timer4Timer();
    void TscratchTimer();
    void mjvpopupmenuhide();
    void JvPopupMenu1Popup();
    void JvPopupMenu2Popup();
    void JvPopupMenu3Popup();
    void JvPopupMenu4Popup();

private:
    void wireMainLoop();

public:
    // ============================================================ songload: tform1songload.cpp
    DeckControls deckA{1, state, *adj, controllerValues}, deckB{2, state, *adj, controllerValues};
    MixerControls mixer{logicHost, *adj, controllerValues};
    SongLoader loader;
    // btnload1MouseDown / btnload2MouseDown
    void btnload1MouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void btnload2MouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    // A grid row dragged onto deck A / deck B (drag1DragDrop / drag2DragDrop).
    void drag1DragDrop(QObject* Source);
    void drag2DragDrop(QObject* Source);
    // Files dropped on the window at a point of it (WMDropFiles), in the window's pixels; the
    // decks' zones are taken at the form's designed size.
    void WMDropFiles(const QStringList& files, QPoint at);
    void altademosongs();
    // The deck (1, 2) whose controls lie under a point of the window, 0 for none.
    int deckAt(QPoint at) const;

protected:
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    void wireSongLoad();
    SongGrid* gridOf(QObject* source) const;

public:
    // ================================================================ panels: tform1panels.cpp
    LoadSource source;
    PanelArrangement panels{source};
    // ep3 Playlists, ep Groups, ep2 Explorer: the window's views of the library panels, built
    // by buildPanels; the panels themselves (and the Explorer's volume source) are owned below
    std::unique_ptr<PlaylistsPanelView> ep3;
    std::unique_ptr<GroupsPanelView> ep;
    std::unique_ptr<ExplorerPanelView> ep2;
    // the three views, Groups, Playlists, Explorer (null entries before buildPanels)
    std::array<PanelView*, 3> panelViews() const;
    PanelView* panelView(LibraryPanel p) const;
    QWidget* panelTree(LibraryPanel p) const;  // the panel's tree dt
    void alineopanels() override;
    void bpplaylistClick(QObject* Sender);
    void bggruposClick(QObject* Sender);
    void bpexplorerClick(QObject* Sender);
    void setzoom(int n);
    void nzoomchange();
    void PlaylistEnter();
    void gruposEnter();
    void explorerEnter();
    void devuelvofoco();
    // The visual step the panels call during their long listings and refreshes, while they
    // hold the UI thread: one step of the deck displays, shown at once.
    void listingStep();
    // The Playlists panel's playlist tree (dt): disabled while automix runs.
    QWidget* playlistTree() const;
    // Focuses a control when it can take the focus; the window when it refuses (the panel
    // arrangement's focusea, the one for every control).
    void focusea(QWidget* control);

private:
    void wirePanels();
    void wirePanelGrids();
    // the panels (children of their hosts, owned here): declared after quorsql and the mount
    // table, so they go before the database and the volume source they use
    std::unique_ptr<MountTable> mounts_;
    std::unique_ptr<Tnskinexplore> explorerPanel_;
    std::unique_ptr<Tnskinfiles> groupsPanel_;
    std::unique_ptr<Tnskinplay> playlistsPanel_;
    void focusChanged(QWidget* old, QWidget* now);
    // Options::listAfterShow: the Groups panel's first listing, once
    void firstGroupsListing();
    bool groupsListPending_ = false;
    bool startEnded_ = false;         // the start's listings are done
    bool libraryDamageTold_ = false;  // the user was told the library file is damaged
    QString startFailure_;
    // the start fails after the window was made: it closes, the event loop ends with 1
    void failStart(const ELibraryFile& e);

public:
    // ======================================================== activation: tform1activation.cpp
    // Every activation; at the end of start-up the first one (a hidden window is never activated).
    void FormActivate();
    // A later start asked this copy to come forward.
    void restoreAndRaise();
    // The close question (FormCloseQuery): true when the window may close now. When a question
    // must be asked the box opens and the close is tried again on Yes.
    bool FormCloseQuery();
    // The shut-down (FormClose), once: later calls do nothing.
    void FormClose();
    ShutDown shutdown{logicHost};
    // An exception reached the event loop: dropped (the window restored when minimised) until
    // shut-down has begun; from then on the program ends.
    void AppException(const std::exception& e);
    // The configuration dialog of the first activation (set by the configuration bridge): opens
    // it and runs `then` once it has closed. Unset: the first activation goes on without it.
    std::function<void(std::function<void()> then)> firstActivationDialog;
    // The work area changed (the screen's availableGeometryChanged).
    void WMSettingChange();
    // the close box, while it is open
    QPointer<QWidget> closeBox;
    // With OSTREL_STATS set: the line of figures the program prints at exit (see main.cpp);
    // empty without it.
    QString statsLine() const;
    std::unique_ptr<RunStats> runStats;
    bool closeAnswered = false;  // Yes was answered: the next close goes ahead
    // the window's paints paced to the display server (a child of the window)
    FramePacer* pacer = nullptr;

protected:
    void changeEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void firstActivation();
    void firstActivationPanels();
    void firstActivationSetup();
    // the first activation's views, after the configuration dialog when it opened
    void firstActivationViews();
    void afterFirstExposure(std::function<void()> then);
    void prepareFirstFrame();
    void dropShowUpdates();
    void settleScrollBars();
    void activationControllers();
    void wireShutDown();
    bool activatedOnce_ = false;         // the window has been active since the first activation
    bool firstActivationEnded_ = false;  // its last steps ran (after the dialog, when it opened)
    void graboconfigRow();

public:
    // ========================================================== transport: tform1transport.cpp
    Transport transport{deckA, deckB, source, logicHost};
    void btnplay1MouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void btnplay2MouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void btnpause1MouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void btnpause2MouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void btncue1MouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void btncue2MouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void btncue1MouseUp(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void btncue2MouseUp(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void btncue1Click(QObject* Sender);
    void btncue2Click(QObject* Sender);
    void match1MouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void match2MouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void reverseMouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void reverse2MouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void brakeMouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void brake2MouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void key1MouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void key2MouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void bendmas1MouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void bendmas1MouseUp(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void bendmenos1MouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void bendmenos1MouseUp(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void bendmas2MouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void bendmas2MouseUp(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void bendmenos2MouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void bendmenos2MouseUp(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void pro1MouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void pro2MouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void displaypeq1MouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void displaypeq2MouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void scratch1MouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void scratch2MouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void search1MouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void search2MouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void effects1MouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void effects2MouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void trackfrequencyChange(QObject* Sender);
    void trackfrequency2Change(QObject* Sender);
    // the pitch range menus' items (Tag: the range in percent)
    void N41Click(QObject* Sender);
    void MenuItem1Click(QObject* Sender);

private:
    void wireTransport();

public:
    // ================================================================== mixer: tform1mixer.cpp
    void trackvolumeChange(QObject* Sender);
    void trackvolume2Change(QObject* Sender);
    void crossfaderChange(QObject* Sender);
    void gain1Change(QObject* Sender);
    void gain2Change(QObject* Sender);
    void volhead1Change(QObject* Sender);
    void volhead2Change(QObject* Sender);
    void headaMouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void headbMouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void g1masMouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void g1menosMouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void h1masMouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void h1menosMouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void m1masMouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void m1menosMouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void l1masMouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void l1menosMouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void g2masMouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void g2menosMouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void h2masMouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void h2menosMouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void m2masMouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void m2menosMouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void l2masMouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void l2menosMouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void kb1MouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void kb2MouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void kh1MouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void kh2MouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void km1MouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void km2MouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);

private:
    void wireMixer();

public:
    // ============================================================== hotcues: tform1hotcues.cpp
    HotCues cues{deckA, deckB, logicHost};
    void lucescues();
    void lucesloop();
    void cue11MouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void cue21MouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void memory1MouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void memory2MouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void delete1MouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void delete2MouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void loop1aMouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void loop1bMouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void loop1reloopMouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void loop2aMouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void loop2bMouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void loop2reloopMouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void R1MouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void R1MouseUp(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void l1MouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void l1MouseUp(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    // salvacues(deck): the deck's cues into the grids and the database
    void salvacues(int deck);
    // The deck's (1, 2) values into every panel's rows of its file and into the database,
    // with the engine's play count; playcount: the Playlists panel refreshes the count alone.
    void salvatag(int deck, bool playcount);

private:
    void wireHotcues();

public:
    // ================================================================ status: tform1status.cpp
    AutomixWalk walk{deckA, deckB, source, logicHost};
    StatusTimer status{deckA, deckB, Hint_, walk, cues, logicHost};
    void Timer1Timer();

private:
    void wireStatus();

public:
    // ====================================================================== jog: tform1jog.cpp
    JogWheel jog{deckA, deckB, source, transport, logicHost};
    void doPlaying();
    void actjoTimer();
    void vrwheelaMouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void vrwheelaMouseUp(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void vrWheelbMouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void vrWheelbMouseUp(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void display1grandeMouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void display1grandeMouseUp(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void display2grandeMouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void display2grandeMouseUp(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void vrwheelaMouseMove(QObject* Sender, Qt::KeyboardModifiers Shift, int X, int Y);
    void vrWheelbMouseMove(QObject* Sender, Qt::KeyboardModifiers Shift, int X, int Y);
    void display1grandeMouseMove(QObject* Sender, Qt::KeyboardModifiers Shift, int X, int Y);
    void display2grandeMouseMove(QObject* Sender, Qt::KeyboardModifiers Shift, int X, int Y);

private:
    void wireJog();
    void ScaleRot(int deck, float alpha);

public:
    // ============================================================== effects: tform1effects.cpp
    void dry1Change(QObject* Sender);
    void dry2Change(QObject* Sender);
    void samplevolumeChange(QObject* Sender);
    void samplevolume2Change(QObject* Sender);
    void echoMouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void echo2MouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void echoMouseUp(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void t1MouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void t12MouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void updateecho();
    void updateecho2();
    void vl1MouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void vr1MouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void vl7MouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void vr7MouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void vl1MouseUp(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void vr1MouseUp(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    // player 3 (left) or 4 (right), sample 1..9
    void playsample(int player, int number);
    void bmixMouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void bfxMouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void baxMouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void bsamplerMouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    // a deck's effect setters (the player it holds now); a sampler's deck player (3 or 4)
    static std::unique_ptr<EffectTarget> deckEffectTarget(DeckControls& deck);
    static std::unique_ptr<SamplerPlayer> deckSampler(Tform1& w, int player);
    std::array<std::unique_ptr<EffectTarget>, 2> effectTargets_{deckEffectTarget(deckA), deckEffectTarget(deckB)};
    std::array<std::unique_ptr<SamplerPlayer>, 2> samplerPlayers_{deckSampler(*this, 3), deckSampler(*this, 4)};
    EffectControls effectsA{deckA, *effectTargets_[0]}, effectsB{deckB, *effectTargets_[1]};
    SamplerControls samplers{{*samplerPlayers_[0], controllerValues.quorsam1},
                             {*samplerPlayers_[1], controllerValues.quorsam2}};
    CentreSelectors selectors;

private:
    void wireEffects();
    // deck 1 or 2's effect controls
    EffectControls& deckEffects(int deck);
    // the samplers, with the sample files when withSamples
    SamplerControls& samplerSide(int side, bool withSamples);

public:
    // ============================================================== automix: tform1automix.cpp
    void auto_enableMouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void mixnowMouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void ffoutChange(QObject* Sender);
    void ffinChange(QObject* Sender);
    // the enter events of ffin and ffout (the pointer or the focus): the focus back to the
    // load source's grid
    void echoEnter(QObject* Sender);
    void randomMouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void randomMouseUp(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void newlistMouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void newlistMouseUp(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void recMouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void boffd1click();
    void boffd2click();
    // the library's "Recording" dialog (mrecsave), made at start-up, shown and hidden by REC
    QPointer<TTquorsavedialog2> mrecsave;
    std::unique_ptr<AutomixHost> automixHost_;
    std::unique_ptr<AutomixSwitch> automix;  // CURRENTPLAYNUMBER, currentplayfinded: automix->...
    std::unique_ptr<RecordingHost> recordingHost_;
    std::unique_ptr<RecordingControls> recording;

private:
    void wireAutomix();
    // automix switched off by a CUE click or a walk that cannot go on: the engine's flag, the
    // automix button up and the Playlists panel's playlist tree enabled again
    void automixOff();
    void showAfterPress(const QString& button, std::function<bool()> down);

public:
    // ================================================================== views: tform1views.cpp
    void maximizo();
    void ComboBoxEx1Click();
    void normal();
    void medium();
    void full();
    void maximizarClick(QObject* Sender);
    void minimizarClick(QObject* Sender);
    void VsButton7Click(QObject* Sender);
    void zoomleftChange(QObject* Sender);
    void zoomrightChange(QObject* Sender);
    void asignoskin(const QString& skin);
    bool plvista = false;

private:
    void wireViews();
    void applyDeckView(const QString& view);

public:
    // ============================================================== presets: tform1presets.cpp
    void higp();
    void medp();
    void lowp();
    void Timer5Timer();
    PresetControls presets{logicHost};

private:
    void wirePresets();

public:
    // ================================================================ update: tform1update.cpp
    // The first Timer5 tick's check (micout 1 only), the web links, the about box and the
    // downloader button. Tests replace the opener and the launcher.
    void LFX1Click(QObject* Sender);
    void VsButton1Click(QObject* Sender);
    void btnsavetubeClick(QObject* Sender);
    void updateCheckTick();
    bool checkeada = false;
    std::function<bool(const QString& url)> urlOpener;
    std::function<bool(const QString& program, const QStringList& arguments)> launcher;
    // a dialog holds the window: the update question waits and leaves the main loop alone
    bool dialogOpen() const;
    UpdateCheck* updateCheck = nullptr;
    // the update form of the older mechanism: made here, never shown, its check never called
    TFupdate* Fupdate = nullptr;

private:
    void wireUpdate();

public:

    // ================================================================ config: tform1config.cpp
    // The configuration row into the engine's configuration and the window (a row that cannot
    // be read is replaced by the default row, and the user told once).
    void asignoconfig();
    // the configuration button: opens the configuration dialog (nothing while it is open)
    void bconfigMouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    // the dialog while it exists (it frees itself once closed)
    QPointer<Tfnewconfig> fnewconfig;
    std::unique_ptr<ConfigBridgeHost> configHost_;
    std::unique_ptr<ConfigBridge> configBridge;

private:
    class ConfigHost;
    void wireConfig();

public:

    // ====================================================== controllers: tform1controllers.cpp
    void Timer2Timer();
    void Timer3Timer();
    void VsButton3Click(QObject* Sender);
    // First activation: the two HID drivers are made and look for their devices.
    void createHidDrivers();
    // Every activation: each HID controller with a configured device is set up, the others off.
    void setUpHidControllers();
    // Shut-down: the HID inputs off and the drivers freed, every MIDI light off, MIDI controller
    // 1 no longer set up. A second call changes nothing.
    void closeControllers();

    // ControllerSurface
    void MouseDown(SurfaceButton b) override;
    void MouseUp(SurfaceButton b) override;
    void Click(SurfaceButton b) override;
    bool Down(SurfaceButton b) const override;
    void SetDown(SurfaceButton b, bool down) override;
    bool Enabled(SurfaceButton b) const override;
    int Position(SurfaceControl c) const override;
    void SetPosition(SurfaceControl c, int value) override;
    int Min(SurfaceControl c) const override;
    int Max(SurfaceControl c) const override;
    QString Caption(SurfaceLabel l) const override;
    void SetCaption(SurfaceLabel l, const QString& text) override;
    bool deckPlaying(int deck) const override;
    bool deckSearchMode(int deck) const override;
    void setvalorbend(int deck, int value) override;
    int grabapeak() const override;
    bool deckLoaded(int deck) const override;
    bool deckLoopActive(int deck) const override;
    int deckcargacue(int deck) const override;
    void setdeckcargacue(int deck, int slot) override;
    bool deckHeadphones(int deck) const override;
    QString deckDuration(int deck) const override;
    int deckBpmn(int deck) const override;
    int deckPitchn(int deck) const override;
    void deckSetPositions(int deck, int delta, int value) override;
    void deckSetPositionm(int deck, int x, int width) override;
    int deckSetPitchv(int deck, int range) override;
    void deckSetSliders(int deck, bool on) override;
    void setdecksliders(int deck, bool on) override;
    void deckSetScratchOff(int deck) override;
    void setheadphones(bool enable, int canal) override;
    bool bmutemic() const override;
    HotCueLook hotCue(int deck, int slot) const override;
    bool blink(int deck) const override;
    bool borrar(int deck) const override;
    QString msenderName() const override;
    int sourceRow() const override;
    int sourceRowCount() const override;
    void setSourceRow(int row) override;
    void dtabajo(LibraryPanel p) override;
    void dtarriba(LibraryPanel p) override;
    void setselected(LibraryPanel p) override;
    void focusea(FocusTarget t) override;
    bool panelShown(LibraryPanel p) const override;
    void setPanelShown(LibraryPanel p, bool shown) override;
    JogMouse jogMouse(int deck) const override;
    void setPanelsIskeyboard(bool on) override;
    void ShowMessage(const QString& text) override;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void wireControllers();
    // the change handler of a control the controllers set, after its value was written back
    void controlChanged(SurfaceControl c);
    bool keyEvent(QObject* watched, QKeyEvent* e);
    // the key release the keyboard held back goes on to where it was going
    void passHeldRelease();
    struct LastKey {
        int type = 0, key = 0;
        quint64 timestamp = 0;
        quint32 scanCode = 0;
    } lastKey_;
    struct HeldKey {
        QPointer<QObject> target;
        std::unique_ptr<QKeyEvent> event;
    } heldKey_;
    quint64 heldKeys_ = 0;  // the releases held back so far: each is settled by its own answer
    bool passingHeldKey_ = false;
};
