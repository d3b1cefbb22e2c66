// A bounded ring of stereo frames fed by a producer on one clock and read by a mixer on
// another. The reader starts once the ring holds a quarter of its capacity (after creation,
// a reset, or running dry), a cushion against both clocks' jitter, and gives silence until
// then; it starts with exactly that fill (the oldest frames beyond it dropped), and keeps the
// fill near it by dropping or repeating one whole frame per block (repeating only while the
// producer still pushes: a stopped producer's last frames run out as they were). A full ring
// drops its oldest frames.
//
// Producer and reader never wait for each other: the producer (one at a time, any thread,
// the graph lock not needed) writes ahead of the frames it counts as written; the reader
// takes what was counted and, when the producer ran a whole ring ahead, skips to its newest
// frames.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/sound/stream.h"

namespace sound {

class PushStream : public Stream {
public:
    PushStream(int rate, int channels, unsigned flags, int capacityFrames);

    std::int64_t positionFrames() const override { return consumed_; }
    bool seekFrames(std::int64_t frame) override;  // the reader's side: empties the ring
    int bytesPerFrame() const override { return channels * 2; }
    bool waitingToStart() const override { return !primed_.load(std::memory_order_relaxed); }

    int push(const float* stereo, int frames);     // frames queued after the push
    int queued() const;
    int fill();  // before its next push the producer tops the ring up with silence to the cushion

    const int channels;
    const int capacity;
    std::atomic<std::int64_t> dropped{0};   // frames dropped (overflow or drift)
    std::atomic<std::int64_t> repeated{0};  // frames repeated (drift)

protected:
    int produce(float* out, int n) override;

private:
    int available();  // the reader's count, after skipping what the producer overwrote
    void take(float* out, int n);
    int startLevel() const { return capacity / 4; }
    void write(const float* stereo, int frames);
    void topUp();
    std::unique_ptr<std::atomic<float>[]> ring_;
    std::atomic<std::uint64_t> written_{0};  // frames pushed since creation
    std::atomic<std::uint64_t> read_{0};     // frames taken or skipped by the reader
    std::int64_t consumed_ = 0;
    std::atomic<bool> primed_{false};  // the reader has started since the ring was last empty
    int level_ = 0;                    // the fill it started at
    std::atomic<int> lastRead_{0};     // frames the reader took last time
    std::uint64_t writtenAtRead_ = 0;  // the producer's count at the reader's last read
    std::atomic<bool> fillPending_{false};
    float last_[2] = {0, 0};
};

}  // namespace sound
