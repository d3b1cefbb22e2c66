#include "platform/sound/pushstream.h"

#include <algorithm>
#include <cstring>

namespace sound {

PushStream::PushStream(int r, int ch, unsigned f, int cap)
    : Stream(Kind::Push, r, f), channels(ch), capacity(std::max(cap, 64)),
      ring_(new std::atomic<float>[std::size_t(capacity) * 2])
{
    for (std::size_t i = 0; i < std::size_t(capacity) * 2; ++i)
        ring_[i].store(0.0f, std::memory_order_relaxed);
}

bool PushStream::seekFrames(std::int64_t frame)
{
    if (frame < 0)
        return false;
    read_.store(written_.load(std::memory_order_acquire), std::memory_order_release);
    consumed_ = frame;
    primed_.store(false, std::memory_order_release);
    return true;
}

int PushStream::push(const float* in, int n)
{
    if (fillPending_.exchange(false, std::memory_order_acq_rel)) topUp();
    write(in, n);
    return queued();
}

void PushStream::write(const float* in, int n)
{
    std::uint64_t w = written_.load(std::memory_order_relaxed);
    if (n >= capacity) {
        // only the newest ring's worth can be kept: the reader skips what comes before it
        in += 2 * std::size_t(n - capacity);
        w += std::uint64_t(n - capacity);
        n = capacity;
    }
    for (int i = 0; i < n; ++i) {
        const std::size_t at = std::size_t((w + std::uint64_t(i)) % std::uint64_t(capacity)) * 2;
        ring_[at].store(in[2 * i], std::memory_order_relaxed);
        ring_[at + 1].store(in[2 * i + 1], std::memory_order_relaxed);
    }
    written_.store(w + std::uint64_t(n), std::memory_order_release);
}

// Between two reads a steady ring holds the cushion less what one read takes: the reader
// finds the cushion once the producer has pushed its next block. The producer does it, as it
// resumes: the pause it made is the one that counts, however late the call came.
int PushStream::fill()
{
    fillPending_.store(true, std::memory_order_release);
    return queued();
}

void PushStream::topUp()
{
    static const float silence[2 * 256] = {};
    const int target = startLevel() - std::min(lastRead_.load(std::memory_order_relaxed), startLevel());
    for (int missing = target - queued(); missing > 0; missing -= 256) write(silence, std::min(missing, 256));
}

int PushStream::queued() const
{
    const std::uint64_t r = read_.load(std::memory_order_acquire);
    const std::uint64_t w = written_.load(std::memory_order_acquire);
    return w > r ? int(std::min<std::uint64_t>(w - r, std::uint64_t(capacity))) : 0;
}

int PushStream::available()
{
    const std::uint64_t w = written_.load(std::memory_order_acquire);
    std::uint64_t r = read_.load(std::memory_order_relaxed);
    if (w > r + std::uint64_t(capacity)) {
        dropped.fetch_add(std::int64_t(w - r - std::uint64_t(capacity)), std::memory_order_relaxed);
        r = w - std::uint64_t(capacity);
        read_.store(r, std::memory_order_release);
    }
    return int(w - r);
}

void PushStream::take(float* out, int n)
{
    const std::uint64_t r = read_.load(std::memory_order_relaxed);
    for (int i = 0; i < n; ++i) {
        const std::size_t at = std::size_t((r + std::uint64_t(i)) % std::uint64_t(capacity)) * 2;
        out[2 * i] = ring_[at].load(std::memory_order_relaxed);
        out[2 * i + 1] = ring_[at + 1].load(std::memory_order_relaxed);
    }
    read_.store(r + std::uint64_t(n), std::memory_order_release);
    if (n > 0) {
        last_[0] = out[2 * (n - 1)];
        last_[1] = out[2 * (n - 1) + 1];
    }
}

int PushStream::produce(float* out, int n)
{
    int count = available();
    if (!primed_.load(std::memory_order_relaxed)) {
        // A reader that took each frame as it came would run dry at every block of a producer
        // on another clock: it waits for its cushion first.
        if (count < startLevel()) {
            std::memset(out, 0, sizeof(float) * 2 * std::size_t(n));
            consumed_ += n;
            return n;
        }
        // It starts with exactly its cushion, however much came in meanwhile: a ring fed a
        // block at a time holds a little more by then, a reader that started late much more.
        // So every bus a mixer reads lags its producer by the same frames, however late it
        // (re)started: the decks of a take stay together when one stops and plays again.
        if (count > startLevel()) {
            const int over = count - startLevel();
            read_.fetch_add(std::uint64_t(over), std::memory_order_acq_rel);
            count -= over;
            dropped.fetch_add(over, std::memory_order_relaxed);
        }
        primed_.store(true, std::memory_order_release);
        level_ = count;
    }
    // The fill the reader started at is the one it keeps. The blocks of producer and reader
    // move the fill around it; only clocks that drift apart move it away for good, and a whole
    // frame dropped or repeated per block brings it back.
    if (count > level_ + capacity / 4 && count > n + 1) {
        float skip[2];
        take(skip, 1);
        --count;
        dropped.fetch_add(1, std::memory_order_relaxed);
    }
    // A producer that stopped (its deck left the mix) leaves the ring to run out: that is no
    // drift, and what it pushed last comes out as it was. Only a producer still pushing, but
    // slower than the reader takes, is made up for.
    const std::uint64_t pushed = written_.load(std::memory_order_acquire);
    const bool producing = pushed != writtenAtRead_;
    writtenAtRead_ = pushed;
    const int k = std::min(n, count);
    if (k == n && producing && count < level_ - capacity / 8 && n > 1) {
        // running low: give n - 1 fresh frames and repeat the last one
        take(out, n - 1);
        out[2 * (n - 1)] = last_[0];
        out[2 * (n - 1) + 1] = last_[1];
        repeated.fetch_add(1, std::memory_order_relaxed);
    } else {
        take(out, k);
        if (k < n) {
            std::memset(out + 2 * k, 0, sizeof(float) * 2 * std::size_t(n - k));
            primed_.store(false, std::memory_order_release);
        }
    }
    consumed_ += n;
    lastRead_.store(n, std::memory_order_relaxed);
    return n;
}

}  // namespace sound
