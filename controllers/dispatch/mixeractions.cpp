// Mixer actions: channel volumes, EQ, kills, gain, crossfader, headphone cue and volumes, the
// headphone split (which also moves single-deck controllers to the other deck) and the recording
// volume. Pots only write the controller value globals; the 10 ms copy moves the controls.
#include <algorithm>

#include "controllers/controllertables.h"
#include "controllers/controlnames.h"
#include "controllers/dispatch/actiondispatcher.h"
#include "controllers/dispatch/controllersurface.h"
#include "controllers/dispatch/controllervalues.h"
#include "controllers/dispatch/deckbuttons.h"
#include "controllers/dispatch/dispatcherstate.h"
#include "controllers/dispatch/potrules.h"
#include "controllers/dispatch/pottable.h"

using namespace deckbuttons;

namespace {

using C = SurfaceControl;
using V = ControllerValues;

// the plain pots: code, global, control, absolute span (relative steps of 1)
constexpr Pot kPots[] = {
    {ctl::code("POTVOLUMENA"), &V::quorvol1, C::trackvolume, 127},
    {ctl::code("POTVOLUMENB"), &V::quorvol2, C::trackvolume2, 127},
    {ctl::code("POTBASSA"), &V::quorbass1, C::bas1, 30},
    {ctl::code("POTBASSB"), &V::quorbass2, C::bas2, 30},
    {ctl::code("POTMIDA"), &V::quormid1, C::mid1, 30},
    {ctl::code("POTMIDB"), &V::quormid2, C::mid2, 30},
    {ctl::code("POTHIGHA"), &V::quortre1, C::tre1, 30},
    {ctl::code("POTHIGHB"), &V::quortre2, C::tre2, 30},
    {ctl::code("POTHEADA"), &V::quorheada, C::volhead1, 100},
    {ctl::code("POTHEADB"), &V::quorheadb, C::volhead2, 100},
    {ctl::code("POTVOLREC"), &V::quorvolrec, C::volrec, 100},
};

// These codes are handled in mixerPotAction by their own branches because they do not fit kPots'
// one-global, one-control rule.
constexpr int gainA = ctl::code("POTGAINA"), gainB = ctl::code("POTGAINB"), crossfader = ctl::code("POTCROSSFADER"),
              headMix = ctl::code("POTHEADMIX"), headMaster = ctl::code("POTHEADMASTER");

}  // namespace

void ActionDispatcher::addMixerActions()
{
    // Every pot reaches mixerPotAction with its code as the fourth argument. The deck argument is
    // 0 and unused, and the handler finds its pot from the code alone.
    for (const Pot& p : kPots) set(p.code, &ActionDispatcher::mixerPotAction, 0, p.code);
    for (int code : {gainA, gainB, crossfader, headMix, headMaster}) set(code, &ActionDispatcher::mixerPotAction, 0, code);
    // Each deck's three kill buttons form one run, and k from 0 to 2 is the band index into kKill.
    for (int k = 0; k < 3; ++k) {
        // bass, mid, high
        set(ctl::run("BTNKILLBASA", "BTNKILLHIGHA", 3) + k, &ActionDispatcher::killAction, 0, k);
        set(ctl::run("BTNKILLBASB", "BTNKILLHIGHB", 3) + k, &ActionDispatcher::killAction, 1, k);
    }
    set(ctl::code("BTNHEADPHA"), &ActionDispatcher::headphoneAction, 0);
    set(ctl::code("BTNHEADPHB"), &ActionDispatcher::headphoneAction, 1);
    set(ctl::code("BTNPHONESSPLIT"), &ActionDispatcher::phonesSplitAction, 0);
    set(ctl::code("BTNMENOSHEAD"), &ActionDispatcher::headVolumeStepAction, 0, -5);
    set(ctl::code("BTNMASHEAD"), &ActionDispatcher::headVolumeStepAction, 0, 5);
}

void ActionDispatcher::mixerPotAction(TInfo& e, int, int code)
{
    // Limits come from the on-screen control, so a relative step never passes the control's own
    // range.
    const auto bounds = [&](SurfaceControl c) { return std::pair{surface_.Min(c), surface_.Max(c)}; };
    if (const Pot* p = findPot(kPots, code)) {
        const auto [min, max] = bounds(p->control);
        // Relative steps are p->step wide and clamped to the control. Absolute values are scaled
        // over p->span and passed to writeIfMoved with the control's current position.
        if (PotRules::relative(e)) {
            values_.*p->global = PotRules::step(values_.*p->global, PotRules::up(e), p->step, min, max);
        } else if (std::optional<int> v = PotRules::absolute(e, p->span)) {
            // the channel volumes are limited to their fader's travel
            if (p->span == 127) v = std::clamp(*v, 0, 127);
            PotRules::writeIfMoved(values_.*p->global, *v, surface_.Position(p->control));
        }
        return;
    }

    if (code == gainA || code == gainB) {
        const int deck = code == gainA ? 0 : 1;
        const C dial = deck == 0 ? C::gain1 : C::gain2;
        int& gain = deck == 0 ? values_.quorgain1 : values_.quorgain2;
        if (PotRules::relative(e)) {
            bool up;
            // When the lower and upper range are equal, the direction comes from comparison with
            // the last raw value. For example, old 60 and valor 62 is up, and an equal value
            // counts as down.
            if (e.rangelo == e.rangeup) {
                // a pot that sends its raw position: the direction comes from the last one
                int& old = deck == 0 ? values_.oldgain1 : values_.oldgain2;
                up = e.valor > old;
                old = e.valor;
            } else {
                up = PotRules::up(e);
            }
            const auto [min, max] = bounds(dial);
            gain = PotRules::step(gain, up, 1, min, max);
            return;
        }
        // deck B's gain pot scales by 127 whatever its full scale is
        TInfo scaled = e;
        if (deck == 1) scaled.value = 127;
        // An absolute gain is scaled over 20 steps.
        if (const std::optional<int> v = PotRules::absolute(scaled, 20)) PotRules::writeIfMoved(gain, *v, surface_.Position(dial));
        return;
    }

    if (code == crossfader) {
        const auto [min, max] = bounds(C::crossfader);
        if (PotRules::relative(e)) {
            // A relative crossfader moves by e.value per event, not by 1.
            values_.quorcross = PotRules::step(values_.quorcross, PotRules::up(e), e.value, min, max);
        } else if (const std::optional<int> c = PotRules::absolute(e, 128)) {
            // The value is scaled over 128 steps and stored one lower. For example, 65 with the
            // fader at 64 writes nothing, while 65 with the fader at 60 stores 64.
            if (*c != surface_.Position(C::crossfader) + 1) values_.quorcross = *c - 1;
        }
        return;
    }

    const auto [minA, maxA] = bounds(C::volhead1);
    const auto [minB, maxB] = bounds(C::volhead2);
    if (code == headMix) {
        if (PotRules::relative(e)) {
            const bool up = PotRules::up(e);
            values_.quorheada = PotRules::step(values_.quorheada, up, 1, minA, maxA);
            // A relative head mix moves the two headphone volumes in opposite directions, one step
            // each.
            values_.quorheadb = PotRules::step(values_.quorheadb, !up, 1, minB, maxB);
        } else if (const std::optional<int> mix = PotRules::absolute(e, 100)) {
            values_.quorheadmix = *mix;
            // An absolute mix splits 100 between the decks. For example, mix 30 gives A 70 and B
            // 30.
            values_.quorheada = 100 - *mix;
            values_.quorheadb = *mix;
        }
        return;
    }
    if (code == headMaster) {
        if (PotRules::relative(e)) {
            values_.quorheada = PotRules::step(values_.quorheada, PotRules::up(e), 1, minA, maxA);
            // The master pot keeps both headphone volumes equal, with B copied from A after A's
            // step.
            values_.quorheadb = values_.quorheada;
        } else if (const std::optional<int> mix = PotRules::absolute(e, 100)) {
            values_.quorheadmix = *mix;
            values_.quorheada = values_.quorheadb = *mix;
        }
    }
}

void ActionDispatcher::killAction(TInfo& e, int deck, int band)
{
    if (e.valor != kPress) return;
    const SurfaceButton b = kKill[deck][band];
    // The down state is flipped before the click, so the click's handler sees the new state.
    surface_.SetDown(b, !surface_.Down(b));
    surface_.MouseDown(b);
}

void ActionDispatcher::headphoneAction(TInfo& e, int deck, int)
{
    if (e.valor == kPress) surface_.MouseDown(kHead[deck]);
}

// The cue moves to the other deck, and with it every single-deck controller layer.
void ActionDispatcher::phonesSplitAction(TInfo& e, int, int)
{
    if (e.valor != kPress) return;
    // The cue moves to deck B exactly when deck A has the headphones now. The layer then becomes 1
    // for B or 0 for A.
    const bool toB = surface_.deckHeadphones(0);
    const int layer = toB ? 1 : 0;
    surface_.setheadphones(!toB, 1);
    surface_.setheadphones(toB, 2);
    surface_.SetDown(SurfaceButton::heada, !toB);
    surface_.SetDown(SurfaceButton::headb, toB);
    (toB ? state_.scrollpos1 : state_.scrollpos2) = 0;
    // Only controllers whose table mode is 0 follow the cue to the other deck's layer.
    if (tables_.hd.modo == 0) state_.hidcarga = layer;
    if (tables_.hd2.modo == 0) state_.hidcarga2 = layer;
    if (tables_.hdm.modo == 0) state_.mhidcarga = layer;
    if (tables_.hdm2.modo == 0) state_.mhidcarga2 = layer;
    // Clearing luces when a controller layer moved is the same step fxCueSelectAction uses to have
    // every light sent again.
    if (tables_.hdm.modo == 0 || tables_.hdm2.modo == 0) state_.luces.clear();
    (toB ? state_.scrollpos2 : state_.scrollpos1) = 0;
    // the deck that lost the controllers re-arms its pitch pick-up
    const int left = toB ? 0 : 1;
    surface_.deckSetSliders(left, false);
    surface_.setdecksliders(left, false);
}

void ActionDispatcher::headVolumeStepAction(TInfo& e, int, int step)
{
    if (e.valor != kPress) return;
    // The step is -5 or +5 from registration. It is clamped to volhead1's bounds, and B is copied
    // from A, so the two stay equal.
    values_.quorheada = std::clamp(values_.quorheada + step, surface_.Min(C::volhead1), surface_.Max(C::volhead1));
    values_.quorheadb = values_.quorheada;
}
