// The engine: the 5 ms tick. Recording level, play counting, beat-match follow, loop
// catch-up and automix.
#include "engine/audiobase.h"

#include "engine/audiodjbase.h"
#include "engine/carga.h"
#include "engine/deckmessagebox.h"
#include "engine/decklibrary.h"
#include "engine/decktime.h"
#include "base/mainservices.h"
#include "base/microsf.h"
#include "base/songgridlink.h"

namespace {
constexpr int kPlayTicks = 1200;  // 6 s of playing counts as played

// A deck automix may start: it holds a track whose load has ended, and stands stopped.
bool ready(const carga* d) { return d && d->loaded && !d->loadpending && d->basseqfx->Fstatus == sStop; }

// A deck that plays, or that the DJ paused: automix starts no other deck for it.
bool busy(const carga* d) { return d && d->loaded && d->basseqfx->Fstatus != sStop; }

// The other deck's start at full volume.
void launch(carga* d)
{
    d->SetVolume(100);
    d->Stop();
    d->Play();
}
}  // namespace

// A recording of the mix whose file stopped taking sound (a full disk, a write error, the
// size a WAV file can state) ends here: what was written stays readable, grabando clears and
// the user is told through the engine's message box, posted to the UI thread unawaited.
void audiobase::recordingstopped()
{
    grabaas();
    const QString text = QStringLiteral("Recording stopped: the file cannot take more !  ");
    postMessageDlg(adjmessage, QStringLiteral("Warning "), text, 0, 0, 1);
}

void audiobase::OnChangeTimer()
{
    // every tenth of a second: a device of the outputs lost under us
    if (++checkticks_ >= 20) {
        checkticks_ = 0;
        checkdevices();
    }
    if (grabando && encoder && !sound::encoderActive(encoder)) recordingstopped();
    if (grabando) {
        sound::Level l;
        const sound::Handle src = soundcfg->recinternal || !recchan ? Grabacion.load() : recchan.load();
        grabapeak = sound::getLevel(src, l) ? (l.left + l.right) / 2 : 0;
    } else {
        grabapeak = 0;
    }

    countplay(carga1, puesta1, posada1, veces1);
    countplay(carga2, puesta2, posada2, veces2);

    if (carga1 && carga1->sliders) enlace1 = false;
    if (carga2 && carga2->sliders) enlace2 = false;
    follow(carga1, carga2, enlace1, asliderdmc2);
    follow(carga2, carga1, enlace2, asliderdmc1);

    if (carga1 && carga1->loaded) {
        loopcatchup(carga1);
        automix(carga1, carga2, 1);
    }
    if (carga2 && carga2->loaded) {
        loopcatchup(carga2);
        automix(carga2, carga1, 2);
    }
    launchowed();
}

void audiobase::countplay(carga* x, Shared<int>& puesta, Shared<bool>& posada, Shared<int>& veces)
{
    if (!x || posada) return;
    PRecord& r = *x->basseqfx;
    if (r.Fstatus == sStop) {
        puesta = 0;
        return;
    }
    if (r.Fstatus != sPlay || ++puesta <= kPlayTicks) return;
    posada = true;
    puesta = 0;
    ++veces;
    r.veces = veces.load();
    const QString file = x->filename.get();
    mquorsql->salvatag(r, file);
    for (SongGridLink* grid : {msgfiles.load(), msgplay.load(), msgexplo.load()})
        writeDeckRows(grid, r, file, veces.load());
}

void audiobase::loopcatchup(carga* x)
{
    if (!x->basseqfx->loop || x->syncnow) return;
    const sound::Handle s = x->keylock ? x->ChannelTempo.load() : x->Channel.load();
    const int64_t pos = sound::getPosition(s);
    const int64_t start = x->syncloop[0], end = x->syncloop[1];
    if (!x->reversing) {
        if (pos >= end + 5000) x->SetPosition(start);
    } else if (pos <= start - 20000) {
        x->SetPosition(end);
    }
}

// Automix of deck x (m 1 deck A, 2 deck B), y the other deck. A deck whose load is under way is
// left alone, and is not started: its load ends with a stop at the cue point.
void audiobase::automix(carga* x, carga* y, int m)
{
    if (!autoenable || x->loadpending) return;
    PRecord& r = *x->basseqfx;
    const int fade = dr, launchtime = lr;
    // both decks fade by the same rule; a fade time of 0 means no fade
    auto fadeto = [&](int left) {
        if (fade > 0 && left < fade) x->SetVolume(100 / fade * left);
    };
    auto launchother = [&] {
        if (ready(y)) launch(y);
    };
    if (mixnow && r.Fstatus == sPlay && newdl == 0 && mix1to2 == 0) {
        newdr = x->rem - fade;
        newdl = x->rem - fade;
        mix1to2 = m;
    }
    if (!mixnow) {
        const int left = x->rem;
        fadeto(left);
        if (left < launchtime) launchother();
        if (left < 1) endofmix(x, y, m);
    } else if (mix1to2 == m) {
        // a mix now pressed less than the fade time before the end ends with the track
        const int left = x->rem - newdr, start = x->rem - newdl;
        fadeto(left);
        if (start < launchtime) launchother();
        if (left < 1 || x->rem < 1) endofmix(x, y, m);
    } else if (x->rem < 1) {
        // the track ended while the mix now is the other deck's, or waits for a deck that plays
        endofmix(x, y, m);
    }
}

// The end of the mix for x: x stops and asks for the next entry; the other deck starts now at
// the latest, or as soon as a deck is ready (launchowed). A mix now running on the other deck
// goes on.
void audiobase::endofmix(carga* x, carga* y, int m)
{
    x->Stop();
    x->loaded = false;
    x->basseqfx->loaded = false;
    x->basseqfx->Fstatus = sStop;
    x->rem = -1;
    winhandle->postHint(m == 1 ? QStringLiteral("CARGACANCION1") : QStringLiteral("CARGACANCION2"));
    if (mix1to2 == 0 || mix1to2 == m) {
        mixnow = false;
        mix1to2 = 0;
        newdl = 0;
        newdr = 0;
    }
    if (ready(y)) launch(y);
    else if (!busy(y)) owedlaunch = m == 1 ? 2 : 1;
}

// A start an end of mix owes: the deck that was to follow when it is ready, else the other one
// when it is; nothing once a deck plays (or is paused) or automix is off.
void audiobase::launchowed()
{
    const int owed = owedlaunch;
    if (!owed) return;
    carga* next = deck(owed);
    carga* other = deck(owed == 1 ? 2 : 1);
    if (!autoenable || busy(next) || busy(other)) {
        owedlaunch = 0;
        return;
    }
    for (carga* d : {next, other})
        if (ready(d)) {
            launch(d);
            owedlaunch = 0;
            return;
        }
}
