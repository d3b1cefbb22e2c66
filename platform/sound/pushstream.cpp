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
    level_ = baseCushion();
    cushion_.store(level_, std::memory_order_relaxed);
}

bool PushStream::seekFrames(std::int64_t frame)
{
    if (frame < 0)
        return false;
    read_.store(written_.load(std::memory_order_acquire), std::memory_order_release);
    consumed_ = frame;
    pad_ = 0;
    readStamp_.store(0, std::memory_order_relaxed);
    primed_.store(false, std::memory_order_release);
    return true;
}

int PushStream::periodAt(const RenderCycle& c) const
{
    if (c.rate <= 0 || c.rate == rate) return c.frames;
    return int((std::int64_t(c.frames) * rate + c.rate - 1) / c.rate);
}

PushStream::Cushion PushStream::cushionFor(const RenderCycle& c) const
{
    const int base = baseCushion(), most = capacity / 2;
    if (!c.stamp) return {base, base, base / 2};
    const int mine = periodAt(c);
    const std::uint64_t pushed = pushStamp_.load(std::memory_order_acquire);
    // nothing pushed yet: the producer is taken to run where the reader does
    if (!pushed || RenderCycle::clockOf(pushed) == RenderCycle::clockOf(c.stamp))
        return {std::min(mine + kMargin, most), kMargin, kMargin};
    // two clocks: the fill at the reader's period's start wanders over the producer's period
    const int theirs = pushPeriod_.load(std::memory_order_relaxed);
    return {std::min(std::max(base, mine + theirs + kMargin), most), base + theirs, base / 2};
}

int PushStream::push(const float* in, int n)
{
    const RenderCycle& c = renderCycle;
    if (fillPending_.exchange(false, std::memory_order_acq_rel)) topUp(c);
    if (c.stamp != pushStamp_.load(std::memory_order_relaxed)) {
        writtenAtPeriod_.store(written_.load(std::memory_order_relaxed), std::memory_order_relaxed);
        pushPeriod_.store(periodAt(c), std::memory_order_relaxed);
        pushStamp_.store(c.stamp, std::memory_order_release);
    }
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

// The producer does it as it resumes: the pause it made is the one that counts, however late
// the call came.
int PushStream::fill()
{
    fillPending_.store(true, std::memory_order_release);
    return queued();
}

// Silence to where the ring would be had the producer pushed silence all along: the reader's
// cushion at the start of this period, less what the reader took in it already, with what
// this period's pushes added. Outside a device's period, the cushion less the reader's last
// read (a steady ring holds that between two reads).
void PushStream::topUp(const RenderCycle& c)
{
    static const float silence[2 * 256] = {};
    int target = 0;
    if (!c.stamp) {
        const int base = baseCushion();
        target = base - std::min(lastRead_.load(std::memory_order_relaxed), base);
    } else {
        target = cushion_.load(std::memory_order_relaxed);
        if (readStamp_.load(std::memory_order_acquire) == c.stamp)
            target -= int(read_.load(std::memory_order_acquire) - readAtPeriod_.load(std::memory_order_relaxed));
        if (pushStamp_.load(std::memory_order_relaxed) == c.stamp)
            target += int(written_.load(std::memory_order_relaxed) - writtenAtPeriod_.load(std::memory_order_relaxed));
    }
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

void PushStream::skip(int n)
{
    if (n <= 0) return;
    read_.fetch_add(std::uint64_t(n), std::memory_order_acq_rel);
    dropped.fetch_add(n, std::memory_order_relaxed);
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
    const RenderCycle& c = renderCycle;
    int count = available();
    // A producer that stopped (its deck left the mix) leaves the ring to run out: that is no
    // drift, and what it pushed last comes out as it was. Only a producer still pushing, but
    // slower than the reader takes, is made up for.
    const std::uint64_t pushed = written_.load(std::memory_order_acquire);
    const bool producing = pushed != writtenAtRead_;
    writtenAtRead_ = pushed;
    bool repeat = false;
    // The cushion is kept at the start of each period (outside a device's period, at each
    // read): whatever moment of the period the producer pushed in and however many reads the
    // reader makes, every bus it reads lags its producer by the same frames.
    if (!c.stamp || c.stamp != readStamp_.load(std::memory_order_relaxed)) {
        Cushion cu = cushionFor(c);
        if (c.stamp && keptStamp_ == c.stamp) cu.level = std::max(cu.level, kept_);
        const std::uint64_t clock = RenderCycle::clockOf(c.stamp);
        if (primed_.load(std::memory_order_relaxed) && c.stamp && clock == levelClock_ && cu.level != level_) {
            // the period changed: the lag moves by the cushion's change, for every bus alike
            if (cu.level > level_) {
                pad_ += cu.level - level_;
            } else {
                const int over = std::min(level_ - cu.level, count);
                skip(over);
                count -= over;
            }
        }
        level_ = cu.level;
        levelClock_ = clock;
        cushion_.store(level_, std::memory_order_relaxed);
        // the fill at the period's start: this period's pushes left out
        const std::uint64_t w = c.stamp && pushStamp_.load(std::memory_order_acquire) == c.stamp
                                    ? writtenAtPeriod_.load(std::memory_order_relaxed)
                                    : pushed;
        const std::uint64_t r = read_.load(std::memory_order_relaxed);
        const int start = (w > r ? int(std::min<std::uint64_t>(w - r, std::uint64_t(capacity))) : 0) + pad_;
        readAtPeriod_.store(r, std::memory_order_relaxed);
        readStamp_.store(c.stamp, std::memory_order_release);
        if (!primed_.load(std::memory_order_relaxed)) {
            // A reader that took each frame as it came would run dry at every period of a
            // producer that pushes after it: it waits for its cushion first, and starts with
            // exactly that, however much came in meanwhile.
            if (start >= level_) {
                const int over = std::min(start - level_, count);
                skip(over);
                count -= over;
                readAtPeriod_.store(read_.load(std::memory_order_relaxed), std::memory_order_relaxed);
                primed_.store(true, std::memory_order_release);
            }
        } else if (start > level_ + cu.above && producing && count > n + 1) {
            // only clocks that drift apart move the fill away for good: a whole frame dropped
            // or repeated a period brings it back (a producer that stopped leaves no drift: the
            // ring runs out as it is)
            skip(1);
            --count;
            readAtPeriod_.store(read_.load(std::memory_order_relaxed), std::memory_order_relaxed);
        } else if (start < level_ - cu.below && producing && n > 1) {
            repeat = true;
        }
    }
    if (!primed_.load(std::memory_order_relaxed)) {
        std::memset(out, 0, sizeof(float) * 2 * std::size_t(n));
        consumed_ += n;
        return n;
    }
    int given = 0;
    if (pad_ > 0) {
        given = std::min(pad_, n);
        std::memset(out, 0, sizeof(float) * 2 * std::size_t(given));
        pad_ -= given;
    }
    const int want = n - given;
    float* to = out + 2 * given;
    if (repeat && want > 1 && count >= want) {
        // running low: give want - 1 fresh frames and repeat the last one
        take(to, want - 1);
        to[2 * (want - 1)] = last_[0];
        to[2 * (want - 1) + 1] = last_[1];
        repeated.fetch_add(1, std::memory_order_relaxed);
    } else {
        const int k = std::min(want, count);
        take(to, k);
        if (k < want) {
            std::memset(to + 2 * k, 0, sizeof(float) * 2 * std::size_t(want - k));
            pad_ = 0;
            primed_.store(false, std::memory_order_release);
        }
    }
    consumed_ += n;
    lastRead_.store(n, std::memory_order_relaxed);
    return n;
}

}  // namespace sound
