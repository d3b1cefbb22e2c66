// What a deck player is built with: the parts the four decks share and what the host shows of
// one deck. The deck takes both in its constructor (through the deck builder, engine/deckbuilder.h).
#pragma once

class DeckLibrary;
class DeckMessageBox;
class PeaksWorker;
class ProgressView;
class SpeedSlider;
struct PSoundConfig;

// What the four decks share.
struct DeckParts {
    PSoundConfig* config = nullptr;  // the engine's live configuration
    DeckLibrary* library = nullptr;
    PeaksWorker* scanA = nullptr;  // deck A's peaks and tempo worker
    PeaksWorker* scanB = nullptr;  // deck B's
    bool offline = false;          // the caller pulls CMaster instead of playing it on a device
};

// What the host shows of one deck.
struct DeckShown {
    DeckMessageBox* box = nullptr;
    SpeedSlider* speed = nullptr;
    ProgressView* progress = nullptr;
    int surface = 480;  // the waveform's width in pixels
};
