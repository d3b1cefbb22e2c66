/*
 * Turns each transport press into calls on that deck's player and changes to its flags and
 * buttons, with one code path for both decks. Most handlers skip the engine call when the deck has
 * no player and still redraw their buttons. endSearch and leaveLoop are the shared steps that end
 * a jog search or a running loop. The three jog mode buttons keep scratch, search and effects
 * exclusive through tmode: 1, 2, 3, or 0 for none.
 */
#include "mainwindow/logic/transport.h"

#include "controllers/dispatch/controllervalues.h"
#include "engine/audiobase.h"
#include "engine/carga.h"
#include "mainwindow/logic/buttonview.h"
#include "mainwindow/logic/deckcontrols.h"
#include "mainwindow/logic/deckflags.h"
#include "mainwindow/logic/labelview.h"
#include "mainwindow/logic/loadsource.h"
#include "mainwindow/logic/positionview.h"
#include "mainwindow/logic/songgrid.h"
#include "platform/sys/threadrules.h"

namespace {
// A deck with no player reads as stopped.
TBassStatus status(carga* p) { return p ? p->basseqfx->Fstatus.load() : sStop; }
}  // namespace

Transport::Transport(DeckControls& deckA, DeckControls& deckB, LoadSource& source, Host& host)
    : a_(deckA), b_(deckB), source_(source), host_(host)
{
}

DeckControls& Transport::other(const DeckControls& d) { return d.deck == 1 ? b_ : a_; }

void Transport::leaveLoop(DeckControls& d)
{
    threads::uiThreadOnly();
    if (carga* p = d.player()) p->loopexit();
    for (ButtonView* b : {d.loopb, d.loopa, d.loopreloop})
        if (b) b->setTag(0);
    if (d.loop > 0) d.loop = 0;
    host_.lucesloop();
}

// a search by the jog wheel ends: forward again, scratch over
void Transport::endSearch(DeckControls& d, bool clearWheel)
{
    threads::uiThreadOnly();
    d.jog.tscratchena = false;
    if (clearWheel) d.jog.botonleft = false;
    if (carga* p = d.player()) {
        p->Reverse2(0);
        p->SetScratchOff();
    }
}

void Transport::btnplayMouseDown(DeckControls& d)
{
    threads::uiThreadOnly();
    DeckFlags f(d.state, d.deck);
    carga* p = d.player();
    const bool searching = p && p->ssearch;
    // On a paused deck the press goes to the pause handler instead, after a scratch-mode jog
    // search ends with botonleft kept as it is.
    if (status(p) == sPause) {
        if (f.scratching && searching) {
            d.jog.tscratchena = false;
            p->ssearch = false;
            endSearch(d, false);
        }
        btnpauseMouseDown(d);
        return;
    }
    // A deck that is not paused ends such a search with botonleft cleared too, then runs PlayCue
    // with both search flags off.
    if (f.scratching && searching) endSearch(d, true);
    showDown(d.btnplay, true);
    showDown(d.btncue, false);
    if (p) {
        p->PlayCue();
        p->ssearch = false;
        p->search = false;
    }
    f.scratching = isDown(d.scratch);
}

void Transport::btnpauseMouseDown(DeckControls& d)
{
    threads::uiThreadOnly();
    DeckFlags f(d.state, d.deck);
    carga* p = d.player();
    if (p) p->Pause();
    // Once paused, the scratching flag is set whatever the scratch button shows; otherwise it
    // follows the button.
    f.scratching = status(p) == sPause ? true : isDown(d.scratch);
}

void Transport::btncueMouseDown(DeckControls& d)
{
    threads::uiThreadOnly();
    carga* p = d.player();
    // During a jog search the press acts as a cue click.
    if (p && p->ssearch) {
        btncueClick(d);
        return;
    }
    if (p && p->basseqfx->loop) leaveLoop(d);
    if (p) {
        // A stopped deck plays while the button is held, and btncueMouseUp stops it on release; a
        // playing or paused deck stops.
        if (status(p) != sStop) p->Stop();
        else p->Play();
    }
    showDown(d.btncue, true);
}

void Transport::btncueMouseUp(DeckControls& d)
{
    threads::uiThreadOnly();
    carga* p = d.player();
    if (status(p) == sPlay) p->Stop();
    showDown(d.btncue, false);
}

void Transport::btncueClick(DeckControls& d)
{
    threads::uiThreadOnly();
    DeckFlags f(d.state, d.deck);
    carga* p = d.player();
    if (f.scratching && p && p->ssearch) {
        d.jog.vwhel = d.jog.xposit = d.jog.beats = d.jog.oldposition = 0;
        endSearch(d, false);
    }
    f.scratching = isDown(d.scratch);
    showDown(d.btncue, true);
    showDown(d.btnplay, false);
    if (p) {
        p->Stop();
        p->ssearch = false;
        p->search = false;
        if (p->basseqfx->loop) leaveLoop(d);
    }
    // A cue click on a deck with automix enabled clears that deck's flag and turns automix off
    // through the host.
    if (d.adj.autoenable) {
        d.adj.autoenable = false;
        host_.automixOff();
    }
}

void Transport::reverseMouseDown(DeckControls& d)
{
    threads::uiThreadOnly();
    if (carga* p = d.player()) p->Reverse2(p->reversing ? 0 : 1);
}

void Transport::brakeMouseDown(DeckControls& d)
{
    threads::uiThreadOnly();
    carga* p = d.player();
    const int secs = d.adj.soundcfg->brake.load();
    if (!p || secs <= 0) return;
    // the ruler holds the negated rate: rate / (40 x seconds) on each 25 ms tick
    p->brakefreq = float(-p->dmcslider) / float(secs * 40);
    p->brakeperc = p->freqchan.load();
    // Each press toggles the brake. Ending it sets the rate back from the slider, one step below
    // its position and then at it.
    p->parada = !p->parada;
    if (!p->parada) {
        p->removeparada();
        const int at = d.trackfrequency->position();
        p->SetSlider(at - 1);
        p->SetSlider(at);
    }
}

void Transport::keyMouseDown(DeckControls& d)
{
    threads::uiThreadOnly();
    if (carga* p = d.player()) p->setkeylock(!p->keylock);
}

void Transport::bendmasMouseDown(DeckControls& d)
{
    threads::uiThreadOnly();
    carga* p = d.player();
    const TBassStatus st = status(p);
    // While playing, the button bends the pitch up; on a stopped deck the grid in source_.msender
    // steps to the next row if one exists.
    if (p && st == sPlay) {
        p->pitchbending_on(sMas);
    } else if (p && st == sStop) {
        if (SongGrid* g = source_.msender; g && g->currentRow() + 1 < g->rowCount())
            g->setCurrentRow(g->currentRow() + 1);
    }
    // A paused deck gets neither, but the button still shows down.
    showDown(d.bendmas, true);
}

void Transport::bendmasMouseUp(DeckControls& d)
{
    threads::uiThreadOnly();
    if (carga* p = d.player()) p->pitchbending_off();
    showDown(d.bendmas, false);
}

void Transport::bendmenosMouseDown(DeckControls& d)
{
    threads::uiThreadOnly();
    carga* p = d.player();
    const TBassStatus st = status(p);
    if (p && st == sPlay) {
        p->pitchbending_on(sMenos);
    } else if (p && st == sStop) {
        // The step back stops at row 1, since it needs a current row above 1.
        if (SongGrid* g = source_.msender; g && g->currentRow() > 1) g->setCurrentRow(g->currentRow() - 1);
    }
    showDown(d.bendmenos, true);
}

void Transport::bendmenosMouseUp(DeckControls& d)
{
    threads::uiThreadOnly();
    if (carga* p = d.player()) p->pitchbending_off();
    showDown(d.bendmenos, false);
}

void Transport::matchMouseDown(DeckControls& d)
{
    threads::uiThreadOnly();
    carga* p = d.player();
    carga* q = other(d).player();
    if (!p || !q) return;
    // Both decks need tag[0] of 40 or more; otherwise the press changes nothing, not even the
    // button.
    if (p->basseqfx->tag[0] < 40 || q->basseqfx->tag[0] < 40) return;
    if (d.deck == 1) d.adj.match1();
    else d.adj.match2();
    // The button then shows the deck's enlace flag as match1 or match2 left it.
    showDown(d.match, d.deck == 1 ? d.adj.enlace1.load() : d.adj.enlace2.load());
}

void Transport::trackfrequencyChange(DeckControls& d)
{
    threads::uiThreadOnly();
    carga* p = d.player();
    // While the brake runs, slider moves are ignored; without a player the position is still
    // stored in the controller values.
    if (!d.trackfrequency || (p && p->parada)) return;
    const int at = d.trackfrequency->position();
    if (p) p->SetSlider(at);
    (d.deck == 1 ? d.values.quorfreq1 : d.values.quorfreq2) = at;
}

void Transport::pitchRange(DeckControls& d, int range)
{
    threads::uiThreadOnly();
    if (carga* p = d.player()) {
        const int at = p->SetPitchv(range);
        if (p->loaded && d.trackfrequency) {
            // each move runs the slider's change handler
            if (d.trackfrequency->position() == 127) d.trackfrequency->setPosition(126);
            if (d.trackfrequency->position() == 0) d.trackfrequency->setPosition(1);
            d.trackfrequency->setPosition(at);
        }
    }
    d.lpitp->setCaption(QString::number(range) + QLatin1Char('%'));
}

void Transport::seek(DeckControls& d, int x, int width)
{
    threads::uiThreadOnly();
    if (carga* p = d.player()) p->SetPositionm(x, width);
}

void Transport::showMixerUnlessEffects()
{
    threads::uiThreadOnly();
    const DispatcherState& s = a_.state;
    if (!s.fxing && !s.fxing2) host_.bmixMouseDown();
}

void Transport::scratchMouseDown(DeckControls& d)
{
    threads::uiThreadOnly();
    DeckFlags f(d.state, d.deck);
    // isDown reads the button before this press flips it, so not down means the press turns
    // scratch mode on and the other two off.
    if (!isDown(d.scratch)) {
        f.fxing = f.searena = false;
        showDown(d.search, false);
        f.scratching = true;
        showDown(d.effects, false);
        f.tmode = 1;
    } else {
        f.fxing = f.scratching = f.searena = false;
        f.tmode = 0;
    }
    showMixerUnlessEffects();
}

void Transport::searchMouseDown(DeckControls& d)
{
    threads::uiThreadOnly();
    DeckFlags f(d.state, d.deck);
    if (!isDown(d.search)) {
        f.fxing = false;
        f.searena = true;
        f.scratching = false;
        showDown(d.scratch, false);
        showDown(d.effects, false);
        f.tmode = 2;
    } else {
        f.fxing = f.scratching = f.searena = false;
        f.tmode = 0;
    }
    showMixerUnlessEffects();
}

void Transport::effectsMouseDown(DeckControls& d)
{
    threads::uiThreadOnly();
    DeckFlags f(d.state, d.deck);
    if (!isDown(d.effects)) {
        f.fxing = true;
        f.searena = f.scratching = false;
        showDown(d.scratch, false);
        showDown(d.search, false);
        f.tmode = 3;
        // Turning effects on shows the effects view only when it is not shown already and the side
        // strip does not hold the effects.
        if (!host_.bfxDown() && !host_.stripShowsEffects()) host_.bfxMouseDown();
    } else {
        f.fxing = f.scratching = f.searena = false;
        f.tmode = 0;
        showMixerUnlessEffects();
    }
}
