// Keyboard control: while it is on, every key press and release becomes an input event through the
// keyboard map (keyinbut) and goes to the dispatcher. The keyboard button switches it; the library
// panels' search boxes suspend it while they have the focus ("NOKEY" / "KEY" in the Hint mailbox).
// UI thread only.
//
// The main window's application event filter feeds it each key event once (keyEvent): the Qt key
// turned into a virtual-key code by VirtualKeys::fromQtKey, press or release, auto-repeat, the
// event's time, and for Shift the side from VirtualKeys::shiftSide. The filter swallows the event,
// or holds a release back, as keyEvent says.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include <QString>

#include "controllers/virtualkeys.h"

class ControllerSurface;
class ControllerTables;
class TInfo;

class KeyboardInput {
public:
    KeyboardInput(ControllerTables& tables, TInfo& bp, ControllerSurface& surface,
                  std::function<void(TInfo&)> updatecontroler);

    bool iskeyboard = false;   // the user's switch; off at every start
    bool usekeyboard = false;  // key events are turned into input events now

    // One key event of virtual key `vk` (0: a key without a code, which sends nothing). A press
    // sends the entry's value, a release value 0; a
    // Shift press sends the entry of the Shift key pressed (162 left, 163 right; a side that is
    // not known counts as right), a Shift release the entry of 16. Returns true when the event
    // must reach no window: the auto-repeats of a held key while keyboard control is on, which
    // send nothing.
    bool AppOnMessage(int vk, bool down, bool autoRepeat, ShiftSide side = ShiftSide::Unknown);

    // What the window does with a key event: passes it on, swallows it, or holds it back until
    // settle() or the next key event.
    enum class Verdict { pass, swallow, hold };
    // One key event with its time, as the window system gives it. Under X11 a held key repeats as
    // a release and a press of the same key with one timestamp, which Qt flags as auto-repeat
    // only when the press had already come in as it read the release. So while keyboard control
    // is on, a release not flagged is held back: a press of the same key with the same timestamp
    // makes both a repeat (nothing sent, the press swallowed, the held event dropped); anything
    // else, or settle(), makes it the release it is. Otherwise as AppOnMessage.
    Verdict keyEvent(int vk, bool down, bool autoRepeat, uint64_t timestamp, ShiftSide side = ShiftSide::Unknown);
    // The release held back, if any, is sent as a release (also when keyboard control went off
    // meanwhile), then onHeldRelease passes its event on. The window calls it once the display
    // server has sent everything it sent with the release.
    void settle();
    bool holding() const { return held_.has_value(); }
    // the release held back was sent: its event goes on to the window it was meant for
    std::function<void()> onHeldRelease;

    // The keyboard button (VsButton3): switches keyboard control and the panels' own flag.
    void VsButton3Click();

    // The status timer, every tick, with the Hint mailbox's current word: "NOKEY" keeps keyboard
    // control suspended, "KEY" gives it back the user's setting, any other word leaves it.
    void followHint(const QString& word);

private:
    void send(int vk, bool down, ShiftSide side);

    struct Held {
        int vk;
        uint64_t timestamp;
    };
    std::optional<Held> held_;
    ControllerTables& tables_;
    TInfo& bp_;
    ControllerSurface& surface_;
    std::function<void(TInfo&)> updatecontroler_;
};
