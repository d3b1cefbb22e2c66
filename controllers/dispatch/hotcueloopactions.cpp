// Hot cue and loop actions: loop in, out and exit, the eight loop lengths, stepping through lengths
// and hot cues, the hot cue memory and delete modes, the manual-loop variants and the cue-mode
// switches. They press the deck's own hot cue and loop buttons.
#include <algorithm>

#include "controllers/controlnames.h"
#include "controllers/dispatch/actiondispatcher.h"
#include "controllers/dispatch/controllersurface.h"
#include "controllers/dispatch/deckbuttons.h"
#include "controllers/dispatch/dispatcherstate.h"
#include "controllers/dispatch/potrules.h"

using namespace deckbuttons;

// Registers each deck's hot cue and loop handlers. The third argument is the deck (0 for A, 1 for
// B). The fourth argument, where it is given, is the length, slot or button number that the
// handler receives as n.
void ActionDispatcher::addHotCueLoopActions()
{
    set(ctl::code("BTNLOOPINA"), &ActionDispatcher::loopInAction, 0);
    set(ctl::code("BTNLOOPINB"), &ActionDispatcher::loopInAction, 1);
    set(ctl::code("BTNLOOPOUTA"), &ActionDispatcher::loopOutAction, 0);
    set(ctl::code("BTNLOOPOUTB"), &ActionDispatcher::loopOutAction, 1);
    set(ctl::code("BTNLOOPEXITA"), &ActionDispatcher::loopExitAction, 0);
    set(ctl::code("BTNLOOPEXITB"), &ActionDispatcher::loopExitAction, 1);
    // the autoloop lengths: the length's number
    constexpr int autoloopA = ctl::run("BTNAUTOLOOPA1", "BTNAUTOLOOPA7", 7);
    // The loop below takes the run's first code plus n - 1 as length n's code. For example,
    // BTNAUTOLOOPA3 is autoloopA + 2. Length 8 lies outside the seven-code run, so it is
    // registered on its own.
    constexpr int autoloopB = ctl::run("BTNAUTOLOOPB1", "BTNAUTOLOOPB7", 7);
    for (int n = 1; n <= 7; ++n) {
        set(autoloopA + n - 1, &ActionDispatcher::autoloopAction, 0, n);
        set(autoloopB + n - 1, &ActionDispatcher::autoloopAction, 1, n);
    }
    set(ctl::code("BTNAUTOLOOPA8"), &ActionDispatcher::autoloopAction, 0, 8);
    set(ctl::code("BTNAUTOLOOPB8"), &ActionDispatcher::autoloopAction, 1, 8);
    set(ctl::code("BTNCUEMEMA"), &ActionDispatcher::cueMemoryAction, 0);
    set(ctl::code("BTNCUEMEMB"), &ActionDispatcher::cueMemoryAction, 1);
    set(ctl::code("BTNCUEDELA"), &ActionDispatcher::cueDeleteAction, 0);
    set(ctl::code("BTNCUEDELB"), &ActionDispatcher::cueDeleteAction, 1);
    // The same layout as the lengths applies here: hot cue slot n of each deck is the run's first
    // code plus n - 1, for slots 1 to 6.
    constexpr int cueA = ctl::run("BTNCUE1A", "BTNCUE6A", 6), cueB = ctl::run("BTNCUE1B", "BTNCUE6B", 6);
    for (int n = 1; n <= 6; ++n) {
        set(cueA + n - 1, &ActionDispatcher::hotCueAction, 0, n);
        set(cueB + n - 1, &ActionDispatcher::hotCueAction, 1, n);
    }
    set(ctl::code("BTNSEARCHMASA"), &ActionDispatcher::nextHotCueAction, 0);
    set(ctl::code("BTNSEARCHMENOSA"), &ActionDispatcher::previousHotCueAction, 0);
    set(ctl::code("BTNSEARCHMASB"), &ActionDispatcher::nextHotCueAction, 1);
    set(ctl::code("BTNSEARCHMENOSB"), &ActionDispatcher::previousHotCueAction, 1);
    set(ctl::code("BTNAUTOLOOPMASA"), &ActionDispatcher::loopManualAction, 0);
    set(ctl::code("BTNAUTOLOOPMASB"), &ActionDispatcher::loopManualAction, 1);
    set(ctl::code("POTAUTOLOOPA"), &ActionDispatcher::autoloopPotAction, 0);
    set(ctl::code("POTAUTOLOOPB"), &ActionDispatcher::autoloopPotAction, 1);
    set(ctl::code("BTNSELFXLOOPA"), &ActionDispatcher::selectFxLoopAction, 0);
    set(ctl::code("BTNSELFXLOOPB"), &ActionDispatcher::selectFxLoopAction, 1);
    set(ctl::code("BTNTIMEFXMASA"), &ActionDispatcher::timeFxUpAction, 0);
    set(ctl::code("BTNTIMEFXMENOSA"), &ActionDispatcher::timeFxDownAction, 0);
    set(ctl::code("BTNTIMEFXMASB"), &ActionDispatcher::timeFxUpAction, 1);
    set(ctl::code("BTNTIMEFXMENOSB"), &ActionDispatcher::timeFxDownAction, 1);
    set(ctl::code("BTNAUTOLOOPINA"), &ActionDispatcher::autoloopInAction, 0);
    set(ctl::code("BTNAUTOLOOPINB"), &ActionDispatcher::autoloopInAction, 1);
    set(ctl::code("BTNSLOOPA"), &ActionDispatcher::selectManualAction, 0);
    set(ctl::code("BTNSLOOPB"), &ActionDispatcher::selectManualAction, 1);
    // The three BTNLOOP buttons of each deck reach manualLoopAction with n from 1 to 3, and that
    // handler chooses what each one does.
    constexpr int loopA = ctl::run("BTNLOOPA1", "BTNLOOPA3", 3), loopB = ctl::run("BTNLOOPB1", "BTNLOOPB3", 3);
    for (int n = 1; n <= 3; ++n) {
        set(loopA + n - 1, &ActionDispatcher::manualLoopAction, 0, n);
        set(loopB + n - 1, &ActionDispatcher::manualLoopAction, 1, n);
    }
    set(ctl::code("BTNHOTCUEA"), &ActionDispatcher::hotCueModeAction, 0);
    set(ctl::code("BTNHOTCUEB"), &ActionDispatcher::hotCueModeAction, 1);
}

// ---- the steps the actions share

void ActionDispatcher::pressLength(int deck, int n)
{
    // The length is kept in 1..8 so the index n - 1 stays within kLength[deck][0..7]. For example,
    // pressLength(0, 9) stores 8 in lo1 and presses kLength[0][7]. The stored value is what
    // stepLength and autoloopInAction read later.
    n = std::clamp(n, 1, 8);
    (deck == 0 ? state_.lo1 : state_.lo2) = n;
    surface_.MouseDown(kLength[deck][n - 1]);
}

void ActionDispatcher::stepLength(int deck, bool up)
{
    // The step starts from the length last stored for this deck, not from anything the deck
    // reports. If a loop was started some other way, the step still counts from lo1 or lo2.
    const int lo = deck == 0 ? state_.lo1 : state_.lo2;
    // At the ends the step stays put. With lo1 = 8, a step up presses length 8 again.
    pressLength(deck, std::clamp(lo + (up ? 1 : -1), 1, 8));
}

// a 4-beat loop (length 5) where a step has no loop to work on
void ActionDispatcher::defaultLoop(int deck) { pressLength(deck, 5); }

void ActionDispatcher::stepOrDefault(int deck, bool up)
{
    // A step only makes sense on a running loop. With no loop active, a 4-beat loop is started
    // instead of stepping.
    if (surface_.deckLoopActive(deck)) stepLength(deck, up);
    else defaultLoop(deck);
}

// The slot is clamped to 1..6, so slot 0 presses hot cue 1 and slot 9 presses hot cue 6.
void ActionDispatcher::pressHotCue(int deck, int slot) { surface_.MouseDown(kHotCue[deck][std::clamp(slot, 1, 6) - 1]); }

void ActionDispatcher::reloop(int deck) { surface_.MouseDown(kReloop[deck]); }

// ---- actions

void ActionDispatcher::loopInAction(TInfo& e, int deck, int)
{
    // Only a press acts. Every other value, including a release, is ignored.
    if (e.valor != kPress) return;
    // Deck A in manual-loop mode, which loopManualAction toggles, turns loop in into a step down.
    // With no active loop it does nothing. Deck B always presses loop in.
    if (deck == 0 && state_.loopmanuala) {
        if (surface_.deckLoopActive(deck)) stepLength(deck, false);
    } else {
        surface_.MouseDown(kLoopIn[deck]);
    }
}

void ActionDispatcher::loopOutAction(TInfo& e, int deck, int)
{
    // Manual mode is read only for deck A, so deck B's loopmanualb never changes these buttons.
    const bool manual = deck == 0 && state_.loopmanuala;
    const bool active = surface_.deckLoopActive(deck);
    // In normal mode a press is loop out. In manual mode a press reloops an active loop, or else
    // starts a length-4 loop.
    if (e.valor == kPress) {
        if (!manual) surface_.MouseDown(kLoopOut[deck]);
        else if (active) reloop(deck);
        else pressLength(deck, 4);
    } else if (e.valor == kAlternate && !manual) {
        // The alternate value, in normal mode only, reloops an active loop and otherwise presses
        // loop out.
        if (active) reloop(deck);
        else surface_.MouseDown(kLoopOut[deck]);
    }
}

void ActionDispatcher::loopExitAction(TInfo& e, int deck, int)
{
    if (e.valor != kPress) return;
    if (deck == 0 && state_.loopmanuala) {
        // In manual mode, loop exit becomes a step up on an active loop. Otherwise it is a reloop.
        if (surface_.deckLoopActive(deck)) stepLength(deck, true);
    } else {
        reloop(deck);
    }
}

void ActionDispatcher::autoloopAction(TInfo& e, int deck, int n)
{
    // A press presses length n and stores it as the deck's current length.
    if (e.valor == kPress) {
        pressLength(deck, n);
    } else if (e.valor == kAlternate) {
        // The alternate value gives only buttons 1, 4 and 7 a job: 1 steps down, 7 steps up, and 4
        // reloops or starts the default loop. The other lengths ignore it.
        if (n == 1) stepOrDefault(deck, false);
        else if (n == 7) stepOrDefault(deck, true);
        else if (n == 4) surface_.deckLoopActive(deck) ? reloop(deck) : defaultLoop(deck);
    } else if (e.valor == kRelease && n != 4) {
        // A release lifts length n's button, except length 4, which is never lifted here.
        surface_.MouseUp(kLength[deck][n - 1]);
    }
}

void ActionDispatcher::cueMemoryAction(TInfo& e, int deck, int)
{
    if (e.valor == kPress) surface_.MouseDown(kMemory[deck]);
}

void ActionDispatcher::cueDeleteAction(TInfo& e, int deck, int)
{
    if (e.valor == kPress) surface_.MouseDown(kDelete[deck]);
}

void ActionDispatcher::hotCueAction(TInfo& e, int deck, int n)
{
    if (e.valor == kPress) pressHotCue(deck, n);
}

// Only the six hot-cue buttons are ever pressed: a current cue outside 1..6 counts as its nearest end.
void ActionDispatcher::nextHotCueAction(TInfo& e, int deck, int)
{
    if (e.valor != kPress) return;
    // The next slot wraps from 6 to 1. For example, current 6 becomes 7 and then 1, and current 0
    // is clamped to 1 and gives 2.
    int c = std::clamp(surface_.deckcargacue(deck), 1, 6) + 1;
    if (c > 6) c = 1;
    // The new slot is stored before the press, so the next step counts from it.
    surface_.setdeckcargacue(deck, c);
    pressHotCue(deck, c);
}

void ActionDispatcher::previousHotCueAction(TInfo& e, int deck, int)
{
    if (e.valor != kPress) return;
    // The previous slot wraps from 1 to 6. For example, current 1 gives 0 and then 6, and current
    // 9 is clamped to 6 and gives 5.
    int c = std::clamp(surface_.deckcargacue(deck), 1, 6) - 1;
    if (c < 1) c = 6;
    surface_.setdeckcargacue(deck, c);
    pressHotCue(deck, c);
}

// Deck B's flag is toggled too, though no deck B action reads it.
void ActionDispatcher::loopManualAction(TInfo& e, int deck, int)
{
    // Only the alternate value toggles manual mode. A plain press does nothing.
    if (e.valor != kAlternate) return;
    bool& manual = deck == 0 ? state_.loopmanuala : state_.loopmanualb;
    manual = !manual;
}

void ActionDispatcher::autoloopPotAction(TInfo& e, int deck, int)
{
    if (PotRules::relative(e)) {
        // In relative form the direction is up whenever valor is not below range.
        const bool up = !(e.valor < e.range);
        if (surface_.deckLoopActive(deck)) stepLength(deck, up);
        else pressLength(deck, 4);
        return;
    }
    const std::optional<int> index = PotRules::autoloopIndex(e);
    if (!index) return;
    (deck == 0 ? state_.vauta : state_.vautb) = *index;
    // Index 0 or less gives length 1, indexes 1 to 6 give index + 1, and 7 or more gives 8. For
    // example, index 3 presses length 4.
    pressLength(deck, *index <= 0 ? 1 : (*index <= 6 ? *index + 1 : 8));
}

void ActionDispatcher::selectFxLoopAction(TInfo& e, int deck, int)
{
    if (e.valor != kPress) return;
    int& f = deck == 0 ? state_.selefxloopa : state_.selefxloopb;
    // This flag decides whether the time buttons step the effect beat or the loop length.
    f = f == 0 ? 1 : 0;
}

void ActionDispatcher::timeFxUpAction(TInfo& e, int deck, int)
{
    if (e.valor != kPress) return;
    if ((deck == 0 ? state_.selefxloopa : state_.selefxloopb) != 0) {
        stepEffectBeat(deck, true);
        return;
    }
    int& lo = deck == 0 ? state_.lo1 : state_.lo2;
    // The length is raised to at most 8 and stored even with no loop. It is pressed only on an
    // active loop, so autoloopInAction later starts at the stored length.
    lo = std::min(lo + 1, 8);
    if (surface_.deckLoopActive(deck)) pressLength(deck, lo);
}

void ActionDispatcher::timeFxDownAction(TInfo& e, int deck, int)
{
    if (e.valor != kPress) return;
    if ((deck == 0 ? state_.selefxloopa : state_.selefxloopb) != 0) {
        stepEffectBeat(deck, false);
        return;
    }
    int& lo = deck == 0 ? state_.lo1 : state_.lo2;
    // This lowers the length to at least 1, stored the same way as the step up.
    lo = std::max(lo - 1, 1);
    if (surface_.deckLoopActive(deck)) pressLength(deck, lo);
}

void ActionDispatcher::autoloopInAction(TInfo& e, int deck, int)
{
    if (e.valor != kPress) return;
    // An active loop is relooped. Otherwise a loop starts at the length last stored for the deck.
    if (surface_.deckLoopActive(deck)) reloop(deck);
    else pressLength(deck, deck == 0 ? state_.lo1 : state_.lo2);
}

void ActionDispatcher::selectManualAction(TInfo& e, int deck, int)
{
    if (e.valor != kPress) return;
    int& f = deck == 0 ? state_.selefxmanuala : state_.selefxmanualb;
    // This flag switches manualLoopAction between its plain and its manual form.
    f = f == 0 ? 1 : 0;
}

// BTNLOOPA1..3: loop in, out, reloop; in the manual form step down, reloop, step up
void ActionDispatcher::manualLoopAction(TInfo& e, int deck, int n)
{
    if (e.valor != kPress) return;
    if ((deck == 0 ? state_.selefxmanuala : state_.selefxmanualb) == 0) {
        surface_.MouseDown(n == 1 ? kLoopIn[deck] : n == 2 ? kLoopOut[deck] : kReloop[deck]);
    } else if (n == 2) {
        surface_.deckLoopActive(deck) ? reloop(deck) : defaultLoop(deck);
    } else {
        // Button 3 steps up and button 1 steps down, each starting the default loop when none is
        // active.
        stepOrDefault(deck, n == 3);
    }
}

void ActionDispatcher::hotCueModeAction(TInfo& e, int deck, int)
{
    // This flips the hot cue mode button's down state without clicking it.
    if (e.valor == kPress) surface_.SetDown(kHotMode[deck], !surface_.Down(kHotMode[deck]));
}
