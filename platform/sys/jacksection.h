// Calls into libjack that open or close a client (PortAudio's start and end among them, for its
// JACK host) go through JACK's shared metadata database, whose locks lie in memory shared by
// every JACK client of the user. A process that ends inside such a call leaves a lock held for
// good, and from then on every JACK client of that user, of any program, waits forever as it
// opens. A jacksection::Section marks such a call on the thread making it. A SIGTERM, SIGINT or SIGHUP
// ends the program as before (at once, as the signal's own action), except that it first waits
// for the sections under way to end, at most 2 s.
#pragma once

#include <csignal>

namespace jacksection {

// Installs the waits; once, from main, before any thread starts.
void holdEndingSignalsOutsideSections();

// While it lives, the thread it was made on is inside a section: the ending signals are held
// back from that thread (their wait runs on another one), and an ending signal waits for it.
class Section {
public:
    Section();
    ~Section();
    Section(const Section&) = delete;
    Section& operator=(const Section&) = delete;

private:
    sigset_t before_;  // the thread's signal mask before
};

}  // namespace jacksection
