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

namespace sound {

inline thread_local bool renderingInRealTime = false;

// The checks are on: OSTREL_RT_CHECKS set (and not "0") in the environment, or a sanitizer build.
inline bool realTimeChecks()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    static const bool on = true;
#else
    static const bool on = [] {
        const char* v = std::getenv("OSTREL_RT_CHECKS");
        return v && *v && *v != '0';
    }();
#endif
    return on;
}
// Aborts with `what` on stderr when checks are on and this is an audio thread.
void forbidOnAudioThread(const char* what);

}  // namespace sound
