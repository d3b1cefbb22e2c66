// The clock the visual step keeps its cadences by: monotonic nanoseconds from an origin of the
// clock's own. The window gives the machine's steady clock; tests give one they move by hand.
#pragma once

#include <chrono>
#include <cstdint>

class FrameClock {
public:
    virtual ~FrameClock() = default;
    virtual int64_t nanoseconds() const = 0;
};

class SteadyFrameClock final : public FrameClock {
public:
    int64_t nanoseconds() const override
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};
