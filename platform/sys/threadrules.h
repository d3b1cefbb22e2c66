// The program's threads by name, and the thread rules that test runs check.
//
// Every thread the program starts names itself first thing (`threads::setName`), so that
// per-thread CPU figures, debuggers and sanitizer reports tell them apart. A library that starts
// threads of its own (PortAudio, libjack, RtMidi) is called inside a `threads::ScopedName`, whose
// name the threads it starts meanwhile inherit. docs/architecture.md lists every thread.
//
// Checks (`checksOn`): OSTREL_RT_CHECKS set in the environment (and not "0"), or a sanitizer
// build. Every test runs with them; the program without.
#pragma once

#include <source_location>
#include <string>

namespace threads {

// Names the calling thread; the system keeps the first 15 characters.
void setName(const char* name);
// The calling thread's name as the system shows it.
std::string name();

// Names the calling thread for the scope and gives it back its own name at the end.
class ScopedName {
public:
    explicit ScopedName(const char* name);
    ~ScopedName();
    ScopedName(const ScopedName&) = delete;
    ScopedName& operator=(const ScopedName&) = delete;

private:
    std::string old_;
};

// Whether this run checks the thread rules.
bool checksOn();

// For the functions of a class that lives on the UI thread only, called in them as
// `threads::uiThreadOnly();`: with checks on, a call from another thread writes the caller's
// file, line and function (`where`, filled in at the call) and the thread's name to standard
// error and aborts. It passes where no application object exists (a headless test drives the
// class from its own thread).
void uiThreadOnly(std::source_location where = std::source_location::current());

}  // namespace threads
