// Half-open spans [from, to) of frames or milliseconds, as the judges of audio periods and the
// machine gauge mark what was late or lost.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace spans {

struct Span {
    int64_t from = 0, to = 0;  // [from, to)
};
using Spans = std::vector<Span>;

inline bool touches(const Spans& spans, int64_t from, int64_t to)
{
    return std::any_of(spans.begin(), spans.end(), [&](const Span& s) { return s.from < to && s.to > from; });
}

// How much of [from, to) the spans cover, overlaps counted once. S has members from and to of T.
template <class S, class T>
T covered(const std::vector<S>& all, T from, T to)
{
    std::vector<S> in;
    for (const S& x : all)
        if (x.from < to && from < x.to) in.push_back({std::max(x.from, from), std::min(x.to, to)});
    std::sort(in.begin(), in.end(), [](const S& a, const S& b) { return a.from < b.from; });
    T sum = 0, reached = from;
    for (const S& x : in) {
        if (x.to <= reached) continue;
        sum += x.to - std::max(x.from, reached);
        reached = x.to;
    }
    return sum;
}

}  // namespace spans
