/*
 * Decides the close question from the two decks' artist labels and play states, and runs the
 * host's shut-down steps once, in a fixed order.
 */
#include "mainwindow/logic/shutdown.h"
#include "platform/sys/threadrules.h"

ShutDown::Question ShutDown::closeQuestion(const QString& artist1, const QString& artist2, bool playing1,
                                           bool playing2)
{
    threads::uiThreadOnly();
    const QString empty = QStringLiteral("No Song");
    // Both decks reading "No Song" means no question, even if a deck reports that it plays.
    if (artist1 == empty && artist2 == empty) return Question::none;
    return playing1 || playing2 ? Question::playing : Question::loaded;
}

QString ShutDown::questionText(Question q)
{
    threads::uiThreadOnly();
    switch (q) {
    case Question::playing: return QStringLiteral("The music is playing. Are you sure to exit ? ");
    case Question::loaded: return QStringLiteral("Are you sure to close Korvanta?");
    case Question::none: break;
    }
    // Question::none gives an empty text.
    return {};
}

bool ShutDown::FormClose()
{
    threads::uiThreadOnly();
    // begun_ is set before any step runs, so a call made again from inside a step also returns
    // false.
    if (begun_) return false;
    begun_ = true;
    steps_.restoreSleep();
    steps_.stopMainLoop();
    steps_.stopTimers();
    steps_.hidInputsOff();
    // in place of pumping messages: the loads end before anything they use goes
    steps_.finishLoads();
    steps_.stopMeters();
    steps_.midiLightsOff();
    steps_.stopEngineTick();
    steps_.graboconfig();
    steps_.freeHid();
    steps_.fatalFromHere();
    steps_.activatescreensaver();
    steps_.desinit();
    return true;
}
