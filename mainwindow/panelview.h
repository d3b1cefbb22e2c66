// What the window reaches in each of its three library panels beyond the BrowserPanel view:
// the grid widget, the tree's stepping and selection, the keyboard flag, the refresh from a
// deck and the visual step of long listings. The views of the Groups, Playlists
// (songpanelviews.h) and Explorer (explorerpanelview.h) panels implement it.
#pragma once

#include <functional>

#include "mainwindow/logic/browserpanel.h"

class PRecord;
class QWidget;
class TquorGrid;

class PanelView {
public:
    virtual ~PanelView() = default;
    virtual BrowserPanel& browser() = 0;
    virtual TquorGrid* sg() const = 0;
    virtual QWidget* tree() const = 0;  // dt
    // the tree: the next / previous node, and the selected node's action
    virtual void dtabajo() = 0;
    virtual void dtarriba() = 0;
    virtual void setselected() = 0;
    // iskeyboard: the grid's typed keys go to the keyboard map, not to the search box
    virtual void setKeyboard(bool on) = 0;
    // salvatag: the deck's values into the panel's rows of `file`, veces the engine's play
    // count of that deck. Groups and Explorer refresh BPM, time, play count and cues;
    // Playlists first stores the deck with veces in the database, then refreshes BPM, time and
    // cues, or with playcount the play count alone.
    virtual void salvatag(const QString& file, PRecord& deck, int veces, bool playcount) = 0;
    // the visual step (muevelo) that the panel's long listings and refreshes call
    virtual void setVisualStep(std::function<void()> step) = 0;
    virtual bool visualStepBound() const = 0;
};
