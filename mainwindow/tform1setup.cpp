// Engine and controller set-up (iniciaadj): the engine, the device lists, the configuration,
// the four deck players, audio output, the MIDI controllers and the status timers.
#include <QFileInfo>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QVBoxLayout>

#include "controllers/controllerset.h"
#include "engine/audiobase.h"
#include "engine/cargaasio.h"
#include "engine/deckbuilder.h"
#include "engine/visual/tvisuales.h"
#include "mainwindow/visual/cuestripview.h"
#include "mainwindow/visual/displaybox.h"
#include "mainwindow/visual/kitlevelbar.h"
#include "mainwindow/visual/kitneedlemeter.h"
#include "mainwindow/visual/kitpeaklamp.h"
#include "mainwindow/visual/kitplatter.h"
#include "mainwindow/visual/kitprogressview.h"
#include "mainwindow/visual/kitshownimage.h"
#include "mainwindow/visual/kittextlabel.h"
#include "mainwindow/visual/visualpicture.h"
#include "library/tmsql.h"
#include "mainwindow/form/formbuilder.h"
#include "mainwindow/explorerpanelview.h"
#include "mainwindow/songpanelviews.h"
#include "mainwindow/logic/splashview.h"
#include "mainwindow/logic/storeddevices.h"
#include "mainwindow/logic/tmsqldecklibrary.h"
#include "mainwindow/tform1.h"
#include "mainwindow/views/progresslink.h"
#include "mainwindow/views/speedsliderlink.h"
#include "platform/midi/rtmidibackend.h"
#include "platform/sys/logindsleepinhibitor.h"
#include "snkins/dialogs/ttquormessage.h"
#include "snkins/quor/tquorbutton.h"
#include "snkins/quor/tquorgrid.h"
#include "snkins/vr/tvrprogressbar.h"
#include "snkins/vs/tvsslider.h"

void Tform1::activatescreensaver(bool)
{
    if (!sleep_) {
        if (options_.sleep) {
            sleep_ = options_.sleep;
        } else {
            ownSleep_ = std::make_unique<LogindSleepInhibitor>(QStringLiteral("ostrelkorvanta"),
                                                               QStringLiteral("Music is playing"));
            sleep_ = ownSleep_.get();
        }
    }
    sleep_->acquire();
}

std::unique_ptr<audiobase> Tform1::makeEngine()
{
    boxes_[4] = new Ttquormessage(this);
    deckLibrary_ = std::make_unique<TmsqlDeckLibrary>(quorsql);
    return std::make_unique<audiobase>(*this, *deckLibrary_, *boxes_[4],
                                       [this](const QString& text) { ShowMessage(text); });
}

void Tform1::iniciaadj()
{
    splashStep(QStringLiteral("Initialize Audio Class..."), 75);

    // the controllers, made with the engine's live configuration
    set = std::make_unique<ControllerSet>(*this, state, controllerValues, *adj->soundcfg,
                                          options_.midi ? *options_.midi : midi::RtMidiBackend::instance(),
                                          myApplicationdir,
                                          options_.hid ? *options_.hid : hid::HidapiBackend::instance());
    // a key release the keyboard held back goes on to its window once it is found a release
    set->keyboard.onHeldRelease = [this] { passHeldRelease(); };

    // the splash names the audio and visual engines
    if (options_.splash)
        options_.splash->setLabel1(QStringLiteral("Audio Engine ") + adj->softversion +
                                   QStringLiteral("      Visual Engine ") + softversion);

    // the device lists of both drivers
    adj->dameasio();
    adj->dameds(false);

    // the configuration row
    asignoconfig();
    PSoundConfig& cfg = *adj->soundcfg;

    // the stored panel layout
    panels.applyWexp(cfg.wexp);
    alineopanels();

    // each stored device found again by its name, else index 0
    const StoredDevices::Outcome found =
        StoredDevices::resolve(cfg, adj->listads, adj->dsdevices, adj->listaasio, adj->asiodevices);
    deviceGone = cfg.devicemode == 1 ? found.alsaGone : found.jackGone;

    // the keyboard map
    set->loadKeyboardMap();

    // the snapshot the configuration dialog compares with
    PSoundConfig& old = *adj->oldsoundcfg;
    old.devicemode = cfg.devicemode.load();
    old.devicework = cfg.devicework.load();
    for (size_t i = 0; i < 3; ++i) {
        old.dsnum[i] = cfg.dsnum[i].load();
        old.dschan[i] = cfg.dschan[i].load();
        old.asnum[i] = cfg.asnum[i].load();
        old.aschan[i] = cfg.aschan[i].load();
    }
    old.com = cfg.com.load();
    old.usekeylock = cfg.usekeylock.load();

    // the visual step and its controls
    visualTargets();

    // the four deck players
    createDecks();

    // the visual step started on deck A's and deck B's records
    startVisual();

    // the performance preset
    switch (cfg.com) {
    case 0: higp(); break;
    case 1: medp(); break;
    case 2: lowp(); break;
    default: break;
    }

    // the output of the driver mode
    bool started = false;
    if (cfg.devicemode == 1) {
        splashStep(QStringLiteral("Initialize ALSA System..."), 95);
        started = adj->initds();
    } else {
        splashStep(QStringLiteral("Initialize JACK System..."), 95);
        started = adj->initasio();
    }
    showpanel = !started;

    // the MIDI controllers on their stored ports
    for (int n = 1; n <= 2; ++n) {
        const QString port = n == 1 ? cfg.portconin.get() : cfg.portconin2.get();
        if (port.isEmpty() || port == QLatin1String("-")) continue;
        if (n == 1) set->midi.inicializamidifile(port);
        else set->midi.inicializamidifile2(port);
    }

    // the scratch and status timers
    for (const char* t : {"Tscratch", "Timer1"})
        if (auto* timer = get<QTimer>(QLatin1String(t))) timer->start();

    // the grids the engine and the deck ticks write tempo and play counts into
    adj->sgfiles = ep ? ep->grid() : nullptr;
    adj->sgplay = ep3 ? ep3->grid() : nullptr;
    adj->sgexplo = ep2 ? ep2->grid() : nullptr;
    adj->Ponsgs();
    // the panels' long listings and refreshes keep the deck displays moving
    for (PanelView* v : panelViews())
        if (v) v->setVisualStep([this] { listingStep(); });

    // the sampler captions
    sampleCaptions();

    // the skin routine is the views'
    splashStep(QStringLiteral("Loading Skin..."), 99);

    // the splash done; the headphones off
    splashStep(QString(), -1);
    adj->setheadphones(false, 1);
    adj->setheadphones(false, 2);
    if (options_.splash) options_.splash->hideProgress();
}

namespace {

// A widget of the visual step's in place of a form control: it fills the control, follows its
// size and leaves the mouse to it.
template <class W>
W* filling(QWidget* host)
{
    if (!host) return nullptr;
    auto* w = new W(host);
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(w);
    w->setGeometry(host->rect());  // the step sizes its surfaces before the window is laid out
    return w;
}

QImage pictureOf(const QLabel* image)
{
    return image ? image->pixmap().toImage() : QImage();
}

}  // namespace

// The visual step and what it draws into and reaches (Tform1::visual).
void Tform1::visualTargets()
{
    static const SteadyFrameClock clock;
    visual = std::make_shared<TVisuales>(clock);
    adj->visual = visual.get();
    TVisuales& v = *visual;
    // The step draws the boxes at their designed sizes, one column a point of the designed width,
    // so that they show the same stretch of the track at every resolution; a box shows its
    // picture at its own size. Their pictures (backgrounds, cue flags) at the designed sizes too.
    const auto designed = [this](const char* name) {
        const FormData::Control* c = form_->data().control(QLatin1String(name));
        return c ? c->designedRect.size() : QSize();
    };
    const auto designedPicture = [this](const char* name) {
        const FormData::Control* c = form_->data().control(QLatin1String(name));
        const QImage img = c && !c->picture.isEmpty() ? FormBuilder::designedPicture(c->picture) : QImage();
        return img.isNull() ? pictureOf(get<QLabel>(QLatin1String(name))) : img;
    };
    const auto box = [&](const char* name) {
        auto* b = filling<DisplayBox>(get<QWidget>(QLatin1String(name)));
        if (b) b->setDrawnSize(designed(name));
        return b;
    };
    v.paintbox1 = box("display1grande");
    v.paintbox2 = box("display2grande");
    v.paintboxp1 = box("displaypeq1");
    v.paintboxp2 = box("displaypeq2");
    const auto background = [&](const char* name) -> std::shared_ptr<TDIBUltra> {
        const QImage img = designedPicture(name);
        return img.isNull() ? nullptr : dibFromImage(img);
    };
    v.bmp1 = background("ondaamarilla");
    v.bmp2 = background("ondaverde");
    v.bmp3 = background("ondaazul");
    v.bmpfondo = true;
    const auto link = [this](auto made) {
        visualLinks_.push_back(made);
        return made.get();
    };
    v.xdispa = link(std::make_shared<KitPlatter>(get<TVrCompass>(QStringLiteral("comdis1"))));
    v.xdispb = link(std::make_shared<KitPlatter>(get<TVrCompass>(QStringLiteral("comdis2"))));
    v.vu1 = link(std::make_shared<KitNeedleMeter>(get<TVrQuorAngularMeter>(QStringLiteral("vu1"))));
    v.vu2 = link(std::make_shared<KitNeedleMeter>(get<TVrQuorAngularMeter>(QStringLiteral("vu2"))));
    v.lab1 = link(std::make_shared<KitTextLabel>(get<QWidget>(QStringLiteral("Label1"))));
    v.lab2 = link(std::make_shared<KitTextLabel>(get<QWidget>(QStringLiteral("lremain1"))));
    v.lab3 = link(std::make_shared<KitTextLabel>(get<QWidget>(QStringLiteral("Label8"))));
    v.lab4 = link(std::make_shared<KitTextLabel>(get<QWidget>(QStringLiteral("lremain2"))));
    v.labcolor = 0xDDDDDD;
    v.led1 = link(std::make_shared<KitPeakLamp>(get<TVrCustomLed>(QStringLiteral("led1"))));
    v.led2 = link(std::make_shared<KitPeakLamp>(get<TVrCustomLed>(QStringLiteral("led2"))));
    v.pro1 = link(std::make_shared<KitProgressView>(get<TVrProgressBar>(QStringLiteral("pro1"))));
    v.pro2 = link(std::make_shared<KitProgressView>(get<TVrProgressBar>(QStringLiteral("pro2"))));
    v.xrll1 = link(std::make_shared<KitLevelBar>(get<TRLed>(QStringLiteral("xl"))));
    v.xrlr1 = link(std::make_shared<KitLevelBar>(get<TRLed>(QStringLiteral("xr"))));
    v.xrll2 = link(std::make_shared<KitLevelBar>(get<TRLed>(QStringLiteral("xl1"))));
    v.xrlr2 = link(std::make_shared<KitLevelBar>(get<TRLed>(QStringLiteral("xr1"))));
    const QImage cue = designedPicture("bmpcue");
    const QImage loopCue = designedPicture("bmpcue2");
    for (auto [name, strip] : {std::pair{"imgcues", &v.imgcues1}, {"imgcues2", &v.imgcues2}}) {
        auto* view = filling<CueStripView>(get<QWidget>(QLatin1String(name)));
        if (view) {
            view->setDrawnSize(designed(name));
            view->SetMarks(cue, loopCue);
        }
        *strip = view;
    }
    // the end-of-track images
    v.imgend1 = link(std::make_shared<KitShownImage>(get<QWidget>(QStringLiteral("imgend1"))));
    v.imgend2 = link(std::make_shared<KitShownImage>(get<QWidget>(QStringLiteral("imgend2"))));
}

// The visual step's colour tables (its own start values are the window's), then its steps start
// on deck A's and deck B's records.
void Tform1::startVisual()
{
    if (!visual) return;
    visual->init(adj->carga1->basseqfx, adj->carga2->basseqfx);
    // a deck is drawn once a frame of the screen the window is on
    const auto refresh = [this] {
        if (visual) visual->setRefreshRate(screen() ? screen()->refreshRate() : 0);
    };
    refresh();
    if (QScreen* s = screen()) connect(s, &QScreen::refreshRateChanged, this, refresh);
    if (QWindow* w = windowHandle()) connect(w, &QWindow::screenChanged, this, refresh);
}

// Deck A, deck B and the two samplers, made by the deck builder with the window's boxes, speed
// sliders, progress bars and waveform widths (the samplers take deck A's).
void Tform1::createDecks()
{
    for (int n = 1; n <= 2; ++n) {
        speedSliders_[size_t(n - 1)] =
            std::make_unique<SpeedSliderLink>(get<TVsSlider>(n == 1 ? QStringLiteral("dmcslider1") : QStringLiteral("dmcslider2")));
        progressBars_[size_t(n - 1)] =
            std::make_unique<ProgressLink>(get<TVrProgressBar>(n == 1 ? QStringLiteral("progres1") : QStringLiteral("progres2")));
    }
    // the waveforms' widths the step draws at: one overview point a column
    const auto width = [](const PaintBox* box) { return box ? box->Width() : 480; };
    const int widthA = width(visual ? visual->paintbox1 : nullptr);
    const int widthB = width(visual ? visual->paintbox2 : nullptr);
    const DeckParts parts{*adj->soundcfg, *deckLibrary_, *adj->creo_onda, *adj->creo_onda2, options_.offlineEngine};
    for (int n = 1; n <= 4; ++n) {
        if (n == 1) splashStep(QStringLiteral("Initialize Deck A..."), 80);
        if (n == 2) splashStep(QStringLiteral("Initialize Deck B..."), 85);
        if (n == 3) splashStep(QStringLiteral("Initialize Samplers..."), 90);
        boxes_[size_t(n - 1)] = new Ttquormessage(this);
        DeckShown shown{*boxes_[size_t(n - 1)]};
        if (n <= 2) {
            shown.speed = speedSliders_[size_t(n - 1)].get();
            shown.progress = progressBars_[size_t(n - 1)].get();
        }
        shown.surface = n == 2 ? widthB : widthA;
        decks_[size_t(n - 1)] = deckbuilder::build(n, parts, shown);
    }
    adj->offlinerender = options_.offlineEngine;
    deckbuilder::attach(*adj, decks_[0].get(), decks_[1].get(), decks_[2].get(), decks_[3].get());
}

// The sampler labels lsp1 .. lsp6 name the files sp1 .. sp6; the pads vl and vr of the
// same number repeat them, a name too wide for a pad narrowed further (so that "ALARM 1" and
// "ALARM 2" keep their numbers) and only then cut with an ellipsis.
void Tform1::sampleCaptions()
{
    for (int i = 1; i <= 6; ++i) {
        const QString caption = QFileInfo(sp[size_t(i - 1)]).completeBaseName();
        if (auto* l = get<QLabel>(QStringLiteral("lsp%1").arg(i))) l->setText(caption);
        for (const char* side : {"vl%1", "vr%1"})
            if (auto* b = get<TquorButton>(QString::fromLatin1(side).arg(i))) {
                const int room = b->width() - 8;
                QFont f = b->font();
                f.setStretch(QFont::Condensed);
                if (QFontMetrics(f).elidedText(caption, Qt::ElideRight, room) != caption) f.setStretch(QFont::ExtraCondensed);
                b->setFont(f);
                b->setcaption(QFontMetrics(f).elidedText(caption, Qt::ElideRight, room));
            }
    }
}
