// Something due once a period of a clock: the visual step's display frames, the overview's
// redraws, the spectrum meters' level takes. The ends of the periods stay on the grid laid
// from the start, so the average rate is the period's whatever the times the caller asks at;
// periods that went by unasked are counted but not made up.
#pragma once

#include <algorithm>
#include <cstdint>

class Cadence {
public:
    explicit Cadence(int64_t periodNs) : period_(std::max<int64_t>(periodNs, 1)) {}

    // Starts the grid at `now`: the first period ends at now + period, or at now when `atOnce`.
    void start(int64_t now, bool atOnce = false)
    {
        started_ = true;
        next_ = atOnce ? now : now + period_;
        ends_ = 0;
    }
    // A new period, the grid started again at `now` (due at once).
    void restart(int64_t periodNs, int64_t now)
    {
        period_ = std::max<int64_t>(periodNs, 1);
        start(now, true);
    }
    // True when a period has ended since the last true. The first call starts the grid (false).
    bool due(int64_t now)
    {
        if (!started_) {
            start(now);
            return false;
        }
        if (now < next_) return false;
        const int64_t passed = (now - next_) / period_ + 1;
        ends_ += passed;
        next_ += passed * period_;
        return true;
    }
    bool started() const { return started_; }
    // Ends of periods since the start (those not asked for included).
    int64_t ends() const { return ends_; }
    // When the next period ends.
    int64_t next() const { return next_; }
    int64_t period() const { return period_; }

private:
    int64_t period_;
    int64_t next_ = 0;
    int64_t ends_ = 0;
    bool started_ = false;
};
