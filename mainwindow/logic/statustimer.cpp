/*
 * Refreshes the main window's clock and deck displays from the decks' players on each tick, then
 * acts on the words waiting in the hint mailbox. tick sets the clock and has HotCues light the
 * loop and cue buttons. It then runs deckLights for deck A and then deck B, marks the keyboard
 * button, lets the host do the rest, and reads the mailbox last. deckLights reads one player's
 * record and shows it on that deck's buttons and labels. UI thread only.
 */
#include "mainwindow/logic/statustimer.h"

#include <QStringList>

#include "engine/audiobase.h"
#include "engine/carga.h"
#include "base/hintmailbox.h"
#include "mainwindow/logic/automixwalk.h"
#include "mainwindow/logic/buttonview.h"
#include "mainwindow/logic/deckcontrols.h"
#include "mainwindow/logic/deckflags.h"
#include "mainwindow/logic/hotcues.h"
#include "mainwindow/logic/labelview.h"
#include "platform/sys/threadrules.h"

namespace {
void text(LabelView* l, const QString& t)
{
    // Sets a label only when its text changes; a null label is skipped.
    if (l && l->caption() != t) l->setCaption(t);
}
}  // namespace

StatusTimer::StatusTimer(DeckControls& deckA, DeckControls& deckB, HintMailbox& mailbox, AutomixWalk& walk,
                         HotCues& cues, Host& host)
    : a_(deckA), b_(deckB), mailbox_(mailbox), walk_(walk), cues_(cues), host_(host)
{
}

QString StatusTimer::clockText(const QTime& t, const QLocale& locale)
{
    threads::uiThreadOnly();
    // the separator the locale puts between hours and minutes
    QString sep = QStringLiteral(":");
    // The separator is whatever lies between the hour letters and the next 'm' of the short time
    // format: "HH:mm" gives ":" and "h.mm AP" gives "."; when none is found, ":" stays.
    const QString f = locale.timeFormat(QLocale::ShortFormat);
    for (int i = 0; i < f.size(); ++i) {
        const QChar c = f[i];
        if (c == u'h' || c == u'H') {
            int j = i;
            while (j < f.size() && (f[j] == u'h' || f[j] == u'H')) ++j;
            int k = j;
            while (k < f.size() && f[k] != u'm') ++k;
            if (k > j && k < f.size()) sep = f.mid(j, k - j);
            break;
        }
    }
    // Always 24-hour, with two digits each: 9:05:03 with "." gives "09.05.03".
    const auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    return two(t.hour()) + sep + two(t.minute()) + sep + two(t.second());
}

void StatusTimer::deckLights(DeckControls& d)
{
    threads::uiThreadOnly();
    carga* p = d.player();
    if (!p) return;
    PRecord& r = *p->basseqfx;
    // headphone cue
    showDown(d.head, p->headphones);
    // The hidden headphone button follows the visible one.
    showDown(d.headhidden, isDown(d.head));
    // deck texts
    const QString bpm = r.bpm.get(), pitch = r.pitch.get();
    // An empty BPM or pitch text shows as zeros.
    text(d.lbpm, bpm.isEmpty() ? QStringLiteral("000.000") : bpm);
    text(d.lpit, pitch.isEmpty() ? QStringLiteral("00.00") : pitch);
    text(d.lelapsed, r.elapsed.get());
    text(d.lremain, r.remain.get());
    host_.meter(d.deck, r.remain.get(), r.elapsed.get());
    // reloop
    const int lit = r.loop || r.freloop ? 1 : 0;
    if (d.loopreloop->tag() != lit) d.loopreloop->setTag(lit);
    showDown(d.loopreloop, lit == 1);
    // kills
    for (ButtonView* k : {d.kh, d.kb, d.km}) showDown(k, k->tag() != 0);
    // transport
    const TBassStatus st = r.Fstatus;
    // A status other than play, pause or stop leaves the three transport buttons as they were.
    if (st == sPlay) {
        showDown(d.btnplay, true);
        showDown(d.btncue, false);
        showDown(d.btnpause, false);
    } else if (st == sPause) {
        showDown(d.btnplay, false);
        showDown(d.btnpause, true);
        showDown(d.btncue, false);
    } else if (st == sStop) {
        showDown(d.btnplay, false);
        showDown(d.btnpause, false);
        showDown(d.btncue, true);
    }
    // the play image blinks while paused, shows while playing or searching
    if (ControlView* img = d.deck == 1 ? imgplay1 : implay2; img && p->rem > 30) {
        const bool on = isDown(d.btnpause) ? host_.blink(d.deck) : isDown(d.btnplay) || p->ssearch;
        if (img->visible() != on) img->setVisible(on);
    }
    // beat match, key lock, brake, reverse
    showDown(d.match, d.deck == 1 ? d.adj.enlace1.load() : d.adj.enlace2.load());
    showDown(d.key, p->keylock);
    showDown(d.keyhidden, p->keylock);
    showDown(d.brake, p->parada);
    showDown(d.reverse, p->reversing);
    showDown(d.btnload, false);
    // hot cue modes and buttons
    showDown(d.memory, d.memorizar);
    showDown(d.delete_, d.borrar);
    // Hot cue button i is lit when cargacue is i + 1, so 0 lights none.
    for (size_t i = 0; i < d.cue.size(); ++i) showDown(d.cue[i], p->cargacue == int(i) + 1);
    // effects: beat buttons, effect buttons and the switch
    const int fx = DeckFlags(d.state, d.deck).fx;
    for (size_t i = 0; i < d.beat.size(); ++i) showDown(d.beat[i], fx == int(i) + 1);
    bool anyfx = false;
    for (ButtonView* e : {d.echo, d.flange, d.wah}) {
        // Effect buttons with Tag 1 show down, and anyfx is read back from them to light the
        // effects switch and lfx.
        showDown(e, e->tag() == 1);
        anyfx = anyfx || isDown(e);
    }
    host_.fxswitch(d.deck, anyfx);
    if (d.lfx->visible() != anyfx) d.lfx->setVisible(anyfx);
}

void StatusTimer::tick()
{
    threads::uiThreadOnly();
    text(Timet, clockText(host_.now(), locale));
    cues_.lucesloop();
    cues_.lucescues();
    deckLights(a_);
    deckLights(b_);
    showDown(VsButton3, host_.iskeyboard());
    host_.others();
    mailbox();
}

void StatusTimer::mailbox()
{
    threads::uiThreadOnly();
    // Each word acts once per tick however often it was posted; seen holds the words already
    // handled.
    QStringList seen;
    for (const QString& word : mailbox_.takeAll()) {
        // NOKEY and KEY are not acted on at once; the last of them in this batch is kept in
        // focusWord.
        if (word == QLatin1String("NOKEY") || word == QLatin1String("KEY")) {
            focusWord = word;
            continue;
        }
        if (seen.contains(word)) continue;
        seen << word;
        if (word == QLatin1String("SALVATAG1") || word == QLatin1String("SALVATAG2")) {
            host_.salvatag(word.endsWith(u'1') ? 1 : 2, false);
        } else if (word == QLatin1String("SALVAPUE1") || word == QLatin1String("SALVAPUE2")) {
            host_.salvatag(word.endsWith(u'1') ? 1 : 2, true);
        } else if (word == QLatin1String("ECARGACANCION1") || word == QLatin1String("ECARGACANCION2")) {
            walk_.step(word.endsWith(u'1') ? 1 : 2, true);
        } else if (word == QLatin1String("CARGACANCION1") || word == QLatin1String("CARGACANCION2")) {
            walk_.step(word.endsWith(u'1') ? 1 : 2, false);
        }
        // "SALVABPM" and unknown words: nothing
    }
    // focusWord is never cleared here, so once a focus word has come, followHint is called on
    // every tick.
    if (!focusWord.isEmpty()) host_.followHint(focusWord);
}
