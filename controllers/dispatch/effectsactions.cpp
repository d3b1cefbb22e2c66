// Effects, sampler, automix and recording actions: the echo, flange and wah buttons, the effect
// beat buttons and their stepping, the dry/wet and parameter dials, the sampler pads and volumes,
// automix and the recording button.
#include <algorithm>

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

// The three rows after deck B drive deck A's global, and effectsPotAction copies it to deck B
// afterwards.
constexpr Pot kPots[] = {
    {ctl::code("POTDRYWETA"), &V::quordry1, C::dry1, 1000, 20, false},
    {ctl::code("POTPARAMA"), &V::quorpara1, C::wet1, 925, 20, true},
    {ctl::code("POTSAMPLERA"), &V::quorsam1, C::samplevolume, 100, 1, false},
    {ctl::code("POTDRYWETB"), &V::quordry2, C::dry2, 1000, 20, false},
    {ctl::code("POTPARAMB"), &V::quorpara2, C::wet2, 925, 10, true},
    {ctl::code("POTSAMPLERB"), &V::quorsam2, C::samplevolume2, 100, 1, true},
    {ctl::code("POTFADEOUT"), &V::quorpara1, C::wet1, 925, 20, true},            // both parameters
    {ctl::code("POTFADEIN"), &V::quordry1, C::dry1, 1000, 20, false},            // both dry/wet
    {ctl::code("POTBOTHVOLSAM"), &V::quorsam1, C::samplevolume, 100, 1, false},  // both samplers
};

}  // namespace

void ActionDispatcher::addEffectsActions()
{
    // Each pot gets its own code as arg, so findPot can find its row again.
    for (const Pot& p : kPots) set(p.code, &ActionDispatcher::effectsPotAction, 0, p.code);
    // Each run's codes are taken as consecutive, and the offset is also passed as arg. Deck A and
    // B share one action.
    for (int k = 0; k < 3; ++k) {
        set(ctl::run("BTNFX1A", "BTNFX3A", 3) + k, &ActionDispatcher::effectButtonAction, 0, k);
        set(ctl::run("BTNFX1B", "BTNFX3B", 3) + k, &ActionDispatcher::effectButtonAction, 1, k);
    }
    for (int n = 1; n <= 5; ++n) {
        set(ctl::run("BTNFXSYNC1A", "BTNFXSYNC5A", 5) + n - 1, &ActionDispatcher::effectBeatAction, 0, n);
        set(ctl::run("BTNFXSYNC1B", "BTNFXSYNC5B", 5) + n - 1, &ActionDispatcher::effectBeatAction, 1, n);
    }
    // The pad number n runs 1..7 and indexes kPad at n - 1.
    for (int n = 1; n <= 7; ++n) {
        // the six pads, then the stop pad (7)
        set(ctl::run("BTNSAMPLER1A", "BTNSAMPLERSTOPA", 7) + n - 1, &ActionDispatcher::samplerPadAction, 0, n);
        set(ctl::run("BTNSAMPLER1B", "BTNSAMPLERSTOPB", 7) + n - 1, &ActionDispatcher::samplerPadAction, 1, n);
    }
    set(ctl::code("POTTIMEFXA"), &ActionDispatcher::effectBeatPotAction, 0);
    set(ctl::code("POTTIMEFXB"), &ActionDispatcher::effectBeatPotAction, 1);
    set(ctl::code("BTNAUTOMIX"), &ActionDispatcher::plainButtonAction, 0, int(SurfaceButton::auto_enable));
    set(ctl::code("BTNREC"), &ActionDispatcher::plainButtonAction, 0, int(SurfaceButton::REC));
}

void ActionDispatcher::effectsPotAction(TInfo& e, int, int code)
{
    // Codes not in kPots do nothing.
    const Pot* p = findPot(kPots, code);
    if (!p) return;
    int& global = values_.*p->global;
    const int min = surface_.Min(p->control), max = surface_.Max(p->control);
    // An absolute POTFADEOUT skips apply and writes both parameter globals directly. It does so
    // only when PotRules gives a value and that value differs from deck A's dial.
    if (code == ctl::code("POTFADEOUT") && !PotRules::relative(e)) {
        // both parameters, written only when the value differs from the deck A dial
        if (const std::optional<int> v = PotRules::absolute(e, p->span); v && *v != surface_.Position(C::wet1))
            values_.quorpara1 = values_.quorpara2 = *v;
        return;
    }
    // Other cases move the global within the control's own minimum and maximum, starting from its
    // current position.
    PotRules::apply(global, e, p->span, p->step, min, max, surface_.Position(p->control), p->wrap);
    if (code == ctl::code("POTFADEOUT")) values_.quorpara2 = values_.quorpara1;
    if (code == ctl::code("POTFADEIN")) values_.quordry2 = values_.quordry1;
    // POTSAMPLERA also drives both sampler volumes when the event's rangelo is 2.
    if (code == ctl::code("POTBOTHVOLSAM") || (code == ctl::code("POTSAMPLERA") && e.rangelo == 2))
        values_.quorsam2 = values_.quorsam1;
}

void ActionDispatcher::effectButtonAction(TInfo& e, int deck, int k)
{
    // Only a press acts. Other values are ignored.
    if (e.valor == kPress) surface_.MouseDown(kEffect[deck][k]);
}

void ActionDispatcher::pressBeat(int deck, int n)
{
    // For example, 7 becomes 5 and 0 becomes 1. fx1 or fx2 remembers the last pressed beat for the
    // alternate steps.
    n = std::clamp(n, 1, 5);
    (deck == 0 ? state_.fx1 : state_.fx2) = n;
    surface_.MouseDown(kBeat[deck][n - 1]);
}

// the second beat index, stepped by the time-effect buttons and pots
void ActionDispatcher::stepEffectBeat(int deck, bool up)
{
    // LF1 and LF2 are kept apart from fx1 and fx2. A step up from 5 stays at 5 and presses beat 5
    // again.
    int& lf = deck == 0 ? state_.LF1 : state_.LF2;
    lf = std::clamp(lf + (up ? 1 : -1), 1, 5);
    pressBeat(deck, lf);
}

void ActionDispatcher::effectBeatAction(TInfo& e, int deck, int n)
{
    if (e.valor == kPress) {
        pressBeat(deck, n);
    } else if (e.valor == kAlternate && (n == 1 || n == 5)) {
        const int fx = deck == 0 ? state_.fx1 : state_.fx2;
        pressBeat(deck, std::clamp(fx + (n == 5 ? 1 : -1), 1, 5));
    }
}

void ActionDispatcher::effectBeatPotAction(TInfo& e, int deck, int)
{
    if (PotRules::relative(e)) {
        stepEffectBeat(deck, PotRules::up(e));
        return;
    }
    const std::optional<int> index = PotRules::effectBeatIndex(e);
    if (!index) return;
    (deck == 0 ? state_.vfxa : state_.vfxb) = *index;
    // Index 0 or less presses beat 1, indexes 1..3 press beats 2..4, and anything above presses 5.
    // For example, index 2 presses beat 3.
    pressBeat(deck, *index <= 0 ? 1 : (*index <= 3 ? *index + 1 : 5));
}

void ActionDispatcher::samplerPadAction(TInfo& e, int deck, int n)
{
    // Pad 7 is the stop pad, kPad[deck][6].
    if (e.valor == kPress) surface_.MouseDown(kPad[deck][n - 1]);
}

void ActionDispatcher::plainButtonAction(TInfo& e, int, int button)
{
    // The arg carries the SurfaceButton as an int, which set stored at registration.
    if (e.valor == kPress) surface_.MouseDown(SurfaceButton(button));
}
