/*
 * Supplies each deck's bend amount by deck number and hands the four built decks to the engine's
 * carga1 to carga4.
 */
#include "engine/deckbuilder.h"

#include "engine/audiobase.h"

namespace deckbuilder {

int bend(int ncarga) { return ncarga == 1 ? 70 : ncarga == 2 ? 60 : 0; }

void attach(audiobase& engine, carga* deckA, carga* deckB, carga* sampler3, carga* sampler4)
{
    engine.carga1 = deckA;
    engine.carga2 = deckB;
    engine.carga3 = sampler3;
    engine.carga4 = sampler4;
}

}  // namespace deckbuilder
