// What the engine, the kit's dialogs and the library panels need of the main window:
// the main loop flag, the Hint mailbox, the owner of their timers and the word that the
// library file is damaged. The main window
// implements it; tests use FakeMainServices (tests/support).
#pragma once

#include <QString>

class ELibraryFile;
class QObject;
class HintMailbox;

class MainServices {
public:
    virtual ~MainServices() = default;

    // Sets the main loop flag MainRunning: false pauses the main loop, true lets it run.
    // Always returns true.
    virtual bool mmain(bool flag) = 0;
    virtual bool mainRunning() const = 0;

    // The command mailbox the 50 ms tick reads; safe from any thread.
    virtual HintMailbox& hint() = 0;
    void postHint(const QString& word);

    // Owner of the engine's tick timer and message boxes (lives on the UI thread).
    virtual QObject* owner() = 0;

    // A listing found the library file damaged (UI thread). While the window starts, the start
    // fails (the error is thrown on); later the user is told once per run.
    virtual void libraryDamaged(const ELibraryFile& e) = 0;
};
