// The main window's configuration bridge, headless: the order of what follows the dialog, the
// restart decision, the first activation's dialog path and its device check.
#include <gtest/gtest.h>

#include "mainwindow/config/configbridge.h"
#include "mainwindow/config/configbridgehost.h"
#include "tests/mainwindow/config/configfakes.h"

namespace {

// Stands in for the main window: every call the bridge makes is pushed to calls as a short string,
// so a test can compare the exact order. writeRow and asignoconfig copy cfg to and from the
// in-memory row. The dialog's closing callback is kept in closed, so the test decides when the
// dialog ends and with which flag.
class RecordingHost : public ConfigBridgeHost {
  public:
    PSoundConfig cfg;
    MemoryRow row;
    std::vector<std::string> calls;
    bool buttonOpen = false, stopped = false;
    std::function<void(bool)> closed;   // the dialog's closing, called by the test
    std::function<void()> duringDialog; // what the user does while it is open

    // Fills cfg from the row, so cfg starts equal to what asignoconfig would read back later, and
    // a test that changes nothing sees no difference.
    RecordingHost() { row.read(cfg); }

    PSoundConfig& soundcfg() override { return cfg; }
    bool configButtonOpen() const override { return buttonOpen; }
    void setConfigButton(bool open) override {
        buttonOpen = open;
        calls.push_back(open ? "button on" : "button off");
    }
    void createDialog() override { calls.push_back("create"); }
    // Keeps the callback first and then runs duringDialog, so a test's edits land in cfg before it
    // calls closed, as a user's would while the dialog is open.
    void showDialog(std::function<void(bool)> c) override {
        calls.push_back("show");
        closed = std::move(c);
        if (duringDialog) duringDialog();
    }
    void hideSplash() override { calls.push_back("hide splash"); }
    void raiseWindow() override { calls.push_back("raise"); }
    void closeMidiPorts() override { calls.push_back("close midi"); }
    void replaceMidiInputs() override { calls.push_back("new midi inputs"); }
    void resetDisplays() override { calls.push_back("displays 0"); }
    void resetDisplayCounters() override { calls.push_back("counters 0"); }
    void writeRow() override {
        calls.push_back("write row");
        row.write(cfg);
    }
    void asignoconfig() override {
        calls.push_back("read row");
        row.read(cfg);
    }
    void setUpMidi() override { calls.push_back("midi"); }
    void setUpHid() override { calls.push_back("hid"); }
    void clearLights() override { calls.push_back("lights"); }
    void changeSkin() override { calls.push_back("skin"); }
    void applyPreset(int level) override { calls.push_back("preset " + std::to_string(level)); }
    bool stoppedcarga() const override { return stopped; }
    void stopRecording() override { calls.push_back("stop take"); }
    // the restart ends at once, unless the test holds it
    void restartOutput(bool alsa, std::function<void()> restarted) override {
        calls.push_back(alsa ? "desinitds" : "desinitasio");
        if (holdRestart) held.push_back(std::move(restarted));
        else restarted();
    }
    bool holdRestart = false;
    std::vector<std::function<void()>> held;
    // Clears stopped, so a test can tell from stopped alone whether the decks were started again
    // after a restart.
    void playcargas() override {
        calls.push_back("playcargas");
        stopped = false;
    }
    void enableKeylock(bool on) override { calls.push_back(on ? "keylock on" : "keylock off"); }
};

using Calls = std::vector<std::string>;

TEST(ConfigBridge, OpeningAndCancellingWithoutChanges) {
    RecordingHost host;
    ConfigBridge bridge(host);
    // Both flags are set so the test can see that opening the dialog clears them.
    host.cfg.inicializada = true;
    host.cfg.inicializada2 = true;
    bool done = false;
    bridge.bconfigMouseDown([&] { done = true; });
    EXPECT_EQ(host.calls,
              (Calls{"button on", "create", "close midi", "new midi inputs", "displays 0", "show"}));
    EXPECT_FALSE(host.cfg.inicializada);
    EXPECT_FALSE(host.cfg.inicializada2);
    EXPECT_TRUE(bridge.open());

    // a second press while it is open does nothing
    host.calls.clear();
    // The bridge already reports open(), so this press must record nothing: no second dialog, and
    // the MIDI ports are not closed again.
    bridge.bconfigMouseDown();
    EXPECT_TRUE(host.calls.empty());

    // With nothing changed, the close records no "preset", "skin", "stop take" or "desinit" entry.
    // The output is not restarted, yet hid and lights are set up twice, and done is called
    // afterwards.
    host.closed(false);
    EXPECT_EQ(host.calls, (Calls{"write row", "button off", "read row", "midi", "hid", "lights", "keylock on",
                                 "hid", "lights", "counters 0"}));
    EXPECT_TRUE(done);
    EXPECT_FALSE(bridge.open());
}

TEST(ConfigBridge, TheRowIsWrittenAndReadBackWhateverClosedTheDialog) {
    RecordingHost host;
    ConfigBridge bridge(host);
    // The edit happens while the dialog is shown, and the test then checks it in both the row and
    // cfg. A value that reached only one of them would fail one of the two checks.
    host.duringDialog = [&] { host.cfg.dr = 75; };
    bridge.bconfigMouseDown();
    host.closed(false);
    PSoundConfig stored;
    host.row.read(stored);
    EXPECT_EQ(stored.dr, 75);
    EXPECT_EQ(host.cfg.dr, 75);
}

// closed(true) adds "skin" after the lights and before "stop take". Changing devicework from its
// default counts as a routing change, so the output is restarted; devicemode is untouched, so the
// restart is "desinitds".
TEST(ConfigBridge, ASkinChangeIsAppliedBeforeTheOutputs) {
    RecordingHost host;
    ConfigBridge bridge(host);
    host.duringDialog = [&] { host.cfg.devicework = 3; };
    bridge.bconfigMouseDown();
    host.calls.clear();
    host.closed(true);
    const Calls expected{"write row", "button off", "read row",   "midi",       "hid", "lights", "skin",
                         "stop take", "desinitds",  "playcargas", "keylock on", "hid", "lights", "counters 0"};
    EXPECT_EQ(host.calls, expected);
}

// ---- the restart decision

struct DecisionCase {
    const char* name;
    std::function<void(PSoundConfig&)> change;
    bool stopped;
    int preset;
    bool restart;
    bool alsa;
};

// Each case compares a snapshot of the default configuration with one change. For example, "JACK
// and a level" sets devicemode 0 and com 1 with stopped true, and expects preset 1, restart true
// and alsa false. Key lock, names and device row 4 alone cause no restart; stopped decks alone do.
TEST(ConfigBridgeRestart, DecisionTable) {
    const DecisionCase cases[] = {
        {"nothing", [](PSoundConfig&) {}, false, -1, false, true},
        {"key lock only", [](PSoundConfig& c) { c.usekeylock = false; }, false, -1, false, true},
        {"performance level", [](PSoundConfig& c) { c.com = 2; }, false, 2, true, true},
        {"routing mode", [](PSoundConfig& c) { c.devicework = 6; }, false, -1, true, true},
        {"ALSA device row 3", [](PSoundConfig& c) { c.dsnum[2] = 4; }, false, -1, true, true},
        {"ALSA channel", [](PSoundConfig& c) { c.dschan[1] = 0; }, false, -1, true, true},
        {"JACK device in ALSA mode", [](PSoundConfig& c) { c.asnum[0] = 3; }, false, -1, true, true},
        {"JACK channel", [](PSoundConfig& c) { c.aschan[2] = 0; }, false, -1, true, true},
        {"row 4 is not compared", [](PSoundConfig& c) { c.dsnum[3] = 7; }, false, -1, false, true},
        {"a name alone", [](PSoundConfig& c) { c.dsname[0] = "other"; }, false, -1, false, true},
        {"decks stopped by a refresh", [](PSoundConfig&) {}, true, -1, true, true},
        {"driver switched, then CANCEL", [](PSoundConfig& c) { c.devicemode = 0; }, true, -1, true, false},
        {"JACK and a level",
         [](PSoundConfig& c) {
             c.devicemode = 0;
             c.com = 1;
         },
         true, 1, true, false},
    };
    for (const DecisionCase& k : cases) {
        SCOPED_TRACE(k.name);
        // A new host per case, so every snapshot is taken from the same defaults and no case
        // carries another's change.
        RecordingHost host;
        const ConfigBridge::Snapshot before = ConfigBridge::Snapshot::of(host.cfg);
        k.change(host.cfg);
        const ConfigBridge::Restart r = ConfigBridge::decide(before, host.cfg, k.stopped);
        EXPECT_EQ(r.preset, k.preset);
        EXPECT_EQ(r.restart, k.restart);
        if (r.restart) {
            EXPECT_EQ(r.alsa, k.alsa);
        }
    }
}

// The preset comes before "stop take". The bridge's snapshot then holds com 1, so the next dialog
// compares against the new level rather than the old one.
TEST(ConfigBridgeRestart, AChangedLevelAppliesItsPresetThenReopensTheOutput) {
    RecordingHost host;
    ConfigBridge bridge(host);
    host.duringDialog = [&] { host.cfg.com = 1; };
    bridge.bconfigMouseDown();
    host.calls.clear();
    host.closed(false);
    const Calls expected{"write row", "button off", "read row",   "midi",       "hid", "lights", "preset 1",
                         "stop take", "desinitds",  "playcargas", "keylock on", "hid", "lights", "counters 0"};
    EXPECT_EQ(host.calls, expected);
    EXPECT_EQ(bridge.snapshot().com, 1);
}

TEST(ConfigBridgeRestart, AConfirmedDriverSwitchRestartsOnTheNewDriver) {
    RecordingHost host;
    ConfigBridge bridge(host);
    // devicemode 0 switches to JACK, and stopped mirrors the decks a confirmed driver switch
    // stopped. The close must then restart on "desinitasio", never on "desinitds", and playcargas
    // clears stopped.
    host.duringDialog = [&] {
        host.cfg.devicemode = 0;
        host.stopped = true;
    };
    bridge.bconfigMouseDown();
    host.calls.clear();
    host.closed(false);
    EXPECT_NE(std::find(host.calls.begin(), host.calls.end(), "desinitasio"), host.calls.end());
    EXPECT_EQ(std::find(host.calls.begin(), host.calls.end(), "desinitds"), host.calls.end());
    EXPECT_FALSE(host.stopped);
}

// ---- the first activation

const auto showAtOnce = [](const std::function<void()>& show) { show(); };

// On first activation the dialog is created and shown without the button, MIDI port or display
// steps. Its close always runs "stop take", a restart and "playcargas", even with nothing changed,
// and records no hid, lights, keylock or counters step.
TEST(ConfigBridgeFirstActivation, TheOutputIsAlwaysOpenedAgain) {
    RecordingHost host;
    ConfigBridge bridge(host);
    bool then = false;
    bridge.openAtFirstActivation([&] { then = true; }, showAtOnce);
    EXPECT_EQ(host.calls, (Calls{"create", "hide splash", "show"}));
    host.calls.clear();
    host.closed(false);
    EXPECT_EQ(host.calls, (Calls{"raise", "write row", "read row", "midi", "stop take", "desinitds", "playcargas"}));
    EXPECT_TRUE(then);

    // a level changed in that dialog applies its preset first; JACK mode restarts JACK
    RecordingHost jack;
    ConfigBridge b2(jack);
    jack.duringDialog = [&] {
        jack.cfg.com = 2;
        jack.cfg.devicemode = 0;
    };
    // A null completion is accepted here. closed(true) on this path records no "skin"; the JACK
    // mode chosen in the dialog yields "desinitasio".
    b2.openAtFirstActivation(nullptr, showAtOnce);
    jack.calls.clear();
    jack.closed(true);
    EXPECT_EQ(jack.calls,
              (Calls{"raise", "write row", "read row", "midi", "preset 2", "stop take", "desinitasio", "playcargas"}));
}

} // namespace

namespace {

// Traced from the expectations: jogA {true,false,true} stores wmode1 3 and jogB {false,true,false}
// stores 2, so the last pressed button decides. zoomA 1 stores 3 and zoomB -1 stores 1. ffout goes
// to dr and ffin to lr.
TEST(ConfigBridgeShutDown, WindowStateIntoTheConfiguration)
{
    PSoundConfig c;
    ConfigBridge::WindowState w;
    w.modemax = true;
    w.jogA = {true, false, true};  // scratch and effects down: the last wins
    w.jogB = {false, true, false};
    w.nhcue2 = true;
    w.vpl = true;
    w.vgr = true;
    w.zoomA = 1;
    w.zoomB = -1;
    w.ffout = 60;
    w.ffin = 12;
    w.samplevolume = 25;
    w.samplevolume2 = 80;
    ConfigBridge::storeWindowState(c, w);
    EXPECT_EQ(c.wfull, 1);
    EXPECT_EQ(c.wmode1, 3);
    EXPECT_EQ(c.wmode2, 2);
    EXPECT_EQ(c.wcue1, 0);
    EXPECT_EQ(c.wcue2, 1);
    EXPECT_EQ(c.wexp, 8);
    EXPECT_EQ(c.wzoom1, 3);
    EXPECT_EQ(c.wzoom2, 1);
    EXPECT_EQ(c.dr, 60);
    EXPECT_EQ(c.lr, 12);
    EXPECT_EQ(c.svol1, 25);
    EXPECT_EQ(c.svol2, 80);

    // The expected wexp values fit a sum of 1 for vex, 3 for vpl and 5 for vgr: 0, 1, 3 and 9
    // here, and 8 in the check above with vpl and vgr set.
    const std::pair<std::array<bool, 3>, int> views[] = {{{false, false, false}, 0}, {{true, false, false}, 1},
                                                         {{false, true, false}, 3}, {{true, true, true}, 9}};
    // c is reused, so each store must overwrite wexp and wmode1 completely. A default WindowState
    // has every jog flag false, which stores wmode1 0.
    for (const auto& [v, wexp] : views) {
        ConfigBridge::WindowState s;
        s.vex = v[0];
        s.vpl = v[1];
        s.vgr = v[2];
        ConfigBridge::storeWindowState(c, s);
        EXPECT_EQ(c.wexp, wexp);
        EXPECT_EQ(c.wmode1, 0);
    }
}

}  // namespace
