// Marks the threads that render in real time (device callbacks, the no-sound clock): a
// decoder never makes them wait for its background decode.
//
// In test and sanitizer builds (OSTREL_RT_CHECKS in the environment, or a sanitizer build)
// the calls that may block for long abort on such a thread: sound::lock taken fresh, a wait
// for a background decode, opening a file, destroying a stream, joining a thread, flushing an
// encoder. The render's own take of the graph lock, and calls from sync and DSP callbacks on
// the thread that holds it, stay allowed.
#pragma once

#include <cstdlib>
#include <source_location>

namespace sound {

inline thread_local bool renderingInRealTime = false;

// Marks code that another layer hands to the sound layer to run on an audio thread: a sync, a
// DSP, an input's record callback. Such code never blocks, allocates, frees, does I/O, logs,
// touches a Qt object or takes a lock that a non-real-time thread can hold; what it changes is
// atomic or handed over without a lock. The wrapper changes nothing at run time: it says so
// where the code is handed over (grep onAudioThread for every such place).
template <class F>
F onAudioThread(F code)
{
    return code;
}

bool realTimeChecks();
// Aborts when checks are on and this is an audio thread, writing to stderr `what` was done and
// the caller's file, line and function (`where`, filled in at the call). Nothing is formatted
// or allocated unless it aborts.
void forbidOnAudioThread(const char* what, std::source_location where = std::source_location::current());

}  // namespace sound
