// A bounded ring of stereo frames fed by a producer and read by a mixer, on one clock or on
// two. The reader keeps a cushion: what the ring holds at the start of each of its periods,
// before that period's pushes and reads (rendercycle.h), enough to read a whole period before
// its producer pushes one. So the lag of the reader behind its producer is the cushion, however
// the two are ordered in a period and however often the reader reads in it.
//
// - Producer and reader in the periods of one clock (a device, or the JACK server our clients
//   share): the reader's period at the ring's rate and a margin. It follows the period: at the
//   first period of another length the lag moves by the cushion's change (silence given, or
//   the oldest frames dropped), the same for every bus of the reader.
// - On two clocks: both periods, the margin and the clocks' jitter; a twentieth of a second at
//   least. Outside any device's period (an offline render) a twentieth of a second, or a
//   quarter of a smaller ring.
// The reader gives silence until the ring holds its cushion (after creation, a reset, or
// running dry) and starts with exactly that, the oldest frames beyond it dropped. A producer
// that resumes (fill()) first tops the ring up with silence to where it would be had it pushed
// silence all along: its pause stays as silence, and what it pushes next lags it as much as
// the other buses of the reader. Only clocks that drift apart move the fill: the reader brings
// it back by dropping or repeating one whole frame a period (repeating only while the producer
// still pushes: a stopped producer's last frames run out as they were). A full ring drops its
// oldest frames. The ring holds what the largest period needs from the start: it never grows.
//
// Producer and reader never wait for each other: the producer (one at a time, any thread,
// the graph lock not needed) writes ahead of the frames it counts as written; the reader
// takes what was counted and, when the producer ran a whole ring ahead, skips to its newest
// frames.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/sound/rendercycle.h"
#include "platform/sound/stream.h"

namespace sound {

class PushStream : public Stream {
public:
    // the longest period a device may have, in frames at the ring's rate (8192 frames of a
    // device at half the ring's rate), and the frames the cushion keeps beyond a period
    static constexpr int kLargestPeriod = 16384;
    static constexpr int kMargin = 32;
    // room for the cushion and a period of the longest period, and for two clocks' jitter
    static int defaultCapacity(int rate) { return std::max(rate / 5, 2 * kLargestPeriod + rate / 10); }

    PushStream(int rate, int channels, unsigned flags, int capacityFrames);

    std::int64_t positionFrames() const override { return consumed_; }
    bool seekFrames(std::int64_t frame) override;  // the reader's side: empties the ring
    int bytesPerFrame() const override { return channels * 2; }
    bool waitingToStart() const override { return !primed_.load(std::memory_order_relaxed); }

    int push(const float* stereo, int frames);     // frames queued after the push
    int queued() const;
    int fill();  // before its next push the producer tops the ring up with silence to the cushion
    int cushion() const { return cushion_.load(std::memory_order_relaxed); }  // the reader's last
    // The reader's side: the cushion this stream needs in the period `c`, and the one it keeps
    // there, which a mixer reading several makes the largest any of them needs, so that all
    // lag their producers alike (one of them fed from another device's clock needs more).
    int need(const RenderCycle& c) const { return cushionFor(c).level; }
    void keep(std::uint64_t stamp, int level)
    {
        keptStamp_ = stamp;
        kept_ = level;
    }

    const int channels;
    const int capacity;
    std::atomic<std::int64_t> dropped{0};   // frames dropped (overflow or drift)
    std::atomic<std::int64_t> repeated{0};  // frames repeated (drift)

protected:
    int produce(float* out, int n) override;

private:
    // the fill the reader keeps at a period's start, and how far drift may move it either way
    struct Cushion {
        int level, above, below;
    };
    Cushion cushionFor(const RenderCycle& c) const;
    int baseCushion() const { return std::min(capacity / 4, rate / 20); }
    int periodAt(const RenderCycle& c) const;  // the period's frames at the ring's rate
    int available();  // the reader's count, after skipping what the producer overwrote
    void skip(int n);
    void take(float* out, int n);
    void write(const float* stereo, int frames);
    void topUp(const RenderCycle& c);
    std::unique_ptr<std::atomic<float>[]> ring_;
    std::atomic<std::uint64_t> written_{0};  // frames pushed since creation
    std::atomic<std::uint64_t> read_{0};     // frames taken or skipped by the reader

    // the reader's
    std::int64_t consumed_ = 0;
    std::atomic<bool> primed_{false};  // the reader has started since the ring was last empty
    int level_ = 0;                    // the cushion it keeps
    std::uint64_t levelClock_ = 0;     // the clock whose period set it (0: none)
    int pad_ = 0;                      // silence it gives before the ring's frames: a grown cushion
    std::uint64_t keptStamp_ = 0;      // the period its mixer set the cushion for (keep)
    int kept_ = 0;
    std::atomic<int> cushion_{0};                 // level_, for the producer's top-up
    std::atomic<std::uint64_t> readStamp_{0};     // the period of its last read
    std::atomic<std::uint64_t> readAtPeriod_{0};  // read_ at that period's first read
    std::atomic<int> lastRead_{0};                // frames it took last time
    std::uint64_t writtenAtRead_ = 0;             // the producer's count at its last read
    float last_[2] = {0, 0};

    // the producer's
    std::atomic<std::uint64_t> pushStamp_{0};        // the period of its last push
    std::atomic<std::uint64_t> writtenAtPeriod_{0};  // written_ before that period's first push
    std::atomic<int> pushPeriod_{0};                 // that period's frames at the ring's rate
    std::atomic<bool> fillPending_{false};
};

}  // namespace sound
