// The controller pages, headless: the port lists through the real MIDI port objects over the
// fake MIDI service (listed names, a stored port found again), the check-change rules of the
// eight lists, the definition-file lists, the HID page with and without its driver, and the
// re-created port objects.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "controllers/controllerset.h"
#include "mainwindow/config/midicontrollersports.h"
#include "platform/midi/fakemidibackend.h"
#include "tests/controllers/fakesurface.h"
#include "tests/mainwindow/config/dialogrig.h"

namespace {

using M = ConfigDialogModel;
using P = ControllerPages;
using midi::Api;

// ---- the port list through MidiControllers

struct MidiRig {
    // The fields are built in declaration order, so every object `set` takes by reference exists
    // before it, and `set` exists before `ports` takes `set.midi`. Moving `set` or `ports` above
    // the fields they use would hand them objects not yet built.
    MidiRig() : set(surface, state, values, config, backend, profile.path()), ports(set.midi, backend) {}
    TestProfile profile;
    PSoundConfig config;
    midi::FakeMidiBackend backend;
    FakeSurface surface;
    DispatcherState state;
    ControllerValues values;
    ControllerSet set;
    MidiControllersPorts ports;
};

// Keeps only each entry's shown text, in list order, so a whole listing can be checked with one
// EXPECT_EQ.
QStringList texts(const std::vector<MidiPortEntry>& v) {
    QStringList l;
    for (const MidiPortEntry& e : v)
        l << e.text;
    return l;
}

TEST(ControllerPageMidi, TwoPortsOfOneNameAndANameEndingInADigit) {
    MidiRig r;
    r.backend.setInputs(Api::Alsa, {"Dev:Dev MIDI 1 20:0", "Dev:Dev MIDI 1 24:0", "Dev:Dev MIDI 11 28:0"});
    r.backend.setInputs(Api::Jack, {"pad:out", "ostrelkorvanta:in"});
    // The ports are read once, and that one list feeds both the re-creation and the listing, so
    // both see the same ports.
    const MidiPortList read = r.ports.readPorts();
    r.ports.recreatePorts(read);
    const std::vector<MidiPortEntry> listed = r.ports.inputPorts(read);
    // The ALSA client and port numbers are dropped, and each name gets a running index among the
    // ports of that name. The two "Dev:Dev MIDI 1" ports become "...10" and "...11", and "Dev:Dev
    // MIDI 11" becomes "...110". The JACK "pad:out" lists as "pad0".
    EXPECT_EQ(texts(listed), (QStringList{"Dev:Dev MIDI 10", "Dev:Dev MIDI 11", "Dev:Dev MIDI 110", "pad0"}));
    for (const MidiPortEntry& e : listed)
        EXPECT_TRUE(e.selectable);

    // the stored name is the second port, found by the whole text, and the set-up opens that one
    r.backend.setOutputs(Api::Alsa, {"Dev:Dev MIDI 1 20:0", "Dev:Dev MIDI 1 24:0", "Dev:Dev MIDI 11 28:0"});
    // "Dev:Dev MIDI 11" is also the start of "Dev:Dev MIDI 110". Index 1, the second listed entry,
    // shows that the whole text must match.
    r.set.midi.inicializamidifile(QStringLiteral("Dev:Dev MIDI 11"));
    EXPECT_EQ(r.set.midi.portin, 1);
}

TEST(ControllerPageMidi, AStoredPortIsFoundAgainAfterReplugging) {
    MidiRig r;
    // The stored "Dev:Dev MIDI 11" is the second port named "Dev:Dev MIDI 1". With "Other" listed
    // first, it lands at index 2 of the list.
    r.backend.setInputs(Api::Alsa, {"Other:Other 1 20:0", "Dev:Dev MIDI 1 24:0", "Dev:Dev MIDI 1 28:0"});
    DialogRig rig;
    rig.engine.cfg.portconin = QStringLiteral("Dev:Dev MIDI 11");
    ConfigDialogModel::Services s{.main = rig.services};
    s.engine = &rig.engine;
    s.prompts = &rig.prompts;
    // The dialog gets the real port object over the fake backend, not the rig's fake ports, so the
    // names come through the same listing as above.
    s.midi = &r.ports;
    s.pending = &rig.pending;
    s.profile = rig.profile.path();
    {
        ConfigDialogModel m(s);
        m.create();
        m.activate();
        const CheckList& l = m.controllers.list(P::listview1);
        ASSERT_EQ(l.items, (QStringList{"Other:Other 10", "Dev:Dev MIDI 10", "Dev:Dev MIDI 11"}));
        EXPECT_TRUE(l.isChecked(2));
        EXPECT_FALSE(l.isChecked(1));
    }
    // plugged again in another order, with other client numbers
    r.backend.setInputs(Api::Alsa, {"Dev:Dev MIDI 1 40:0", "Dev:Dev MIDI 1 44:0"});
    ConfigDialogModel m(s);
    m.create();
    m.activate();
    const CheckList& l = m.controllers.list(P::listview1);
    ASSERT_EQ(l.items, (QStringList{"Dev:Dev MIDI 10", "Dev:Dev MIDI 11"}));
    EXPECT_TRUE(l.isChecked(1));
    ASSERT_TRUE(m.ok());
    EXPECT_EQ(rig.engine.cfg.portconin, QStringLiteral("Dev:Dev MIDI 11"));
}

// Replaced port objects are freed, and an input closed while its port delivers stops taking
// messages before it goes (run under the sanitizers).
TEST(ControllerPageMidi, ReplacedPortObjectsAreFreedWhileMessagesArrive) {
    MidiRig r;
    r.backend.setInputs(Api::Jack, {"pad:out"});
    r.backend.setOutputs(Api::Jack, {"pad:in"});
    // The sender loops until this flag is set. It must be set before the join, or the join never
    // returns.
    std::atomic<bool> stop{false};
    std::thread sender([&] {
        while (!stop.load())
            r.backend.deliver(Api::Jack, 0, {0x90, 36, 100});
    });
    for (int i = 0; i < 50; ++i) {
        // The raw pointer is taken before the re-creation, because re-creating replaces the object
        // held in MidiInput1. The check after the re-creation therefore reads the new object,
        // which is not open.
        TMidiInput* in = r.set.midi.MidiInput1.get();
        in->SetDeviceID(0);
        in->Open();
        in->Start();
        ASSERT_TRUE(in->abierto());
        r.ports.recreatePorts(r.ports.readPorts());
        EXPECT_FALSE(r.set.midi.MidiInput1->abierto());
        // Only after the closed ports are flushed does the backend's open-input count drop to
        // zero.
        r.set.midi.flushClosedPorts();
        EXPECT_EQ(r.backend.openInputCount(), 0);
    }
    stop = true;
    sender.join();
}

// A port's close waits for its service (a JACK port for the server): the port objects are
// replaced without that wait, and the old input takes no message while its port still closes.
TEST(ControllerPageMidi, PortsCloseWithoutHoldingTheCaller)
{
    MidiRig r;
    r.backend.setInputs(Api::Jack, {"pad:out"});
    r.backend.setOutputs(Api::Jack, {"pad:in"});
    TMidiInput* in = r.set.midi.MidiInput1.get();
    in->SetDeviceID(0);
    in->Open();
    in->Start();
    TMidiOutput* out = r.set.midi.MidiOutput1.get();
    out->SetDeviceID(0);
    out->Open();
    ASSERT_TRUE(in->abierto());
    ASSERT_TRUE(out->abierto());
    // deliver counts the backend ports the message reached. It still counts the old port later,
    // while that port is closing, so only the ring shows whether an input took the message.
    ASSERT_EQ(r.backend.deliver(Api::Jack, 0, {0x90, 36, 100}), 1);
    MidiRingMessage m;
    // Draining the first message leaves the ring empty, so a later successful pop can only come
    // from a message delivered after the re-creation.
    ASSERT_TRUE(r.set.midi.ring().pop(m));

    // With closes held, the backend keeps the old ports open until the hold is released.
    r.backend.holdCloses(true);
    r.ports.recreatePorts(r.ports.readPorts());  // would wait 10 s for the held closes
    EXPECT_FALSE(r.set.midi.MidiInput1->abierto());
    EXPECT_EQ(r.backend.openInputCount(), 1) << "the old port is still closing";
    EXPECT_EQ(r.backend.deliver(Api::Jack, 0, {0x90, 37, 100}), 1);
    EXPECT_FALSE(r.set.midi.ring().pop(m)) << "a message reached an input closed";
    // Releasing the hold first lets the flush finish both pending closes, and then both counts
    // read zero.
    r.backend.holdCloses(false);
    r.set.midi.flushClosedPorts();
    EXPECT_EQ(r.backend.openInputCount(), 0);
    EXPECT_EQ(r.backend.openOutputCount(), 0);
}

TEST(ControllerPageMidi, EveryActivationAndTheRefreshReplaceThePortObjects) {
    DialogRig rig;
    // rig.midi counts its calls. A single open closes the first set of ports once and re-creates
    // once.
    rig.midi.set({"A0", "B0"});
    M& m = rig.open();
    EXPECT_EQ(rig.midi.closedFirst, 1);
    EXPECT_EQ(rig.midi.recreated, 1);
    rig.midi.set({"A0", "B0", "C0"});
    // The refresh button re-creates the ports again and rebuilds both port lists, so the new "C0"
    // appears in each.
    m.controllers.JvHTButton12Click();
    EXPECT_EQ(rig.midi.recreated, 2);
    EXPECT_EQ(m.controllers.list(P::listview1).items, (QStringList{"A0", "B0", "C0"}));
    EXPECT_EQ(m.controllers.list(P::ListView4).items, (QStringList{"A0", "B0", "C0"}));
}

// ---- the check-change rules

TEST(ControllerPageChecks, APortListActsAsASingleChoice) {
    DialogRig rig;
    rig.midi.set({"A0", "B0", "C0"});
    M& m = rig.open();
    // Each check writes the port name straight into the pending choice. Checking index 2 then
    // unchecks index 0.
    m.controllers.setCheck(P::listview1, 0, true);
    EXPECT_EQ(rig.pending.portconin, "A0");
    m.controllers.setCheck(P::listview1, 2, true);
    EXPECT_EQ(rig.pending.portconin, "C0");
    EXPECT_FALSE(m.controllers.list(P::listview1).isChecked(0));
    // one port cannot serve both controllers
    m.controllers.setCheck(P::ListView4, 2, true);
    EXPECT_FALSE(m.controllers.list(P::ListView4).isChecked(2));
    EXPECT_EQ(rig.pending.portconin2, "");
    m.controllers.setCheck(P::ListView4, 1, true);
    EXPECT_EQ(rig.pending.portconin2, "B0");
    // unchecking empties the choice
    m.controllers.setCheck(P::ListView4, 1, false);
    EXPECT_EQ(rig.pending.portconin2, "");
    ASSERT_TRUE(m.ok());
    // An empty pending choice is stored as "-".
    EXPECT_EQ(rig.engine.cfg.portconin.get(), "C0");
    EXPECT_EQ(rig.engine.cfg.portconin2.get(), "-");
}

TEST(ControllerPageChecks, MapListsKeepTheLastCheckedMidiMapButNotTheHidMap) {
    DialogRig rig;
    rig.profile.file("Devices/pad.xml");
    rig.profile.file("Devices/Mixer.XML");
    rig.profile.file("Devices/notes.txt");
    rig.profile.file("Devices/hid/Deck.xml");
    M& m = rig.open();
    // Map files are listed upper-cased and sorted. Only .xml files are listed, in any case, so
    // notes.txt is left out. Files in the hid folder feed only ListView6.
    EXPECT_EQ(m.controllers.list(P::ListView3).items, (QStringList{"MIXER.XML", "PAD.XML"}));
    EXPECT_EQ(m.controllers.list(P::ListView5).items, (QStringList{"MIXER.XML", "PAD.XML"}));
    EXPECT_EQ(m.controllers.list(P::ListView6).items, QStringList{"DECK.XML"});
    m.controllers.setCheck(P::ListView3, 1, true);
    m.controllers.setCheck(P::ListView3, 1, false);
    // Unchecking a MIDI map keeps the last one checked as the pending choice.
    EXPECT_EQ(rig.pending.controladora, "PAD.XML");
    m.controllers.setCheck(P::ListView6, 0, true);
    m.controllers.setCheck(P::ListView6, 0, false);
    m.controllers.setCheck(P::ListView8, 0, true);
    ASSERT_TRUE(m.ok());
    EXPECT_EQ(rig.engine.cfg.controler.get(), "PAD.XML");
    // The HID map is different: checking and then unchecking it stores "-".
    EXPECT_EQ(rig.engine.cfg.hid.get(), "-");
    EXPECT_EQ(rig.engine.cfg.hid2.get(), "DECK.XML");

    // the stored names come back checked; a lower-case stored name matches nothing
    rig.engine.cfg.controler2 = QStringLiteral("mixer.xml");
    M& again = rig.open();
    EXPECT_TRUE(again.controllers.list(P::ListView3).isChecked(1));
    EXPECT_TRUE(again.controllers.list(P::ListView8).isChecked(0));
    EXPECT_FALSE(again.controllers.list(P::ListView5).isChecked(0));
    EXPECT_FALSE(again.controllers.list(P::ListView5).isChecked(1));
}

TEST(ControllerPageChecks, AMissingStoredMapStoresNoneForMap1AndTheEarlierChoiceForMap2) {
    DialogRig rig;
    rig.profile.file("Devices/pad.xml");
    M& first = rig.open();
    first.controllers.setCheck(P::ListView3, 0, true);
    first.controllers.setCheck(P::ListView5, 0, true);
    ASSERT_TRUE(first.ok());
    ASSERT_EQ(rig.engine.cfg.controler2.get(), "PAD.XML");
    // The stored map file is removed between dialogs. On OK, map 1 becomes "-" while map 2 keeps
    // "PAD.XML" from the earlier choice.
    QFile::remove(rig.profile.dir.filePath("Devices/pad.xml"));
    M& m = rig.open();
    ASSERT_TRUE(m.ok());
    EXPECT_EQ(rig.engine.cfg.controler.get(), "-");
    EXPECT_EQ(rig.engine.cfg.controler2.get(), "PAD.XML");
}

TEST(ControllerPageChecks, PendingChoicesSurviveIntoTheNextDialog) {
    DialogRig rig;
    rig.midi.set({"A0", "B0"});
    M& first = rig.open();
    first.controllers.setCheck(P::listview1, 1, true);
    // Cancel and close leave the configuration as it was, but the pending choice "B0" is kept and
    // reopens checked.
    first.cancel();
    first.closed();
    EXPECT_EQ(rig.engine.cfg.portconin.get(), "-");

    M& next = rig.open();
    EXPECT_TRUE(next.controllers.list(P::listview1).isChecked(1));
    ASSERT_TRUE(next.ok());
    EXPECT_EQ(rig.engine.cfg.portconin.get(), "B0");
}

TEST(ControllerPageChecks, AnUnpluggedStoredPort) {
    // no dialog before: "-"
    DialogRig rig;
    // The stored port is gone and no dialog chose it, so on OK it is dropped to "-".
    rig.engine.cfg.portconin = QStringLiteral("Gone0");
    rig.midi.set({"A0"});
    ASSERT_TRUE(rig.open().ok());
    EXPECT_EQ(rig.engine.cfg.portconin.get(), "-");

    // a dialog before chose it: stored again
    DialogRig again;
    again.midi.set({"Gone0", "A0"});
    M& first = again.open();
    // This check leaves "Gone0" pending. The later dialog stores it again even though the port is
    // no longer listed.
    first.controllers.setCheck(P::listview1, 0, true);
    ASSERT_TRUE(first.ok());
    again.midi.set({"A0"});
    ASSERT_TRUE(again.open().ok());
    EXPECT_EQ(again.engine.cfg.portconin.get(), "Gone0");
}

TEST(ControllerPageChecks, APortThatCannotBeSelectedIsListedButNeverChecked) {
    DialogRig rig;
    rig.engine.cfg.portconin = QStringLiteral("A0");
    // Each port is a name paired with whether it can be selected. "A0" is stored but cannot be
    // selected, so it is listed, left unchecked and stored as "-".
    rig.midi.ports = {{QStringLiteral("A0"), false}, {QStringLiteral("B0"), true}};
    M& m = rig.open();
    EXPECT_EQ(m.controllers.list(P::listview1).items, (QStringList{"A0", "B0"}));
    EXPECT_FALSE(m.controllers.list(P::listview1).isChecked(0));
    ASSERT_TRUE(m.ok());
    EXPECT_EQ(rig.engine.cfg.portconin.get(), "-");
}

TEST(ControllerPageChecks, StoredPortsOfBothControllersAreChecked) {
    DialogRig rig;
    rig.engine.cfg.portconin = QStringLiteral("A0");
    rig.engine.cfg.portconin2 = QStringLiteral("B0");
    rig.midi.set({"A0", "B0"});
    M& m = rig.open();
    EXPECT_TRUE(m.controllers.list(P::listview1).isChecked(0));
    EXPECT_TRUE(m.controllers.list(P::ListView4).isChecked(1));
    // Opening copies each checked stored port into the pending choices.
    EXPECT_EQ(rig.pending.portconin, "A0");
    EXPECT_EQ(rig.pending.portconin2, "B0");
    ASSERT_TRUE(m.ok());
    EXPECT_EQ(rig.engine.cfg.portconin.get(), "A0");
    EXPECT_EQ(rig.engine.cfg.portconin2.get(), "B0");
}

// ---- the HID page

TEST(ControllerPageHid, WithoutADriverTheListsStayEmptyAndTheRefreshOnlyRestoresTheCursor) {
    DialogRig rig;
    rig.engine.cfg.porthid = QStringLiteral("Deck");
    // Opened without a HID driver, so both device lists stay empty.
    M& m = rig.open(false);
    EXPECT_EQ(m.controllers.list(P::ListView7).size(), 0);
    EXPECT_EQ(m.controllers.list(P::ListView9).size(), 0);
    std::vector<bool> busy;
    QObject::connect(&m, &M::busy, [&](bool b) { busy.push_back(b); });
    m.controllers.JvHTButton10Click();
    // Without a driver the refresh emits only busy(false), restoring the cursor without first
    // setting it busy. The stored "Deck" is then dropped to "-" on OK.
    EXPECT_EQ(busy, std::vector<bool>{false});
    ASSERT_TRUE(m.ok());
    EXPECT_EQ(rig.engine.cfg.porthid.get(), "-");
}

TEST(ControllerPageHid, DevicesOfTheFirstDriver) {
    DialogRig rig;
    // The empty device name is not listed, so only three names appear.
    rig.hidDriver.devices = {QStringLiteral("Deck"), QString(), QStringLiteral("Deck (2)"),
                             QStringLiteral("Pad")};
    rig.engine.cfg.porthid = QStringLiteral("Deck (2)");
    rig.engine.cfg.porthid2 = QStringLiteral("Deck (2)");
    M& m = rig.open(true);
    // Opening clears and enumerates the driver once each.
    EXPECT_EQ(rig.hidDriver.cleared, 1);
    EXPECT_EQ(rig.hidDriver.enumerated, 1);
    const QStringList names{"Deck", "Deck (2)", "Pad"};
    EXPECT_EQ(m.controllers.list(P::ListView7).items, names);
    EXPECT_EQ(m.controllers.list(P::ListView9).items, names);
    // Both controllers store "Deck (2)". The first list takes it, and the second list leaves it
    // unchecked.
    EXPECT_TRUE(m.controllers.list(P::ListView7).isChecked(1));
    // one device cannot serve both controllers
    EXPECT_FALSE(m.controllers.list(P::ListView9).isChecked(1));

    rig.hidDriver.devices = {QStringLiteral("Pad")};
    std::vector<bool> busy;
    QObject::connect(&m, &M::busy, [&](bool b) { busy.push_back(b); });
    m.controllers.JvHTButton10Click();
    // With a driver, the refresh brackets the enumeration with busy(true) and then busy(false).
    EXPECT_EQ(busy, (std::vector<bool>{true, false}));
    EXPECT_EQ(m.controllers.list(P::ListView7).items, QStringList{"Pad"});
    m.controllers.setCheck(P::ListView9, 0, true);
    ASSERT_TRUE(m.ok());
    // "Deck (2)" is gone after the refresh, so the first HID port stores "-", while the newly
    // checked "Pad" goes to the second.
    EXPECT_EQ(rig.engine.cfg.porthid.get(), "-");
    EXPECT_EQ(rig.engine.cfg.porthid2.get(), "Pad");
}

TEST(ControllerPageHid, UncheckingTheOnlyHidMapStoresNone) {
    DialogRig rig;
    // The lower-case file lists as "DECK.XML", so the stored "DECK.XML" matches it and opens
    // checked.
    rig.profile.file("Devices/hid/deck.xml");
    rig.engine.cfg.hid = QStringLiteral("DECK.XML");
    M& m = rig.open();
    EXPECT_TRUE(m.controllers.list(P::ListView6).isChecked(0));
    m.controllers.setCheck(P::ListView6, 0, false);
    ASSERT_TRUE(m.ok());
    EXPECT_EQ(rig.engine.cfg.hid.get(), "-");
}

} // namespace
