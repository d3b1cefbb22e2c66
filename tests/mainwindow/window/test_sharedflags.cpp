// The deck flags the window shares, on the window as main builds it (offscreen, fake MIDI and HID
// devices): what the jog wheel does by its jog mode under the mouse and under a controller, the
// headphone cue choosing the deck of single-deck controllers, the HID display's text after a
// load and the lights at LOAD, what every activation gives the HID controllers again, a HID
// device that cannot be opened, and the configuration dialog's HID page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>

#include "controllers/controllerset.h"
#include "engine/audiobase.h"
#include "engine/carga.h"
#include "base/precord.h"
#include "base/psoundconfig.h"
#include "library/tmsql.h"
#include "mainwindow/logic/jogwheel.h"
#include "mainwindow/logic/positionview.h"
#include "mainwindow/songpanelviews.h"
#include "snkins/quor/tquorgrid.h"
#include "tests/controllers/definitionxml.h"
#include "tests/controllers/hiddevice.h"
#include "tests/engine/deck/deckrig.h"
#include "tests/mainwindow/support/activationcheck.h"
#include "tests/mainwindow/support/configdialogrig.h"
#include "tests/support/alsafilepcms.h"

namespace {

using B = SurfaceButton;
constexpr double kPi = 3.14159265358979323846;

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A HID controller "Deck" on /dev/hidraw4 with this definition, set up by the first activation.
// `refuseOpen`: the device is listed but cannot be opened (no access to it).
struct HidRig : WindowRig {
    explicit HidRig(const QByteArray& xml, int outputLength = 3, bool refuseOpen = false)
        : WindowRig(
              [xml](const QString& profile) {
                  writeFile(profile + QStringLiteral("Devices/hid/deck.xml"), xml);
                  QDir().mkpath(profile);
                  Tmsql sql(profile + QStringLiteral("korvanta.db"));
                  sql.db().ExecSQL(QStringLiteral("UPDATE config SET hid = 'DECK.XML', porthid = 'Deck'"));
              },
              true,
              [outputLength, refuseOpen](WindowRig& r) {
                  r.hid.plug(device("/dev/hidraw4", "Deck", 20, outputLength));
                  r.hid.setRefuseOpen(refuseOpen);
              })
    {
    }
    TOstrelHid* driver() { return form->set->hid.live(1); }
    // a press of HID button 9 (data byte 1, bit 0), released first
    void pressButton9()
    {
        hid.inject("/dev/hidraw4", {0, 0x00, 0x00});
        hid.inject("/dev/hidraw4", {0, 0x00, 0x01});
        hid.waitDrained("/dev/hidraw4", 5000);
    }
};

// A tone dropped on deck n, loaded.
bool loadTone(WindowRig& rig, int n)
{
    const QString path = rig.dir.filePath(QStringLiteral("tone%1.wav").arg(n));
    if (!deckrig::tone(path, 44100, 8, 440, 0.3)) return false;
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    const QPoint at(n == 1 ? 100 : 900, 100);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(rig.form.get(), &enter);
    QDropEvent dropped(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(rig.form.get(), &dropped);
    carga* p = n == 1 ? rig.form->adj->carga1 : rig.form->adj->carga2;
    return waitUntil([&] { return p->loaded && !rig.form->loader.loading(n); });
}

void mouse(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButtons held)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, at, w->mapToGlobal(at), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

// a press and release in the middle of the named control
void click(Tform1& f, const char* name)
{
    auto* w = f.get<QWidget>(QLatin1String(name));
    ASSERT_TRUE(w) << name;
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    mouse(w, QEvent::MouseButtonPress, at, Qt::LeftButton);
    mouse(w, QEvent::MouseButtonRelease, at, Qt::NoButton);
}

// The point of deck A's wheel at `degrees` clockwise from straight below its centre.
QPointF onWheel(QWidget* wheel, double degrees)
{
    const double r = wheel->width() * 0.35, a = degrees * kPi / 180;
    return {wheel->width() / 2.0 - r * std::sin(a), wheel->height() / 2.0 + r * std::cos(a)};
}

// Deck A's wheel dragged clockwise by the mouse from straight below, 10 degrees per main loop
// pass, through `degrees`; the button stays held. `afterPass` runs after every pass.
void dragWheelA(Tform1& f, double degrees, const std::function<void()>& afterPass = {})
{
    auto* wheel = f.get<QWidget>(QStringLiteral("vrwheela"));
    ASSERT_TRUE(wheel);
    mouse(wheel, QEvent::MouseButtonPress, onWheel(wheel, 0), Qt::LeftButton);
    f.doPlaying();
    for (double a = 10; a <= degrees; a += 10) {
        mouse(wheel, QEvent::MouseMove, onWheel(wheel, a), Qt::LeftButton);
        f.doPlaying();
        if (afterPass) afterPass();
    }
}

void releaseWheelA(Tform1& f)
{
    auto* wheel = f.get<QWidget>(QStringLiteral("vrwheela"));
    mouse(wheel, QEvent::MouseButtonRelease, onWheel(wheel, 0), Qt::NoButton);
    f.doPlaying();
}

}  // namespace

TEST(DeckFlagsWindow, APausedDeckScratchesUnderTheMouseDraggedWheel)
{
    WindowRig rig;
    Tform1& f = *rig.form;
    ASSERT_TRUE(loadTone(rig, 1));
    carga* p = f.adj->carga1;
    click(f, "btnplay1");
    click(f, "btnpause1");
    ASSERT_EQ(p->basseqfx->Fstatus.load(), sPause);
    int row = f.source.msender ? f.source.msender->currentRow() : 0;

    bool scratched = false;
    dragWheelA(f, 60, [&] { scratched = scratched || (p->scratching && p->ssearch); });
    EXPECT_TRUE(scratched) << "the wheel drives the paused deck";
    EXPECT_EQ(f.source.msender ? f.source.msender->currentRow() : 0, row) << "and does not browse the grid";
    releaseWheelA(f);
    EXPECT_FALSE(p->scratching) << "the first idle pass ends the scratch";
}

TEST(DeckFlagsWindow, SearchOrEffectsThenAWheelDragSearchesOrTurnsTheEffect)
{
    WindowRig rig;
    Tform1& f = *rig.form;
    ASSERT_TRUE(loadTone(rig, 1));
    carga* p = f.adj->carga1;
    ASSERT_EQ(p->basseqfx->Fstatus.load(), sStop);

    // SRCH: every pass of 10 degrees is a search step forward
    click(f, "search1");
    const int64_t before = p->Getposition();
    dragWheelA(f, 40);
    releaseWheelA(f);
    EXPECT_GT(p->Getposition(), before) << "the wheel searches forward";
    EXPECT_FALSE(p->scratching);
    click(f, "search1");

    // FX: the wheel's angle sets the effect dial
    click(f, "effects1");
    dragWheelA(f, 60);
    releaseWheelA(f);
    ASSERT_TRUE(f.deckA.wet);
    EXPECT_EQ(f.deckA.wet->position(), JogWheel::effectsDial(180 - 60));
}

// A MIDI controller's jog, touched and turned, scratches a playing deck.
TEST(DeckFlagsWindow, AControllerJogOnAPlayingDeckScratches)
{
    WindowRig rig;
    Tform1& f = *rig.form;
    rig.midi.setInputs(midi::Api::Jack, {"pad:out"});
    rig.midi.setOutputs(midi::Api::Jack, {"pad:in"});
    // note 10 touches deck A's jog, control 20 turns it (relative: 65 is forward)
    writeFile(rig.profile + QStringLiteral("Devices/pad.xml"),
              definition({{"INPUT", "10", "144", "BTNJOGPRESSA", "127"},
                          {"INPUT", "20", "176", "POTJOGA", "100", "64", "1", "127", "Ctrl"}}));
    f.adj->soundcfg->controler = QStringLiteral("pad.xml");
    f.set->midi.loaderPauseMs = 0;
    f.set->midi.inicializamidifile(QStringLiteral("PAD0"));
    ASSERT_TRUE(f.adj->soundcfg->inicializada);
    ASSERT_TRUE(loadTone(rig, 1));
    carga* p = f.adj->carga1;
    click(f, "btnplay1");
    ASSERT_EQ(p->basseqfx->Fstatus.load(), sPlay);

    ASSERT_EQ(rig.midi.deliver(midi::Api::Jack, 0, {0x90, 10, 127}), 1);
    ASSERT_TRUE(waitUntil([&] { return f.set->state.botonscra; }));
    bool scratched = false;
    for (int turn = 0; turn < 5; ++turn) {
        const int count = f.set->values.quorwhel1;
        ASSERT_EQ(rig.midi.deliver(midi::Api::Jack, 0, {0xB0, 20, 65}), 1);
        ASSERT_TRUE(waitUntil([&] { return f.set->values.quorwhel1 != count; }));
        f.doPlaying();
        scratched = scratched || p->scratching;
    }
    EXPECT_TRUE(scratched) << "the touched, turning jog scratches the playing deck";
    EXPECT_EQ(p->basseqfx->Fstatus.load(), sPlay);
}

// Headphone cue on deck B: single-deck controller layers drive deck B; on deck A, deck A.
TEST(DeckFlagsWindow, TheHeadphoneCueChoosesTheDeckOfSingleDeckControllers)
{
    HidRig rig(definition({{"MODO", nullptr, nullptr, "SINGLE"},
                           {"INPUT", "9", "144", "BTNPLAYA", "127"},
                           {"INPUT", "309", "144", "BTNPLAYB", "127"}}));
    Tform1& f = *rig.form;
    ASSERT_TRUE(rig.driver());
    ASSERT_TRUE(loadTone(rig, 1));
    ASSERT_TRUE(loadTone(rig, 2));
    carga* a = f.adj->carga1;
    carga* b = f.adj->carga2;

    f.set->state.scrollpos2 = 7;
    click(f, "headb");
    EXPECT_TRUE(b->headphones);
    EXPECT_FALSE(a->headphones);
    EXPECT_EQ(f.set->state.hidcarga, 1);
    EXPECT_EQ(f.set->state.mhidcarga, 1);
    EXPECT_EQ(f.set->state.scrollpos2, 0);
    rig.pressButton9();
    ASSERT_TRUE(waitUntil([&] { return b->basseqfx->Fstatus == sPlay; })) << "the HID play button plays deck B";
    EXPECT_EQ(a->basseqfx->Fstatus.load(), sStop);

    click(f, "heada");
    EXPECT_TRUE(a->headphones);
    EXPECT_EQ(f.set->state.hidcarga, 0);
    EXPECT_EQ(f.set->state.mhidcarga, 0);
    rig.pressButton9();
    ASSERT_TRUE(waitUntil([&] { return a->basseqfx->Fstatus == sPlay; })) << "and now deck A";
}

// After a load the HID display scrolls artist - title; LOAD refreshes the lights at the press.
TEST(HidWindow, TheDisplayShowsArtistAndTitleAfterALoadAndLoadRefreshesTheLights)
{
    HidRig rig(definition({{"MODO", nullptr, nullptr, "SINGLE"},
                           {"CONFIG", nullptr, nullptr, "CHARDISPLAY"},
                           {"DTEXTOA", "1", "13"},
                           {"OUTPUT", "8", "0", "SPLAYA"}}),
               20);
    Tform1& f = *rig.form;
    TOstrelHid* d = rig.driver();
    ASSERT_TRUE(d);
    f.get<QTimer>(QStringLiteral("Timer3"))->stop();  // the test runs the light timer itself

    // LOAD: the lights that mirror the surface are refreshed at the press
    f.Timer3Timer();
    ASSERT_EQ(d->lights[8], QStringLiteral("0"));
    const QString path = rig.dir.filePath(QStringLiteral("row.wav"));
    ASSERT_TRUE(deckrig::tone(path, 44100, 2, 440, 0.3));
    TquorGrid* sg = f.ep->sg();
    sg->setRowCount(2);
    sg->setCells(6, 1, path);
    sg->setCells(3, 1, QStringLiteral("Artist"));
    sg->setCells(4, 1, QStringLiteral("Title"));
    sg->setRow(1);
    f.gruposEnter();
    f.set->state.scrollpos1 = 9;
    f.SetDown(B::btnplay1, true);
    f.MouseDown(B::btnload1);
    EXPECT_EQ(d->lights[8], QStringLiteral("1")) << "the play light, before any light timer tick";

    ASSERT_TRUE(waitUntil([&] { return f.adj->carga1->loaded && !f.loader.loading(1); }));
    EXPECT_EQ(f.set->state.scroll1, QStringLiteral("Artist - Title"));
    EXPECT_EQ(f.set->state.scrollpos1, 0);
    f.set->state.selectatxt.clear();
    f.Timer3Timer();
    QString shown;
    for (int i = 1; i <= 12; ++i) shown += QChar(d->leds[size_t(i)].toInt());
    EXPECT_EQ(shown, QStringLiteral("Artist - Tit"));
}

// Another top-level window of the test's own takes the activation, then the main window takes
// it back, as a return from another program gives it.
void awayAndBack(Tform1& f, QWidget& other)
{
    other.show();
    other.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return !f.isActiveWindow(); }, 5000)) << "the other window took the activation";
    f.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return f.isActiveWindow(); }, 5000)) << "the window took it back";
    waitUntil([] { return false; }, 100);
}

// The start is one activation: the drivers made (one enumeration each) and one set-up of the
// configured controller (two), when the window becomes active as well. A return from another
// window runs the every-activation steps alone: one set-up, the fixed-mode text flags cleared,
// the main loop on; no driver made, no view restored.
TEST(HidWindow, TheStartIsOneActivationAndAReturnRunsTheEveryActivationSteps)
{
    HidRig rig(definition({{"INPUT", "9", "144", "BTNPLAYA", "127"}}));
    Tform1& f = *rig.form;
    closeFirstActivationDialog(f);
    ASSERT_TRUE(waitUntil([&] { return f.isActiveWindow(); }, 5000)) << "the shown window became active";
    waitUntil([] { return false; }, 200);
    QWidget other;
    other.resize(200, 100);
    checkReturns(rig, [&] { awayAndBack(f, other); });
}

// After each set-up the single-deck controller serves the deck on the headphones and the
// headphone buttons show that cue: deck B cued, then a return to the window.
TEST(HidWindow, TheSetUpTakesTheDeckOfTheHeadphoneCue)
{
    HidRig rig(definition({{"MODO", nullptr, nullptr, "SINGLE"},
                           {"INPUT", "9", "144", "BTNPLAYA", "127"},
                           {"INPUT", "309", "144", "BTNPLAYB", "127"}}));
    Tform1& f = *rig.form;
    closeFirstActivationDialog(f);
    EXPECT_EQ(f.set->state.hidcarga, 0);
    EXPECT_TRUE(f.Down(B::heada));
    f.MouseDown(B::headb);
    ASSERT_TRUE(f.deckHeadphones(1));
    for (const char* how : {"set up again", "a return to the window"}) {
        SCOPED_TRACE(how);
        f.set->state.hidcarga = 0;
        f.SetDown(B::heada, true);
        f.SetDown(B::headb, false);
        if (how[0] == 's') {
            f.setUpHidControllers();
        } else {
            QWidget other;
            other.resize(200, 100);
            ASSERT_TRUE(waitUntil([&] { return f.isActiveWindow(); }, 5000));
            awayAndBack(f, other);
        }
        EXPECT_EQ(f.set->state.hidcarga, 1);
        EXPECT_FALSE(f.Down(B::heada));
        EXPECT_TRUE(f.Down(B::headb));
    }
    f.MouseDown(B::heada);
    f.setUpHidControllers();
    EXPECT_EQ(f.set->state.hidcarga, 0);
    EXPECT_TRUE(f.Down(B::heada));
    EXPECT_FALSE(f.Down(B::headb));
}

// The configuration dialog opened from its button, the output "ostrel_one" chosen, then OK; the
// window active again.
void okInTheDialog(Tform1& f)
{
    Tfnewconfig* d = openConfigDialog(f);
    ASSERT_TRUE(d);
    ASSERT_TRUE(waitUntil([&] { return !d->model().controllers.readingHid() && !d->model().audio.waiting; }, 15000));
    AudioSetupPage& audio = d->model().audio;
    const int one = int(audio.dev[0].items.indexOf(QStringLiteral("ostrel_one")));
    ASSERT_GE(one, 0);
    audio.chooseDevice(0, one);
    ASSERT_TRUE(d->model().ok());
    ASSERT_TRUE(waitUntil([&] { return !f.configBridge->open(); }));
    f.activateWindow();
    waitUntil([] { return false; }, 300);
}

// A definition file that cannot be read: one box at start; the box answered and five returns
// from another window tell nothing more while every set-up loads; the configuration dialog's OK
// tells it once; mended, then OK: nothing.
TEST(HidWindow, AnUnreadableDefinitionIsToldOnceAndOnceMoreAfterTheDialog)
{
    AlsaFilePcms pcms({"ostrel_one"});
    HidRig rig("<ROWS><ROW><control_midino>x</control_midino></ROW></ROWS>");
    Tform1& f = *rig.form;
    closeFirstActivationDialog(f);
    const auto boxes = [&] { return int(rig.told.count(QStringLiteral("XML Error...Not Loaded"))); };
    ASSERT_TRUE(waitUntil([&] { return f.isActiveWindow(); }, 5000));
    EXPECT_EQ(boxes(), 1);
    const int loads = f.set->hid.loads(1);
    QWidget other;
    other.resize(200, 100);
    for (int i = 0; i < 5; ++i) awayAndBack(f, other);
    EXPECT_EQ(boxes(), 1);
    EXPECT_EQ(f.set->hid.loads(1), loads + 5);

    const auto ok = [&] { okInTheDialog(f); };
    const int before = f.set->hid.loads(1);
    ok();
    EXPECT_EQ(boxes(), 2) << "once after the dialog";
    EXPECT_GE(f.set->hid.loads(1), before + 2) << "the dialog's close set it up twice";

    writeFile(rig.profile + QStringLiteral("Devices/hid/deck.xml"),
              definition({{"INPUT", "9", "144", "BTNPLAYA", "127"}}));
    ok();
    EXPECT_EQ(boxes(), 2) << "mended";
    EXPECT_EQ(f.set->tables.hidinbut[9][0], 1);
}

// A HID device listed but not to be opened (no udev rule: no access to its /dev/hidraw node): one
// box at start, naming the device, the reason and the README's section on HID access; five
// returns from another window, each setting it up again, tell nothing more; the configuration
// dialog's OK tells it once more; with access to the device, OK sets the controller up and tells
// nothing.
TEST(HidWindow, ADeviceThatCannotBeOpenedIsToldOnceAndOnceMoreAfterTheDialog)
{
    AlsaFilePcms pcms({"ostrel_one"});
    HidRig rig(definition({{"INPUT", "9", "144", "BTNPLAYA", "127"}}), 3, true);
    Tform1& f = *rig.form;
    closeFirstActivationDialog(f);
    const auto boxes = [&] {
        return int(std::count_if(rig.told.begin(), rig.told.end(), [](const QString& t) {
            return t.startsWith(QStringLiteral("Can't open the HID controller Deck"));
        }));
    };
    ASSERT_TRUE(waitUntil([&] { return f.isActiveWindow(); }, 5000));
    ASSERT_EQ(boxes(), 1) << rig.told.join(QLatin1Char('\n')).toStdString();
    const QString& told = *std::find_if(rig.told.begin(), rig.told.end(),
                                        [](const QString& t) { return t.contains(QStringLiteral("HID")); });
    for (const char* part : {"Deck", "/dev/hidraw4", "Permission denied", "\"HID controllers\"", "README"})
        EXPECT_TRUE(told.contains(QLatin1String(part))) << part << " in: " << told.toStdString();
    EXPECT_FALSE(rig.driver());
    QWidget other;
    other.resize(200, 100);
    for (int i = 0; i < 5; ++i) awayAndBack(f, other);
    EXPECT_EQ(boxes(), 1);
    EXPECT_GE(rig.hid.enumerateCount(), 5) << "each return tried again";

    okInTheDialog(f);
    EXPECT_EQ(boxes(), 2) << "once after the dialog";
    rig.hid.setRefuseOpen(false);
    okInTheDialog(f);
    EXPECT_EQ(boxes(), 2);
    EXPECT_TRUE(rig.driver()) << "the controller is set up";
    EXPECT_EQ(f.set->tables.hidinbut[9][0], 1);
}

// A second activation rewrites a fixed-mode display's text.
TEST(HidWindow, ASecondActivationRewritesTheFixedModeText)
{
    HidRig rig(definition({{"MODO", nullptr, nullptr, "CARGAA"},
                           {"CONFIG", nullptr, nullptr, "CHARDISPLAY"},
                           {"SPACES", nullptr, nullptr, nullptr, "5"},
                           {"DTEXTOA", "1", "12"}}),
               20);
    Tform1& f = *rig.form;
    TOstrelHid* d = rig.driver();
    ASSERT_TRUE(d);
    f.get<QTimer>(QStringLiteral("Timer3"))->stop();
    f.set->state.selectatxt = QStringLiteral("A CUES    ");
    f.Timer3Timer();
    ASSERT_EQ(f.set->state.changedis1, 1);
    ASSERT_EQ(d->leds[1], QStringLiteral("65"));  // "A"
    d->leds[1] = QStringLiteral("0");
    f.Timer3Timer();
    ASSERT_EQ(d->leds[1], QStringLiteral("0")) << "shown once";

    f.FormActivate();
    EXPECT_EQ(f.set->state.changedis1, 0);
    f.Timer3Timer();
    EXPECT_EQ(d->leds[1], QStringLiteral("65")) << "shown again after the activation";
}

// A second activation sends the lights that mirror the surface again.
TEST(HidWindow, ASecondActivationSendsTheMirroredLightsAgain)
{
    HidRig rig(definition({{"OUTPUT", "8", "0", "SPLAYA"}}));
    Tform1& f = *rig.form;
    ASSERT_TRUE(rig.driver());
    f.get<QTimer>(QStringLiteral("Timer3"))->stop();
    f.SetDown(B::btnplay1, true);
    f.Timer3Timer();
    ASSERT_TRUE(rig.hid.waitLastWritten("/dev/hidraw4", {0, 0x01, 0}, 5000))
        << "reports written: " << ::testing::PrintToString(rig.hid.written("/dev/hidraw4"));

    // the set-up's report and the timer's, each carrying the play light
    const size_t before = rig.hid.written("/dev/hidraw4").size();
    f.FormActivate();
    EXPECT_EQ(rig.driver()->lights[8], QStringLiteral("1"));
    f.Timer3Timer();
    ASSERT_TRUE(rig.hid.waitWritten("/dev/hidraw4", before + 2, 5000));
    EXPECT_EQ(rig.hid.written("/dev/hidraw4").back(), (std::vector<uint8_t>{0, 0x01, 0}))
        << "the play light stays lit; reports written: " << ::testing::PrintToString(rig.hid.written("/dev/hidraw4"));
}

// The configuration dialog lists the first HID driver's devices, the stored one checked; OK keeps it.
TEST(HidWindow, TheConfigurationDialogListsTheHidDeviceAndOkKeepsIt)
{
    AlsaFilePcms pcms({"ostrel_one"});
    HidRig rig(definition({{"INPUT", "9", "144", "BTNPLAYA", "127"}}));
    Tform1& f = *rig.form;
    closeFirstActivationDialog(f);
    ASSERT_TRUE(rig.driver());
    Tfnewconfig* d = openConfigDialog(f);
    ASSERT_TRUE(d);
    // the HID devices are read on the engine's device worker: the lists wait until they arrive
    ASSERT_TRUE(waitUntil([&] { return !d->model().controllers.readingHid() && !d->model().audio.waiting; }, 15000));
    const CheckList& devices = d->model().controllers.list(ControllerPages::ListView7);
    const int at = devices.indexOf(QStringLiteral("Deck"));
    ASSERT_GE(at, 0) << "listed: " << devices.items.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(devices.isChecked(at));
    EXPECT_GE(d->model().controllers.list(ControllerPages::ListView9).indexOf(QStringLiteral("Deck")), 0);

    // the device lists in: deck A's row on an ALSA PCM of the test's own, as a DJ chooses it
    AudioSetupPage& audio = d->model().audio;
    const int one = int(audio.dev[0].items.indexOf(QStringLiteral("ostrel_one")));
    ASSERT_GE(one, 0) << "listed: " << audio.dev[0].items.join(QStringLiteral(", ")).toStdString();
    audio.chooseDevice(0, one);
    ASSERT_TRUE(d->model().ok()) << rig.told.join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(waitUntil([&] { return !f.configBridge->open(); }));
    EXPECT_EQ(f.adj->soundcfg->porthid.get(), QStringLiteral("Deck"));
    EXPECT_TRUE(rig.driver()) << "the controller works on";
}
