/*
 * Turns presses on one deck's effect switches and beat-fraction buttons into calls on its
 * EffectTarget. Each press ends in dryChange, which copies the dials into the controller values,
 * resends wah and flanger, and resends echo while its switch is on. The echo delay comes from the
 * deck's tempo and the fraction held in fx().
 */
#include "mainwindow/logic/effectcontrols.h"

#include "engine/bpmresult.h"
#include "mainwindow/logic/buttonview.h"
#include "mainwindow/logic/deckcontrols.h"
#include "mainwindow/logic/deckflags.h"
#include "mainwindow/logic/positionview.h"
#include "controllers/dispatch/controllervalues.h"
#include "platform/sys/threadrules.h"

std::optional<double> EffectControls::beatsOf(int fraction)
{
    threads::uiThreadOnly();
    switch (fraction) {
    case 1: return 4.0;
    case 2: return 2.0;
    case 3: return 1.0;
    case 4: return 0.5;
    case 5: return 0.25;
    default: return std::nullopt;
    }
}

std::optional<float> EffectControls::echoDelay(double bpm, int fraction)
{
    threads::uiThreadOnly();
    const std::optional<double> beats = beatsOf(fraction);
    if (!beats) return std::nullopt;
    // At 120 bpm a beat is 0.5 s, so fraction 2 (two beats) gives a delay of 1.0 s.
    const double beat = bpmresult::known(bpm) ? 60.0 / bpm : 0.0;
    return float(beat * *beats);
}

bool EffectControls::on(const ButtonView* b) { return b->tag() == 1; }
int EffectControls::dryPosition() const { return deck_.dry->position(); }
int EffectControls::wetPosition() const { return deck_.wet->position(); }

void EffectControls::dryChange()
{
    threads::uiThreadOnly();
    const int dry = dryPosition(), wet = wetPosition();
    (deck_.deck == 1 ? deck_.values.quordry1 : deck_.values.quordry2) = dry;
    (deck_.deck == 1 ? deck_.values.quorpara1 : deck_.values.quorpara2) = wet;
    if (on(deck_.echo)) updateecho();
    target_.UpdateWah(float(dry) / 1000.0f, float(wet), on(deck_.wah));
    target_.UpdateFlange(float(dry) / 1000.0f, float(wet) / 500.0f, on(deck_.flange));
}

void EffectControls::updateecho()
{
    threads::uiThreadOnly();
    // A fraction outside 1..5 leaves mdel at the last delay sent.
    if (const std::optional<float> d = echoDelay(target_.bpm(), fx())) mdel = *d;
    target_.UpdateEcho(float(dryPosition()) * 1.5f / 1000.0f, float(wetPosition()) / 1000.0f, mdel, on(deck_.echo));
}

void EffectControls::effectMouseDown(ButtonView* sender)
{
    threads::uiThreadOnly();
    if (!sender) return;
    // The switch's Tag flips between 0 and 1, and its shown state follows it.
    sender->setTag(sender->tag() == 0 ? 1 : 0);
    sender->setDown(sender->tag() == 1);
    bool any = false;
    for (ButtonView* b : deck_.beat) any = any || b->down();
    // When no beat button is shown down, the third one (one beat) is shown down.
    if (!any)
        for (size_t i = 0; i < deck_.beat.size(); ++i) deck_.beat[i]->setDown(i == 2);
    updateecho();
    dryChange();
}

void EffectControls::beatMouseDown(ButtonView* sender)
{
    threads::uiThreadOnly();
    if (!sender) return;
    // Pressing the selected fraction again only keeps it down; pressing another makes it fx, and
    // every button with a different Tag is released.
    if (sender->tag() == fx()) sender->setDown(true);
    else fx() = sender->tag();
    for (ButtonView* b : deck_.beat)
        if (b->tag() != fx()) b->setDown(false);
    dryChange();
}

int& EffectControls::fx() { return DeckFlags(deck_.state, deck_.deck).fx; }
