// Pitch, bend, jog wheel and search actions: the pitch sliders, bend buttons, pitch range and key
// lock, the jog modes, the hardware jog wheels (they move the wheel counts the on-screen wheels
// follow), search and seek, and the shift layer.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "controllers/controllertables.h"
#include "controllers/controlnames.h"
#include "controllers/dispatch/actiondispatcher.h"
#include "controllers/dispatch/controllersurface.h"
#include "controllers/dispatch/controllervalues.h"
#include "controllers/dispatch/deckbuttons.h"
#include "controllers/dispatch/dispatcherstate.h"
#include "controllers/dispatch/potrules.h"

using namespace deckbuttons;

namespace {

// the on-screen wheels' scale
constexpr int kWheel = 36000;
// a step count past this comes from no real wheel; it is cut here
constexpr int64_t kMaxSteps = 1 << 20;

// jog forms by code
enum Jog { deckAForm = 0, checkFirstThreshold = 1, checkFirstFree = 2 };

// These are the pitch ranges in percent that pitchRangeAction cycles through, indexed 0 to 5.
constexpr int kRanges[] = {4, 8, 10, 12, 16, 32};

// Clamping to 0..kMaxSteps means a negative count gives zero loop passes, and a huge one stops at
// 2^20.
int64_t steps(int64_t n) { return std::clamp<int64_t>(n, 0, kMaxSteps); }

}  // namespace

// Deck A's jog and search pots use the deckAForm rules and deck B's use checkFirstThreshold. The
// extra X jogs use checkFirstFree, which has no adjustment threshold.
void ActionDispatcher::addPitchJogActions()
{
    set(ctl::code("BTNVINYLA"), &ActionDispatcher::modeButtonAction, 0, 0);
    set(ctl::code("BTNSEARCHA"), &ActionDispatcher::modeButtonAction, 0, 1);
    set(ctl::code("BTNFXA"), &ActionDispatcher::modeButtonAction, 0, 2);
    set(ctl::code("BTNVINYLB"), &ActionDispatcher::modeButtonAction, 1, 0);
    set(ctl::code("BTNSEARCHB"), &ActionDispatcher::modeButtonAction, 1, 1);
    set(ctl::code("BTNFXB"), &ActionDispatcher::modeButtonAction, 1, 2);
    set(ctl::code("BTNBENDMENOSA"), &ActionDispatcher::bendAction, 0, 0);
    set(ctl::code("BTNBENDMASA"), &ActionDispatcher::bendAction, 0, 1);
    set(ctl::code("BTNBENDMENOSB"), &ActionDispatcher::bendAction, 1, 0);
    set(ctl::code("BTNBENDMASB"), &ActionDispatcher::bendAction, 1, 1);
    set(ctl::code("BTNKEYLOCKA"), &ActionDispatcher::keyLockAction, 0);
    set(ctl::code("BTNKEYLOCKB"), &ActionDispatcher::keyLockAction, 1);
    set(ctl::code("POTPITCHA"), &ActionDispatcher::pitchPotAction, 0);
    set(ctl::code("POTPITCHB"), &ActionDispatcher::pitchPotAction, 1);
    set(ctl::code("POTJOGA"), &ActionDispatcher::jogAction, 0, deckAForm);
    set(ctl::code("POTSEARCHINGA"), &ActionDispatcher::jogAction, 0, deckAForm);
    set(ctl::code("POTJOGB"), &ActionDispatcher::jogAction, 1, checkFirstThreshold);
    set(ctl::code("POTSEARCHINGB"), &ActionDispatcher::jogAction, 1, checkFirstThreshold);
    set(ctl::code("POTJOGAX"), &ActionDispatcher::jogAction, 0, checkFirstFree);
    set(ctl::code("POTJOGBX"), &ActionDispatcher::jogAction, 1, checkFirstFree);
    set(ctl::code("BTNJOGPRESSA"), &ActionDispatcher::jogPressAction, 0);
    set(ctl::code("BTNJOGPRESSB"), &ActionDispatcher::jogPressAction, 1);
    set(ctl::code("BTNSELTEMPRANGEA"), &ActionDispatcher::pitchRangeAction, 0);
    set(ctl::code("BTNSELTEMPRANGEB"), &ActionDispatcher::pitchRangeAction, 1);
    set(ctl::code("BTNTOGGLEMODEA"), &ActionDispatcher::jogModeCycleAction, 0);
    set(ctl::code("BTNTOGGLEMODEB"), &ActionDispatcher::jogModeCycleAction, 1);
    set(ctl::code("POTSEARCHA"), &ActionDispatcher::searchAction, 0);
    set(ctl::code("POTSEARCHB"), &ActionDispatcher::searchAction, 1);
    set(ctl::code("POTPOSITIONA"), &ActionDispatcher::positionAction, 0);
    set(ctl::code("POTPOSITIONB"), &ActionDispatcher::positionAction, 1);
    set(ctl::code("BTNSHIFTA"), &ActionDispatcher::shiftAction, 0);
    set(ctl::code("BTNSHIFTB"), &ActionDispatcher::shiftAction, 1);
}

// scratch (0), search (1) or effects (2) button: its handler, then its down state inverted
void ActionDispatcher::modeButtonAction(TInfo& e, int deck, int mode)
{
    // buttons points at a per-deck array, so buttons[d] is deck d's scratch, search or effects
    // button.
    const SurfaceButton* buttons = mode == 0 ? kScratch : mode == 1 ? kSearch : kEffects;
    const auto toggle = [&](int d) {
        surface_.MouseDown(buttons[d]);
        surface_.SetDown(buttons[d], !surface_.Down(buttons[d]));
    };
    if (e.valor == kPress) {
        toggle(deck);
    } else if (e.valor == kAlternate && deck == 0 && mode == 0) {
        // both decks' vinyl mode, deck B following deck A
        toggle(0);
        // Deck B is clicked, then its down state is set to match deck A's new one rather than
        // flipped, so both end up the same.
        surface_.MouseDown(kScratch[1]);
        surface_.SetDown(kScratch[1], surface_.Down(kScratch[0]));
    } else if (e.valor == kAlternate && deck == 0 && mode == 1) {
        // The alternate search press flips each deck on its own, so decks that differ before still
        // differ after.
        toggle(0);
        toggle(1);
    }
}

// bend down (0) or up (1): held while the controller's button is held
void ActionDispatcher::bendAction(TInfo& e, int deck, int up)
{
    // held marks a bend driven by the controller. A press lights the pressed direction and clears
    // the other. A release clears only the pressed direction's light.
    bool& held = deck == 0 ? state_.bcontrolera : state_.bcontrolerb;
    bool& ledUp = deck == 0 ? state_.ledbendmas1 : state_.ledbendmas2;
    bool& ledDown = deck == 0 ? state_.ledbendmenos1 : state_.ledbendmenos2;
    const SurfaceButton button = up ? kBendUp[deck] : kBendDown[deck];
    if (e.valor == kPress) {
        held = true;
        (up ? ledUp : ledDown) = true;
        (up ? ledDown : ledUp) = false;
        surface_.MouseDown(button);
    } else if (e.valor == kRelease) {
        held = false;
        (up ? ledUp : ledDown) = false;
        surface_.MouseUp(button);
    }
}

void ActionDispatcher::keyLockAction(TInfo& e, int deck, int)
{
    const auto lock = [&](int d) {
        // The key button is clicked only while it is enabled.
        if (surface_.Enabled(kKey[d])) surface_.MouseDown(kKey[d]);
    };
    if (e.valor == kPress) {
        lock(deck);
    } else if (e.valor == kAlternate) {
        lock(0);
        lock(1);
    }
}

void ActionDispatcher::pitchPotAction(TInfo& e, int deck, int)
{
    const SurfaceControl slider = deck == 0 ? SurfaceControl::trackfrequency : SurfaceControl::trackfrequency2;
    int& pitch = deck == 0 ? values_.quorfreq1 : values_.quorfreq2;
    const int min = surface_.Min(slider), max = surface_.Max(slider);
    if (PotRules::endless(e)) {
        // Forward means valor rose, or it wrapped from range to 0 or above. For example, with
        // range 127, old 127 and valor 0 is forward. Backward covers a wrap from 1 or less to
        // range. Steps are e.value wide, clamped to the slider, and summed in 64 bits so they
        // cannot overflow.
        if ((e.oldvalor == e.range && e.valor >= 0) || e.valor > e.oldvalor)
            pitch = int(std::min<int64_t>(int64_t(pitch) + e.value, max));
        else if ((e.oldvalor <= 1 && e.valor == e.range) || e.valor < e.oldvalor)
            pitch = int(std::max<int64_t>(int64_t(pitch) - e.value, min));
        // The last value is stored on every endless event so the next one compares against it.
        e.oldvalor = e.valor;
        return;
    }
    // Deck A accepts only the strict relative form, while deck B accepts the wider one.
    const bool relative = deck == 0 ? PotRules::relativeStrict(e) : PotRules::relative(e);
    if (relative) {
        pitch = PotRules::step(pitch, PotRules::up(e), 1, min, max);
        return;
    }
    const std::optional<int> v = PotRules::absolute(e, 127);
    // Nothing is written when no absolute value results or when it equals the slider's position.
    if (!v || *v == surface_.Position(slider)) return;
    // a move to the other deck arms this deck's pick-up: the pitch follows the fader only once
    // the fader reaches the deck's current pitch
    if (tables_.midmodo1 == 1 && state_.midoldpit1 == (deck == 0 ? 2 : 1)) surface_.deckSetSliders(deck, false);
    // midoldpit1 records the last deck moved by an absolute pitch, as 1 for A or 2 for B.
    state_.midoldpit1 = deck + 1;
    pitch = *v;
}

void ActionDispatcher::jogAction(TInfo& e, int deck, int form)
{
    // The absolute forms need a turn size from jogStep. Without one, the event is dropped before
    // any jog flag is set.
    const bool relative = form == deckAForm ? PotRules::relative(e) : PotRules::relativeStrict(e);
    std::optional<int> turn;
    if (!relative) {
        turn = PotRules::jogStep(e);
        if (!turn) return;
    }
    (deck == 0 ? state_.actjoga : state_.actjogb) = true;
    (deck == 0 ? state_.controlera : state_.controlerb) = true;
    int& counter = deck == 0 ? values_.quorwhel1 : values_.quorwhel2;
    // The count is worked in 64 bits so that repeated steps cannot overflow before the wrap
    // checks.
    int64_t count = counter;

    if (relative) {
        (deck == 0 ? state_.xvwhel1 : state_.xvwhel2) = 0;
        // The per-deck ajuste is a minimum distance from range. The free form uses 0, which lets
        // every move pass.
        const int ajuste = form == checkFirstFree ? 0 : (deck == 0 ? tables_.ajustea : tables_.ajusteb);
        const bool touched = form != checkFirstFree && (deck == 0 ? state_.botonscra : state_.botonscrb);
        const int64_t valor = e.valor, range = e.range, value = e.value;
        // For example, with ajuste 3, valor 66 and range 64 gives distance 2. That fails unless
        // the wheel is touched, which jogPressAction sets through botonscra.
        const auto passes = [&](int64_t distance) { return ajuste <= 0 || distance >= ajuste || touched; };
        if (form == deckAForm) {
            // In deckAForm, valor equal to range does nothing. Above it, valor - range + 1 steps
            // each add value. For example, range 64, valor 66 and value 100 gives three steps, or
            // +300, with a wrap to 0 at kWheel.
            if (valor > range && passes(valor - range)) {
                for (int64_t i = steps(valor - range + 1); i > 0; --i) {
                    count += value;
                    if (count >= kWheel) count = 0;
                }
            } else if (valor < range && passes(range - valor)) {
                // A backward step wraps to kWheel once the count reaches 0 or less.
                for (int64_t i = steps(range - valor + 1); i > 0; --i) {
                    count -= value;
                    if (count <= 0) count = kWheel;
                }
            }
        } else if (valor >= range && passes(valor - range)) {
            // In the other forms, valor equal to range still gives one forward step. The wrap is
            // checked before adding, so the count can end above kWheel.
            for (int64_t i = steps(valor - range + 1); i > 0; --i) {
                if (count >= kWheel) count = 0;
                count += value;
            }
        } else if (valor < range && passes(range - valor)) {
            // the wrap happens only from exactly 0, so the count may go below 0
            for (int64_t i = steps(range - valor + 1); i > 0; --i) {
                if (count == 0) count = kWheel;
                count -= value;
            }
        }
        // The 64-bit count is cut to its low 32 bits to fit the int counter.
        counter = int32_t(uint32_t(uint64_t(count)));
        return;
    }

    // The threshold is the size of rangelo, and the distance is measured from the last accepted
    // value.
    const int64_t threshold = std::llabs(int64_t(e.rangelo));
    const int64_t distance = std::llabs(int64_t(e.valor) - e.oldvalor);
    const bool forward = (e.oldvalor == e.range && e.valor >= 0) || e.valor > e.oldvalor;
    // The direction rules are the same as for the endless pitch pot.
    const bool backward = !forward && ((e.oldvalor <= 1 && e.valor == e.range) || e.valor < e.oldvalor);
    if (forward || backward) {
        // small moves add up until they pass the threshold
        if (threshold > 0 && distance < threshold) return;
        // Each of e.value steps moves by the jogStep turn. The count wraps within 1..kWheel.
        for (int64_t i = steps(e.value); i > 0; --i) {
            count += forward ? *turn : -*turn;
            if (forward && count > kWheel) count = 1;
            if (!forward && count < 1) count = kWheel;
        }
        counter = int32_t(uint32_t(uint64_t(count)));
    }
    e.oldvalor = e.valor;
}

void ActionDispatcher::jogPressAction(TInfo& e, int deck, int)
{
    // Any jog press event first releases both bend buttons and clears their lights.
    surface_.MouseUp(kBendUp[deck]);
    surface_.MouseUp(kBendDown[deck]);
    (deck == 0 ? state_.ledbendmas1 : state_.ledbendmas2) = false;
    (deck == 0 ? state_.ledbendmenos1 : state_.ledbendmenos2) = false;
    bool& fxing = deck == 0 ? state_.fxing : state_.fxing2;
    bool& searena = deck == 0 ? state_.searena1 : state_.searena2;
    bool& scratching = deck == 0 ? state_.scratching : state_.scratching2;
    bool& touched = deck == 0 ? state_.botonscra : state_.botonscrb;
    if (e.valor == kPress) {
        // A touch forces scratch on and search and effects off, whatever jog mode was chosen.
        if (!surface_.Down(kScratch[deck])) surface_.SetDown(kScratch[deck], true);
        fxing = false;
        searena = false;
        if (surface_.Down(kSearch[deck])) surface_.SetDown(kSearch[deck], false);
        scratching = true;
        if (surface_.Down(kEffects[deck])) surface_.SetDown(kEffects[deck], false);
        touched = true;
    } else if (e.valor == kRelease) {
        if (surface_.Down(kScratch[deck])) surface_.SetDown(kScratch[deck], false);
        // A release clears every jog flag and turns scratch off.
        fxing = scratching = searena = touched = false;
        surface_.deckSetScratchOff(deck);
    }
}

void ActionDispatcher::pitchRangeAction(TInfo& e, int deck, int)
{
    if (e.valor != kPress) return;
    int& index = deck == 0 ? state_.seletemrana : state_.seletemranb;
    // The index cycles through 0 to 5, so 5 becomes 0, which is 4 %.
    index = (index + 1) % 6;
    const int range = kRanges[index];
    // deckSetPitchv gives the slider position that is set once a track is loaded.
    const int position = surface_.deckSetPitchv(deck, range);
    if (surface_.deckLoaded(deck)) {
        // off its ends first, so that its change handler always runs
        const SurfaceControl slider = deck == 0 ? SurfaceControl::trackfrequency : SurfaceControl::trackfrequency2;
        const int p = surface_.Position(slider);
        // For example, at 127 the slider goes to 126 and then to the new position.
        if (p == 127) surface_.SetPosition(slider, 126);
        else if (p == 0) surface_.SetPosition(slider, 1);
        surface_.SetPosition(slider, position);
    }
    // The caption shows the range with a percent sign, for example 8%.
    surface_.SetCaption(deck == 0 ? SurfaceLabel::lpitp1 : SurfaceLabel::lpitp2, QString::number(range) + QLatin1Char('%'));
}

void ActionDispatcher::jogModeCycleAction(TInfo& e, int deck, int)
{
    if (e.valor != kPress) return;
    int& mode = deck == 0 ? state_.tmode1 : state_.tmode2;
    // Modes 1, 2 and 3 press and hold scratch, search and effects. Mode 0 clicks and releases
    // whichever of them is down.
    mode = (mode + 1) % 4;
    if (mode == 0) {
        for (const SurfaceButton b : {kEffects[deck], kScratch[deck], kSearch[deck]}) {
            if (!surface_.Down(b)) continue;
            surface_.MouseDown(b);
            surface_.SetDown(b, false);
        }
        return;
    }
    const SurfaceButton b = mode == 1 ? kScratch[deck] : mode == 2 ? kSearch[deck] : kEffects[deck];
    surface_.MouseDown(b);
    surface_.SetDown(b, true);
}

void ActionDispatcher::searchAction(TInfo& e, int deck, int)
{
    // Only relative values seek, by 2 per event in the pot's direction.
    if (!PotRules::relative(e)) return;
    surface_.deckSetPositions(deck, PotRules::up(e) ? 2 : -2, 1020);
}

void ActionDispatcher::positionAction(TInfo& e, int deck, int)
{
    // a full scale of 0 would seek by a division by zero
    if (e.valor > 0 && e.value > 0) surface_.deckSetPositionm(deck, e.valor, e.value);
}

void ActionDispatcher::shiftAction(TInfo& e, int, int)
{
    // A negative value leaves shifton unchanged.
    if (e.valor > 0) state_.shifton = 1;
    else if (e.valor == 0) state_.shifton = 0;
}
