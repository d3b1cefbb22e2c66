#include "platform/sound/nosoundclock.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "platform/sound/graph.h"
#include "platform/sound/realtime.h"
#include "platform/sound/stream.h"
#include "platform/sys/threadrules.h"

namespace sound {

NoSoundClock& NoSoundClock::instance()
{
    static NoSoundClock* c = new NoSoundClock;  // lives to the end of the process
    return *c;
}

void NoSoundClock::start(Stream* s)
{
    const Handle h = s->handle;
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

void NoSoundClock::run()
{
    using clock = std::chrono::steady_clock;
    constexpr auto period = std::chrono::milliseconds(10);
    std::vector<float> buf(std::size_t(Stream::kMaxBlock) * 2);
    Graph& g = Graph::instance();
    renderingInRealTime = true;
    bool counted = false;
    auto next = clock::now();
    for (;;) {
        if (idle()) {
            if (counted) g.endRendering();
            counted = false;
            std::unique_lock<std::mutex> l(m_);
            cv_.wait(l, [this] { return !idle(); });
            next = clock::now();
        }
        if (!counted) g.beginRendering();
        counted = true;
        next += period;
        std::this_thread::sleep_until(next);
        g.enterRender();
        for (auto& p : playing_) {
            const Handle h = p.load(std::memory_order_acquire);
            if (!h) continue;
            Object* o = g.find(h);
            auto* s = o && !o->dead ? dynamic_cast<Stream*>(o) : nullptr;
            if (!s || !o->rendered.load(std::memory_order_seq_cst)) continue;
            if (s->playState.load(std::memory_order_relaxed) != State::Playing) continue;
            int frames = std::max(1, s->rate / 100);
            while (frames > 0) {
                int k = std::min(frames, Stream::kMaxBlock);
                renderInto(s, buf.data(), k, true);
                frames -= k;
                if (s->dead) break;
            }
        }
        g.leaveRender();
    }
}

}  // namespace sound
