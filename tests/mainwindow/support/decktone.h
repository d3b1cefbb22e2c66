// A tone loaded on a deck of the real window the way a DJ does it: a WAV file dropped on the
// deck's half of the window, waited for until the deck holds it.
#pragma once

#include "engine/audiobase.h"
#include "engine/carga.h"
#include "tests/engine/deck/deckrig.h"
#include "tests/mainwindow/support/windowrig.h"

inline bool loadTone(WindowRig& rig, int n, double seconds = 8, double hz = 440, double amp = 0.3)
{
    const QString path = rig.dir.filePath(QStringLiteral("tone%1.wav").arg(n));
    deckrig::tone(path, 44100, seconds, hz, amp);
    dropOnDeck(rig.form.get(), path, n);
    carga* p = n == 1 ? rig.form->adj->carga1 : rig.form->adj->carga2;
    return waitUntil([&] { return p->loaded && !rig.form->loader.loading(n); });
}
