// What a deck player is built with: the parts the four decks share and what the host shows of
// one deck. The deck takes both in its constructor (through the deck builder, engine/deckbuilder.h).
#pragma once

class DeckLibrary;
class DeckMessageBox;
class PeaksWorker;
class ProgressView;
class SpeedSlider;
struct PSoundConfig;

// What the four decks share: a deck cannot work without any of them, so each is a reference and
// a deck cannot be built without all of them bound.
struct DeckParts {
    PSoundConfig& config;  // the engine's live configuration
    DeckLibrary& library;  // where a deck's tick saves the track's values
    PeaksWorker& scanA;    // deck A's peaks and tempo worker
    PeaksWorker& scanB;    // deck B's
    bool offline = false;  // the caller pulls CMaster instead of playing it on a device
};

// What the host shows of one deck. Its message box is bound (a failed load must be told); the
// speed slider and the progress bar are optional: the samplers have neither.
struct DeckShown {
    DeckMessageBox& box;
    SpeedSlider* speed = nullptr;
    ProgressView* progress = nullptr;
    int surface = 480;  // the waveform's width in pixels
};
