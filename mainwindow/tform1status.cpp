// The status timer Timer1 (50 ms) and the Hint mailbox: clock, deck texts, lights, and every
// mailbox word taken in order (StatusTimer), with the automix walk (AutomixWalk). The
// controllers' keyboard follows the last focus word seen (set->keyboard.followHint).
#include "controllers/controllerset.h"
#include "engine/audiobase.h"
#include "engine/carga.h"
#include "mainwindow/explorerpanelview.h"
#include "mainwindow/songpanelviews.h"
#include "mainwindow/logic/buttonview.h"
#include "mainwindow/tform1.h"
#include "snkins/quor/tjvswitch2.h"
#include "snkins/vr/tvrquorangularmeter.h"

void Tform1::Timer1Timer() { status.tick(); }

void Tform1::wireStatus()
{
    status.Timet = labelView(QStringLiteral("Timet"));
    status.VsButton3 = buttonView(QStringLiteral("VsButton3"));
    status.imgplay1 = controlView(QStringLiteral("imgplay1"));
    status.implay2 = controlView(QStringLiteral("implay2"));

    // the walk's playlist is the Playlists panel's grid, bound once the panels exist (the first
    // activation); the automix switch sets the walk's own numbers (tform1automix.cpp)
    walk.laut_t1 = labelView(QStringLiteral("laut_t1"));
    walk.laut_t2 = labelView(QStringLiteral("laut_t2"));
}

QTime WindowLogicHost::now() { return QTime::currentTime(); }
bool WindowLogicHost::iskeyboard() { return w_.set && w_.set->keyboard.iskeyboard; }

void WindowLogicHost::followHint(const QString& word)
{
    if (w_.set) w_.set->keyboard.followHint(word);
}

bool WindowLogicHost::blink(int deck) { return deck == 1 ? w_.loop.blinka : w_.loop.blinkb; }
void WindowLogicHost::salvatag(int deck, bool playcount) { w_.salvatag(deck, playcount); }

void WindowLogicHost::fxswitch(int deck, bool on)
{
    if (auto* s = w_.get<Tjvswitch2>(QLatin1String(deck == 1 ? "fxa" : "fxb")); s && s->StateOn() != on)
        s->setStateOn(on);
}

void WindowLogicHost::meter(int deck, const QString& remain, const QString& elapsed)
{
    // each text set draws the meter's times anew: only a changed one is set
    if (auto* vu = w_.get<TVrQuorAngularMeter>(QLatin1String(deck == 1 ? "vu1" : "vu2"))) {
        if (vu->texto_remain() != remain) vu->setremain(remain);
        if (vu->texto_elapsed() != elapsed) vu->setelapsed(elapsed);
    }
}

void WindowLogicHost::others()
{
    // the samplers: the stop pad lit while a sampler plays, let go when it has stopped; the pad
    // last pressed lit while it plays
    for (int n = 0; n < 2; ++n) {
        SamplerControls::Side& s = w_.samplers.side[size_t(n)];
        const bool plays = s.player.playing();
        if (plays) {
            if (s.stop && !s.stop->down()) s.stop->setDown(true);
            s.playing = true;
        } else {
            if (s.stop && s.stop->down()) {
                if (n == 0) w_.vl7MouseDown(&w_, Qt::LeftButton, Qt::NoModifier, 1, 1);
                else w_.vr7MouseDown(&w_, Qt::LeftButton, Qt::NoModifier, 1, 1);
                s.stop->setDown(false);
            }
            s.playing = false;
        }
        if (plays && s.selected >= 1 && s.selected <= 6)
            if (ButtonView* pad = s.pads[size_t(s.selected - 1)]; pad && !pad->down()) pad->setDown(true);
    }
    // the recording button and the centre views' buttons
    if (ButtonView* rec = w_.buttonView(QStringLiteral("REC")); rec && w_.adj && rec->down() != w_.adj->grabando.load())
        rec->setDown(w_.adj->grabando);
    for (const char* name : {"bmix", "bsampler", "bfx", "bax"})
        if (ButtonView* b = w_.buttonView(QLatin1String(name)); b && b->down() != (b->tag() != 0))
            b->setDown(b->tag() != 0);
    if (ButtonView* b = w_.buttonView(QStringLiteral("bconfig")); b && b->down()) b->setDown(false);
}

void WindowLogicHost::btnloadMouseDown(int deck)
{
    if (deck == 1) w_.btnload1MouseDown(&w_, Qt::LeftButton, Qt::NoModifier, 1, 1);
    else w_.btnload2MouseDown(&w_, Qt::LeftButton, Qt::NoModifier, 1, 1);
}
