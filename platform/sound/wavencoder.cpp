/*
 * Carries stereo float blocks from the audio thread to a WAV file through a single-producer ring
 * of 16-bit samples. process() converts and stores what fits, counts the rest as dropped, then
 * publishes head_. drain() runs under drainMutex_, on the writer thread or in flush(). It copies
 * the head_ minus tail_ unread frames into chunk_ and writes them. start() opens the file before
 * the thread runs, and finish() wakes and joins the thread before closing the file.
 */
#include "platform/sound/wavencoder.h"

#include "platform/sound/realtime.h"
#include "platform/sys/threadrules.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace sound {

namespace {
constexpr double kRingSeconds = 4.0;

// Rounds to the nearest, ties to even, as nearbyint does in the default rounding mode: below
// 2^22, adding and taking away 1.5 * 2^23 leaves the float rounded to a whole number.
std::int16_t toPcm(float v)
{
    const float x = v * 32768.0f;
    if (!(x > -32768.0f)) return x < 0 ? -32768 : 0;  // NaN is silence
    // The clamps, by example: 1.2 gives 39321.6, which becomes 32767; -1.5 gives -49152, which
    // becomes -32768.
    if (x >= 32767.0f) return 32767;
    // Example: 0.5 gives exactly 16384; 1e-5 gives 0.32768, which the add-and-subtract rounds to
    // 0.
    return std::int16_t((x + 0x1.8p23f) - 0x1.8p23f);
}
}  // namespace

WavEncoder::WavEncoder(int rate, std::chrono::milliseconds writerPeriod)
    : rate_(rate > 0 ? rate : 44100), writerPeriod_(writerPeriod)
{
    // At 44100 Hz that is 176400 frames; ring_ and chunk_ hold two samples per frame.
    capacity_ = std::size_t(kRingSeconds * rate_);
    ring_ = std::make_unique<std::atomic<std::int16_t>[]>(capacity_ * 2);
    // chunk_ can take a full ring, so drain() never has to grow it.
    chunk_.resize(capacity_ * 2);
}

WavEncoder::~WavEncoder() { finish(); }

bool WavEncoder::start(const std::string& utf8Path)
{
    if (writer_.open(utf8Path, rate_, 2) != WavWriter::Result::Ok) {
        failed_ = true;
        return false;
    }
    // running_ is set before the thread starts, so process() stores blocks from the moment the
    // file is open.
    running_ = true;
    thread_ = std::thread([this] {
        threads::setName("wav-writer");
        writerLoop();
    });
    return true;
}

bool WavEncoder::finish()
{
    if (thread_.joinable()) {
        forbidOnAudioThread("joining a thread");
        {
            std::lock_guard<std::mutex> l(wakeMutex_);
            // quit_ is set under wakeMutex_ so the writer's wait predicate cannot miss it between
            // its check and its sleep.
            quit_ = true;
        }
        wake_.notify_one();
        // After it sees quit_, the writer makes one more pass that drains what was left in the
        // ring.
        thread_.join();
    }
    std::lock_guard<std::mutex> l(drainMutex_);
    running_ = false;
    // A close error after good writes still marks the take as failed.
    if (writer_.isOpen() && writer_.close() != WavWriter::Result::Ok) failed_ = true;
    return !failed_;
}

bool WavEncoder::flush()
{
    forbidOnAudioThread("flushing an encoder");
    std::lock_guard<std::mutex> l(drainMutex_);
    // Does nothing before start() or after finish(); it returns false only when a failure is
    // already recorded.
    if (!running_ || failed_) return !failed_;
    if (!drain()) {
        failed_ = true;
        writer_.close();
    }
    return !failed_;
}

void WavEncoder::process(float* frames, int frameCount, int)
{
    if (!running_.load(std::memory_order_relaxed) || failed_.load(std::memory_order_relaxed)) return;
    const std::uint64_t head = head_.load(std::memory_order_relaxed);
    const std::uint64_t tail = tail_.load(std::memory_order_acquire);
    // Example: with capacity 176400 and 176000 frames unread, 400 frames of room remain. A
    // 512-frame block then stores 400 frames and drops 112.
    const std::size_t room = capacity_ - std::size_t(head - tail);
    const std::size_t n = std::min<std::size_t>(room, std::size_t(frameCount));
    if (n < std::size_t(frameCount)) dropped_.fetch_add(std::size_t(frameCount) - n, std::memory_order_relaxed);
    std::size_t at = std::size_t(head % capacity_);
    for (std::size_t i = 0; i < n; ++i) {
        ring_[2 * at].store(toPcm(frames[2 * i]), std::memory_order_relaxed);
        ring_[2 * at + 1].store(toPcm(frames[2 * i + 1]), std::memory_order_relaxed);
        if (++at == capacity_) at = 0;
    }
    // The release publishes the stored samples to drain()'s acquire of head_.
    head_.store(head + n, std::memory_order_release);
}

bool WavEncoder::drain()
{
    const std::uint64_t tail = tail_.load(std::memory_order_relaxed);
    const std::uint64_t head = head_.load(std::memory_order_acquire);
    // Both counters only grow, so their difference is the unread count even after the slot index
    // wraps.
    const std::size_t n = std::size_t(head - tail);
    if (n == 0) return true;
    std::size_t at = std::size_t(tail % capacity_);
    for (std::size_t i = 0; i < 2 * n; ++i) {
        chunk_[i] = ring_[2 * at + (i & 1)].load(std::memory_order_relaxed);
        // at advances after the right-hand sample of each frame and wraps at the ring's end.
        if ((i & 1) && ++at == capacity_) at = 0;
    }
    // tail_ moves before the write, so the slots are free again even when the write fails.
    tail_.store(head, std::memory_order_release);
    return writer_.write(chunk_.data(), n) == WavWriter::Result::Ok;
}

void WavEncoder::writerLoop()
{
    for (;;) {
        // quit_ is read before the drain, so the last pass still writes everything pushed before
        // quit_ was seen.
        const bool last = quit_.load();
        {
            std::lock_guard<std::mutex> l(drainMutex_);
            if (!failed_ && !drain()) {
                failed_ = true;
                writer_.close();
            }
        }
        if (last) return;
        std::unique_lock<std::mutex> l(wakeMutex_);
        wake_.wait_for(l, writerPeriod_, [this] { return quit_.load(); });
    }
}

}  // namespace sound
