// The HID controllers as the window connects them: the set-up from the configuration, the button
// handler in single and fixed mode with deck B's layer, reversed and inverted value rows, the
// display fields and texts, and the lights that mirror the surface.
#include <gtest/gtest.h>

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "controllers/controllertables.h"
#include "controllers/dispatch/dispatcherstate.h"
#include "controllers/dispatch/tinfo.h"
#include "controllers/hid/hidcontrollers.h"
#include "base/psoundconfig.h"
#include "platform/hid/fakehidbackend.h"
#include "tests/controllers/definitionxml.h"
#include "tests/controllers/fakesurface.h"
#include "tests/controllers/hiddevice.h"
#include "tests/controllers/qtapp.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Sent {
    int accion, valor, value, range, rangelo, rangeup, invert;
    bool operator==(const Sent&) const = default;
};

class CtlHidInput : public ::testing::Test {
protected:
    CtlHidInput()
        : hid(
              tables, state, surface, config, bp,
              [this](TInfo& e) {
                  sent.push_back({e.accion, e.valor, e.value, e.range, e.rangelo, e.rangeup, e.invert});
              },
              [this] { return surfaceLights; }, backend, dir.path())
    {
        ensureApp();
        hid.loaderPauseMs = 0;
        QDir().mkpath(dir.path() + "/Devices/hid");
        backend.plug(device("/dev/hidraw1", "Deck", 20, 65));
    }

    void setUp(const QByteArray& xml)
    {
        QFile f(dir.path() + "/Devices/hid/deck.xml");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(xml);
        f.close();
        config.hid = QStringLiteral("deck.xml");
        config.porthid = QStringLiteral("Deck");
        config.porthid2 = QStringLiteral("-");
        hid.createDrivers();
        hid.setUp();
        ASSERT_TRUE(hid.live(1));
    }
    std::vector<Sent> button(int channel, int a1, int a2)
    {
        sent.clear();
        hid.hIDCONTROL1Button(hid.hidcontrol1.get(), true, channel, a1, a2);
        return sent;
    }
    QString light(int p) const { return hid.hidcontrol1->lights[size_t(p)]; }

    QTemporaryDir dir;
    ControllerTables tables;
    DispatcherState state;
    FakeSurface surface;
    PSoundConfig config;
    TInfo bp;
    hid::FakeHidBackend backend;
    std::vector<Sent> sent;
    QString surfaceLights = QString(242, QLatin1Char('0'));  // the surface's lights as the light timer gives them
    HidControllers hid;
};

const Row kButtons[] = {{"INPUT", "5", "144", "BTNPLAYA", "127"}, {"INPUT", "305", "144", "BTNPLAYB", "63"}};

}  // namespace

TEST_F(CtlHidInput, SetUpLoadsTheFileAndSendsTheFirstLights)
{
    surface.headphones[0] = true;  // deck A on the headphones
    setUp(definition({{"FIXED", "8", "0"}, {"CADENAINI", nullptr, nullptr, "B001"}}));
    EXPECT_EQ(light(8), "1");
    EXPECT_EQ(hid.hidcontrol1->leds[1], "176");
    ASSERT_TRUE(backend.waitWritten("/dev/hidraw1", 1, 5000));
    EXPECT_EQ(backend.written("/dev/hidraw1")[0][1], 0x01);  // light 8 is the first byte's lowest bit
    EXPECT_TRUE(surface.Down(SurfaceButton::heada));
    EXPECT_FALSE(surface.Down(SurfaceButton::headb));
    // the second controller is configured "-": switched off, no device
    EXPECT_FALSE(hid.Hidcontrol2->fenabled);
    EXPECT_FALSE(hid.live(2));
}

// Each set-up takes the deck of the headphone cue: deck B's layer while deck B is cued, deck A's
// while deck A or no deck is; the headphone buttons show the cue as it is.
TEST_F(CtlHidInput, SetUpTakesTheDeckOfTheHeadphoneCue)
{
    const struct {
        bool a, b;
        int hidcarga;
    } cases[] = {{true, false, 0}, {false, true, 1}, {false, false, 0}};
    setUp(definition({kButtons[0], kButtons[1], {"MODO", nullptr, nullptr, "SINGLE"}}));
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "cue A " << c.a << ", cue B " << c.b);
        surface.headphones[0] = c.a;
        surface.headphones[1] = c.b;
        state.hidcarga = 1 - c.hidcarga;
        hid.setUp();
        EXPECT_EQ(state.hidcarga, c.hidcarga);
        EXPECT_EQ(surface.Down(SurfaceButton::heada), c.a);
        EXPECT_EQ(surface.Down(SurfaceButton::headb), c.b);
        // a press goes to the cued deck's layer
        EXPECT_EQ(button(144, 5, 127).at(0).accion, c.hidcarga == 1 ? 35 : 1);
    }
}

// A definition that cannot be read is told once: the same failure at later set-ups goes to
// stderr, while each set-up still loads; a changed file, file name or device, or the close of
// the configuration dialog, lets the next failure be told once more; a good load starts afresh.
TEST_F(CtlHidInput, AnUnreadableDefinitionIsToldOnceUntilSomethingChanges)
{
    const auto xml = [this](const QByteArray& bytes) {
        QFile f(dir.path() + "/Devices/hid/deck.xml");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    setUp("<ROWS><ROW>");
    const auto boxes = [this] {
        return std::count(surface.messages.begin(), surface.messages.end(), QStringLiteral("XML Error...Not Loaded"));
    };
    EXPECT_EQ(boxes(), 1);
    EXPECT_EQ(hid.loads(1), 1);
    for (int i = 0; i < 5; ++i) hid.setUp();
    EXPECT_EQ(boxes(), 1) << "the same failure again";
    EXPECT_EQ(hid.loads(1), 6) << "every set-up loads";

    xml("<ROWS><ROW><control_group>");  // other contents
    hid.setUp();
    EXPECT_EQ(boxes(), 2);
    hid.setUp();
    EXPECT_EQ(boxes(), 2);

    // the dialog's close: its two set-ups and the activation after it tell it once
    hid.dialogClosed();
    for (int i = 0; i < 3; ++i) hid.setUp();
    EXPECT_EQ(boxes(), 3);

    // another file name, then another device name, with the same broken contents
    QFile::copy(dir.path() + "/Devices/hid/deck.xml", dir.path() + "/Devices/hid/other.xml");
    config.hid = QStringLiteral("other.xml");
    hid.setUp();
    EXPECT_EQ(boxes(), 4);
    backend.plug(device("/dev/hidraw2", "Deck 2", 20, 65));
    config.porthid = QStringLiteral("Deck 2");
    hid.setUp();
    EXPECT_EQ(boxes(), 5);
    hid.setUp();
    EXPECT_EQ(boxes(), 5);

    // mended: nothing told; broken again as before: told again
    config.hid = QStringLiteral("deck.xml");
    config.porthid = QStringLiteral("Deck");
    xml(definition({kButtons[0]}));
    hid.setUp();
    hid.dialogClosed();
    hid.setUp();
    EXPECT_EQ(boxes(), 5);
    EXPECT_EQ(tables.hidinbut[5][0], 1);
    xml("<ROWS><ROW>");
    hid.setUp();
    EXPECT_EQ(boxes(), 6);
    EXPECT_EQ(hid.loads(1), 17);
}

TEST_F(CtlHidInput, SingleModeDeckBTakesTheAlternateLayerWithTheBaseValue)
{
    setUp(definition({kButtons[0], kButtons[1], {"MODO", nullptr, nullptr, "SINGLE"}}));
    EXPECT_EQ(button(144, 5, 127), (std::vector<Sent>{{1, 127, 127, 0, 0, 0, 0}}));
    state.hidcarga = 1;
    EXPECT_EQ(button(144, 5, 127), (std::vector<Sent>{{35, 127, 127, 0, 0, 0, 0}}));
    EXPECT_EQ(button(144, 5, 0), (std::vector<Sent>{{35, 0, 127, 0, 0, 0, 0}}));
    EXPECT_TRUE(button(144, 0, 127).empty());
    EXPECT_TRUE(button(145, 5, 127).empty());
}

TEST_F(CtlHidInput, FixedModeIgnoresTheAlternateLayer)
{
    setUp(definition({kButtons[0], kButtons[1], {"MODO", nullptr, nullptr, "CARGAB"}}));
    state.hidcarga = 1;
    EXPECT_EQ(button(144, 5, 127), (std::vector<Sent>{{1, 127, 127, 0, 0, 0, 0}}));
}

TEST_F(CtlHidInput, ValueRowsReversedAndInverted)
{
    setUp(definition({{"INPUT", "3", "176", "POTVOLUMENA", "127", "60", "100", "20", "Ctrl"},
                      {"INPUT", "4", "176", "POTVOLUMENB", "127", "0", "0", "0", "CtrlI"}}));
    EXPECT_EQ(button(176, 3, 70)[0].valor, 50);
    EXPECT_EQ(button(176, 3, 40)[0].valor, 120);
    EXPECT_EQ(button(176, 4, 27)[0].valor, 100);
    EXPECT_EQ(button(176, 4, 27)[0].invert, 0);
    // a position past the tables is ignored
    EXPECT_TRUE(button(176, 400, 27).empty());
}

TEST_F(CtlHidInput, DisplayFieldsOfTheShownDeck)
{
    setUp(definition({{"MODO", nullptr, nullptr, "SINGLE"}, {"DMINA", "10"}, {"DSECA", "11"}, {"DMSECA", "12"},
                      {"DMINATOT", "13"}, {"DTRACKA", "14"}, {"DBPMA", "2", "3"}, {"DPITCHA", "4", "5"},
                      {"DPITCHSIGNAMAS", "15"}, {"DPITCHSIGNAMENOS", "16"}, {"DSELECTORA", "50"}}));
    surface.captions[SurfaceLabel::lelapsed1] = "0:03:27:45";
    surface.captions[SurfaceLabel::track1] = "new";
    surface.duration[0] = "0:05:10:00";
    surface.bpmn[0] = 1280;
    surface.pitchn[0] = 25;  // +2.5 %
    state.selectora = 2;
    hid.updatehiddisplay(0);
    EXPECT_EQ(light(10), "03");
    EXPECT_EQ(light(11), "27");
    EXPECT_EQ(light(12), "45");
    EXPECT_EQ(light(13), "05");
    EXPECT_EQ(light(14), "0");
    EXPECT_EQ(light(17), "0");    // BPM 128: high byte to output byte 3
    EXPECT_EQ(light(25), "128");  // low byte to output byte 4
    EXPECT_EQ(light(33), "0");    // pitch 250 hundredths
    EXPECT_EQ(light(41), "250");
    EXPECT_EQ(light(15), "1");
    EXPECT_EQ(light(16), "0");
    EXPECT_EQ(light(50), "2");
    surface.pitchn[0] = 0;
    surface.captions[SurfaceLabel::track1] = "012";
    hid.updatehiddisplay(0);
    EXPECT_EQ(light(15), "0");
    EXPECT_EQ(light(16), "1");
    EXPECT_EQ(light(14), "012");
    // any other deck number: nothing
    surface.captions[SurfaceLabel::lelapsed1] = "0:09:09:09";
    hid.updatehiddisplay(2);
    EXPECT_EQ(light(10), "03");
}

TEST_F(CtlHidInput, ScrollingTextStartsAtTheRoundedPosition)
{
    setUp(definition({{"MODO", nullptr, nullptr, "SINGLE"}, {"DTEXTOA", "1", "6"}}));
    state.selectatxt = "";
    state.scroll1 = "ABCDEFGHIJ";
    const struct {
        double pos;
        const char* shown;
    } cases[] = {{0, "ABCDE"}, {0.5, "ABCDE"}, {1, "ABCDE"}, {1.5, "BCDEF"}, {2, "BCDEF"}, {2.5, "BCDEF"}, {3, "CDEFG"}};
    for (const auto& c : cases) {
        state.scrollpos1 = c.pos;
        hid.updatehiddisplay(0);
        QString shown;
        for (int p = 1; p <= 5; ++p) shown += QChar(hid.hidcontrol1->leds[size_t(p)].toInt());
        EXPECT_EQ(shown, c.shown) << c.pos;
        EXPECT_EQ(hid.hidcontrol1->leds[6], "32");
    }
}

TEST_F(CtlHidInput, FixedModeDrawsTheSelectionOnceAndNothingWithoutADeck)
{
    setUp(definition({{"MODO", nullptr, nullptr, "CARGAA"}, {"SPACES", nullptr, nullptr, nullptr, "5"},
                      {"DTEXTOA", "1", "12"}, {"DMINA", "10"}}));
    state.selectatxt = "A CUES    ";
    hid.updatehiddisplay(0);
    EXPECT_EQ(state.changedis1, 1);
    EXPECT_EQ(hid.hidcontrol1->leds[1], "65");  // "A"
    hid.hidcontrol1->leds[1] = "0";
    hid.updatehiddisplay(0);
    EXPECT_EQ(hid.hidcontrol1->leds[1], "0");  // not drawn again until the flag is cleared

    tables.hd.cargasingle.clear();
    surface.captions[SurfaceLabel::lelapsed1] = "0:01:02:03";
    hid.updatehiddisplay(0);
    EXPECT_NE(light(10), "01");
}

TEST_F(CtlHidInput, LightsMirrorTheSurfaceThroughTheOutputRows)
{
    setUp(definition({{"MODO", nullptr, nullptr, "SINGLE"}, {"OUTPUT", "9", "0", "SPLAYA"}, {"OUTPUT", "309", "0", "SPLAYB"},
                      {"OUTPUT", "12", "0", "SHEADPHONESA"}, {"OUTPUT", "313", "0", "SHEADPHONESB"}}));
    QString text(242, QLatin1Char('0'));
    text[3 - 1] = '1';  // SPLAYA on
    hid.mirrorLights(text);
    EXPECT_EQ(light(9), "1");
    state.hidcarga = 1;
    text[3 - 1] = '0';
    text[53 - 1] = '1';  // SPLAYB on
    hid.hidcontrol1->lights[13] = "1";
    hid.mirrorLights(text);
    EXPECT_EQ(light(9), "1");
    EXPECT_EQ(light(12), "0");  // deck A's headphone light goes off while deck B is served
    hid.mirrorLights(QString(242, QLatin1Char('0')));
    EXPECT_EQ(light(9), "0");
}

TEST_F(CtlHidInput, TimerStepSendsLightsOrAdvancesTheDisplays)
{
    setUp(definition({{"FIXED", "1", "0"}}));
    ASSERT_TRUE(backend.waitWritten("/dev/hidraw1", 1, 5000));  // the set-up's report, out of the count
    const size_t before = backend.written("/dev/hidraw1").size();
    hid.Timer3Step();
    ASSERT_TRUE(backend.waitWritten("/dev/hidraw1", before + 1, 5000));
    tables.CHARDISPLAY1 = 1;
    state.scroll1 = "AB";
    state.scrollpos1 = 16.5;
    hid.Timer3Step();
    EXPECT_EQ(state.scrollpos1, 17);  // the length of "AB" + 15
    hid.Timer3Step();
    EXPECT_EQ(state.scrollpos1, 0);
    EXPECT_EQ(state.scrollpos2, 1);
}

namespace {

// The two HID controllers set up as the window does it, with the devices and files a test names;
// presses go in as input reports through each device's own thread.
class CtlHidSetUp : public CtlHidInput {
protected:
    CtlHidSetUp() { hid.createDrivers(); }

    void writeMap(const char* name, std::initializer_list<Row> rows)
    {
        QFile f(dir.path() + "/Devices/hid/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(definition(rows));
    }
    void configure(const char* device1, const char* map1, const char* device2 = "-", const char* map2 = "-")
    {
        config.porthid = QString::fromLatin1(device1);
        config.hid = QString::fromLatin1(map1);
        config.porthid2 = QString::fromLatin1(device2);
        config.hid2 = QString::fromLatin1(map2);
        hid.setUp();
    }
    // Button 9 (data byte 1, bit 0) pressed and let go on the device at `path`: the control codes
    // of the events that reached the dispatcher (none within a second when nothing drives them).
    std::vector<int> press(const std::string& path)
    {
        sent.clear();
        backend.inject(path, {0, 0x00, 0x01});
        backend.inject(path, {0, 0x00, 0x00});
        runUntil([&] { return sent.size() >= 2; }, 1000);
        std::vector<int> codes;
        for (const Sent& s : sent) codes.push_back(s.accion);
        return codes;
    }
    std::string held(int n) const
    {
        TOstrelHid* d = hid.live(n);
        return d ? d->hercules->info().path : std::string("none");
    }
};

}  // namespace

// Controller 1 switched off ("-") and then set to another device with another map: the new
// device is taken and drives the decks through the new map; the old one drives nothing.
TEST_F(CtlHidSetUp, AnotherDeviceAfterNoneIsTakenAndItsPressesArrive)
{
    backend.plug(device("/dev/hidraw2", "Pad", 20, 9));
    writeMap("deck.xml", {{"INPUT", "9", "144", "BTNPLAYA", "127"}});
    writeMap("pad.xml", {{"INPUT", "9", "144", "BTNCUEA", "127"}});
    configure("Deck", "deck.xml");
    EXPECT_EQ(held(1), "/dev/hidraw1");
    EXPECT_EQ(press("/dev/hidraw1"), (std::vector<int>{1, 1}));

    configure("-", "deck.xml");
    EXPECT_EQ(held(1), "none");
    EXPECT_TRUE(press("/dev/hidraw1").empty());

    configure("Pad", "pad.xml");
    EXPECT_EQ(held(1), "/dev/hidraw2");
    EXPECT_EQ(press("/dev/hidraw2"), (std::vector<int>{2, 2}));
    EXPECT_TRUE(press("/dev/hidraw1").empty());
}

// Switched off, its device unplugged, switched back on while the device is away, then the
// device plugged in: it is taken at the next look at the devices and its presses arrive.
TEST_F(CtlHidSetUp, ADeviceBackOnWhileUnpluggedIsTakenWhenPluggedIn)
{
    writeMap("deck.xml", {{"INPUT", "9", "144", "BTNPLAYA", "127"}});
    configure("Deck", "deck.xml");
    configure("-", "deck.xml");
    backend.unplug("/dev/hidraw1");
    configure("Deck", "deck.xml");
    EXPECT_EQ(held(1), "none");
    backend.plug(device("/dev/hidraw1", "Deck", 20, 65));
    ASSERT_TRUE(runUntil([&] { return hid.live(1) != nullptr; }, 10000)) << "the device is watched for";
    EXPECT_EQ(press("/dev/hidraw1"), (std::vector<int>{1, 1}));

    // and "-" leaves a device plugged in later alone
    configure("-", "deck.xml");
    backend.unplug("/dev/hidraw1");
    hid.hidcontrol1->poll();
    backend.plug(device("/dev/hidraw1", "Deck", 20, 65));
    hid.hidcontrol1->poll();
    EXPECT_FALSE(hid.live(1));
    EXPECT_TRUE(press("/dev/hidraw1").empty());
}

// A set-up whose configured device is not plugged in loads nothing and writes nothing; when the
// device arrives, the set-up finishes: the map is loaded, the first lights go out, presses arrive.
TEST_F(CtlHidSetUp, SetUpWithTheDeviceAbsentFinishesWhenItArrives)
{
    backend.unplug("/dev/hidraw1");
    backend.plug(device("/dev/hidraw3", "Other", 20, 9));
    writeMap("deck.xml", {{"INPUT", "9", "144", "BTNPLAYA", "127"}, {"FIXED", "8", "0"}});
    configure("Deck", "deck.xml");
    EXPECT_EQ(held(1), "none");
    EXPECT_EQ(tables.hidinbut[9][0], 0);
    EXPECT_TRUE(backend.written("/dev/hidraw3").empty());
    EXPECT_TRUE(press("/dev/hidraw3").empty());

    backend.plug(device("/dev/hidraw1", "Deck", 20, 9));
    ASSERT_TRUE(runUntil([&] { return hid.live(1) != nullptr; }, 10000));
    EXPECT_EQ(tables.hidinbut[9][0], 1);
    ASSERT_TRUE(backend.waitWritten("/dev/hidraw1", 1, 5000));
    EXPECT_EQ(backend.written("/dev/hidraw1")[0][1], 0x01);  // light 8
    EXPECT_EQ(press("/dev/hidraw1"), (std::vector<int>{1, 1}));
}

// A device that arrives after its set-up gets the lights that mirror the surface, as a set-up
// with the device present gives them: deck A's play light lit while deck A plays.
TEST_F(CtlHidSetUp, ADeviceThatArrivesGetsTheLightsThatMirrorTheSurface)
{
    surfaceLights[3 - 1] = QLatin1Char('1');  // SPLAYA
    writeMap("deck.xml", {{"OUTPUT", "9", "0", "SPLAYA"}, {"OUTPUT", "10", "0", "SPLAYB"}});
    for (const bool present : {true, false}) {
        SCOPED_TRACE(present ? "present at the set-up" : "plugged in after it");
        backend.unplug("/dev/hidraw1");
        if (present) backend.plug(device("/dev/hidraw1", "Deck", 20, 3));
        configure("Deck", "deck.xml");
        if (!present) {
            EXPECT_EQ(held(1), "none");
            backend.plug(device("/dev/hidraw1", "Deck", 20, 3));
            ASSERT_TRUE(runUntil([&] { return hid.live(1) != nullptr; }, 10000));
        }
        EXPECT_EQ(hid.hidcontrol1->lights[9], "1");
        EXPECT_EQ(hid.hidcontrol1->lights[10], "0");
        // the light update sends it: light 9 is the second byte's highest bit
        hid.Timer3Step();
        const auto lastReport = [&] {
            const auto all = backend.written("/dev/hidraw1");
            return all.empty() || all.back().size() < 3 ? Bytes() : Bytes(all.back().begin(), all.back().begin() + 3);
        };
        EXPECT_TRUE(runUntil(
            [&] {
                return lastReport() == Bytes{0, 0x00, 0x80};
            },
            5000))
            << ::testing::PrintToString(lastReport());
        configure("-", "deck.xml");
    }
}

// The second HID controller: its own device, its own map and its own deck choice in single mode.
TEST_F(CtlHidSetUp, SecondControllerDrivesThroughItsOwnMap)
{
    backend.plug(device("/dev/hidraw2", "Pad", 20, 9));
    writeMap("deck.xml", {{"INPUT", "9", "144", "BTNPLAYA", "127"}});
    writeMap("pad.xml", {{"INPUT", "9", "144", "BTNCUEA", "127"},
                         {"INPUT", "309", "144", "BTNCUEB", "127"},
                         {"MODO", nullptr, nullptr, "SINGLE"}});
    configure("Deck", "deck.xml", "Pad", "pad.xml");
    EXPECT_EQ(held(1), "/dev/hidraw1");
    EXPECT_EQ(held(2), "/dev/hidraw2");
    EXPECT_EQ(tables.hid2inbut[9][0], 2);
    EXPECT_EQ(tables.hidinbut[9][0], 1);
    EXPECT_EQ(press("/dev/hidraw2"), (std::vector<int>{2, 2}));
    state.hidcarga = 1;  // the first controller's deck choice does not move the second's layer
    EXPECT_EQ(press("/dev/hidraw2"), (std::vector<int>{2, 2}));
    state.hidcarga2 = 1;
    EXPECT_EQ(press("/dev/hidraw2"), (std::vector<int>{36, 36}));
    EXPECT_EQ(press("/dev/hidraw1"), (std::vector<int>{1, 1}));
}

// A fixed display that shows deck B takes deck B's times, track, BPM, pitch and selector.
TEST_F(CtlHidInput, DeckBDisplayFields)
{
    setUp(definition({{"MODO", nullptr, nullptr, "CARGAB"}, {"DMINB", "10"}, {"DSECB", "11"}, {"DMSECB", "12"},
                      {"DMINBTOT", "13"}, {"DTRACKB", "14"}, {"DBPMB", "2", "3"}, {"DPITCHB", "4", "5"},
                      {"DPITCHSIGNBMAS", "15"}, {"DPITCHSIGNBMENOS", "16"}, {"DSELECTORB", "50"},
                      {"DMINA", "60"}}));
    surface.captions[SurfaceLabel::lelapsed1] = "0:09:09:09";
    surface.captions[SurfaceLabel::lelapsed2] = "0:04:05:06";
    surface.captions[SurfaceLabel::track2] = "007";
    surface.duration[1] = "0:06:00:00";
    surface.bpmn[1] = 1745;
    surface.pitchn[1] = -30;  // -3 %
    state.selectorb = 3;
    hid.updatehiddisplay(0);  // the argument does not choose the deck of a fixed display
    EXPECT_EQ(light(10), "04");
    EXPECT_EQ(light(11), "05");
    EXPECT_EQ(light(12), "06");
    EXPECT_EQ(light(13), "06");
    EXPECT_EQ(light(14), "007");
    EXPECT_EQ(light(25), "174");  // BPM 174, low byte to output byte 4
    EXPECT_EQ(light(41), "44");   // pitch 300 hundredths: 0x12C, low byte 0x2C
    EXPECT_EQ(light(33), "1");
    EXPECT_EQ(light(15), "0");
    EXPECT_EQ(light(16), "1");
    EXPECT_EQ(light(50), "3");
    EXPECT_EQ(light(60), "0");  // deck A's field is left alone
}
