// A library panel built as the main window builds it: a host panel of its own at a place of
// the window, the panel made with the window's setup.
#pragma once

#include <QColor>
#include <QLabel>
#include <QRect>
#include <QWidget>

#include "library/panels/librarypanel.h"
#include "library/panels/snskinplay.h"
#include "snkins/quor/tquorpanel.h"

class MainServices;
class Tmsql;

// An empty host panel at `place` of the window, as the form has it.
inline TQuorPanel* panelHost(QWidget* window, QRect place)
{
    auto* host = new TQuorPanel(window);
    host->setGeometry(place);
    host->setColor(Qt::black);
    host->init();
    host->SetShowtitle(false);
    return host;
}

// What the window hands a library panel: the library, the window, its services and its colours.
inline LibraryPanelSetup windowSetup(Tmsql& sql, QWidget& window, MainServices& main)
{
    return LibraryPanelSetup{sql,  window, main, {}, QColor(192, 192, 192), QColor(0, 0, 0), QColor(21, 21, 21),
                             true, {}};
}

// The decks' side of the Playlists panel in a rig: two hidden track labels of the window and
// decks with nothing loaded.
inline Tnskinplay::Decks idleDecks(QWidget* window)
{
    auto* a = new QLabel(window);
    auto* b = new QLabel(window);
    a->hide();
    b->hide();
    return Tnskinplay::Decks{*a, *b, [](int) { return PlaylistsLogic::DeckTrack(); }};
}

// The panel in a host of its own; `extra` is what the panel takes besides the setup (the
// Playlists panel's decks, a panel's options).
template <class Panel, class... Extra>
Panel* hostedPanel(QWidget* window, QRect place, Tmsql& sql, MainServices& main, const Extra&... extra)
{
    return new Panel(panelHost(window, place), windowSetup(sql, *window, main), extra...);
}
