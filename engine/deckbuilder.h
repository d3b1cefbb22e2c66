// The one place deck players are made: deck A, deck B and the two samplers of the window, and
// every deck a test rig or a benchmark plays. A deck leaves here with what it works with (its
// message box, the library, the peaks workers, its speed slider and progress bar) and with the
// settings it carries before its first load: the bend (70 on deck A, 60 on deck B), the pitch
// range of the configuration, device 0, its display width and zoom. The fields that hold them
// stay the deck's own; nothing else writes them at build time.
#pragma once

#include <memory>

#include "engine/cargaasio.h"

class audiobase;

namespace deckbuilder {

// The bend of deck `ncarga`: 70 on deck A, 60 on deck B, none on the samplers.
int bend(int ncarga);

// Deck `ncarga` (1 deck A, 2 deck B, 3 and 4 the samplers) of the class `Deck`, made with its
// collaborators and its settings (carga's constructor).
template <class Deck = cargaasio>
std::unique_ptr<Deck> build(int ncarga, const DeckParts& parts, const DeckShown& shown)
{
    return std::make_unique<Deck>(ncarga, parts, shown);
}

// Hands the four decks to the engine as its carga1 .. carga4.
void attach(audiobase& engine, carga* deckA, carga* deckB, carga* sampler3, carga* sampler4);

}  // namespace deckbuilder
