// The period an audio thread renders: which clock drives it, which of that clock's periods it
// is, and how many frames a period holds at the clock's rate. A device's callback (and the
// no-sound clock's own thread) sets it around its render; every stream rendered or pushed
// there sees it. Push streams keep their cushion by it (pushstream.h).
//
// Our JACK clients all run on one server and share its frame time: a period of one client
// and the same period of another carry the same stamp, whichever of the two runs first. Any
// other device counts its own callbacks on a clock of its own.
#pragma once

#include <atomic>
#include <cstdint>

namespace sound {

struct RenderCycle {
    static constexpr int kClockShift = 48;
    static constexpr std::uint64_t kJackClock = 1;  // the JACK server's frame time

    std::uint64_t stamp = 0;  // clock << kClockShift | the period's number; 0: no device's period
    int frames = 0;           // frames of the period, at `rate`
    int rate = 0;

    static std::uint64_t clockOf(std::uint64_t stamp) { return stamp >> kClockShift; }
    static std::uint64_t make(std::uint64_t clock, std::uint64_t period)
    {
        return clock << kClockShift | (period & ((std::uint64_t(1) << kClockShift) - 1));
    }
    // a clock of its own for a device or thread that counts its periods itself (not 0, not JACK's)
    static std::uint64_t newClock()
    {
        static std::atomic<std::uint64_t> next{kJackClock + 1};
        return next.fetch_add(1, std::memory_order_relaxed);
    }
};

// the period this thread renders now
inline thread_local RenderCycle renderCycle;

// Sets this thread's period for the life of the scope, and puts back the one before.
class RenderCycleScope {
public:
    RenderCycleScope(std::uint64_t stamp, int frames, int rate) : before_(renderCycle)
    {
        renderCycle = RenderCycle{stamp, frames, rate};
    }
    ~RenderCycleScope() { renderCycle = before_; }
    RenderCycleScope(const RenderCycleScope&) = delete;
    RenderCycleScope& operator=(const RenderCycleScope&) = delete;

private:
    RenderCycle before_;
};

}  // namespace sound
