// The clocks the sound layer times itself by, read without a lock or an allocation (audio
// threads read them in every callback).
#pragma once

#include <cstdint>
#include <ctime>

namespace sound {

// clock's time in nanoseconds: CLOCK_MONOTONIC for wall time, CLOCK_THREAD_CPUTIME_ID for the
// calling thread's CPU time
inline std::int64_t nowNs(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

}  // namespace sound
