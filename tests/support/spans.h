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

// The parts of [from, to) the spans cover, joined where they overlap or meet, in order. S has
// members from and to of T.
template <class S, class T>
std::vector<S> joined(const std::vector<S>& all, T from, T to)
{
    std::vector<S> in;
    for (const S& x : all)
        if (x.from < to && from < x.to) in.push_back({std::max(x.from, from), std::min(x.to, to)});
    std::sort(in.begin(), in.end(), [](const S& a, const S& b) { return a.from < b.from; });
    std::vector<S> out;
    for (const S& x : in) {
        if (!out.empty() && x.from <= out.back().to) out.back().to = std::max(out.back().to, x.to);
        else out.push_back(x);
    }
    return out;
}

// How much of [from, to) the spans cover, overlaps counted once.
template <class S, class T>
T covered(const std::vector<S>& all, T from, T to)
{
    T sum = 0;
    for (const S& x : joined(all, from, to)) sum += x.to - x.from;
    return sum;
}

}  // namespace spans
