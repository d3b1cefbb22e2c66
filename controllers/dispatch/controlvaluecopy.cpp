/*
 * On each Timer2 tick, pushes the controller value globals into the window's controls and
 * refreshes several derived displays. Each of the 22 kPairs links a surface control to a
 * ControllerValues member through a pointer to member, so one loop covers all of them. The tick
 * also updates the peak LED, the automix track numbers and the bend lights, and writes the jog
 * wheel positions. Each write happens only when the shown value differs, except the peak LED.
 */
#include "controllers/dispatch/controlvaluecopy.h"

#include <cmath>

#include "controllers/dispatch/controllervalues.h"
#include "controllers/dispatch/dispatcherstate.h"
#include "platform/sys/threadrules.h"

using C = SurfaceControl;
using V = ControllerValues;

// The size 22 must match the number of pairs. A shorter list would leave value-initialised pairs
// whose null member pointer the loop would dereference.
const std::array<std::pair<SurfaceControl, int ControllerValues::*>, 22> ControlValueCopy::kPairs = {{
    {C::trackfrequency, &V::quorfreq1}, {C::trackfrequency2, &V::quorfreq2},
    {C::trackvolume, &V::quorvol1},     {C::trackvolume2, &V::quorvol2},
    {C::crossfader, &V::quorcross},
    {C::bas1, &V::quorbass1},           {C::bas2, &V::quorbass2},
    {C::mid1, &V::quormid1},            {C::mid2, &V::quormid2},
    {C::tre1, &V::quortre1},            {C::tre2, &V::quortre2},
    {C::gain1, &V::quorgain1},          {C::gain2, &V::quorgain2},
    {C::dry1, &V::quordry1},            {C::wet1, &V::quorpara1},
    {C::dry2, &V::quordry2},            {C::wet2, &V::quorpara2},
    {C::samplevolume, &V::quorsam1},    {C::samplevolume2, &V::quorsam2},
    {C::volhead1, &V::quorheada},       {C::volhead2, &V::quorheadb},
    {C::volrec, &V::quorvolrec},
}};

ControlValueCopy::ControlValueCopy(ControllerSurface& surface, ControllerValues& values, DispatcherState& state)
    : surface_(surface), values_(values), state_(state)
{
}

void ControlValueCopy::Timer2Timer()
{
    threads::uiThreadOnly();
    // The peak LED is rewritten every tick without a difference check.
    surface_.SetPosition(C::RLed3, surface_.grabapeak());
    for (const auto& [control, global] : kPairs)
        if (surface_.Position(control) != values_.*global) surface_.SetPosition(control, values_.*global);
    automixNumber(SurfaceLabel::track1, SurfaceLabel::laut_t1);
    automixNumber(SurfaceLabel::track2, SurfaceLabel::laut_t2);
    bendLights(0);
    bendLights(1);
    jogWheel(0);
    jogWheel(1);
}

// "000" while the deck has no track number, else the number's three digits after its first character
void ControlValueCopy::automixNumber(SurfaceLabel track, SurfaceLabel number)
{
    threads::uiThreadOnly();
    const QString t = surface_.Caption(track);
    // For example, "----" or "new" (in any case) shows "000", "A123x" shows "123", and "A1" shows
    // "1".
    const QString shown = t == QLatin1String("----") || t.compare(QLatin1String("NEW"), Qt::CaseInsensitive) == 0
                              ? QStringLiteral("000")
                              : t.mid(1, 3);
    if (surface_.Caption(number) != shown) surface_.SetCaption(number, shown);
}

// While the wheel is held with the mouse and not scratching, a held bend button's light goes out.
void ControlValueCopy::bendLights(int deck)
{
    threads::uiThreadOnly();
    const ControllerSurface::JogMouse jog = surface_.jogMouse(deck);
    const bool searena = deck == 0 ? state_.searena1 : state_.searena2;
    const bool fxing = deck == 0 ? state_.fxing : state_.fxing2;
    // Only acts while the left mouse button holds the wheel.
    if (!jog.botonleft) return;
    // In search mode, a deck that is searching, in effects or scratch-enabled keeps its lights.
    if ((searena || fxing || jog.tscratchena) && surface_.deckSearchMode(deck)) return;
    // Scratch movement of magnitude 1 or more counts as scratching: -0.5 goes on, 1.0 returns.
    if (std::fabs(jog.fscratch) >= 1) return;
    if (surface_.Down(deck == 0 ? SurfaceButton::bendmenos1 : SurfaceButton::Bendmenos2))
        (deck == 0 ? state_.ledbendmenos1 : state_.ledbendmenos2) = false;
    if (surface_.Down(deck == 0 ? SurfaceButton::bendmas1 : SurfaceButton::BendMas2))
        (deck == 0 ? state_.ledbendmas1 : state_.ledbendmas2) = false;
}

void ControlValueCopy::jogWheel(int deck)
{
    threads::uiThreadOnly();
    const SurfaceControl wheel = deck == 0 ? C::vrwheela : C::vrWheelb;
    const int count = deck == 0 ? values_.quorwhel1 : values_.quorwhel2;
    bool& actjog = deck == 0 ? state_.actjoga : state_.actjogb;
    // While the wheel differs from the count, the wheel is copied only when the deck's controller
    // flag is set. The bend-light step waits for a tick where the two match.
    if (surface_.Position(wheel) != count) {
        if (deck == 0 ? state_.controlera : state_.controlerb) surface_.SetPosition(wheel, count);
        return;
    }
    if (!actjog) return;
    bool& ledMenos = deck == 0 ? state_.ledbendmenos1 : state_.ledbendmenos2;
    bool& ledMas = deck == 0 ? state_.ledbendmas1 : state_.ledbendmas2;
    if (surface_.Down(deck == 0 ? SurfaceButton::bendmenos1 : SurfaceButton::Bendmenos2) && ledMenos) ledMenos = false;
    if (surface_.Down(deck == 0 ? SurfaceButton::bendmas1 : SurfaceButton::BendMas2) && ledMas) ledMas = false;
    // Cleared so the bend lights are turned out once for each time actjog is set.
    actjog = false;
}
