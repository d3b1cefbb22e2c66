// Hot cues and loops, and their lights lucescues / lucesloop. Deck A's and deck B's handlers
// forward to one implementation given the deck (HotCues); a hot cue or loop-length button's
// slot is its Tag.
#include "engine/audiobase.h"
#include "engine/carga.h"
#include "mainwindow/explorerpanelview.h"
#include "mainwindow/songpanelviews.h"
#include "mainwindow/logic/buttonview.h"
#include "mainwindow/tform1.h"

namespace {
// Looks the sender up by its object name; a null sender or a name with no ButtonView gives 0.
int tagOf(Tform1& w, QObject* sender)
{
    ButtonView* b = sender ? w.buttonView(sender->objectName()) : nullptr;
    return b ? b->tag() : 0;
}
}  // namespace

void Tform1::lucescues() { cues.lucescues(); }
void Tform1::lucesloop() { cues.lucesloop(); }

// clang-format off
void Tform1::cue11MouseDown(QObject* Sender, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { cues.cueMouseDown(deckA, tagOf(*this, Sender)); }
// Every one of deck B's six cue buttons is wired to this handler; the button's tag picks the slot.
void Tform1::cue21MouseDown(QObject* Sender, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { cues.cueMouseDown(deckB, tagOf(*this, Sender)); }
void Tform1::memory1MouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { cues.memoryMouseDown(deckA); }
void Tform1::memory2MouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { cues.memoryMouseDown(deckB); }
void Tform1::delete1MouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { cues.deleteMouseDown(deckA); }
void Tform1::delete2MouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { cues.deleteMouseDown(deckB); }
void Tform1::loop1aMouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { cues.loopaMouseDown(deckA); }
void Tform1::loop1bMouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { cues.loopbMouseDown(deckA); }
void Tform1::loop1reloopMouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { cues.loopreloopMouseDown(deckA); }
void Tform1::loop2aMouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { cues.loopaMouseDown(deckB); }
void Tform1::loop2bMouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { cues.loopbMouseDown(deckB); }
void Tform1::loop2reloopMouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { cues.loopreloopMouseDown(deckB); }
// Loop-length buttons r1 to r8 belong to deck A, and their tags give the length slot on both press
// and release.
void Tform1::R1MouseDown(QObject* Sender, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { cues.loopLengthMouseDown(deckA, tagOf(*this, Sender)); }
void Tform1::R1MouseUp(QObject* Sender, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { cues.loopLengthMouseUp(deckA, tagOf(*this, Sender)); }
// Buttons l1 to l8 are deck B's loop-length buttons, handled the same way.
void Tform1::l1MouseDown(QObject* Sender, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { cues.loopLengthMouseDown(deckB, tagOf(*this, Sender)); }
void Tform1::l1MouseUp(QObject* Sender, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { cues.loopLengthMouseUp(deckB, tagOf(*this, Sender)); }
// clang-format on

void Tform1::salvacues(int deck) { salvatag(deck, false); }

// Deck 2 selects deck B and any other value deck A; nothing is saved without a player, without adj
// or when the deck has no file name.
void Tform1::salvatag(int deck, bool playcount)
{
    DeckControls& d = deck == 2 ? deckB : deckA;
    carga* p = d.player();
    if (!p || !adj || d.fichero.isEmpty()) return;
    // Groups, Playlists (which stores the deck with the engine's count first), Explorer
    const int veces = deck == 2 ? adj->veces2 : adj->veces1;
    // Panels are visited in panelViews() order, groups, playlists, explorer; a panel not yet
    // created is skipped.
    for (PanelView* panel : panelViews())
        if (panel) panel->salvatag(d.fichero, *p->basseqfx, veces, playcount);
}

void WindowLogicHost::salvacues(int deck) { w_.salvacues(deck); }

void WindowLogicHost::btnplayMouseDown(DeckControls& d)
{
    // Runs the deck's play button handler as if left-clicked at (1,1) with the window as sender;
    // deck 1 goes to btnplay1, any other deck to btnplay2.
    if (d.deck == 1) w_.btnplay1MouseDown(&w_, Qt::LeftButton, Qt::NoModifier, 1, 1);
    else w_.btnplay2MouseDown(&w_, Qt::LeftButton, Qt::NoModifier, 1, 1);
}

void Tform1::wireHotcues()
{
    // the controllers press these through the buttons' own events
    const char* const deckACues[] = {"cue11", "cue12", "cue13", "cue14", "cue15", "CUE16"};
    const char* const deckBCues[] = {"cue21", "cue22", "cue23", "cue24", "cue25", "CUE26"};
    // All six cue buttons of a deck share one handler, which tells them apart by tag.
    for (const char* n : deckACues) onMouseDown(QLatin1String(n), &Tform1::cue11MouseDown);
    for (const char* n : deckBCues) onMouseDown(QLatin1String(n), &Tform1::cue21MouseDown);
    // Each deck gets eight loop-length buttons, each wired for both press and release.
    for (int i = 1; i <= 8; ++i) {
        onMouseDown(QStringLiteral("r%1").arg(i), &Tform1::R1MouseDown);
        onMouseUp(QStringLiteral("r%1").arg(i), &Tform1::R1MouseUp);
        onMouseDown(QStringLiteral("l%1").arg(i), &Tform1::l1MouseDown);
        onMouseUp(QStringLiteral("l%1").arg(i), &Tform1::l1MouseUp);
    }
    const std::pair<const char*, MouseHandler> buttons[] = {
        {"memory1", &Tform1::memory1MouseDown},         {"memory2", &Tform1::memory2MouseDown},
        {"delete1", &Tform1::delete1MouseDown},         {"delete2", &Tform1::delete2MouseDown},
        {"loop1a", &Tform1::loop1aMouseDown},           {"loop1b", &Tform1::loop1bMouseDown},
        {"loop1reloop", &Tform1::loop1reloopMouseDown}, {"loop2a", &Tform1::loop2aMouseDown},
        {"loop2b", &Tform1::loop2bMouseDown},           {"loop2reloop", &Tform1::loop2reloopMouseDown},
    };
    // Wires the memory, delete and loop buttons of both decks from the table.
    for (const auto& [name, h] : buttons) onMouseDown(QLatin1String(name), h);
}
