// The automix walk: which playlist entry a deck loads next when automix asks for one
// ("CARGACANCION1" when deck A reached its end or failed to load, "ECARGACANCION1" when the
// row's file was missing; deck B's words end in 2). It looks for the playlist order number after
// the decks' own (the labels track1, track2), wraps to the top past the last row, passes over
// the entry the other deck holds (and, while there is another, the deck's own last one), writes
// the entry found on the deck's label and presses the deck's LOAD on it.
//
// A deck whose load is under way, or that plays or is paused, is asked for nothing. Labels that
// are no number ("----", "New") read as 0. Every row index is checked against the grid: an empty
// or too short playlist stops automix with the load source restored, and loads nothing. UI
// thread only.
#pragma once

#include <QString>

class DeckControls;
class LabelView;
class LoadSource;
class SongGrid;

class AutomixWalk {
public:
    // What other concerns of the window own: the window implements it.
    class Host {
    public:
        virtual ~Host() = default;
        virtual void btnloadMouseDown(int deck) = 0;  // LOAD of the deck
        virtual void automixOff() = 0;                // automix off, its button up
    };

    AutomixWalk(DeckControls& deckA, DeckControls& deckB, LoadSource& source, Host& host);

    SongGrid* playlist = nullptr;        // the Playlists panel's grid
    LabelView* laut_t1 = nullptr;        // the automix panel's track counters
    LabelView* laut_t2 = nullptr;

    int CURRENTPLAYNUMBER = 0;
    bool currentplayfinded = false;
    // where the walk keeps them: its own fields, or the automix switch's, which sets them when
    // automix starts
    int* cpn = &CURRENTPLAYNUMBER;
    bool* found = &currentplayfinded;
    int pasafinautomix = 0;  // the deck whose missing-file step wrapped past the end, 0 none

    // One step for deck 1 or 2; missingFile for the "ECARGACANCION" words. Whether a load was
    // started.
    bool step(int deck, bool missingFile);

    // A label or cell read as a whole number; anything else is 0.
    static int number(const QString& text);
    static QString threeDigits(int n);

private:
    // column 1 (the order number) of row r, or -1 when r is not a row of the playlist
    int orderAt(int r) const;
    // the first row whose order number is `order`, 0 when none
    int rowOf(int order) const;
    bool stop(SongGrid* restore);
    DeckControls& a_;
    DeckControls& b_;
    LoadSource& source_;
    Host& host_;
};
