// The close question and the shut-down order of the main window.
//
// closeQuestion: nothing to ask when both decks are empty (both artist labels read "No Song");
// "The music is playing. Are you sure to exit ? " when either deck plays; else "Are you sure to
// close Korvanta?".
//
// ShutDown runs the window's shut-down steps in their order, once: a second FormClose does
// nothing. Before the engine goes, the loads under way are waited for (joined, never by handling
// events); the deck message boxes a loading thread asks for from then on answer at once without
// being shown. Nothing here pumps events or sleeps. UI thread only.
#pragma once

#include <QString>

#include "mainwindow/logic/seam.h"

class ShutDown {
public:
    enum class Question { none, loaded, playing };
    static Question closeQuestion(const QString& artist1, const QString& artist2, bool playing1, bool playing2);
    static QString questionText(Question q);
    static QString questionCaption() { return QStringLiteral("Warning "); }

    // The steps, each the window's, in their order.
    struct Steps {
        Seam<void()> restoreSleep{"ShutDown::restoreSleep"};        // the saved power state back
        Seam<void()> stopMainLoop{"ShutDown::stopMainLoop"};        // MainRunning := False, the loop's timer stopped
        Seam<void()> stopTimers{"ShutDown::stopTimers"};            // Timer1, Timer2, Timer3, timer4, Timer5, Tscratch
        Seam<void()> hidInputsOff{"ShutDown::hidInputsOff"};        // every HID driver's input off
        Seam<void()> finishLoads{"ShutDown::finishLoads"};          // the loads under way joined; boxes answer at once
        Seam<void()> stopMeters{"ShutDown::stopMeters"};            // the needle meters' peak-fall timers
        Seam<void()> midiLightsOff{"ShutDown::midiLightsOff"};      // every MIDI light off; controller 1 not initialised
        Seam<void()> stopEngineTick{"ShutDown::stopEngineTick"};    // the engine's 5 ms tick
        Seam<void()> graboconfig{"ShutDown::graboconfig"};          // the settings row written
        Seam<void()> freeHid{"ShutDown::freeHid"};                  // the HID drivers freed
        Seam<void()> fatalFromHere{"ShutDown::fatalFromHere"};      // exceptions end the program from here on
        Seam<void()> activatescreensaver{"ShutDown::activatescreensaver"};  // the system may sleep again
        Seam<void()> desinit{"ShutDown::desinit"};                  // the engine and the sound layer shut down
    };
    Steps steps;

    // FormClose: the steps in order; false when shut-down had already run.
    bool FormClose();
    bool begun() const { return begun_; }

private:
    bool begun_ = false;
};
