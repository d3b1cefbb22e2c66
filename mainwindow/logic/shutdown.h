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

class ShutDown {
public:
    enum class Question { none, loaded, playing };
    static Question closeQuestion(const QString& artist1, const QString& artist2, bool playing1, bool playing2);
    static QString questionText(Question q);
    static QString questionCaption() { return QStringLiteral("Warning "); }

    // The steps, each the window's, in their order: the window implements them.
    class Host {
    public:
        virtual ~Host() = default;
        virtual void restoreSleep() = 0;         // the saved power state back
        virtual void stopMainLoop() = 0;         // MainRunning := False, the loop's timer stopped
        virtual void stopTimers() = 0;           // Timer1, Timer2, Timer3, timer4, Timer5, Tscratch
        virtual void hidInputsOff() = 0;         // every HID driver's input off
        virtual void finishLoads() = 0;          // the loads under way joined; boxes answer at once
        virtual void stopMeters() = 0;           // the needle meters' peak-fall timers
        virtual void midiLightsOff() = 0;        // every MIDI light off; controller 1 not initialised
        virtual void stopEngineTick() = 0;       // the engine's 5 ms tick
        virtual void graboconfig() = 0;          // the settings row written
        virtual void freeHid() = 0;              // the HID drivers freed
        virtual void fatalFromHere() = 0;        // exceptions end the program from here on
        virtual void activatescreensaver() = 0;  // the system may sleep again
        virtual void desinit() = 0;              // the engine and the sound layer shut down
    };

    explicit ShutDown(Host& steps) : steps_(steps) {}

    // FormClose: the steps in order; false when shut-down had already run.
    bool FormClose();
    bool begun() const { return begun_; }

private:
    Host& steps_;
    bool begun_ = false;
};
