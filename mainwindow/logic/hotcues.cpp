/*
 * Runs the hot cue and loop buttons of both decks against each deck's player (carga) and its
 * record, where slot n keeps point A at tag[n] and point B at tag[n + 6]. cueMouseDown memorizes,
 * clears or recalls a slot depending on the deck's memorizar and borrar modes. The loop buttons
 * keep their lit state in their Tag, 1 lit and 0 dark, and lucesloop turns that into pressed
 * looks. lucescues picks each cue button's graphic from its slot, and each slot change ends with
 * lights.
 */
#include "mainwindow/logic/hotcues.h"

#include "controllers/dispatch/dispatcherstate.h"
#include "engine/carga.h"
#include "engine/decktime.h"
#include "mainwindow/logic/buttonview.h"
#include "mainwindow/logic/deckcontrols.h"
#include "mainwindow/logic/deckflags.h"
#include "platform/sys/threadrules.h"

namespace {
// Missing buttons are skipped when written and read as Tag 0, that is dark.
void tag(ButtonView* b, int t)
{
    if (b) b->setTag(t);
}
int tagOf(const ButtonView* b) { return b ? b->tag() : 0; }
bool looping(carga* p) { return p && p->basseqfx->loop; }
}  // namespace

HotCues::HotCues(DeckControls& deckA, DeckControls& deckB, Host& host) : a_(deckA), b_(deckB), host_(host) {}

double HotCues::beatsOf(int n)
{
    threads::uiThreadOnly();
    // Lengths double from a quarter beat: n 3 gives 1 beat and n 8 gives 32, and any n outside 1
    // .. 8 gives 0.
    static const double beats[] = {0.25, 0.5, 1, 2, 4, 8, 16, 32};
    return n >= 1 && n <= 8 ? beats[n - 1] : 0;
}

QString HotCues::cueGraphic(int deck, int slot, int look)
{
    threads::uiThreadOnly();
    // Deck 2 takes the row ending in v and every other deck takes row 0. look is unchecked, so
    // callers keep it within 0 .. 2. Example: deck 2, slot 4, look 1 gives cav4.bmp.
    static const char* const forms[2][3] = {{"cb", "ca", "cr"}, {"cbv", "cav", "crv"}};
    return QStringLiteral("%1%2.bmp").arg(QLatin1String(forms[deck == 2 ? 1 : 0][look])).arg(slot);
}

void HotCues::lights()
{
    threads::uiThreadOnly();
    lucescues();
    lucesloop();
}

void HotCues::memoryMouseDown(DeckControls& d)
{
    threads::uiThreadOnly();
    // The two modes exclude each other: switching one on switches the other off, and switching it
    // off leaves the other as it is.
    d.memorizar = !d.memorizar;
    if (d.memorizar) d.borrar = false;
}

void HotCues::deleteMouseDown(DeckControls& d)
{
    threads::uiThreadOnly();
    d.borrar = !d.borrar;
    if (d.borrar) d.memorizar = false;
}

void HotCues::cueMouseDown(DeckControls& d, int n)
{
    threads::uiThreadOnly();
    carga* p = d.player();
    // A deck without a player, or a slot outside 1 .. 6, ignores the press.
    if (!p || n < 1 || n > 6) return;
    PRecord& r = *p->basseqfx;
    // hot is true when the hot/normal switch is down; it decides whether a recalled cue keeps or
    // starts playing.
    const bool hot = d.nhcue && d.nhcue->down();
    if (d.memorizar) {
        // Memorizing stores the play position with B 0 as a hot cue; while a loop runs, the loop's
        // two ends are stored instead, making a hot loop.
        double A = double(r.tiempopcm.load()), B = 0;
        if (r.loop) {
            A = double(p->syncloop[0].load());
            B = double(p->syncloop[1].load());
        }
        // 0 marks an empty slot: a cue at the very start is kept at the track's first frame
        if (A < 4) A = 4;
        r.tag[n] = A;
        r.tag[n + 6] = B;
        d.memorizar = false;
        // Memorize saves through the host before actcues; delete does it after.
        host_.salvacues(d.deck);
        p->actcues();
        p->cargacue = n;
        if (r.Fstatus != sPlay) p->Stop();
        lights();
        return;
    }
    if (d.borrar) {
        // Both points go to 0, which lucescues shows with the empty look.
        r.tag[n] = 0;
        r.tag[n + 6] = 0;
        d.borrar = false;
        p->actcues();
        host_.salvacues(d.deck);
        p->cargacue = n;
        lights();
        return;
    }
    // On recall the slot's points become the sync loop ends and fcue1, any running loop is left,
    // and both loop buttons stay dark until a hot loop actually runs.
    const double A = r.tag[n], B = r.tag[n + 6];
    p->syncloop[0] = roundEven(A);
    p->syncloop[1] = roundEven(B);
    if (r.loop) p->loopexit();
    p->cargacue = n;
    p->fcue1 = roundEven(A);
    tag(d.loopa, 0);
    tag(d.loopb, 0);
    // starts the stored loop at its start and lights both loop buttons when it runs
    auto startLoop = [&] {
        p->syncloop[0] = roundEven(A);
        p->syncloop[1] = roundEven(B);
        p->actcues();
        p->loopexit();
    };
    const TBassStatus st = r.Fstatus;
    // While playing, a hot cue jumps to A and stops unless hot. A hot loop stops, seeks to 0 and
    // then A, starts the loop and plays again only when hot.
    if (st == sPlay) {
        if (B == 0) {
            p->SetPosition(roundEven(A));
            if (!hot) p->Stop();
        } else {
            p->Stop();
            p->SetPosition(0);
            p->SetPosition(roundEven(A));
            startLoop();
            if (hot) p->Play();
            if (r.loop) {
                tag(d.loopa, 1);
                tag(d.loopb, 1);
            }
        }
    } else if (st == sStop) {
        p->Stop();
        if (B == 0) {
            if (hot) host_.btnplayMouseDown(d);
            else if (!hot) p->Stop();
        } else if (B - A > shortestHotLoop(d.deck)) {
            startLoop();
            if (r.loop) {
                tag(d.loopa, 1);
                tag(d.loopb, 1);
            }
            if (hot) host_.btnplayMouseDown(d);
            else if (!hot) p->Stop();
        }
    } else {
        // Any other status only stops the deck.
        p->Stop();
    }
    lights();
}

void HotCues::loopaMouseDown(DeckControls& d)
{
    threads::uiThreadOnly();
    carga* p = d.player();
    // Loop in is a toggle: when lit it goes dark and calls loopexit; when dark it lights, calls
    // loopmenos and darkens loop out.
    if (tagOf(d.loopa) == 1) {
        tag(d.loopa, 0);
        if (p) p->loopexit();
    } else {
        tag(d.loopa, 1);
        if (p) p->loopmenos();
        tag(d.loopb, 0);
    }
}

void HotCues::loopbMouseDown(DeckControls& d)
{
    threads::uiThreadOnly();
    carga* p = d.player();
    // Loop out mirrors loop in, except that lighting it calls loopmas and also lights loop in.
    if (tagOf(d.loopb) == 1) {
        tag(d.loopb, 0);
        if (p) p->loopexit();
    } else {
        tag(d.loopb, 1);
        if (p) p->loopmas();
        tag(d.loopa, 1);
    }
}

void HotCues::loopreloopMouseDown(DeckControls& d)
{
    threads::uiThreadOnly();
    carga* p = d.player();
    if (p) p->loopexit();
    // After loopexit, both loop buttons show whether the player still loops; when nothing loops,
    // the selected length is cleared.
    const int lit = looping(p) ? 1 : 0;
    tag(d.loopa, lit);
    tag(d.loopb, lit);
    if (!lit && d.loop > 0) d.loop = 0;
}

void HotCues::loopLengthMouseDown(DeckControls& d, int n)
{
    threads::uiThreadOnly();
    carga* p = d.player();
    // Requires a player whose record has tag[0] of at least 40, and a length from 1 to 8.
    if (!p || p->basseqfx->tag[0] < 40 || n < 1 || n > 8) return;
    DeckFlags(d.state, d.deck).lo = n;
    ButtonView* sender = d.looplength[size_t(n - 1)];
    if (n == d.loop) showDown(sender, true);
    else d.loop = n;
    tag(d.loopa, 1);
    tag(d.loopb, 1);
    // Each length button shows pressed when its own Tag equals d.loop, so the buttons' Tags must
    // hold their numbers 1 .. 8.
    for (ButtonView* b : d.looplength) showDown(b, tagOf(b) == d.loop);
    // Example: n 5 passes 4 beats to loop4. The sender is then shown pressed again, and reloop
    // goes dark if a loop runs.
    p->loop4(beatsOf(n));
    showDown(sender, true);
    if (looping(p)) tag(d.loopreloop, 0);
}

void HotCues::loopLengthMouseUp(DeckControls& d, int n)
{
    threads::uiThreadOnly();
    if (n >= 1 && n <= 8) showDown(d.looplength[size_t(n - 1)], true);
}

void HotCues::lucescues()
{
    threads::uiThreadOnly();
    for (DeckControls* d : {&a_, &b_}) {
        carga* p = d->player();
        if (!p) continue;
        // A 0 gives the empty look, otherwise B 0 gives the hot cue look, otherwise the hot loop
        // look. Negative A or a missing button is skipped, and the graphic is set only when it
        // differs.
        for (int n = 1; n <= 6; ++n) {
            ButtonView* b = d->cue[size_t(n - 1)];
            const double A = p->basseqfx->tag[n], B = p->basseqfx->tag[n + 6];
            if (!b || A < 0) continue;
            const QString g = cueGraphic(d->deck, n, A == 0 ? 0 : B == 0 ? 1 : 2);
            if (b->graphicName() != g) b->setGraphicName(g);
        }
    }
}

void HotCues::lucesloop()
{
    threads::uiThreadOnly();
    for (DeckControls* d : {&a_, &b_}) {
        // Loop in, loop out and reloop show pressed for any non-zero Tag.
        for (ButtonView* b : {d->loopa, d->loopb, d->loopreloop}) showDown(b, tagOf(b) != 0);
        for (size_t i = 0; i < d->looplength.size(); ++i)
            showDown(d->looplength[i], tagOf(d->looplength[i]) == d->loop);
    }
}
