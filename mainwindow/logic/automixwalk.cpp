#include "mainwindow/logic/automixwalk.h"

#include <algorithm>

#include "engine/carga.h"
#include "mainwindow/logic/deckcontrols.h"
#include "mainwindow/logic/labelview.h"
#include "mainwindow/logic/loadsource.h"
#include "mainwindow/logic/songgrid.h"
#include "platform/sys/threadrules.h"

AutomixWalk::AutomixWalk(DeckControls& deckA, DeckControls& deckB, LoadSource& source, Host& host)
    : a_(deckA), b_(deckB), source_(source), host_(host)
{
}

int AutomixWalk::number(const QString& text)
{
    threads::uiThreadOnly();
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : 0;
}

QString AutomixWalk::threeDigits(int n) { return QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')); }

int AutomixWalk::orderAt(int r) const
{
    if (!playlist || r < 1 || r >= playlist->rowCount()) return -1;
    bool ok = false;
    const int n = playlist->cell(gridcol::order, r).trimmed().toInt(&ok);
    return ok ? n : -1;
}

int AutomixWalk::rowOf(int order) const
{
    if (!playlist) return 0;
    for (int r = 1; r < playlist->rowCount(); ++r)
        if (orderAt(r) == order) return r;
    return 0;
}

bool AutomixWalk::stop(SongGrid* restore)
{
    threads::uiThreadOnly();
    source_.msender = restore;
    host_.automixOff();
    return false;
}

bool AutomixWalk::step(int deck, bool missingFile)
{
    threads::uiThreadOnly();
    DeckControls& d = deck == 2 ? b_ : a_;
    DeckControls& o = deck == 2 ? a_ : b_;
    carga* p = d.player();
    // a deck whose load is under way gets that track, or its load's own word when it fails; a
    // deck that plays or is paused has one: nothing is asked of it
    if (p && (p->loadpending || p->loading || p->basseqfx->Fstatus != sStop)) return false;
    SongGrid* before = source_.msender;
    if (!playlist) return stop(before);
    source_.msender = playlist;
    const int own = number(d.track->caption());
    const int theirs = number(o.track->caption());
    int& cpn = *this->cpn;
    bool& currentplayfinded = *found;

    if (currentplayfinded && p && p->dioerror) {
        if (own >= cpn) cpn = own + 1;
    } else if (missingFile) {
        if (own >= cpn) cpn = own + 1;
        if (theirs >= cpn) cpn = theirs + 1;
    } else {
        cpn = std::max(own, theirs) + 1;
    }
    currentplayfinded = false;
    const int track1 = number(a_.track ? a_.track->caption() : QString());
    const int track2 = number(b_.track ? b_.track->caption() : QString());
    if (pasafinautomix == 1) {
        cpn = track1 + 1;
        pasafinautomix = 0;
    }
    if (pasafinautomix == 2) {
        cpn = track2 + 1;
        pasafinautomix = 0;
    }

    if (const int r = rowOf(cpn)) {
        currentplayfinded = true;
        playlist->setCurrentRow(r);
    }
    const int first = orderAt(1);
    if (first < 0) return stop(before);  // an empty playlist
    if (!currentplayfinded) {
        // past the end of the playlist: from the top again
        if (missingFile) {
            pasafinautomix = deck;
            playlist->setCurrentRow(1);
            cpn = first;
        } else {
            playlist->setCurrentRow(1);
            cpn = theirs == 1 ? orderAt(2) : first;
            if (cpn < 1 || cpn >= playlist->rowCount()) return stop(before);
            playlist->setCurrentRow(cpn);
        }
    }
    // Never the entry the other deck holds or loads; nor, while there is another, the one this
    // deck just had (a wrap comes back to it while the other deck still plays the last entry, which
    // started before it): the next row that is neither.
    const int from = playlist->currentRow();
    const int rows = playlist->rowCount() - 1;
    int row = from;
    for (const bool ownToo : {true, false}) {
        row = from;
        for (int tries = 0; tries < rows && (orderAt(row) == theirs || (ownToo && orderAt(row) == own)); ++tries)
            row = row % rows + 1;
        if (orderAt(row) != theirs && !(ownToo && orderAt(row) == own)) break;
    }
    const int entry = orderAt(row);
    if (entry < 0 || entry == theirs) return stop(before);
    if (row != from) {
        playlist->setCurrentRow(row);
        cpn = entry;
    }
    ++cpn;
    // the label names the entry the deck loads from now on, so that the next step (of either
    // deck) goes on after it, however long the load takes
    d.track->setCaption(threeDigits(entry));
    host_.btnloadMouseDown(deck);
    if (LabelView* counter = deck == 2 ? laut_t2 : laut_t1)
        counter->setCaption(threeDigits(number(d.track->caption())));
    return true;
}
