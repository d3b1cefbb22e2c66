/*
 * Keeps a table of up to 64 played stream handles and, each period, renders every playing one for
 * its share of frames into a scratch buffer whose sound is dropped. Control threads fill the table
 * through start, stop and stopAll; a device callback that claims host_ pulls through host(), and a
 * detached thread in run() pulls every 10 ms when no host has beaten within kHostSilentNs. Both
 * pullers enter the graph's render domain first, so owed_ and buf_ are touched by one renderer at
 * a time. A fractional remainder per slot keeps each stream's frame count exact over many periods.
 */
#include "platform/sound/nosoundclock.h"

#include <algorithm>
#include <chrono>

#include "platform/sound/clocks.h"
#include "platform/sound/graph.h"
#include "platform/sound/realtime.h"
#include "platform/sound/rendercycle.h"
#include "platform/sound/stream.h"
#include "platform/sys/threadrules.h"

namespace sound {

namespace {

// a host whose periods stopped coming this long ago hosts no more
constexpr std::int64_t kHostSilentNs = 100000000;

}  // namespace

NoSoundClock& NoSoundClock::instance()
{
    static NoSoundClock* c = new NoSoundClock;  // lives to the end of the process
    return *c;
}

void NoSoundClock::start(Stream* s)
{
    const Handle h = s->handle;
    // A stream already in the table returns here, so rootAdded is not called twice for it.
    for (auto& p : playing_)
        if (p.load(std::memory_order_relaxed) == h) return;
    rootAdded(s);  // rendered before the clock can see it
    for (auto& p : playing_) {
        Handle none = 0;
        if (p.compare_exchange_strong(none, h)) break;
    }
    std::lock_guard<std::mutex> l(m_);
    if (!running_) {  // one clock serves the device for the life of the process
        running_ = true;
        std::thread([this] {
            threads::setName("nosound-clock");
            run();
        }).detach();
    }
    cv_.notify_all();
}

void NoSoundClock::stop(Handle h)
{
    bool found = false;
    // Every slot holding the handle is cleared, but rootDropped runs once; a zero handle matches
    // nothing.
    for (auto& p : playing_) {
        Handle mine = h;
        if (h && p.compare_exchange_strong(mine, 0)) found = true;
    }
    if (found) rootDropped(h);
}

void NoSoundClock::stopAll()
{
    for (auto& p : playing_)
        if (Handle h = p.exchange(0)) rootDropped(h);
}

bool NoSoundClock::idle() const
{
    return std::all_of(std::begin(playing_), std::end(playing_),
                       [](const std::atomic<Handle>& p) { return p.load(std::memory_order_relaxed) == 0; });
}

void NoSoundClock::pull(int frames, int rate)
{
    Graph& g = Graph::instance();
    for (int i = 0; i < kMax; ++i) {
        const Handle h = playing_[i].load(std::memory_order_acquire);
        // A slot that now holds another stream, or none, drops the fraction owed to the old one.
        if (owedTo_[i] != h) {
            owedTo_[i] = h;
            owed_[i] = 0;
        }
        if (!h) continue;
        Object* o = g.find(h);
        auto* s = o && !o->dead ? dynamic_cast<Stream*>(o) : nullptr;
        if (!s || !o->rendered.load(std::memory_order_seq_cst)) continue;
        if (s->playState.load(std::memory_order_relaxed) != State::Playing) continue;
        // For example, 441 frames at 44100 for a 22050 Hz stream owes 220.5: 220 are rendered now
        // and 0.5 is carried, so the next period renders 221.
        owed_[i] += double(frames) * double(s->rate) / double(rate);
        auto n = std::int64_t(owed_[i]);
        owed_[i] -= double(n);
        while (n > 0) {
            // Blocks stay within kBlock, which buf_ holds at two channels, and within
            // Stream::kMaxBlock.
            const int k = int(std::min<std::int64_t>(n, std::min(kBlock, Stream::kMaxBlock)));
            renderInto(s, buf_, k, true);
            n -= k;
            // A stream that died while rendering gets no more blocks this period.
            if (s->dead) break;
        }
    }
}

void NoSoundClock::host(const void* device, int frames, int rate)
{
    const void* h = host_.load(std::memory_order_acquire);
    if (h != device) {
        if (h) return;  // another device hosts
        // Only a free host_ is claimed; if another device wins the exchange, this callback pulls
        // nothing.
        if (!host_.compare_exchange_strong(h, device, std::memory_order_acq_rel)) return;
    }
    // The beat is kept even with nothing playing, so the clock's thread keeps yielding to this
    // host.
    hostBeat_.store(nowNs(CLOCK_MONOTONIC), std::memory_order_release);
    if (idle() || rate <= 0) return;
    pull(frames, rate);
    hosted_.fetch_add(1, std::memory_order_relaxed);
}

void NoSoundClock::unhost(const void* device)
{
    const void* mine = device;
    host_.compare_exchange_strong(mine, nullptr, std::memory_order_acq_rel);
}

void NoSoundClock::stats(DeviceStats& out) const
{
    out = DeviceStats{};
    out.callbacks = periods_.load(std::memory_order_relaxed);
    out.frames = frames_.load(std::memory_order_relaxed);
    out.hostedPeriods = hosted_.load(std::memory_order_relaxed);
    out.rate = 44100;
    out.channels = 2;
}

void NoSoundClock::run()
{
    using clock = std::chrono::steady_clock;
    constexpr auto period = std::chrono::milliseconds(10);
    // 441 frames per 10 ms period.
    constexpr int kRate = 44100, kFrames = kRate / 100;
    Graph& g = Graph::instance();
    renderingInRealTime = true;
    // its own periods, on a clock of its own
    const std::uint64_t ownClock = RenderCycle::newClock();
    std::uint64_t periods = 0;
    bool counted = false;
    auto next = clock::now();
    // a host whose periods stopped coming: the clock takes over
    auto hosted = [this] {
        const void* h = host_.load(std::memory_order_acquire);
        if (!h) return false;
        if (nowNs(CLOCK_MONOTONIC) - hostBeat_.load(std::memory_order_acquire) < kHostSilentNs) return true;
        // The exchange clears host_ only if the silent host is still the one read.
        host_.compare_exchange_strong(h, nullptr, std::memory_order_acq_rel);
        return false;
    };
    for (;;) {
        if (idle()) {
            if (counted) g.endRendering();
            counted = false;
            std::unique_lock<std::mutex> l(m_);
            cv_.wait(l, [this] { return !idle(); });
            // After sleeping idle the deadlines restart from now instead of catching up the missed
            // periods.
            next = clock::now();
        }
        if (!counted) g.beginRendering();
        counted = true;
        next += period;
        // Sleeping to an absolute deadline keeps late wakeups from drifting the period.
        std::this_thread::sleep_until(next);
        if (hosted()) continue;
        g.enterRender();
        // a device may have become the host meanwhile: it pulls this period
        if (!host_.load(std::memory_order_acquire)) {
            // Periods stamped on the clock's own counter, with the fixed period and rate.
            const RenderCycleScope cycle(RenderCycle::make(ownClock, ++periods), kFrames, kRate);
            pull(kFrames, kRate);
            periods_.fetch_add(1, std::memory_order_relaxed);
            frames_.fetch_add(kFrames, std::memory_order_relaxed);
        }
        g.leaveRender();
    }
}

}  // namespace sound
