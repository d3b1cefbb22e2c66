// MIDI without a device: the input ring, the port list's names and the set-up's choice of ports,
// the ports' filter, and the input path from message to input event.
#include <gtest/gtest.h>

#include <poll.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <thread>

#include "controllers/controllertables.h"
#include "controllers/dispatch/dispatcherstate.h"
#include "controllers/dispatch/tinfo.h"
#include "controllers/midi/midicontrollers.h"
#include "controllers/midi/midiinputring.h"
#include "controllers/tcontroladora.h"
#include "base/psoundconfig.h"
#include "platform/midi/fakemidibackend.h"
#include "platform/midi/midiportcatalog.h"
#include "tests/controllers/definitionxml.h"
#include "tests/controllers/fakesurface.h"

using midi::Api;

namespace {

// Polls the descriptor with a zero timeout, so it never blocks; poll returns 1 only when this
// single descriptor reports input ready. That makes it a check of whether the ring's wake handle
// is currently signalled.
bool readable(int fd)
{
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) == 1;
}

// Fills only the four routing and data fields. Any other field of MidiRingMessage, such as
// arrivalNs, keeps its default unless the caller sets it.
MidiRingMessage message(uint8_t controller, uint8_t status, uint8_t d1, uint8_t d2)
{
    MidiRingMessage m;
    m.controller = controller;
    m.status = status;
    m.data1 = d1;
    m.data2 = d2;
    return m;
}

}  // namespace

// The ring holds exactly kCapacity messages. A push into a full ring fails and is counted rather
// than overwriting, so the oldest messages survive. The wake handle reflects pending pushes, not
// the ring's contents.
TEST(CtlMidiRing, KeepsOrderDropsTheNewestWhenFullAndWakesOnce)
{
    MidiInputRing ring;
    EXPECT_FALSE(readable(ring.wakeHandle()));
    // Each message carries its index split into two 7-bit data bytes so the reader can check
    // order. For example, i = 200 gives data1 = 200 & 0x7F = 72 and data2 = 1, and 72 | (1 << 7)
    // rebuilds 200.
    for (size_t i = 0; i < MidiInputRing::kCapacity; ++i)
        ASSERT_TRUE(ring.push(message(1, 0x90, uint8_t(i & 0x7F), uint8_t((i >> 7) & 0x7F))));
    // The pushes alone signal the wake handle; no acknowledge or pop has happened yet.
    EXPECT_TRUE(readable(ring.wakeHandle()));
    // The ring is full, so this push is refused and the message is discarded. The same happens to
    // the next push; dropped() counts both refusals.
    EXPECT_FALSE(ring.push(message(1, 0xB0, 1, 1)));
    EXPECT_FALSE(ring.push(message(1, 0xB0, 1, 2)));
    EXPECT_EQ(ring.dropped(), 2u);

    // Acknowledging clears the signal even though every message is still queued. A reader must
    // therefore drain the ring after acknowledging instead of relying on a new wake.
    ring.acknowledge();
    EXPECT_FALSE(readable(ring.wakeHandle()));
    MidiRingMessage m;
    for (size_t i = 0; i < MidiInputRing::kCapacity; ++i) {
        ASSERT_TRUE(ring.pop(m));
        // Status 0x90 on every popped message shows that the two refused 0xB0 pushes never entered
        // the ring.
        ASSERT_EQ(m.data1 | (m.data2 << 7), int(i));
        ASSERT_EQ(m.status, 0x90);  // the dropped ones were the newest
    }
    // Popping from an empty ring reports false and leaves m untouched.
    EXPECT_FALSE(ring.pop(m));
    // The first push after an acknowledge signals the handle again, which is what lets the reader
    // sleep on it.
    EXPECT_TRUE(ring.push(message(2, 0xB0, 3, 4)));
    EXPECT_TRUE(readable(ring.wakeHandle()));
    ASSERT_TRUE(ring.pop(m));
    EXPECT_EQ(m.controller, 2);
}

// Several threads push concurrently while one thread drains. Messages from different writers may
// interleave, but each writer's own sequence must come out in order and complete.
TEST(CtlMidiRing, ManyWritersOneReader)
{
    MidiInputRing ring;
    // 20000 exceeds the 14 bits the two data bytes can hold (19999 >> 7 = 156 masks to 28). That
    // is why order is checked through arrivalNs rather than through data1 and data2.
    constexpr int kWriters = 4, kEach = 20000;
    // Every writer spins on this flag so that all of them start pushing together and contend for
    // the ring.
    std::atomic<bool> go{false};
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([&, w] {
            while (!go) std::this_thread::yield();
            for (int i = 0; i < kEach; ++i) {
                MidiRingMessage m = message(uint8_t(w), 0x90, uint8_t(i & 0x7F), uint8_t((i >> 7) & 0x7F));
                // arrivalNs carries the writer's own sequence number, and controller carries the
                // writer index. Together they let the reader check per-writer order. A refused
                // push is retried, so a full ring only delays the writer.
                m.arrivalNs = i;
                while (!ring.push(m)) std::this_thread::yield();
            }
        });
    }
    go = true;
    // next[w] is the sequence number the reader expects next from writer w, and it ends equal to
    // the number received from w.
    std::vector<int64_t> next(kWriters, 0);
    int got = 0;
    while (got < kWriters * kEach) {
        pollfd p{ring.wakeHandle(), POLLIN, 0};
        // The poll waits at most 10 ms, and its result is ignored because the ring is drained
        // either way. A missed wake only costs one timeout.
        poll(&p, 1, 10);
        // Acknowledging before draining means that a push landing after the last pop signals the
        // handle again for the next round. Acknowledging after draining could clear the signal for
        // such a message.
        ring.acknowledge();
        MidiRingMessage m;
        while (ring.pop(m)) {
            // An out-of-order or repeated message from one writer fails here, with the writer
            // index printed.
            ASSERT_EQ(m.arrivalNs, next[m.controller]) << int(m.controller);  // each writer's order holds
            ++next[m.controller];
            ++got;
        }
    }
    // By this point every message has been popped, so each writer has finished its last push and
    // the join cannot wait forever.
    for (auto& t : writers) t.join();
    // the drop count counts the writers' retries; nothing was lost
    for (int w = 0; w < kWriters; ++w) EXPECT_EQ(next[size_t(w)], kEach);
}

// Builds the listed names from raw ALSA and JACK input names. ALSA entries come first, then JACK,
// and the ostrelkorvanta ports are left out.
TEST(CtlMidiPorts, NamesOfAlsaAndJackPortsWithoutOurOwn)
{
    midi::FakeMidiBackend b;
    b.setInputs(Api::Alsa, {"Midi Through:Midi Through Port-0 14:0", "ostrelkorvanta midi in:in 128:0",
                            "Mix Pro:Mix Pro MIDI 1 20:0", "Odd name 3:4 no numbers"});
    b.setInputs(Api::Jack, {"ctl:out", "ostrelkorvanta midi out:out", "ostrelkorvanta midi out-01:out",
                            "a2j:Deck (capture): Deck MIDI 1", "system:midi_capture_1", "ctl:out2"});
    // rawIndex keeps the position in the backend's own list for that API, including skipped ports,
    // so the chosen port can be opened later.
    const auto list = midi::MidiPortCatalog::inputs(b);
    std::vector<std::string> names;
    for (const auto& p : list) names.push_back(p.listedName);
    // Each listed name is the product name plus its place among ports of that product. "Mix
    // Pro:Mix Pro MIDI 1 20:0" loses its trailing client and port numbers, becoming "Mix Pro:Mix
    // Pro MIDI 1", then gains "0". A JACK name becomes its client, as in "ctl:out" to "ctl0". The
    // ALSA name without trailing numbers stays whole.
    EXPECT_EQ(names, (std::vector<std::string>{"Midi Through:Midi Through Port-00", "Mix Pro:Mix Pro MIDI 10",
                                               "Odd name 3:4 no numbers0", "ctl0", "Deck0",
                                               "system:midi_capture_10", "ctl1"}));
    // Entry 3 is the first JACK port, "ctl:out", at raw JACK position 0.
    EXPECT_EQ(list[3].api, Api::Jack);
    EXPECT_EQ(list[3].rawIndex, 0u);
    // "ctl:out2" is raw JACK position 5 because the skipped ports still occupy positions 1 and 2.
    // It is the second port of product "ctl", hence productIndex 1 and the name "ctl1".
    EXPECT_EQ(list[6].rawIndex, 5u);
    EXPECT_EQ(list[6].productIndex, 1);
}

// A device reached through JACK is named by the device, not by the client that carries it: the
// ALSA-to-JACK bridge names it in the port's name, the server's own hardware ports in their alias.
TEST(CtlMidiPorts, JackBridgeAndHardwarePortsAreNamedByTheirDevice)
{
    // Each case is a raw JACK port (name, optionally an alias) and the product name expected from
    // it.
    const struct {
        midi::PortName raw;
        const char* product;
    } cases[] = {
        {{"a2j:Pad [24] (capture): Pad MIDI 1"}, "Pad"},
        {{"a2j:Pad [24] (playback): Pad MIDI 1"}, "Pad"},
        {{"a2j:Mix Pro (2) [20] (capture): Mix Pro MIDI 1"}, "Mix Pro (2)"},
        {{"a2j:Deck (capture): Deck MIDI 1"}, "Deck"},  // the bridge started without hardware ids
        {{"a2j:odd"}, "a2j:odd"},
        {{"system:midi_capture_1", "alsa_pcm:Pad-MIDI-1/midi_capture_1"}, "Pad-MIDI-1"},
        {{"system:midi_playback_3", "alsa_pcm:Pad-MIDI-1/midi_playback_1"}, "Pad-MIDI-1"},
        {{"system:midi_capture_2", "Keys"}, "Keys"},
        {{"system:midi_capture_1"}, "system:midi_capture_1"},
        {{"system:midi_capture_1", "alsa_pcm:/midi_capture_1"}, "system:midi_capture_1"},
        {{"ctl:out", "alsa_pcm:Pad-MIDI-1/midi_capture_1"}, "ctl"},  // other clients keep their name
    };
    // For bridge ports, the product is the text after "a2j:" up to the bracketed hardware id or
    // the capture or playback tag, so "Mix Pro (2)" keeps its own parentheses. For system ports it
    // is the alias's device between "alsa_pcm:" and "/", or a plain alias whole. An empty device
    // or a missing alias falls back to the full name, and any other client gives its client name.
    for (const auto& c : cases) EXPECT_EQ(midi::MidiPortCatalog::productName(Api::Jack, c.raw), c.product) << c.raw.name;
    // an ALSA port is never read as a bridge port
    EXPECT_EQ(midi::MidiPortCatalog::productName(Api::Alsa, {"a2j:Pad [24] (capture): Pad MIDI 1"}),
              "a2j:Pad [24] (capture): Pad MIDI 1");
}

namespace {

// A profile folder with a definition file, the fake MIDI service, a recording dispatcher.
class CtlMidi : public ::testing::Test {
protected:
    // Definition files are written under Devices in the temporary folder. controler and controler2
    // name the files that controller 1 and controller 2 load during their set-up.
    CtlMidi()
    {
        QDir().mkpath(dir.path() + "/Devices");
        config.controler = QStringLiteral("ctl.xml");
        config.controler2 = QStringLiteral("ctl2.xml");
    }

    // Each test starts from a MidiControllers built against the still-empty fake backend. Tests
    // that fill the port lists first may call make() again.
    void SetUp() override { make(); }

    void make()
    {
        // The old instance is destroyed before the replacement is constructed, so two instances
        // never use the same backend and tables at once.
        controllers.reset();
        // Every dispatched TInfo is copied into events. bp and bp2 are the base events of
        // controller 1 and controller 2; NoteVelocityGivesThePressValue shows a field set in bp2
        // coming through on controller 2's events.
        controllers = std::make_unique<MidiControllers>(tables, state, surface, config, bp, bp2,
                                                        [this](TInfo& e) { events.push_back(e); }, backend, dir.path());
        // A zero pause keeps definition loading from sleeping during tests.
        controllers->loaderPauseMs = 0;
    }

    void writeDefinition(const char* name, const QByteArray& bytes)
    {
        QFile f(dir.path() + "/Devices/" + name);
        // ASSERT in a void helper only returns from the helper; the calling test goes on with the
        // file missing.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    void load(int controller, std::initializer_list<Row> rows)
    {
        // Fills the mapping tables for one controller straight from rows, with no ports involved,
        // for tests that only exercise message processing.
        TControladora loader(tables, surface, dir.path());
        loader.pauseMs = 0;
        loader.loadcontrollerData(controller, definition(rows));
    }

    // A set-up of controller 1 on `port` that finds no pair of ports: what the user was told.
    QStringList failedSetUp(const QString& port)
    {
        // Cleared first so the returned list holds only what this one set-up told the user.
        surface.messages.clear();
        controllers->inicializamidifile(port);
        EXPECT_FALSE(controllers->inicializada_controladora) << port.toStdString();
        EXPECT_FALSE(controllers->MidiInput1->abierto()) << port.toStdString();
        return QStringList(surface.messages.begin(), surface.messages.end());
    }

    // Feeds one message synchronously to the controller's processing, bypassing the backend and
    // the ring. events is cleared first, so its size afterwards counts only this message's
    // dispatches. When nothing was dispatched, a default TInfo is returned.
    TInfo process(int controller, uint8_t status, uint8_t d1, uint8_t d2)
    {
        events.clear();
        TMyMidiEvent e;
        e.MidiMessage = status;
        e.Data1 = d1;
        e.Data2 = d2;
        if (controller == 1) controllers->procesamidiin1(e);
        else controllers->procesamidiin2(e);
        return events.empty() ? TInfo{} : events.back();
    }

    QTemporaryDir dir;
    ControllerTables tables;
    DispatcherState state;
    FakeSurface surface;
    PSoundConfig config;
    TInfo bp, bp2;
    std::vector<TInfo> events;
    midi::FakeMidiBackend backend;
    // Declared last so it is destroyed first, before the backend, tables, state and surface that
    // it was constructed with.
    std::unique_ptr<MidiControllers> controllers;
};

}  // namespace

// Two inputs and two outputs share the product name "Dev". The listed name's index picks the
// second of each, whatever their raw positions.
TEST_F(CtlMidi, SetUpPairsInputAndOutputOfOneProductByIndex)
{
    backend.setInputs(Api::Alsa, {"Dev:Dev MIDI 1 20:0", "Other:Other 1 22:0", "Dev:Dev MIDI 1 24:0"});
    backend.setOutputs(Api::Alsa, {"Dev:Dev MIDI 1 20:0", "Dev:Dev MIDI 1 24:0", "Other:Other 1 22:0"});
    writeDefinition("ctl.xml", definition({{"INPUT", "60", "144", "BTNPLAYA", "127"}}));
    // The listed input names are "Dev:Dev MIDI 10", "Other:Other 10" and "Dev:Dev MIDI 11". The
    // lower-case request still matches the third, because comparison ignores case.
    controllers->inicializamidifile("dev:dev midi 11");  // compared whole, upper-cased
    EXPECT_TRUE(controllers->inicializada_controladora);
    // The input is raw ALSA position 2, while its paired output, the second "Dev" output, sits at
    // raw position 1.
    EXPECT_EQ(controllers->portin, 2);
    EXPECT_EQ(controllers->portout, 1);
    EXPECT_TRUE(controllers->MidiInput1->abierto());
    EXPECT_TRUE(controllers->MidiOutput1->abierto());
    EXPECT_TRUE(config.inicializada);
    EXPECT_FALSE(config.initcontroler);
    EXPECT_TRUE(controllers->POWERON1 && controllers->POWERON2);
    EXPECT_TRUE(surface.messages.empty());
    // The key is the status in the high byte and the note in the low byte: 144 = 0x90 and 60 =
    // 0x3C give 0x903C. Code 1 is BTNPLAYA, as the dispatched event below confirms.
    EXPECT_EQ(tables.midiinbut[0x903C][0], 1);

    // messages of the first device of that name do not reach this controller
    EXPECT_EQ(backend.deliver(Api::Alsa, 0, {0x90, 60, 127}), 0);
    EXPECT_EQ(backend.deliver(Api::Alsa, 2, {0x90, 60, 127}), 1);
    // The message waits in the ring until processPending drains it into dispatch.
    controllers->processPending();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].accion, 1);
    EXPECT_EQ(events[0].valor, 127);
}

// Names whose product ends in digits must not be confused with the index appended to them.
// "Pad:Pad 30:0" through "Pad:Pad 41:0" all become product "Pad:Pad", so the eleventh is listed
// "Pad:Pad10".
TEST_F(CtlMidi, SetUpFindsIndexTenAndNamesEndingInDigits)
{
    std::vector<midi::PortName> ins, outs;
    for (int i = 0; i < 12; ++i) ins.push_back("Pad:Pad " + std::to_string(30 + i) + ":0");
    outs = ins;
    backend.setInputs(Api::Alsa, ins);
    backend.setOutputs(Api::Alsa, outs);
    // "Port-0" at index 1 is listed "Port-01"; a product "Port-01" at index 0 would be "Port-010"
    backend.setInputs(Api::Jack, {"Port-0:out", "Port-0:out2"});
    backend.setOutputs(Api::Jack, {"Port-0:in", "Port-0:in2"});
    make();

    // "Pad:Pad10" is read as product "Pad:Pad" at index 10, not as index 0 of product "Pad:Pad1".
    controllers->inicializamidifile("Pad:Pad10");
    EXPECT_EQ(controllers->portin, 10);
    EXPECT_EQ(controllers->portout, 10);
    controllers->inicializamidifile2("Port-01");
    // The twelve ALSA inputs take combined positions 0 to 11, so the second JACK "Port-0" port is
    // 12 + 1 = 13 on both sides.
    EXPECT_EQ(controllers->portin2, 13);
    EXPECT_EQ(controllers->portout2, 13);
    EXPECT_TRUE(controllers->MidiInput2->abierto());
    // No product "Port-01" exists, so "Port-011" finds nothing and controller 2 is left not set
    // up.
    controllers->inicializamidifile2("Port-011");
    EXPECT_FALSE(controllers->inicializada_controladora2);
}

// A request with no matching port leaves the controller unset and its input closed, but keeps
// config.inicializada from the earlier set-up. The user is told only when a real name was asked
// for.
TEST_F(CtlMidi, NoPortOfThatNameLeavesTheControllerClosedAndTellsTheUser)
{
    backend.setInputs(Api::Jack, {"ctl:out"});
    backend.setOutputs(Api::Jack, {"ctl:in"});
    make();
    // The successful set-up makes config.inicializada true; each failing request in the loop must
    // leave that as it is.
    controllers->inicializamidifile("ctl0");
    ASSERT_TRUE(config.inicializada);
    // "ctl" lacks an index and "ctl00" or "ctl1" name a place beyond the single "ctl" port, while
    // "a2j0" names a product that is not listed. All four count as unknown names.
    for (const QString name : {"-", "", "ctl", "ctl00", "ctl1", "a2j0"}) {
        const QStringList told = failedSetUp(name);
        EXPECT_TRUE(config.inicializada) << name.toStdString();  // kept from the last set-up
        // no port chosen: nothing to say; a stored port no longer there: the user chooses again
        if (name.isEmpty() || name == "-")
            EXPECT_TRUE(told.isEmpty()) << name.toStdString();
        else
            EXPECT_EQ(told, QStringList{"Can't open the MIDI input " + name + ": no MIDI port of that name is connected"});
    }
    // an input without an output of its API, name and place is not found either
    backend.setOutputs(Api::Jack, {"other:in"});
    // Once the only output is renamed, the input "ctl0" still exists but has no output of the same
    // API, product and place. The single message then concerns the output.
    const QStringList told = failedSetUp("ctl0");
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].startsWith("Can't open the MIDI output ctl0: "));
}

// Devices reached through the ALSA-to-JACK bridge and the JACK server's hardware ports: each
// device is listed by its own name and its input pairs with its own output, wherever that stands.
TEST_F(CtlMidi, JackBridgeAndHardwarePortsPairByDevice)
{
    // label tags failures, ins and outs are the JACK port lists, port is the requested listed
    // name, and portin and portout are the expected positions.
    const struct {
        const char* label;
        std::vector<midi::PortName> ins, outs;
        const char* port;
        int portin, portout;
    } cases[] = {
        {"bridge",
         {"a2j:Pad [24] (capture): Pad MIDI 1", "a2j:Keys [28] (capture): Keys MIDI 1"},
         {"a2j:Keys [28] (playback): Keys MIDI 1", "a2j:Pad [24] (playback): Pad MIDI 1"},
         "Keys0", 1, 0},
        {"bridge, second device",
         {"a2j:Pad [24] (capture): Pad MIDI 1", "a2j:Keys [28] (capture): Keys MIDI 1"},
         {"a2j:Keys [28] (playback): Keys MIDI 1", "a2j:Pad [24] (playback): Pad MIDI 1"},
         "pad0", 0, 1},
        {"two of one kind",
         {"a2j:Pad [24] (capture): Pad MIDI 1", "a2j:Pad [32] (capture): Pad MIDI 1"},
         {"a2j:Pad [24] (playback): Pad MIDI 1", "a2j:Pad [32] (playback): Pad MIDI 1"},
         "Pad1", 1, 1},
        {"hardware ports with aliases",
         {{"system:midi_capture_1", "alsa_pcm:Pad-MIDI-1/midi_capture_1"},
          {"system:midi_capture_2", "alsa_pcm:Keys-MIDI-1/midi_capture_1"}},
         {{"system:midi_playback_1", "alsa_pcm:Keys-MIDI-1/midi_playback_1"},
          {"system:midi_playback_2", "alsa_pcm:Pad-MIDI-1/midi_playback_1"}},
         "Pad-MIDI-10", 0, 1},
    };
    // One fixture instance is reused for every case, so each case ends by setting the controller
    // back to no port.
    for (const auto& c : cases) {
        backend.setInputs(Api::Jack, c.ins);
        backend.setOutputs(Api::Jack, c.outs);
        surface.messages.clear();
        controllers->inicializamidifile(c.port);
        EXPECT_TRUE(controllers->inicializada_controladora) << c.label;
        EXPECT_EQ(controllers->portin, c.portin) << c.label;
        EXPECT_EQ(controllers->portout, c.portout) << c.label;
        EXPECT_TRUE(controllers->MidiOutput1->abierto()) << c.label;
        EXPECT_TRUE(surface.messages.empty()) << c.label;
        // the lights leave through the device's own output
        const size_t mine = backend.sent(Api::Jack, unsigned(c.portout)).size();
        const size_t other = backend.sent(Api::Jack, unsigned(1 - c.portout)).size();
        controllers->MidiOutput1->PutShort(0x90, 1, 127);
        EXPECT_EQ(backend.sent(Api::Jack, unsigned(c.portout)).size(), mine + 1) << c.label;
        EXPECT_EQ(backend.sent(Api::Jack, unsigned(1 - c.portout)).size(), other) << c.label;
        // "-" chooses no port, so the next case starts from a controller with nothing open.
        controllers->inicializamidifile("-");
    }

    // hardware ports without aliases are listed by their full names and pair with nothing
    backend.setInputs(Api::Jack, {"system:midi_capture_1"});
    // Without aliases the input's product is "system:midi_capture_1" and the output's is
    // "system:midi_playback_1". The names differ, so the input finds no output.
    backend.setOutputs(Api::Jack, {"system:midi_playback_1"});
    const QStringList told = failedSetUp("system:midi_capture_10");
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].startsWith("Can't open the MIDI output system:midi_capture_10: "));
}

// Input and output pair within one MIDI system, by their place among that system's ports of the
// name, whatever the other system lists under the same name.
TEST_F(CtlMidi, InputAndOutputPairWithinOneApi)
{
    // This ALSA name has no trailing numbers, so it stays "ctl" and is listed "ctl0". The JACK
    // port "ctl:out", also product "ctl", becomes "ctl1".
    backend.setInputs(Api::Alsa, {"ctl"});  // an ALSA port whose name carries no numbers
    backend.setInputs(Api::Jack, {"ctl:out"});
    backend.setOutputs(Api::Jack, {"ctl:in"});
    const auto ins = midi::MidiPortCatalog::inputs(backend);
    ASSERT_EQ(ins.size(), 2u);
    EXPECT_EQ(ins[1].listedName, "ctl1");
    controllers->inicializamidifile("ctl1");
    EXPECT_TRUE(controllers->inicializada_controladora);
    // portin counts ALSA and JACK inputs together. portout is the first JACK "ctl" output,
    // matching the input's place among JACK's own "ctl" inputs.
    EXPECT_EQ(controllers->portin, 1);
    EXPECT_EQ(controllers->portout, 0);
    // the ALSA port has no ALSA output: the JACK output is not its pair
    EXPECT_EQ(failedSetUp("ctl0").size(), 1);
}

// The choice succeeds but opening fails, so the controller counts as set up while
// config.inicializada stays false. The user gets one message for each port.
TEST_F(CtlMidi, PortThatFailsToOpenIsNotSetUpAndTheUserIsTold)
{
    backend.setInputs(Api::Jack, {"ctl:out"});
    backend.setOutputs(Api::Jack, {"ctl:in"});
    make();
    // From here every open in the fake backend fails.
    backend.setRefuseOpens(true);
    controllers->inicializamidifile("ctl0");
    EXPECT_TRUE(controllers->inicializada_controladora);
    EXPECT_FALSE(config.inicializada);
    EXPECT_FALSE(controllers->MidiInput1->abierto());
    ASSERT_EQ(surface.messages.size(), 2u);
    EXPECT_TRUE(surface.messages[0].startsWith("Can't open the MIDI input ctl0")) << surface.messages[0].toStdString();
    EXPECT_TRUE(surface.messages[1].startsWith("Can't open the MIDI output ctl0"));
}

// The configuration opens the ports on its device worker and sets the controller up with them on
// the UI thread: a port's messages go nowhere until the controller has taken it, ports nobody
// takes close, and a refused or missing port is told as when the controller opens it itself.
TEST_F(CtlMidi, PortsOpenedOnAnotherThreadReachTheControllerOnlyOnceItTookThem)
{
    // Choosing and opening are split so that the open can run on another thread, while taking the
    // ports stays on the calling thread.
    backend.setInputs(Api::Jack, {"ctl:out"});
    backend.setOutputs(Api::Jack, {"ctl:in"});
    make();
    writeDefinition("ctl.xml", definition({{"INPUT", "60", "144", "BTNPLAYA", "127"}}));
    const MidiControllers::PortLists lists = midi::MidiPortCatalog::inputsAndOutputs(backend);
    const MidiControllers::Chosen chosen = MidiControllers::choose(QStringLiteral("ctl0"), lists);
    ASSERT_TRUE(chosen.found());
    MidiControllers::Opened opened;
    // The join makes the opened ports visible to this thread before they are used.
    std::thread([&] { opened = MidiControllers::openPorts(backend, chosen); }).join();
    EXPECT_EQ(backend.openInputCount(), 1);
    // The port is open and receives (deliver returns 1), yet processing produces no event, because
    // no controller has taken it yet.
    EXPECT_EQ(backend.deliver(Api::Jack, 0, {0x90, 60, 127}), 1);
    controllers->processPending();
    EXPECT_TRUE(events.empty()) << "a port nobody has taken yet delivered a message";

    // Taking the ports moves them into controller 1. From then on, their messages reach its ring.
    controllers->inicializamidifile(chosen, std::move(opened));
    EXPECT_TRUE(controllers->MidiInput1->abierto());
    EXPECT_TRUE(controllers->MidiOutput1->abierto());
    EXPECT_TRUE(config.inicializada);
    EXPECT_TRUE(surface.messages.empty());
    EXPECT_EQ(backend.deliver(Api::Jack, 0, {0x90, 60, 127}), 1);
    controllers->processPending();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].accion, 1);

    // opened ports nobody takes close when let go
    { MidiControllers::Opened unused = MidiControllers::openPorts(backend, chosen); }
    // The temporary Opened went out of scope and closed its input, so only the taken one is still
    // counted.
    EXPECT_EQ(backend.openInputCount(), 1);

    // a name not listed opens nothing and is told; a refused port is told
    const MidiControllers::Chosen gone = MidiControllers::choose(QStringLiteral("gone0"), lists);
    // A name missing from the lists opens nothing and is reported like a failed set-up of
    // controller 2.
    controllers->inicializamidifile2(gone, MidiControllers::openPorts(backend, gone));
    EXPECT_EQ(backend.openInputCount(), 1);
    ASSERT_EQ(surface.messages.size(), 1u);
    EXPECT_TRUE(surface.messages[0].startsWith("Can't open the MIDI input gone0")) << surface.messages[0].toStdString();
    surface.messages.clear();
    backend.setRefuseOpens(true);
    // With opens refused, both ports fail, two messages are told and config.inicializada2 stays
    // false.
    controllers->inicializamidifile2(chosen, MidiControllers::openPorts(backend, chosen));
    EXPECT_FALSE(config.inicializada2);
    ASSERT_EQ(surface.messages.size(), 2u);
    EXPECT_TRUE(surface.messages[0].startsWith("Can't open the MIDI input ctl0")) << surface.messages[0].toStdString();
}

// The port lists change after the choice and before the open, so the chosen positions no longer
// name the chosen ports.
TEST_F(CtlMidi, StaleIndexFailsToOpen)
{
    backend.setInputs(Api::Jack, {"ctl:out"});
    backend.setOutputs(Api::Jack, {"ctl:in"});
    make();
    // the port list changes while the definition file loads, between the choice and the open
    surface.onValorbend = [&] {
        // The VALORBENDA row below makes the definition loader reach the surface's onValorbend
        // hook. This swaps the backend's lists in the middle of inicializamidifile.
        backend.setInputs(Api::Jack, {"other:out"});
        backend.setOutputs(Api::Jack, {"other:in"});
    };
    writeDefinition("ctl.xml", definition({{"VALORBENDA", nullptr, nullptr, nullptr, "5"}}));
    controllers->inicializamidifile("ctl0");
    EXPECT_FALSE(controllers->MidiInput1->abierto());
    EXPECT_FALSE(controllers->MidiOutput1->abierto());
    EXPECT_FALSE(config.inicializada);
    // Nothing was opened at all; instead, both ports are reported to the user.
    EXPECT_EQ(backend.openInputCount(), 0);
    EXPECT_EQ(surface.messages.size(), 2u);
}

// The input filter drops some control change and program change numbers on channel 1 before they
// reach the ring. Notes, other channels and the numbers named by a row pass.
TEST_F(CtlMidi, FilterDropsFlaggedControlChangesOnly)
{
    backend.setInputs(Api::Jack, {"ctl:out"});
    backend.setOutputs(Api::Jack, {"ctl:in"});
    make();
    // The third row's status 200 is 0xC8, a program change on channel 9. It maps number 9 there to
    // BTNCUEA.
    writeDefinition("ctl.xml", definition({{"INPUT", "7", "176", "POTVOLUMENA", "127"},
                                           {"INPUT", "9", "144", "BTNPLAYA", "127"},
                                           {"INPUT", "9", "200", "BTNCUEA", "127"}}));
    controllers->inicializamidifile("ctl0");
    const std::vector<std::vector<uint8_t>> sent = {
        {0xB0, 9, 1},    // flagged: dropped
        {0xB0, 7, 2},    // named by a row: passes
        {0x90, 9, 127},  // the same number on a note passes
        {0xC0, 9},       // program change on channel 1: filtered like a control change
        {0xC8, 9},       // channel 9: passes whatever the flags say
        {0xBF, 9, 3},    // control change on channel 16: filtered
        {0xF0, 1, 0xF7}, // system exclusive never arrives
        {0xF8},          // timing clock passes
        {0xB0, 200, 1},  // a data byte above 127 has no flag: passes (to an empty entry)
    };
    for (const auto& m : sent) backend.deliver(Api::Jack, 0, m);
    events.clear();
    controllers->processPending();
    std::vector<int> codes;
    for (const TInfo& e : events) codes.push_back(e.accion);
    // Five messages survive the filter. 122 comes from CC 7 (POTVOLUMENA), 1 from note 9
    // (BTNPLAYA) and 2 from the channel 9 program change (BTNCUEA). The two zeros come from the
    // timing clock and the CC with data byte 200, both of which hit empty entries.
    EXPECT_EQ(codes, (std::vector<int>{122, 1, 2, 0, 0}));
}

// Two inputs are built for one port and one controller. Only the latest one constructed feeds the
// ring, and only once it is started.
TEST_F(CtlMidi, OnlyThePortMadeLastOfATwinReceives)
{
    backend.setInputs(Api::Jack, {"ctl:out"});
    midi::ListedPort port = midi::MidiPortCatalog::inputs(backend)[0];
    // The last argument is the controller number that the input stamps on messages it pushes.
    TMidiInput first(backend, controllers->ring(), 1);
    first.selectPort(port);
    first.Open();
    first.Start();
    EXPECT_EQ(backend.deliver(Api::Jack, 0, {0x90, 1, 1}), 1);
    // Merely constructing the twin is enough: the backend still counts one receiver for the next
    // message, but it yields no event.
    TMidiInput second(backend, controllers->ring(), 1);
    EXPECT_EQ(backend.deliver(Api::Jack, 0, {0x90, 1, 2}), 1);
    controllers->processPending();
    EXPECT_EQ(events.size(), 1u);
    // a port not started delivers nothing
    second.selectPort(port);
    // Opened but not started, the twin delivers nothing, and the count stays at one event.
    second.Open();
    backend.deliver(Api::Jack, 0, {0x90, 1, 3});
    controllers->processPending();
    EXPECT_EQ(events.size(), 1u);
}

// Device ids are checked against the listed ports and cannot be changed while a port is open. A
// closed output discards what it is given.
TEST_F(CtlMidi, PortsRefuseChangesWhileOpenAndClosedOutputsSendNothing)
{
    backend.setInputs(Api::Jack, {"ctl:out"});
    backend.setOutputs(Api::Jack, {"ctl:in"});
    TMidiInput in(backend, controllers->ring(), 1);
    // The only JACK input has id 0, so id 1 is out of range and throws.
    EXPECT_THROW(in.SetDeviceID(1), EMidiInputError);
    EXPECT_THROW(in.SetProductName("nothing"), EMidiInputError);
    // Choosing by product name sets the device id to the first port of that product, here 0.
    in.SetProductName("ctl");
    EXPECT_EQ(in.DeviceID(), 0);
    in.Open();
    EXPECT_THROW(in.SetDeviceID(0), EMidiInputError);
    in.Close();
    // An error number without a text of its own gets this fixed message.
    EXPECT_EQ(TMidiInput::MidiInErrorString(99), "Specified error number is out of range");

    TMidiOutput out(backend);
    // Id -1 means no device, so Open fails and Close reports that there was nothing to close.
    out.SetDeviceID(-1);  // none
    EXPECT_FALSE(out.Open());
    EXPECT_FALSE(out.Close());
    // There is one JACK output, so id 1 is rejected.
    EXPECT_THROW(out.SetDeviceID(1), EmidioutputError);
    out.SetDeviceID(0);
    TMyMidiEvent e;
    e.MidiMessage = 0x90;
    out.PutMidiEvent(e);  // closed: dropped
    EXPECT_TRUE(backend.sent(Api::Jack, 0).empty());
    ASSERT_TRUE(out.Open());
    out.PutMidiEvent(e);
    EXPECT_EQ(backend.sent(Api::Jack, 0).size(), 1u);
    // Close succeeds once and then reports false for an already closed output.
    EXPECT_TRUE(out.Close());
    EXPECT_FALSE(out.Close());
}

// A DELCHANNEL row makes set-up send a note with velocity 0 for every note number from 1 to 127 on
// the row's status byte. Note 0 is not sent, hence 127 messages.
TEST_F(CtlMidi, DeleteChannelSwitchesItsLightsOff)
{
    backend.setInputs(Api::Jack, {"ctl:out"});
    backend.setOutputs(Api::Jack, {"ctl:in"});
    make();
    writeDefinition("ctl.xml", definition({{"DELCHANNEL", nullptr, nullptr, nullptr, "144"}}));
    controllers->inicializamidifile("ctl0");
    const auto sent = backend.sent(Api::Jack, 0);
    ASSERT_EQ(sent.size(), 127u);
    EXPECT_EQ(sent.front(), (std::vector<uint8_t>{144, 1, 0}));
    EXPECT_EQ(sent.back(), (std::vector<uint8_t>{144, 127, 0}));
}

// A note-off (0x8n) and a note-on with velocity 0 are both looked up under the note-on of the same
// channel (0x9n) and dispatched with value 0.
TEST_F(CtlMidi, NoteOffIsAReleaseUnderItsOwnChannelsNoteOn)
{
    // The rows sit on channels 1, 2, 7 and 16, because 144, 145, 150 and 159 are 0x90, 0x91, 0x96
    // and 0x9F.
    load(1, {{"INPUT", "60", "144", "BTNPLAYA", "127"}, {"INPUT", "60", "145", "BTNPLAYB", "127"},
             {"INPUT", "60", "150", "BTNCUEA", "127"}, {"INPUT", "60", "159", "BTNCUEB", "127"}});
    load(2, {{"INPUT", "60", "145", "BTNPLAYB", "127"}});
    const struct {
        int controller;
        uint8_t status, velocity;
        int code, valor;
    } cases[] = {
        {1, 0x90, 0, 1, 0},   {1, 0x91, 0, 35, 0},   {1, 0x80, 64, 1, 0},  {1, 0x81, 64, 35, 0},
        {1, 0x86, 100, 2, 0}, {1, 0x8F, 127, 36, 0}, {1, 0x9F, 127, 36, 127}, {2, 0x81, 64, 35, 0},
        {2, 0x81, 0, 35, 0},  {2, 0x91, 0, 35, 0},
    };
    // For example, 0x86 is a note-off on channel 7, so it is looked up under 0x96 = 150, finds
    // BTNCUEA and gives code 2 with value 0.
    for (const auto& c : cases) {
        // process returns the last event, and the assertion requires exactly one per message.
        const TInfo e = process(c.controller, c.status, 60, c.velocity);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(e.accion, c.code) << std::hex << int(c.status);
        EXPECT_EQ(e.valor, c.valor) << std::hex << int(c.status);
    }
}

// Below a velocity threshold the velocity itself is the value; above it, the row's value is used.
// Controller 1's threshold is 64 (64 gives 127). Controller 2 keeps 64 as 64, and 65 gives 127.
TEST_F(CtlMidi, NoteVelocityGivesThePressValue)
{
    // The fifth field is the row's value, and the next three are range, rangelo and rangeup. A row
    // value of 200 comes out as 127 for controller 1.
    load(1, {{"INPUT", "1", "144", "BTNPLAYA", "127"}, {"INPUT", "2", "144", "BTNCUEA", "200"},
             {"INPUT", "3", "144", "BTNPAUSEA", "63", "5", "6", "7"}});
    load(2, {{"INPUT", "1", "144", "BTNPLAYB", "127"}, {"INPUT", "3", "144", "BTNPAUSEB", "63", "5", "6", "7"}});
    const struct {
        int controller, note, velocity, valor;
    } cases[] = {{1, 1, 63, 63}, {1, 1, 64, 127}, {1, 1, 100, 127}, {1, 2, 64, 127}, {1, 3, 127, 63},
                 {2, 1, 64, 64}, {2, 1, 65, 127}, {2, 3, 127, 63}};
    // A row value of 63 replaces a full-velocity press on both controllers.
    for (const auto& c : cases)
        EXPECT_EQ(process(c.controller, 0x90, uint8_t(c.note), uint8_t(c.velocity)).valor, c.valor)
            << c.controller << " " << c.note << " " << c.velocity;
    // controller 1 fills the range fields of a note event, controller 2 only code and value
    TInfo e = process(1, 0x90, 3, 127);
    // Controller 1 copies the row's range fields into its note events.
    EXPECT_EQ(e.value, 63);
    EXPECT_EQ(e.range, 5);
    EXPECT_EQ(e.rangelo, 6);
    EXPECT_EQ(e.rangeup, 7);
    // Controller 2 leaves range as it was in its base event bp2, so the 99 set here comes back
    // out.
    bp2.range = 99;
    e = process(2, 0x90, 3, 127);
    EXPECT_EQ(e.value, 63);
    EXPECT_EQ(e.range, 99);
}

// Builds the keys directly in the tables. With shift on (modo 1) or the deck choice set (modo 0),
// notes move up by 100 and pitch bend moves to its own key.
TEST_F(CtlMidi, KeysOfPitchBendAndTheAlternateLayers)
{
    // Pitch bend is looked up at 0xE0E0, whatever its data bytes.
    tables.midiinbut[0xE0E0][0] = 121;
    // Pitch bend on the alternate layer is looked up at 65535.
    tables.midiinbut[65535][0] = 130;
    tables.midiinbut[0x906E][0] = 20;  // note 110, or note 10 on the alternate layer
    tables.midiinbut[0x900A][0] = 19;
    // 250 marks this note as the shift control, which controller 1 leaves at its plain key 0x9005
    // even while shift is on.
    tables.midiinbut[0x9005][0] = 250;  // BTNSHIFTA
    tables.midiinbut[0x9069][0] = 7;    // note 5 + 100
    tables.midiinbut2 = tables.midiinbut;
    // modo 1 lets state.shifton choose the layer; modo 0, set further down, lets state.mhidcarga
    // choose it.
    tables.hdm.modo = tables.hdm2.modo = 1;

    EXPECT_EQ(process(1, 0xE0, 0, 64).accion, 121);
    EXPECT_EQ(process(1, 0x90, 10, 127).accion, 19);
    state.shifton = 1;
    EXPECT_EQ(process(1, 0xE0, 0, 64).accion, 130);
    // Note 10 + 100 = 110 = 0x6E, so the shifted press reaches code 20.
    EXPECT_EQ(process(1, 0x90, 10, 127).accion, 20);
    EXPECT_EQ(process(1, 0x90, 5, 0).accion, 250);  // the shift control stays at its plain key
    EXPECT_EQ(process(2, 0x90, 10, 127).accion, 20);
    // On controller 2, only presses move to the alternate layer while shift is on.
    EXPECT_EQ(process(2, 0x90, 10, 0).accion, 19);   // controller 2: a release at the plain key
    EXPECT_EQ(process(2, 0x80, 10, 64).accion, 19);
    EXPECT_EQ(process(2, 0x90, 5, 127).accion, 7);   // controller 2 has no exception for shift
    // Pitch bend on controller 2 stays at 0xE0E0 even with shift on.
    EXPECT_EQ(process(2, 0xE0, 0, 0).accion, 121);

    // single mode: the layer follows the deck choice, for both controllers
    state.shifton = 0;
    // With shift off, the deck choice alone decides the layer from here on.
    tables.hdm.modo = tables.hdm2.modo = 0;
    EXPECT_EQ(process(1, 0x90, 10, 127).accion, 19);
    state.mhidcarga = 1;
    EXPECT_EQ(process(1, 0x90, 10, 127).accion, 20);
    // In this mode, even a release on controller 2 goes to the alternate layer.
    EXPECT_EQ(process(2, 0x90, 10, 0).accion, 20);
    // The data bytes do not matter: pitch bend uses the layer's fixed key.
    EXPECT_EQ(process(1, 0xE0, 3, 3).accion, 130);
}

// The expected values pin how each kind of row turns a control change value into the event's
// value. A change to that conversion shows up here.
TEST_F(CtlMidi, ControlChangeValues)
{
    // Fields after the value are range, alto and bajo, followed by a mode. Rows with "Ctrl" and
    // "CtrlI" come out with invert set to 1.
    load(1, {{"INPUT", "1", "176", "POTVOLUMENA", "127", "60", "100", "20", "Ctrl"},
             {"INPUT", "2", "176", "POTVOLUMENB", "127", nullptr, nullptr, nullptr, "CtrlI"},
             {"INPUT", "3", "176", "BTNPLAYA", "99"},
             {"INPUT", "4", "176", "POTBASSA", "127", "60", "3", "2", "Ctrl"}});
    const struct {
        int number, value, valor;
    } cases[] = {{1, 10, 90}, {1, 70, 50}, {2, 27, 100}, {2, 127, 0}, {3, 127, 99}, {3, 5, 5}, {4, 100, 161}};
    // The button row passes 5 as 5 but gives its row value, 99, for 127. The "CtrlI" row gives 127
    // - 27 = 100 and 127 - 127 = 0.
    for (const auto& c : cases) EXPECT_EQ(process(1, 0xB0, uint8_t(c.number), uint8_t(c.value)).valor, c.valor) << c.number << " " << c.value;
    const TInfo e = process(1, 0xB0, 1, 10);
    // The row's fields reach the event unchanged, with alto 100, bajo 20 and range 60.
    EXPECT_EQ(e.alto, 100);
    EXPECT_EQ(e.bajo, 20);
    EXPECT_EQ(e.invert, 1);
    EXPECT_EQ(e.value, 127);
    EXPECT_EQ(e.range, 60);
}

// Controller 1 dispatches system real-time, program change, channel pressure, control change and
// pitch bend messages. Controller 2 dispatches only control change and pitch bend, and neither
// dispatches polyphonic aftertouch or a status below 0x80.
TEST_F(CtlMidi, MessageTypesEachControllerDispatches)
{
    // A system message such as 0xF8 is looked up with a zero data byte, at key 0xF800.
    tables.midiinbut[0xF800][0] = 5;
    tables.midiinbut2[0xF800][0] = 5;
    const struct {
        uint8_t status;
        bool first, second;
    } cases[] = {{0xF8, true, false}, {0xFE, true, false}, {0xC3, true, false}, {0xD0, true, false},
                 {0xB0, true, true},  {0xE0, true, true},  {0xA0, false, false}, {0x40, false, false}};
    // Each status is sent to both controllers with zero data bytes, and the events from each are
    // counted separately.
    for (const auto& c : cases) {
        process(1, c.status, 0, 0);
        EXPECT_EQ(events.size(), c.first ? 1u : 0u) << std::hex << int(c.status);
        process(2, c.status, 0, 0);
        EXPECT_EQ(events.size(), c.second ? 1u : 0u) << std::hex << int(c.status);
    }
    EXPECT_EQ(process(1, 0xF8, 0, 0).accion, 5);
    process(1, 0, 0, 0);  // an empty message
    EXPECT_TRUE(events.empty());
}

// A BTNTOTHRU row sends the message straight back to the controller's output, with the row's value
// in place of the incoming one.
TEST_F(CtlMidi, ThruSendsTheMessageBackWithTheRowsValue)
{
    backend.setInputs(Api::Jack, {"ctl:out"});
    backend.setOutputs(Api::Jack, {"ctl:in"});
    make();
    // A value of 300 cannot fit a data byte; it goes out as 300 & 0xFF = 44.
    writeDefinition("ctl.xml", definition({{"INPUT", "61", "144", "BTNTOTHRU", "99"},
                                           {"INPUT", "5", "176", "BTNTOTHRU", "300"}}));
    controllers->inicializamidifile("ctl0");
    process(1, 0x90, 61, 127);
    // A note-off is sent back as a note-on, 0x90, with the row's value.
    process(1, 0x80, 61, 3);
    process(1, 0xB0, 5, 1);
    EXPECT_EQ(events.back().accion, 235);
    EXPECT_EQ(backend.sent(Api::Jack, 0),
              (std::vector<std::vector<uint8_t>>{{0x90, 61, 99}, {0x90, 61, 99}, {0xB0, 5, 300 & 0xFF}}));
    // without an output device nothing goes out
    controllers->MidiOutput1->Close();
    // With no output device, the thru step must skip sending; the count stays at the three earlier
    // messages.
    controllers->MidiOutput1->SetDeviceID(-1);
    process(1, 0x90, 61, 127);
    EXPECT_EQ(backend.sent(Api::Jack, 0).size(), 3u);
}

// Messages delivered without draining fill the ring. The ten that do not fit are counted and
// discarded, and the rest are processed in arrival order.
TEST_F(CtlMidi, FullRingIsCountedAndTheRestProcessedInOrder)
{
    backend.setInputs(Api::Jack, {"ctl:out"});
    backend.setOutputs(Api::Jack, {"ctl:in"});
    make();
    controllers->inicializamidifile("ctl0");
    // Every key is emptied first, so only the codes set just below can appear.
    tables.midiinbut.assign(ControllerTables::kMidiEntries, MappingEntry{});
    // Note n maps to code n, so each event's code shows which message produced it.
    for (int n = 0; n < 128; ++n) tables.midiinbut[size_t(0x9000 + n)][0] = n;
    const int total = int(MidiInputRing::kCapacity) + 10;
    for (int i = 0; i < total; ++i) backend.deliver(Api::Jack, 0, {0x90, uint8_t(i % 128), 127});
    // Nothing drains the ring during delivery, so exactly the ten messages beyond kCapacity are
    // refused.
    EXPECT_EQ(controllers->ring().dropped(), 10u);
    controllers->processPending();
    ASSERT_EQ(events.size(), MidiInputRing::kCapacity);
    // Message i carries note i % 128, so the events must follow delivery order. For example, event
    // 130 has code 2.
    for (size_t i = 0; i < events.size(); ++i) ASSERT_EQ(events[i].accion, int(i % 128));
}
