// Start-up: the window's creation (FormCreate), from the profile folder to the show.
#include <stdexcept>

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QTimer>

#include "controllers/controllerset.h"
#include "engine/audiobase.h"
#include "engine/carga.h"
#include "base/ostrelli.h"
#include "library/shell/filedialogs.h"
#include "library/sqliteexception.h"
#include "library/tmsql.h"
#include "mainwindow/explorerpanelview.h"
#include "mainwindow/songpanelviews.h"
#include "platform/shell/mounttable.h"
#include "mainwindow/form/formbuilder.h"
#include "mainwindow/logic/positionview.h"
#include "mainwindow/logic/defaultsamples.h"
#include "mainwindow/logic/profilefolder.h"
#include "mainwindow/logic/splashview.h"
#include "mainwindow/logic/tmsqldecklibrary.h"
#include "mainwindow/tform1.h"
#include "mainwindow/views/framepacer.h"
#include "mainwindow/views/gridview.h"
#include "platform/sys/logindsleepinhibitor.h"
#include "snkins/colorref.h"
#include "snkins/dialogs/ttquormessage.h"
#include "snkins/quor/tquorgrid.h"
#include "snkins/quor/tquorpanel.h"
#include "snkins/vr/tvrbitmapdial.h"
#include "snkins/vr/trled.h"
#include "snkins/vr/tvrledclock.h"
#include "snkins/vr/tvrquorangularmeter.h"

void Tform1::splashStep(const QString& text, int position)
{
    if (options_.splash) options_.splash->step(text, position);
}

void Tform1::tell(const QString& text)
{
    if (options_.tell) {
        options_.tell(text);
        return;
    }
    // once the window runs: the kit's box waits in a loop of its own
    QTimer::singleShot(0, this, [this, text] {
        auto* box = new Ttquormessage(this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->MessageDlg(QStringLiteral("Warning "), text, 0, 0, 1);
        box->close();
    });
}

void Tform1::FormCreate()
{
    // the window's paints paced to the display server, from before anything can ask for a paint
    pacer = new FramePacer(this);

    // the power scheme is left as the user set it

    // the controller globals start at their values when the controller set is made

    // the profile folder
    myApplicationdir = options_.profile.isEmpty() ? GetUserProfile() : options_.profile;
    if (!myApplicationdir.endsWith(QLatin1Char('/'))) myApplicationdir += QLatin1Char('/');
    // the first run makes the folder and gets the default samples
    if (ProfileFolder::prepare(myApplicationdir)) DefaultSamples::copyInto(myApplicationdir + QStringLiteral("Samples"));

    // the jog wheel frames hidden until a track is loaded; the main loop armed
    for (const char* w : {"panelwheel1", "panelwheel2"})
        if (QWidget* p = get<QWidget>(QLatin1String(w))) p->hide();
    mmain(true);

    // the splash's version (a 120-DPI screen is Qt's own scaling here)
    if (options_.splash) options_.splash->setVersion(QStringLiteral("Release 2.0.1"));
    splashStep(QStringLiteral("Loading Forms..."), -1);

    // the LED bars' peak-fall timers stopped
    for (const char* bar : {"cpu", "RLed3"})
        if (auto* led = get<TRLed>(QLatin1String(bar))) led->enabletimer(false);

    // the library's "Recording" dialog, shown without modality by REC; its Accept and
    // Cancel are the window's (Cancel hides it rather than setting its abort flag)
    splashStep(QStringLiteral("Creating Forms..."), 10);
    mrecsave = new TTquorsavedialog2(this);
    mrecsave->setWindowModality(Qt::NonModal);
    mrecsave->replaceCancel();
    connect(mrecsave, &TQuorFileForm::accepted_, this, &Tform1::boffd1click);
    connect(mrecsave, &TQuorFileForm::cancelled, this, &Tform1::boffd2click);

    // the needle meters read "READY"
    for (const char* vu : {"vu1", "vu2"})
        if (auto* meter = get<TVrQuorAngularMeter>(QLatin1String(vu))) {
            meter->SetCaption(QStringLiteral("READY"));
            meter->SetPosition(3200);
            meter->settimerenabled(true);
        }

    // the visual engine's version
    softversion = QStringLiteral("5.0.7");

    // the hidden grid dropped files and demo songs pass through
    sgdrag = new TquorGrid(this);
    sgdrag->setObjectName(QStringLiteral("sgdrag"));
    sgdrag->hide();
    sgdrag->tbackcolor = colorFromRef(0x212121);
    sgdrag->tpencolor = colorFromRef(0xC0C0C0);
    sgdrag->tfontcolor = colorFromRef(0xFFFFFF);
    sgdrag->init(this, 25, 0);
    sgdragView_ = std::make_unique<GridView>(sgdrag);
    loader.sgdrag = sgdragView_.get();

    // the controller globals, the Windows version and a decoding-only audio start have no
    // counterpart here; the window is not shown yet

    // the marks the first activation moves the centre panels back to
    for (auto [mark, panel] : {std::pair{"biautomix", "pautomix"}, {"bifx", "effects"}, {"bisampler", "sampler"}}) {
        QWidget* m = get<QWidget>(QLatin1String(mark));
        QWidget* p = get<QWidget>(QLatin1String(panel));
        if (m && p) m->move(p->pos());
    }

    // the form gives fxa and fxb their glyphs; the window's and the second clock's colours
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colorFromRef(0x212121));
    setPalette(pal);
    if (auto* clock = get<TVrLedClock>(QStringLiteral("VrLedClock2"))) {
        clock->SetHoursColor(0xFFFFFF);
        clock->SetHoursOutline(0xFFFFFF);
        clock->SetTickColor(0xFFFFFF);
        clock->SetTickOutline(0xFFFFFF);
        clock->SetSecHandColor(0xFF9600);
        clock->SetSecOutline(0xFF9600);
    }

    // a close asks first
    CloseVariable = true;

    // the exception handler is the activation's; the system beep is left alone. The system is
    // kept awake
    activatescreensaver(false);

    // the library database (its play counts set back to 0)
    splashStep(QStringLiteral("Connecting Database..."), 25);
    // (its quick check reads the whole file beside the window's building; the start waits for it
    // below, before anything is written)
    quorsql = std::make_unique<Tmsql>(myApplicationdir + QStringLiteral("korvanta.db"), Tmsql::Check::Later);
    // a library that can only be read is told once: nothing changed in it is kept
    if (quorsql->readOnly()) tell(quorsql->readOnlyNotice());

    // the work area; the form was built as wide as the design and as high as the work area
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect full = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    R = screen ? screen->availableGeometry() : full;
    AnchoViejo = full.width();
    AlturaVieja = R.height();

    // the window centred at the top of the work area
    splashStep(QStringLiteral("Deleting song times played..."), 35);
    move((AnchoViejo - form_->scale()(1024)) / 2, R.top());

    // the Explorer alone fills the browser area until the stored layout is applied
    splashStep(QStringLiteral("Opening Databases..."), 45);
    if (QWidget* todo = get<QWidget>(QStringLiteral("todo"))) {
        if (QWidget* e = get<QWidget>(QStringLiteral("explorer"))) e->resize(todo->width() - 5, todo->height() - 5);
        for (const char* frame : {"playlist", "grupos"})
            if (QWidget* f = get<QWidget>(QLatin1String(frame))) f->resize(f->width(), 0);
    }
    panels.vex = true;
    panels.lastexplorer = 1;

    // the frame panels' strips and borders
    stylePanels();

    // the jog wheel frames on their images
    for (auto [wheel, image] : {std::pair{"panelwheel1", "rizquierdo"}, {"panelwheel2", "rderecho"}}) {
        QWidget* w = get<QWidget>(QLatin1String(wheel));
        QWidget* i = get<QWidget>(QLatin1String(image));
        if (w && i) w->move(i->pos());
    }

    // the three library panels
    buildPanels();

    // text size 2; the centre sections stacked
    if (auto* zoom = panels.nzoom) zoom->setPosition(2);
    for (const char* centre : {"pautomix", "sampler", "effects"})
        if (QWidget* c = get<QWidget>(QLatin1String(centre))) c->raise();
    // the centre sections wait under the browser until a view brings them out
    if (QWidget* todo = get<QWidget>(QStringLiteral("todo"))) todo->raise();

    // the engine, the decks, the configuration, the output and the controllers
    iniciaadj();

    // the library's check has answered before the start writes into the file; a file it finds
    // damaged ends the start (startWindow tells it)
    try {
        quorsql->checked();
    } catch (const ELibraryFile& e) {
        startFailure_ = e.message();
        return;
    }

    // the demo songs
    altademosongs();

    // the input events and the controller globals are the controller set's; Qt paints the
    // displays opaque as they are

    // the sampler volumes at 50
    controllerValues.quorsam1 = controllerValues.quorsam2 = 50;
    for (const char* dial : {"samplevolume", "samplevolume2"})
        if (auto* d = get<TVrBitmapDial>(QLatin1String(dial))) d->SetPosition(50);

    // the first activation is still to come; files may be dropped
    actualizoskin = true;
    setAcceptDrops(true);

    // the wide mode as stored (wfull)
    if (adj) {
        if (adj->soundcfg->wfull == 0) modemax = false;
        else if (adj->soundcfg->wfull == 1) modemax = true;
    }

    // the main loop and the keyboard
    mmain(true);
    loop.start();
    qApp->installEventFilter(this);

    // the end-of-track images went to the visual step with it

    // deck A on the headphones
    headaMouseDown(this, Qt::LeftButton, Qt::NoModifier, 1, 1);

    // the layout of the width mode
    maximizo();

    // the jog wheels' tuning labels
    for (const char* tuning : {"Label4", "Label5"})
        if (auto* l = get<QLabel>(QLatin1String(tuning))) l->setText(QStringLiteral("0"));

    // the shown grids take the focus (again once the window is shown)
    panels.focusStart();

    // the timers the form starts enabled
    for (const char* t : {"Timer2", "Timer3", "Timer5", "actjo"})
        if (auto* timer = get<QTimer>(QLatin1String(t)); timer && timer->property("Enabled").toBool()) timer->start();

    // a hidden window is never activated: the show-the-window steps run now
    FormActivate();
}

// The frame panels' styling, and the hosts' once their panels are built: no strips, borders of
// the panel's own colour, no title.
void Tform1::stylePanels()
{
    for (const char* name : {"todo", "explorer", "playlist", "grupos"}) {
        auto* p = get<TQuorPanel>(QLatin1String(name));
        if (!p) continue;
        p->setshowimages(false);
        p->setbordercolor(p->color());
    }
}

// The three library panels in their hosts, Explorer, Groups, Playlists, each made with what
// the window hands it; each host styled once its panel is built.
void Tform1::buildPanels()
{
    const auto styleHost = [](TQuorPanel* host) {
        host->setColor(colorFromRef(0));
        host->setbordercolor(colorFromRef(0));
        host->SetShowtitle(false);
    };
    // what the three are made with
    const auto setup = [this](const char* name, int title) {
        return LibraryPanelSetup{*quorsql,
                                 *this,
                                 *this,
                                 QLatin1String(name),
                                 colorFromRef(title),
                                 colorFromRef(0),
                                 colorFromRef(0x151515),
                                 true,
                                 form_->scale()};
    };
    if (auto* host = get<TQuorPanel>(QStringLiteral("explorer"))) {
        mounts_ = std::make_unique<MountTable>();
        explorerPanel_ = std::make_unique<Tnskinexplore>(host, *mounts_, setup("ep2", 0x646262),
                                                         Tnskinexplore::Options{.tienedescarga = false});
        ep2 = std::make_unique<ExplorerPanelView>(*explorerPanel_);
        styleHost(host);
    }
    if (auto* host = get<TQuorPanel>(QStringLiteral("grupos"))) {
        groupsListPending_ = options_.listAfterShow;
        groupsPanel_ = std::make_unique<Tnskinfiles>(
            host, setup("ep", 0xC0C0C0),
            Tnskinfiles::Options{get<QMenu>(QStringLiteral("PopupMenu2")), !options_.listAfterShow});
        ep = std::make_unique<GroupsPanelView>(*groupsPanel_);
        styleHost(host);
    }
    if (auto* host = get<TQuorPanel>(QStringLiteral("playlist"))) {
        const auto label = [this](const QString& name) -> QLabel& {
            auto* l = get<QLabel>(name);
            if (!l) throw std::logic_error("the form holds no deck track label " + name.toStdString());
            return *l;
        };
        const auto deckTrack = [this](int deck) {
            const DeckControls& d = deck == 2 ? deckB : deckA;
            PlaylistsLogic::DeckTrack t;
            const carga* c = d.player();
            t.loaded = c && !d.fichero.isEmpty();
            t.file = d.fichero;
            if (c) t.id = c->basseqfx->tag[tagslot::id];
            return t;
        };
        playlistsPanel_ = std::make_unique<Tnskinplay>(
            host, setup("ep3", 0xC0C0C0),
            Tnskinplay::Decks{label(QStringLiteral("track1")), label(QStringLiteral("track2")), deckTrack},
            get<QMenu>(QStringLiteral("PopupMenu1")));
        ep3 = std::make_unique<PlaylistsPanelView>(*playlistsPanel_);
        styleHost(host);
    }
    panels.ep3 = ep3.get();
    panels.ep = ep.get();
    panels.ep2 = ep2.get();
    loader.ep3 = ep3.get();
    loader.ep = ep.get();
    loader.ep2 = ep2.get();
    wirePanelGrids();
}

// The Groups panel's first listing when it waited for the window: once the window has been
// painted (the event filter sees its first expose) or a second after it was shown, whichever
// comes first.
void Tform1::firstGroupsListing()
{
    if (!groupsListPending_ || shutdown.begun()) return;
    groupsListPending_ = false;
    try {
        if (groupsPanel_ && groupsPanel_->logic().tree().selected()) groupsPanel_->logic().listSelected();
    } catch (const ELibraryFile& e) {
        failStart(e);
    }
    startEnded_ = true;
}

void Tform1::volrecChange(QObject*)
{
    auto* dial = get<TVrBitmapDial>(QStringLiteral("volrec"));
    if (!dial) return;
    if (adj) adj->volgrabacion(dial->Position());
    controllerValues.quorvolrec = dial->Position();
}
