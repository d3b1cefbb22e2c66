#include "engine/deckbuilder.h"

#include "engine/audiobase.h"

namespace deckbuilder {

int bend(int ncarga) { return ncarga == 1 ? 70 : ncarga == 2 ? 60 : 0; }

void wire(carga& deck, const DeckParts& parts, const DeckShown& shown)
{
    deck.offlinerender = parts.offline;
    deck.message1 = shown.box;
    deck.mquorsql = parts.library;
    deck.creo_onda = parts.scanA;
    deck.creo_onda2 = parts.scanB;
    deck.device = 0;
    deck.valorbend = bend(deck.ncarga);
    const int range = parts.config->lpitp1.load();
    deck.tpitch = range;
    deck.maxp = 1 + range / 100.0;
    deck.minp = 1 - range / 100.0;
    deck.basseqfx->surface = shown.surface;
    deck.basseqfx->zoom = 1;
    deck.vdmcslider = shown.speed;
    deck.progress = shown.progress;
    deck.sliders = true;
}

void attach(audiobase& engine, carga* deckA, carga* deckB, carga* sampler3, carga* sampler4)
{
    engine.carga1 = deckA;
    engine.carga2 = deckB;
    engine.carga3 = sampler3;
    engine.carga4 = sampler4;
}

}  // namespace deckbuilder
