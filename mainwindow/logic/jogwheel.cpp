/*
 * Turns jog wheel input into deck actions once per main loop pass. The mouse handlers only record
 * cursor positions and which input is active. pass reads the angle from the cursor or from the
 * host's wheel count, smooths the step into a speed j.b (j.a x 10000), and applies it through the
 * first active mode: scratch, display scratch, search, effects dial, bend while playing, or
 * browsing the load source's grid. All state lives in the deck's JogState and DeckFlags. actjo
 * ends a controller's drive once its count stops changing.
 */
#include "mainwindow/logic/jogwheel.h"

#include <cmath>

#include "engine/carga.h"
#include "engine/decktime.h"
#include "mainwindow/logic/buttonview.h"
#include "mainwindow/logic/deckcontrols.h"
#include "mainwindow/logic/deckflags.h"
#include "mainwindow/logic/loadsource.h"
#include "mainwindow/logic/positionview.h"
#include "mainwindow/logic/songgrid.h"
#include "mainwindow/logic/transport.h"
#include "platform/sys/threadrules.h"

JogWheel::JogWheel(DeckControls& deckA, DeckControls& deckB, LoadSource& source, Transport& transport, Host& host)
    : a_(deckA), b_(deckB), source_(source), transport_(transport), host_(host)
{
}

double JogWheel::dbCurveValue(double factor, double old, double now)
{
    threads::uiThreadOnly();
    // Example: factor 4, old 0 and now 8 give 2, a quarter of the way.
    return factor <= 1 ? now : old - (old - now) / factor;
}

double JogWheel::wheelAngle(double x, double y, double w, double h)
{
    threads::uiThreadOnly();
    // Example on a 187 x 187 wheel: a cursor straight below the centre gives 0; at (187, 93.5),
    // atan2(93.5, 0) is 90 degrees, which is negated to -90.
    const double dx = x - w / 2, dy = y - h / 2;
    return -(std::atan2(dx, dy) * 180 / M_PI);
}

double JogWheel::seamDelta(double delta)
{
    threads::uiThreadOnly();
    // Example: a step from 170 to -170 is -340, which counts as 20.
    if (delta > 180) return delta - 360;
    if (delta < -180) return delta + 360;
    return delta;
}

int JogWheel::searchBeats(double newangle, double oldangle)
{
    threads::uiThreadOnly();
    // Example: a 7 degree step rounds to 7, and div 2 gives 3; -7 gives -3.
    return int(roundEven(seamDelta(newangle - oldangle))) / 2;
}

// Example: angle 0 gives 950, angle 180 gives 525 and angle 360 gives 100.
int JogWheel::effectsDial(double angle) { return 950 - int(roundEven(angle * 850 / 360)); }

float JogWheel::wrapRotation(float r)
{
    threads::uiThreadOnly();
    // The value wraps to fixed ends rather than subtracting 360: 361 becomes 1 and 0.5 becomes
    // 360.
    if (r > 360) return 1;
    if (r < 1) return 360;
    return r;
}

void JogWheel::doPlaying()
{
    threads::uiThreadOnly();
    pass(a_);
    pass(b_);
}

void JogWheel::leaveLoop(DeckControls& d)
{
    threads::uiThreadOnly();
    carga* p = d.player();
    if (p && p->basseqfx->loop) transport_.leaveLoop(d);
}

void JogWheel::pass(DeckControls& d)
{
    threads::uiThreadOnly();
    DeckFlags f(d.state, d.deck);
    JogState& j = d.jog;
    carga* p = d.player();
    // With none of botonleft, controlera, tscratchena or botonscra set, the pass only ends what is
    // active and leaves the angles untouched.
    if (!(j.botonleft || f.controlera || j.tscratchena || f.botonscra)) {
        // idle: a scratch ends, a bend by wheel is let go
        if (p && p->scratching) {
            p->scratching = false;
            p->SetScratchOff();
        } else if (!f.bcontrolera && (isDown(d.bendmas) || isDown(d.bendmenos))) {
            if (isDown(d.bendmas)) transport_.bendmasMouseUp(d);
            if (isDown(d.bendmenos)) transport_.bendmenosMouseUp(d);
            f.ledbendmas = f.ledbendmenos = false;
        }
        return;
    }
    // scangle keeps the angle from before this pass, so the rotation at the end adds only this
    // pass's turn.
    j.scangle = float(j.angle);
    j.oldangle = j.newangle;
    if (j.botonleft) j.newangle = wheelAngle(j.vrxx, j.vryy, wheelWidth, wheelHeight);
    else j.newangle = host_.wheelCount(d.deck);
    const double delta = j.newangle - j.oldangle;
    // across the seam the speed of the pass stays what it was
    if (delta >= -180 && delta <= 180) {
        j.a = dbCurveValue(4, j.a, delta);
        j.b = j.a * 10000;
    }
    j.angle = 180 - j.newangle;

    // The first matching branch wins, so scratch overrides search, effects and bend.
    if (f.scratching && !j.tscratchena) {
        if (p) p->SetScratch(j.b);
        leaveLoop(d);
    } else if (j.tscratchena) {
        // An unmoved mouse gives speed 0; otherwise the horizontal move since the last pass is
        // smoothed like a wheel step.
        if (std::abs(j.posini) == std::abs(j.mousex)) {
            j.b = 0;
        } else {
            j.a = dbCurveValue(4, j.a, j.posini - j.mousex);
            j.b = j.a * 10000;
        }
        if (p) p->SetScratch(j.b);
        j.posini = j.mousex;
        leaveLoop(d);
    } else if (f.searena) {
        j.beats = searchBeats(j.newangle, j.oldangle);
        // The step's beats are passed to SetPositions with 1020 and then reset.
        if (j.beats != 0 && p) p->SetPositions(j.beats, 1020);
        j.beats = 0;
    } else if (f.fxing) {
        d.wet->setPosition(effectsDial(j.angle));
    } else if (p && p->basseqfx->Fstatus == sPlay) {
        // Beyond 100 either way only that direction's bend is held; between -100 and 100 both
        // bends are released, and the LED flags follow.
        if (j.b > 100) {
            if (isDown(d.bendmenos)) transport_.bendmenosMouseUp(d);
            if (!isDown(d.bendmas)) transport_.bendmasMouseDown(d);
            f.ledbendmas = true;
            f.ledbendmenos = false;
        } else if (j.b < -100) {
            if (isDown(d.bendmas)) transport_.bendmasMouseUp(d);
            if (!isDown(d.bendmenos)) transport_.bendmenosMouseDown(d);
            f.ledbendmas = false;
            f.ledbendmenos = true;
        } else {
            if (isDown(d.bendmas)) transport_.bendmasMouseUp(d);
            if (isDown(d.bendmenos)) transport_.bendmenosMouseUp(d);
            f.ledbendmas = f.ledbendmenos = false;
        }
    } else if (!host_.nobend(d.deck)) {
        if (SongGrid* g = source_.msender) {
            // One row per pass: up below -100 and down above 100, never above row 1 or past the
            // last row.
            if (j.b < -100 && g->currentRow() > 1) g->setCurrentRow(g->currentRow() - 1);
            if (j.b > 100 && g->currentRow() + 1 < g->rowCount()) g->setCurrentRow(g->currentRow() + 1);
        }
    }
    // The graphic turns by this pass's change of j.angle and is kept within 1 .. 360.
    j.rotacion = wrapRotation(j.rotacion + float(j.angle - j.scangle));
    host_.rotate(d.deck, j.rotacion);
}

void JogWheel::wheelMouseDown(DeckControls& d, bool left, int x, int y)
{
    threads::uiThreadOnly();
    if (!left) return;
    JogState& j = d.jog;
    j.vrxx = x;
    j.vryy = y;
    // Both angles start at the press point, so the first pass sees a zero step.
    j.oldangle = wheelAngle(x, y, wheelWidth, wheelHeight);
    j.angle = 180 - j.oldangle;
    j.newangle = j.oldangle;
    j.botonleft = true;
}

void JogWheel::wheelMouseMove(DeckControls& d, int x, int y)
{
    threads::uiThreadOnly();
    d.jog.vrxx = x;
    d.jog.vryy = y;
}

void JogWheel::wheelMouseUp(DeckControls& d) { d.jog.botonleft = false; }

void JogWheel::displayMouseDown(DeckControls& d, bool left, int x)
{
    threads::uiThreadOnly();
    if (!left) return;
    // posini equals mousex, so the first pass's speed is 0.
    d.jog.posini = d.jog.mousex = x;
    d.jog.tscratchena = true;
}

void JogWheel::displayMouseMove(DeckControls& d, int x)
{
    threads::uiThreadOnly();
    if (d.jog.tscratchena) d.jog.mousex = x;
}

void JogWheel::displayMouseUp(DeckControls& d)
{
    threads::uiThreadOnly();
    d.jog.tscratchena = false;
    if (carga* p = d.player()) p->SetScratchOff();
}

void JogWheel::actjo(DeckControls& d, int position)
{
    threads::uiThreadOnly();
    DeckFlags f(d.state, d.deck);
    // A changed count or a held scratch button restarts the count. The second tick in a row that
    // finds the count unchanged clears controlera and tscratchena.
    if (position != d.jog.vwhel || f.botonscra) {
        d.jog.vwhel = position;
        f.xvwhel = 0;
        return;
    }
    if (++f.xvwhel > 1) {
        f.xvwhel = 0;
        if (f.controlera) {
            f.controlera = false;
            d.jog.tscratchena = false;
        }
    }
}
