/*
 * Runs the configuration dialog's life from the main window's side, through the ConfigBridgeHost
 * calls. Before the dialog shows, the MIDI ports are closed and a Snapshot of the output settings
 * is taken. Once the dialog closes, the row is written and read back, the controllers and lights
 * are set up again, and decide() compares the snapshot with the live configuration to choose
 * whether applyRestart() reopens the outputs. The opening step and the closing callback share
 * snapshot_ and open_, so the snapshot must be taken before showDialog. The first activation path
 * uses the same decision but always restarts.
 */
#include "mainwindow/config/configbridge.h"

#include "base/psoundconfig.h"
#include "mainwindow/config/configbridgehost.h"
#include "mainwindow/logic/panelarrangement.h"

// Copies only the fields decide() compares, plus usekeylock, which afterDialog applies through
// enableKeylock and not through a restart.
ConfigBridge::Snapshot ConfigBridge::Snapshot::of(const PSoundConfig& c) {
    Snapshot s;
    s.devicemode = c.devicemode;
    s.devicework = c.devicework;
    s.com = c.com;
    s.usekeylock = c.usekeylock;
    // Each of the three per-slot values is copied by index into the fixed three-element arrays.
    for (size_t i = 0; i < 3; ++i) {
        s.dsnum[i] = c.dsnum[i];
        s.dschan[i] = c.dschan[i];
        s.asnum[i] = c.asnum[i];
        s.aschan[i] = c.aschan[i];
    }
    return s;
}

ConfigBridge::Restart ConfigBridge::decide(const Snapshot& before, const PSoundConfig& now,
                                           bool stoppedcarga) {
    const Snapshot after = Snapshot::of(now);
    // usekeylock is left out of the comparison, so a key lock change alone never reopens the
    // outputs.
    const bool changed = before.devicemode != after.devicemode || before.devicework != after.devicework ||
                         before.com != after.com || before.dsnum != after.dsnum ||
                         before.dschan != after.dschan || before.asnum != after.asnum ||
                         before.aschan != after.aschan;
    Restart r;
    // The default Restart (preset -1, restart false) comes back only when nothing changed and the
    // decks were not stopped. For example, if com went from 0 to 2 with devicemode 1, the result
    // is preset 2, restart true and alsa true.
    if (!changed && !stoppedcarga) return r;
    if (before.com != after.com) r.preset = after.com;
    r.restart = true;
    // A devicemode of 1 picks the ALSA tear-down, and any other value picks JACK.
    r.alsa = after.devicemode == 1;
    return r;
}

void ConfigBridge::storeWindowState(PSoundConfig& c, const WindowState& w)
{
    c.wfull = w.modemax ? 1 : 0;
    // the last button down wins
    auto jog = [](const std::array<bool, 3>& down) {
        // The highest-numbered button down wins. For example, {true, false, true} gives 3, and no
        // button down gives 0.
        int mode = 0;
        for (int i = 0; i < 3; ++i)
            if (down[size_t(i)]) mode = i + 1;
        return mode;
    };
    c.wmode1 = jog(w.jogA);
    c.wmode2 = jog(w.jogB);
    c.wcue1 = w.nhcue1 ? 1 : 0;
    c.wcue2 = w.nhcue2 ? 1 : 0;
    c.wexp = PanelArrangement::wexpOf(w.vex, w.vpl, w.vgr);
    // The zoom is stored shifted by 2, so a zoom of 0 is stored as 2.
    c.wzoom1 = w.zoomA + 2;
    c.wzoom2 = w.zoomB + 2;
    c.dr = w.ffout;
    c.lr = w.ffin;
    c.svol1 = w.samplevolume;
    c.svol2 = w.samplevolume2;
}

void ConfigBridge::bconfigMouseDown(std::function<void()> done) {
    // the button's picture is the guard: one dialog at a time
    if (host_.configButtonOpen()) return;
    open_ = true;
    host_.setConfigButton(true);
    host_.createDialog();
    PSoundConfig& c = host_.soundcfg();
    host_.closeMidiPorts();
    // Both inicializada flags are cleared while the ports are closed. setUpMidi in afterDialog
    // sets the controllers up again.
    c.inicializada = false;
    c.inicializada2 = false;
    host_.replaceMidiInputs();
    host_.resetDisplays();
    // The snapshot is taken after the MIDI tear-down but before the dialog shows, because the
    // dialog edits the configuration in place. decide() compares against it once the dialog has
    // closed.
    snapshot_ = Snapshot::of(c);
    // showDialog returns at once, and afterDialog runs later from the callback with `this`
    // captured, so the bridge must outlive the dialog.
    host_.showDialog([this, done = std::move(done)](bool cambioskin) { afterDialog(cambioskin, done); });
}

void ConfigBridge::afterDialog(bool cambioskin, std::function<void()> done) {
    PSoundConfig& c = host_.soundcfg();
    // The row is written before asignoconfig reads the configuration back.
    host_.writeRow();
    host_.setConfigButton(false);
    host_.asignoconfig();
    host_.setUpMidi();
    host_.setUpHid();
    host_.clearLights();
    if (cambioskin) host_.changeSkin();
    // restartOutput returns at once, so the steps below run before the new outputs play.
    applyRestart(decide(snapshot_, c, host_.stoppedcarga()));
    host_.enableKeylock(c.usekeylock);
    host_.setUpHid();
    host_.clearLights();
    host_.resetDisplayCounters();
    // open_ is cleared before `done` runs, so `done` sees the bridge closed.
    open_ = false;
    if (done) done();
}

void ConfigBridge::applyRestart(const Restart& r) {
    if (!r.restart) return;
    if (r.preset >= 0) {
        host_.applyPreset(r.preset);
        // The snapshot takes the applied level, so a later decide() against it no longer sees com
        // as changed.
        snapshot_.com = r.preset;
    }
    // the recorder goes with the old outputs: its take ends here, told, never silently
    host_.stopRecording();
    // The recording stops before the outputs are torn down. playcargas is passed as the callback
    // and runs once the new outputs play or have failed.
    host_.restartOutput(r.alsa, [this] { host_.playcargas(); });
}

void ConfigBridge::openAtFirstActivation(std::function<void()> then,
                                         const std::function<void(std::function<void()> show)>& showWhen) {
    // Unlike bconfigMouseDown, this path checks no button guard and closes no MIDI ports.
    open_ = true;
    host_.createDialog();
    host_.hideSplash();
    snapshot_ = Snapshot::of(host_.soundcfg());
    std::function<void()> show = [this, then = std::move(then)] { showFirstActivationDialog(then); };
    // The dialog is created and the snapshot is taken now, but `showWhen` decides when the dialog
    // appears.
    showWhen(std::move(show));
}

void ConfigBridge::showFirstActivationDialog(std::function<void()> then) {
    // The cambioskin flag is ignored on this path.
    host_.showDialog([this, then = std::move(then)](bool) {
        host_.raiseWindow();
        host_.writeRow();
        host_.asignoconfig();
        // the controller page's port list closed the first MIDI input: both controllers are set
        // up again from the stored ports, as after the configuration button's dialog
        host_.setUpMidi();
        // the dialog opened because the output was not usable: it is opened again in any case
        Restart r = decide(snapshot_, host_.soundcfg(), true);
        applyRestart(r);
        open_ = false;
        if (then) then();
    });
}
