// An engine with no deck players and no outputs, for the deck and mixer controls of tests whose
// handlers never reach a deck: the controls are made with it as the window makes them with its
// own. Its messages are kept in `messages`.
#pragma once

#include <QStringList>

#include "controllers/dispatch/controllervalues.h"
#include "engine/audiobase.h"
#include "tests/engine/deck/deckfakes.h"
#include "tests/support/fakemainservices.h"

struct IdleEngine {
    FakeMainServices services;
    FakeLibrary library;
    FakeMessageBox box;
    QStringList messages;
    audiobase engine{services, library, box, [this](const QString& text) { messages << text; }};
    ControllerValues values;
};
