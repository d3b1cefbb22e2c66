/*
 * Applies mixer controls to the engine and the deck players and mirrors positions into the
 * controller value copies. A deck handler reads the deck's dial, pushes the value to its player
 * when one is loaded, then writes deck A's or deck B's quor field. gainChange always reapplies
 * gain and all three bands together, so stepDial and killMouseDown reuse it with an empty sender,
 * which stores no copy.
 */
#include "mainwindow/logic/mixercontrols.h"

#include "controllers/dispatch/controllervalues.h"
#include "controllers/dispatch/dispatcherstate.h"
#include "engine/audiobase.h"
#include "engine/carga.h"
#include "mainwindow/logic/buttonview.h"
#include "mainwindow/logic/deckcontrols.h"
#include "mainwindow/logic/positionview.h"
#include "platform/sys/threadrules.h"

void MixerControls::trackvolumeChange(DeckControls& d)
{
    threads::uiThreadOnly();
    const int p = d.trackvolume->position();
    // Example: position 50 gives 50 x 127 / 100 = 63 in integer maths.
    if (carga* c = d.player()) c->SetVolume(p * 127 / 100);
    (d.deck == 1 ? d.values.quorvol1 : d.values.quorvol2) = p;
}

void MixerControls::crossfaderChange()
{
    threads::uiThreadOnly();
    const int p = crossfader->position();
    values.quorcross = p;
    adj.setcrossfader(p);
}

void MixerControls::applyCrossfader()
{
    threads::uiThreadOnly();
    // the engine skips a position equal to the one it holds: move it off first
    const int p = crossfader->position();
    // Example: a crossfader at 0 is first moved to 1 and one at 40 first to 0, then
    // crossfaderChange applies the real position.
    adj.setcrossfader(p == 0 ? 1 : 0);
    crossfaderChange();
}

void MixerControls::gainChange(DeckControls& d, const QString& sender)
{
    threads::uiThreadOnly();
    if (carga* c = d.player(); c && !d.diseq) {
        c->SetfGain(d.gain->position());
        // The band dials are centred by subtracting 15: position 15 gives 0 and position 0 gives
        // -15.
        c->Setfbas(d.bas->position() - 15);
        c->Setfmid(d.mid->position() - 15);
        c->Setftre(d.tre->position() - 15);
    }
    ControllerValues& v = d.values;
    const bool a = d.deck == 1;
    // Only a sender matching one of this deck's four dial names stores a copy.
    if (sender == QLatin1String(d.name("tre1", "tre2"))) (a ? v.quortre1 : v.quortre2) = d.tre->position();
    else if (sender == QLatin1String(d.name("mid1", "mid2"))) (a ? v.quormid1 : v.quormid2) = d.mid->position();
    else if (sender == QLatin1String(d.name("bas1", "bas2"))) (a ? v.quorbass1 : v.quorbass2) = d.bas->position();
    else if (sender == QLatin1String(d.name("gain1", "gain2"))) (a ? v.quorgain1 : v.quorgain2) = d.gain->position();
}

void MixerControls::stepDial(DeckControls& d, PositionView* dial, int step)
{
    threads::uiThreadOnly();
    dial->setPosition(dial->position() + step);
    gainChange(d, QString());
}

void MixerControls::killMouseDown(DeckControls& d, Band band)
{
    threads::uiThreadOnly();
    ButtonView* sw = band == Band::treble ? d.kh : band == Band::mid ? d.km : d.kb;
    // The Tag flips between 0 and 1, and the player's flag for the band becomes true exactly when
    // the Tag is 1.
    sw->setTag(sw->tag() == 0 ? 1 : 0);
    if (carga* c = d.player()) {
        Shared<bool>& flag = band == Band::treble ? c->kt : band == Band::mid ? c->km : c->kb;
        flag = sw->tag() == 1;
    }
    gainChange(d, QString());
}

void MixerControls::headMouseDown(DeckControls& d, DeckControls& other)
{
    threads::uiThreadOnly();
    // Headphones go on for this deck and off for the other, both in the engine and on the buttons.
    adj.setheadphones(true, d.deck);
    adj.setheadphones(false, other.deck);
    d.head->setDown(true);
    other.head->setDown(false);
    DispatcherState& s = d.state;
    (d.deck == 1 ? s.scrollpos1 : s.scrollpos2) = 0;
    // This deck's scroll position resets; in display mode 0, luces is cleared as well.
    if (host_.midiDisplayModeZero()) s.luces.clear();
    carga* c = d.player();
    const bool cued = c && c->headphones;
    // deck A's button: deck A (0) when its cue is on; deck B's: deck B (1) when its is
    const int drives = d.deck == 1 ? (cued ? 0 : 1) : (cued ? 1 : 0);
    s.hidcarga = drives;
    s.mhidcarga = drives;
}

void MixerControls::volheadChange(DeckControls& d)
{
    threads::uiThreadOnly();
    const int p = d.volhead->position();
    if (carga* c = d.player()) c->SetVolHead(p);
    (d.deck == 1 ? d.values.quorheada : d.values.quorheadb) = p;
}

void MixerControls::sliderDblClick(const QString& name)
{
    threads::uiThreadOnly();
    const QString n = name.toUpper();
    // Names are compared upper-cased, so trackVolume2 matches TRACKVOLUME2.
    if (n == QLatin1String("TRACKVOLUME")) values.quorvol1 = 0;
    else if (n == QLatin1String("TRACKVOLUME2")) values.quorvol2 = 0;
    else if (n == QLatin1String("CROSSFADER")) values.quorcross = 63;
    else if (n == QLatin1String("TRACKFREQUENCY")) values.quorfreq1 = 63;
    else if (n == QLatin1String("TRACKFREQUENCY2")) values.quorfreq2 = 63;
}

// Example: a dial with maximum 30 goes to 15.
void MixerControls::dialDblClick(PositionView& dial) { dial.setPosition(dial.maximum() / 2); }
