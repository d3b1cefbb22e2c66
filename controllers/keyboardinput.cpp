/*
 * Turns key events into dispatcher input events through keyinbut. keyEvent decides for each event
 * whether to pass, swallow or hold a release. AppOnMessage and settle both end in send, which
 * writes the shared TInfo bp_ and hands it to updatecontroler_.
 */
#include "controllers/keyboardinput.h"

#include "controllers/controllertables.h"
#include "controllers/dispatch/controllersurface.h"
#include "controllers/dispatch/tinfo.h"
#include "platform/sys/threadrules.h"

KeyboardInput::KeyboardInput(ControllerTables& tables, TInfo& bp, ControllerSurface& surface,
                             std::function<void(TInfo&)> updatecontroler)
    : tables_(tables), bp_(bp), surface_(surface), updatecontroler_(std::move(updatecontroler))
{
}

bool KeyboardInput::AppOnMessage(int vk, bool down, bool autoRepeat, ShiftSide side)
{
    threads::uiThreadOnly();
    if (!usekeyboard) return false;
    // Auto-repeats are swallowed before anything is sent, so a held key reaches the dispatcher
    // only once.
    if (autoRepeat) return true;
    // a key without a code (ä, §, a dead key) is no key of the map, whatever entry 0 holds
    if (vk <= 0) return false;
    send(vk, down, side);
    return false;
}

void KeyboardInput::send(int vk, bool down, ShiftSide side)
{
    // Only a press picks a Shift side; a release keeps key 16's own entry, and an Unknown side
    // counts as right.
    if (down && vk == VirtualKeys::kShift)
        vk = side == ShiftSide::Left ? VirtualKeys::kLeftShift : VirtualKeys::kRightShift;
    const MappingEntry empty{};
    // Codes outside the table read a default entry instead of indexing past keyinbut.
    const MappingEntry& e = vk >= 0 && vk < ControllerTables::kKeyEntries ? tables_.keyinbut[size_t(vk)] : empty;
    bp_.accion = e[0];
    bp_.value = down ? e[2] : 0;
    bp_.valor = down ? e[2] : 0;
    if (updatecontroler_) updatecontroler_(bp_);
}

KeyboardInput::Verdict KeyboardInput::keyEvent(int vk, bool down, bool autoRepeat, uint64_t timestamp, ShiftSide side)
{
    threads::uiThreadOnly();
    if (held_) {
        // the press of an X11 repeat: the release before it was none
        if (down && vk == held_->vk && timestamp == held_->timestamp) {
            held_.reset();
            return Verdict::swallow;
        }
        // Any other event settles the held release first, so the dispatcher sees that release
        // before the new event.
        settle();
    }
    if (usekeyboard && !down && !autoRepeat && vk > 0) {
        held_ = Held{vk, timestamp};
        return Verdict::hold;
    }
    return AppOnMessage(vk, down, autoRepeat, side) ? Verdict::swallow : Verdict::pass;
}

void KeyboardInput::settle()
{
    threads::uiThreadOnly();
    if (!held_) return;
    const int vk = held_->vk;
    // held_ is cleared before sending, so whatever onHeldRelease triggers finds nothing held.
    held_.reset();
    send(vk, false, ShiftSide::Unknown);
    if (onHeldRelease) onHeldRelease();
}

void KeyboardInput::VsButton3Click()
{
    threads::uiThreadOnly();
    iskeyboard = !iskeyboard;
    // Switching also ends any suspension from the Hint mailbox, until followHint next reads NOKEY.
    usekeyboard = iskeyboard;
    surface_.setPanelsIskeyboard(iskeyboard);
}

void KeyboardInput::followHint(const QString& word)
{
    threads::uiThreadOnly();
    if (word == QLatin1String("NOKEY")) usekeyboard = false;
    else if (word == QLatin1String("KEY")) usekeyboard = iskeyboard;
}
