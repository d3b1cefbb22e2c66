/*
 * From the second fire on, each gap is compared with the interval, tracking the longest lateness
 * and a capped, longest-first list of stalls.
 */
#include "mainwindow/logic/latenessmeter.h"

#include <algorithm>

void LatenessMeter::fired(double atMs)
{
    if (fires_++ > 0) {
        const double late = atMs - last_ - interval_;
        longest_ = std::max(longest_, late);
        if (late > 0) {
            // An equal stall goes after existing ones.
            const auto at = std::upper_bound(stalls_.begin(), stalls_.end(), late,
                                             [](double l, const Stall& s) { return l > s.lateMs; });
            if (at - stalls_.begin() < kLongest) {
                stalls_.insert(at, Stall{late, last_ + interval_});
                if (int(stalls_.size()) > kLongest) stalls_.pop_back();
            }
        }
    }
    last_ = atMs;
}
