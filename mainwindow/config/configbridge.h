// The main window's configuration bridge without its widgets: opening the configuration dialog
// from the configuration button and, after it has closed (OK or CANCEL alike), writing the row,
// reading it back and applying it, in a fixed order; the first activation's dialog path; the
// decision whether the outputs must be opened again; and which stored devices no longer match.
//
// The bridge keeps its own copy of the output settings taken before the dialog (the snapshot):
// the engine's own copy describes the outputs it built and must stay so, for their tear-down.
#pragma once

#include <array>
#include <functional>

#include <QString>
#include <QStringList>

class ConfigBridgeHost;
class PSoundConfig;

class ConfigBridge {
  public:
    // The output settings the dialog may change, as they stood before it opened.
    struct Snapshot {
        int devicemode = 1, devicework = 1, com = 0;
        std::array<int, 3> dsnum{}, dschan{}, asnum{}, aschan{};
        bool usekeylock = true;
        static Snapshot of(const PSoundConfig& c);
    };

    // What follows the dialog for the outputs.
    struct Restart {
        int preset = -1;      // the performance preset to apply (0..2); -1: none
        bool restart = false; // the output is opened again, then the stopped decks resumed
        bool alsa = true;     // by desinitds (ALSA); false: desinitasio (JACK)
    };
    // Any snapshot field but usekeylock changed, or the decks were stopped: restart, after the
    // preset of a changed performance level.
    static Restart decide(const Snapshot& before, const PSoundConfig& now, bool stoppedcarga);

    // The main window's own state that the shut-down stores into the configuration (graboconfig).
    struct WindowState {
        bool modemax = false;
        std::array<bool, 3> jogA{}, jogB{};  // scratch, search, effects buttons down, per deck
        bool nhcue1 = false, nhcue2 = false;
        bool vex = false, vpl = false, vgr = false;
        int zoomA = 0, zoomB = 0;   // the decks' display zoom (PRecord.zoom)
        int ffout = 0, ffin = 0;    // the automix fade sliders (0..60)
        int samplevolume = 0, samplevolume2 = 0;
    };
    static void storeWindowState(PSoundConfig& c, const WindowState& w);

    explicit ConfigBridge(ConfigBridgeHost& host) : host_(host) {}

    // bconfigMouseDown: nothing while the dialog is open; otherwise the MIDI inputs closed and the
    // dialog shown, and when it has closed the row written and read back, the controllers set up
    // again and the output restarted when its settings changed. `done` (optional) runs at the
    // very end. The output's restart runs on the engine's device worker while the window answers;
    // the decks resume (playcargas) once it has ended, and the steps after it do not wait for it.
    void bconfigMouseDown(std::function<void()> done = nullptr);

    // The first activation's dialog: created, then shown (by `showWhen`, which gets the showing
    // to call when it is time); when it has closed the row is written, read
    // back and applied, and the output always opened again (after the preset of a changed level,
    // on the device worker as above); then `then` runs (the rest of the first activation).
    void openAtFirstActivation(std::function<void()> then,
                               const std::function<void(std::function<void()> show)>& showWhen);

    bool open() const { return open_; }
    const Snapshot& snapshot() const { return snapshot_; }

  private:
    void afterDialog(bool cambioskin, std::function<void()> done);
    void showFirstActivationDialog(std::function<void()> then);
    void applyRestart(const Restart& r);

    ConfigBridgeHost& host_;
    Snapshot snapshot_;
    bool open_ = false;
};
