/*
 * Plays its source forward by reading straight through, or backward by reading the block just
 * before the source's position and reversing its frames. It uses the source's position, length and
 * seek, and only keeps a scratch block. It counts, in heldFrames, frames the source could not
 * decode yet.
 */
#include "platform/sound/reversestream.h"

#include <algorithm>

namespace sound {

ReverseStream::ReverseStream(Stream* src, unsigned f)
    : Stream(Kind::Reverse, src->rate, f | Decode), tmp_(std::size_t(kMaxBlock) * 2)
{
    source = src;
    src->owner = this;
}

ReverseStream::ReverseStream(int r, unsigned f)
    : Stream(Kind::Reverse, r, f | Decode), tmp_(std::size_t(kMaxBlock) * 2)
{
}

void ReverseStream::attach(Stream* src)
{
    source = src;
    src->owner = this;
    // Takes the source's rate, and sets freq to it.
    if (src->rate != rate) {
        rate = src->rate;
        freq.set(float(rate));
    }
}

int ReverseStream::produce(float* out, int n)
{
    const int d = dir.load(std::memory_order_relaxed);
    const std::uint64_t held = source->heldFrames;
    if (d >= 0) {
        int got = source->read(out, n);
        // At the end, with Loop, it rewinds to 0 and reads again in the same call.
        if (got == 0 && (flags & Loop) && source->lengthFrames() > 0 && source->seek(0))
            got = source->read(out, n);
        heldFrames += source->heldFrames - held;
        return got;
    }
    std::int64_t p = source->positionFrames();
    // Backward at 0 with Loop jumps to the end.
    if (p <= 0 && (flags & Loop) && source->lengthFrames() > 0) {
        source->seek(source->lengthFrames());
        p = source->positionFrames();
    }
    // For example, with p 100 and n 256, k is 100: frames 0..99 are read.
    int k = int(std::min<std::int64_t>(n, p));
    if (k <= 0)
        return 0;
    if (!source->seek(p - k))
        return 0;
    int got = source->read(tmp_.data(), k);
    // A change in heldFrames means the source gave silence for frames not decoded yet.
    if (source->heldFrames != held) {
        // the frames before p are not decoded yet: silence, staying at p until they are
        source->seek(p);
        std::fill(out, out + 2 * k, 0.0f);
        heldFrames += std::uint64_t(k);
        return k;
    }
    for (int i = 0; i < got; ++i) {
        out[2 * i] = tmp_[2 * std::size_t(got - 1 - i)];
        out[2 * i + 1] = tmp_[2 * std::size_t(got - 1 - i) + 1];
    }
    // Leaves the source at the block's start, where the next backward read ends.
    source->seek(p - k);
    return got;
}

bool ReverseStream::atEnd() const
{
    std::int64_t p = source->positionFrames();
    return dir.load(std::memory_order_relaxed) >= 0 ? p >= source->lengthFrames() : p <= 0;
}

}  // namespace sound
