// Pad mode and selector actions: what each deck's shared pads do (sampler pads, effects, hot cues
// or loops), the mode names the controller displays show, and the shared pad presses.
#include "controllers/controlnames.h"
#include "controllers/dispatch/actiondispatcher.h"
#include "controllers/dispatch/controllersurface.h"
#include "controllers/dispatch/deckbuttons.h"
#include "controllers/dispatch/dispatcherstate.h"

using namespace deckbuttons;

namespace {

const char* const kTexts[2][4] = {{"A SAMPLER ", "A EFFECTS ", "A CUES    ", "A LOOPS   "},
                                  {"B SAMPLER ", "B EFFECTS ", "B CUES    ", "B LOOPS   "}};

}  // namespace

void ActionDispatcher::addPadActions()
{
    set(ctl::code("BTNSELECTORA"), &ActionDispatcher::selectorAction, 0);
    set(ctl::code("BTNSELECTORB"), &ActionDispatcher::selectorAction, 1);
    for (int n = 0; n <= 3; ++n) {
        set(ctl::run("BTNSELECTA0", "BTNSELECTA3", 4) + n, &ActionDispatcher::selectModeAction, 0, n);
        set(ctl::run("BTNSELECTB0", "BTNSELECTB3", 4) + n, &ActionDispatcher::selectModeAction, 1, n);
    }
    // the cues, loop, player and sampler panels: the mode each sets
    constexpr int kPanelModes[] = {0, 3, 1, 2};
    for (int k = 0; k < 4; ++k) {
        set(ctl::run("BTNPANELCUESA", "BTNPANELSAMPLERA", 4) + k, &ActionDispatcher::panelModeAction, 0,
            kPanelModes[k]);
        set(ctl::run("BTNPANELCUESB", "BTNPANELSAMPLERB", 4) + k, &ActionDispatcher::panelModeAction, 1,
            kPanelModes[k]);
    }
    for (int n = 1; n <= 4; ++n) {
        set(ctl::run("BTNBLANCOA1", "BTNBLANCOA4", 4) + n - 1, &ActionDispatcher::genericPadAction, 0, n);
        set(ctl::run("BTNBLANCOB1", "BTNBLANCOB4", 4) + n - 1, &ActionDispatcher::genericPadAction, 1, n);
    }
    set(ctl::code("BTNSELCUESAMA"), &ActionDispatcher::selectCueSamplerAction, 0);
    set(ctl::code("BTNSELCUESAMB"), &ActionDispatcher::selectCueSamplerAction, 1);
    for (int n = 1; n <= 6; ++n) {
        set(ctl::run("BTNCUESAM1A", "BTNCUESAM6A", 6) + n - 1, &ActionDispatcher::cueSamplerPadAction, 0, n);
        set(ctl::run("BTNCUESAM1B", "BTNCUESAM6B", 6) + n - 1, &ActionDispatcher::cueSamplerPadAction, 1, n);
    }
    set(ctl::code("BTNFCSELFA"), &ActionDispatcher::fxCueSelectAction, 0, 1);
    set(ctl::code("BTNFCSELCA"), &ActionDispatcher::fxCueSelectAction, 0, 0);
    set(ctl::code("BTNFCSELFB"), &ActionDispatcher::fxCueSelectAction, 1, 1);
    set(ctl::code("BTNFCSELCB"), &ActionDispatcher::fxCueSelectAction, 1, 0);
    for (int n = 1; n <= 3; ++n) {
        set(ctl::run("BTNFCSELA1", "BTNFCSELA3", 3) + n - 1, &ActionDispatcher::fxCuePadAction, 0, n);
        set(ctl::run("BTNFCSELB1", "BTNFCSELB3", 3) + n - 1, &ActionDispatcher::fxCuePadAction, 1, n);
    }
}

// The mode and, for modes 0 to 3, its name; any other mode keeps the old name.
void ActionDispatcher::setMode(int deck, int mode)
{
    (deck == 0 ? state_.selectora : state_.selectorb) = mode;
    if (mode >= 0 && mode <= 3) (deck == 0 ? state_.selectatxt : state_.selectbtxt) = QString::fromLatin1(kTexts[deck][mode]);
}

void ActionDispatcher::restartScroll(int deck)
{
    (deck == 0 ? state_.scrollpos1 : state_.scrollpos2) = 0;
    (deck == 0 ? state_.changedis1 : state_.changedis2) = 0;
}

void ActionDispatcher::selectorAction(TInfo& e, int deck, int)
{
    if (e.rangelo >= 1) {
        // a two-position switch acts on both decks, and only when its row says 2
        if (e.rangelo != 2) return;
        const int mode = e.valor > 0 ? 1 : 0;
        for (int d = 0; d < 2; ++d) {
            setMode(d, mode);
            restartScroll(d);
        }
        return;
    }
    int mode = deck == 0 ? state_.selectora : state_.selectorb;
    if (mode == -1) mode = 0;
    // 127 cycles all four modes, 63 the first three, 32 the first two; mixing them can pass the end
    if (e.valor == kPress) {
        if (++mode == 4) mode = 0;
    } else if (e.valor == kAlternate) {
        if (++mode == 3) mode = 0;
    } else if (e.valor == kThird) {
        if (++mode == 2) mode = 0;
    }
    setMode(deck, mode);
    restartScroll(deck);
}

void ActionDispatcher::selectModeAction(TInfo& e, int deck, int n)
{
    if (e.valor == kPress) {
        setMode(deck, n);
    } else if (e.valor == kAlternate) {
        // toggles between effects and its own mode (BTNSELECTA0 and A1 between sampler and effects)
        const int own = n <= 1 ? 0 : n;
        const int mode = deck == 0 ? state_.selectora : state_.selectorb;
        setMode(deck, mode == own ? 1 : own);
    }
}

void ActionDispatcher::panelModeAction(TInfo&, int deck, int mode) { (deck == 0 ? state_.selectora : state_.selectorb) = mode; }

void ActionDispatcher::genericPadAction(TInfo& e, int deck, int n)
{
    if (e.valor != kPress) return;
    switch (deck == 0 ? state_.selectora : state_.selectorb) {
    case 0: surface_.MouseDown(kPad[deck][n - 1]); break;
    case 1:
        if (n <= 3) surface_.MouseDown(kEffect[deck][n - 1]);
        break;
    case 2: pressHotCue(deck, n); break;
    case 3:
        if (n <= 3) surface_.MouseDown(n == 1 ? kLoopIn[deck] : n == 2 ? kLoopOut[deck] : kReloop[deck]);
        break;
    default: break;
    }
}

void ActionDispatcher::selectCueSamplerAction(TInfo& e, int deck, int)
{
    if (e.valor != kPress) return;
    int& f = deck == 0 ? state_.selecuesama : state_.selecuesamb;
    f = f == 0 ? 1 : 0;
}

void ActionDispatcher::cueSamplerPadAction(TInfo& e, int deck, int n)
{
    if (e.valor != kPress) return;
    if ((deck == 0 ? state_.selecuesama : state_.selecuesamb) == 1) surface_.MouseDown(kPad[deck][n - 1]);
    else pressHotCue(deck, n);
}

// effects (1) or hot cues (0) on the three effect-or-cue pads; every change sends all lights again
void ActionDispatcher::fxCueSelectAction(TInfo& e, int deck, int effects)
{
    bool& f = deck == 0 ? state_.selefxcuea : state_.selefxcueb;
    if (effects) {
        if (e.valor == kPress) f = true;
        else if (e.valor == kAlternate) f = !f;
        else return;
    } else if (e.valor == kPress) {
        f = false;
    }
    state_.luces.clear();
}

void ActionDispatcher::fxCuePadAction(TInfo& e, int deck, int n)
{
    if (e.valor != kPress) return;
    if (deck == 0 ? state_.selefxcuea : state_.selefxcueb) surface_.MouseDown(kEffect[deck][n - 1]);
    else pressHotCue(deck, n);
}
