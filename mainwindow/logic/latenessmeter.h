// How late a repeating timer fires. Each fire is due one interval after the one before, so a
// fire's lateness is how much longer than the interval its gap was. Fed the fire times in
// order (milliseconds on a monotonic clock); keeps the longest, and the kLongest longest stalls
// with the time each began. No clock of its own.
#pragma once

#include <vector>

class LatenessMeter {
public:
    static constexpr int kLongest = 5;

    // One late fire: how late it came and when it was due (the stall began then).
    struct Stall {
        double lateMs = 0;
        double fromMs = 0;
    };

    explicit LatenessMeter(double intervalMs) : interval_(intervalMs) {}

    void fired(double atMs);
    // the longest lateness so far in ms; 0 before a gap was measured
    double longestMs() const { return longest_; }
    // at least one gap (two fires) was measured
    bool measured() const { return fires_ >= 2; }
    // the kLongest longest stalls (lateness above 0), longest first; of equal ones the earlier
    const std::vector<Stall>& longest() const { return stalls_; }

private:
    double interval_;
    double last_ = 0;
    double longest_ = 0;
    long fires_ = 0;
    std::vector<Stall> stalls_;
};
