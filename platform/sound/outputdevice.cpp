#include "platform/sound/outputdevice.h"
#include "platform/sound/clocks.h"
#include "platform/sound/graph.h"
#include "platform/sound/nosoundclock.h"
#include "platform/sound/realtime.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include <sched.h>
#include <sys/resource.h>

namespace sound {

namespace {

// route word: bit 0 used, bit 1 paused, bit 2 mono mode, bit 3 mono stream,
// bits 8..15 first channel, bits 32..63 stream handle
constexpr std::uint64_t kUsed = 1, kPaused = 2, kMonoMode = 4, kMonoStream = 8;

std::uint64_t pack(Handle h, int first, OutputDevice::Mode mode, bool monoStream, bool paused)
{
    return kUsed | (paused ? kPaused : 0) | (mode == OutputDevice::Mode::Mono ? kMonoMode : 0) |
           (monoStream ? kMonoStream : 0) | (std::uint64_t(first & 0xFF) << 8) | (std::uint64_t(h) << 32);
}

// The callbacks' own late periods, the last kOwnLateKept of them: each slot is written whole
// before the count moves past it.
struct OwnLateSlot {
    std::atomic<std::int64_t> fromNs{0}, toNs{0};
    std::atomic<bool> wait{false};
    std::atomic<int> cpuFrom{-1}, cpuTo{-1};
    std::atomic<std::uint64_t> ranOn{0};
    std::atomic<std::int64_t> workNs{0}, periodNs{0}, movedNs{0};
    std::atomic<bool> realTime{false}, preempted{false};
};
OwnLateSlot ownLate[kOwnLateKept];
std::atomic<std::uint64_t> ownLateCount{0};

std::uint64_t cpuBit(int cpu) { return cpu >= 0 && cpu < 64 ? std::uint64_t(1) << cpu : 0; }

// `overrun`: an overrun's work, period, moves and scheduling (none for a wait)
void noteOwnLate(std::int64_t fromNs, std::int64_t toNs, bool wait, int cpuFrom, int cpuTo, std::uint64_t ranOn,
                 const OwnLate& overrun = {})
{
    const std::uint64_t n = ownLateCount.load(std::memory_order_relaxed);
    OwnLateSlot& s = ownLate[n % kOwnLateKept];
    s.fromNs.store(fromNs, std::memory_order_relaxed);
    s.toNs.store(toNs, std::memory_order_relaxed);
    s.wait.store(wait, std::memory_order_relaxed);
    s.cpuFrom.store(cpuFrom, std::memory_order_relaxed);
    s.cpuTo.store(cpuTo, std::memory_order_relaxed);
    s.ranOn.store(ranOn | cpuBit(cpuFrom) | cpuBit(cpuTo), std::memory_order_relaxed);
    s.workNs.store(overrun.workNs, std::memory_order_relaxed);
    s.periodNs.store(overrun.periodNs, std::memory_order_relaxed);
    s.movedNs.store(overrun.movedNs, std::memory_order_relaxed);
    s.realTime.store(overrun.realTime, std::memory_order_relaxed);
    s.preempted.store(overrun.preempted, std::memory_order_relaxed);
    ownLateCount.store(n + 1, std::memory_order_release);
}

// the stall tests inject: every stallEveryNs, one callback spins stallNs first
std::atomic<std::int64_t> stallNs{0}, stallEveryNs{0}, nextStallNs{0};

void stallIfAsked(std::int64_t now)
{
    const std::int64_t stall = stallNs.load(std::memory_order_relaxed);
    if (stall <= 0) return;
    std::int64_t due = nextStallNs.load(std::memory_order_relaxed);
    if (now < due) return;
    if (!nextStallNs.compare_exchange_strong(due, now + stallEveryNs.load(std::memory_order_relaxed))) return;
    while (nowNs(CLOCK_MONOTONIC) - now < stall) {
    }
}

}  // namespace

std::vector<OwnLate> ownLatePeriods()
{
    const std::uint64_t n = ownLateCount.load(std::memory_order_acquire);
    std::vector<OwnLate> out;
    for (std::uint64_t i = n > kOwnLateKept ? n - kOwnLateKept : 0; i < n; ++i) {
        const OwnLateSlot& s = ownLate[i % kOwnLateKept];
        out.push_back({s.fromNs.load(std::memory_order_relaxed), s.toNs.load(std::memory_order_relaxed),
                       s.wait.load(std::memory_order_relaxed), s.cpuFrom.load(std::memory_order_relaxed),
                       s.cpuTo.load(std::memory_order_relaxed), s.ranOn.load(std::memory_order_relaxed),
                       s.workNs.load(std::memory_order_relaxed), s.periodNs.load(std::memory_order_relaxed),
                       s.movedNs.load(std::memory_order_relaxed), s.realTime.load(std::memory_order_relaxed),
                       s.preempted.load(std::memory_order_relaxed)});
    }
    return out;
}

void stallCallbacksForTests(int ms, int everyMs)
{
    stallEveryNs.store(std::int64_t(std::max(everyMs, 0)) * 1000000);
    nextStallNs.store(nowNs(CLOCK_MONOTONIC) + std::int64_t(std::max(everyMs, 0)) * 1000000);
    stallNs.store(std::int64_t(std::max(ms, 0)) * 1000000);
}

int OutputDevice::addRoute(Handle stream, int streamChannels, int first, Mode mode, bool paused)
{
    const int needed = first + (mode == Mode::Stereo ? 2 : 1);
    if (first < 0 || needed > channels_) return -1;
    for (int i = 0; i < kMaxRoutes; ++i) {
        std::uint64_t expected = 0;
        if (routes_[i].compare_exchange_strong(expected, pack(stream, first, mode, streamChannels == 1, paused),
                                               std::memory_order_acq_rel))
            return i;
    }
    return -1;
}

void OutputDevice::removeRoute(int slot)
{
    if (slot >= 0 && slot < kMaxRoutes) routes_[slot].store(0, std::memory_order_release);
}

void OutputDevice::pauseRoute(int slot, bool paused)
{
    if (slot < 0 || slot >= kMaxRoutes) return;
    std::uint64_t r = routes_[slot].load(std::memory_order_acquire);
    while ((r & kUsed) && !routes_[slot].compare_exchange_weak(r, paused ? (r | kPaused) : (r & ~kPaused),
                                                                 std::memory_order_acq_rel)) {}
}

void OutputDevice::stats(DeviceStats& out) const
{
    out.callbacks = callbacks_.load();
    out.lateCallbacks = late_.load();
    out.lateCpuCallbacks = lateCpu_.load();
    out.renderWaits = waits_.load();
    out.longestRenderWait = double(longestWaitNs_.load()) / 1e9;
    out.frames = frames_.load();
    out.cpuSeconds = double(cpuNs_.load()) / 1e9;
    out.busySeconds = double(wallNs_.load()) / 1e9;
    out.rate = rate_;
    out.channels = channels_;
    out.latency = latency_;
    out.period = period_;
    out.lost = lost();
}

// Inside the render domain for one callback. A wait there is for another device's callback
// (never for a control thread, nor for the no-sound clock while a device hosts it).
std::int64_t OutputDevice::enter()
{
    const std::int64_t w = Graph::instance().enterRender();
    if (w > 0) {
        waits_.fetch_add(1, std::memory_order_relaxed);
        if (w > longestWaitNs_.load(std::memory_order_relaxed)) longestWaitNs_.store(w, std::memory_order_relaxed);
    }
    return w;
}

void OutputDevice::leave(int frames)
{
    NoSoundClock::instance().host(this, frames, rate_);
    Graph::instance().leaveRender();
}

std::uint64_t OutputDevice::stampOf(std::uint64_t shared)
{
    ++periods_;
    return shared ? shared : RenderCycle::make(clock_, periods_);
}

void OutputDevice::render(float* out, int frames, std::uint64_t stamp)
{
    const RenderCycleScope cycle(stampOf(stamp), frames, rate_);
    const std::int64_t wall0 = nowNs(CLOCK_MONOTONIC), cpu0 = nowNs(CLOCK_THREAD_CPUTIME_ID);
    const int cpuFrom = sched_getcpu();
    // the kernel's count of the times another thread took this one's CPU (involuntary switches),
    // read only where the rules are checked (a system call a callback the program need not make)
    const bool countSwitches = realTimeChecks();
    rusage usage0{};
    if (countSwitches) getrusage(RUSAGE_THREAD, &usage0);
    stallIfAsked(wall0);
    const bool wasRealTime = renderingInRealTime;
    renderingInRealTime = true;
    RenderTrace::begin();
    const std::int64_t enter0 = nowNs(CLOCK_MONOTONIC);
    const std::int64_t waited = enter();
    const std::int64_t entered = nowNs(CLOCK_MONOTONIC);
    RenderTrace::seeCpu();
    const std::int64_t holderCpu = Graph::instance().lastSectionCpuNs();
    const int holderCpuId = Graph::instance().lastSectionCpuId();
    mix(out, frames);
    RenderTrace::seeCpu();
    leave(frames);
    renderingInRealTime = wasRealTime;
    const std::int64_t end = nowNs(CLOCK_MONOTONIC), cpuEnd = nowNs(CLOCK_THREAD_CPUTIME_ID);
    const std::int64_t wall = end - wall0, cpu = cpuEnd - cpu0;
    // its own work: a wait to enter spins on the core, but the other callback's work (or the
    // CPU that other callback lost) is not this one's. Before its section and in it, each part
    // counts at most the wall time it took, so CPU time charged late for the wait is not work.
    const std::int64_t waitCpu = waited > 0 ? Graph::lastWaitCpuNs() : 0;
    const Graph::Clocks section = Graph::sectionStart();
    std::int64_t own;
    if (section.wallNs >= wall0) {
        own = RenderTrace::work(cpuEnd - section.cpuNs, end - section.wallNs) +
              std::clamp<std::int64_t>(section.cpuNs - cpu0 - waitCpu, 0,
                                       std::max<std::int64_t>(section.wallNs - wall0 - waited, 0));
    } else {
        // a section already open on this thread when the callback began
        own = RenderTrace::work(cpu - waitCpu, wall - waited);
    }
    const double period = double(frames) * 1e9 / rate_;
    RenderTrace::end(cpu, wall, std::int64_t(period), waited, cpuFrom);
    callbacks_.fetch_add(1, std::memory_order_relaxed);
    frames_.fetch_add(std::uint64_t(frames), std::memory_order_relaxed);
    cpuNs_.fetch_add(std::uint64_t(cpu), std::memory_order_relaxed);
    wallNs_.fetch_add(std::uint64_t(wall), std::memory_order_relaxed);
    if (double(wall) > period) late_.fetch_add(1, std::memory_order_relaxed);
    // its own work passed the period, and it was late
    if (double(own) > period && double(wall) > period) {
        lateCpu_.fetch_add(1, std::memory_order_relaxed);
        OwnLate o;
        o.workNs = own;
        o.periodNs = std::int64_t(period);
        o.movedNs = RenderTrace::movedNs();
        rusage usage{};
        if (countSwitches) {
            getrusage(RUSAGE_THREAD, &usage);
            o.preempted = usage.ru_nivcsw > usage0.ru_nivcsw;
        }
        const int policy = sched_getscheduler(0) & ~SCHED_RESET_ON_FORK;
        o.realTime = policy == SCHED_FIFO || policy == SCHED_RR;
        noteOwnLate(wall0, end, false, cpuFrom, sched_getcpu(), RenderTrace::cpusSeen(), o);
    } else if (waited > 0 && double(entered - enter0) > period / 2 && double(holderCpu) > period / 2) {
        // the audio thread inside before us worked that long there: not a preemption of it (a
        // callback that found the domain free waited for nobody: the section before was its
        // own last one, or ended before it came)
        noteOwnLate(enter0, entered, true, holderCpuId, holderCpuId, 0);
    }
}

void OutputDevice::idle(int frames, std::uint64_t stamp)
{
    const RenderCycleScope cycle(stampOf(stamp), frames, rate_);
    const bool wasRealTime = renderingInRealTime;
    renderingInRealTime = true;
    enter();
    leave(frames);
    renderingInRealTime = wasRealTime;
}

void OutputDevice::beginCallbacks()
{
    // the callbacks reach the clock in leave(): it is made here, off the audio thread
    NoSoundClock::instance();
    if (!callingBack_.exchange(true)) Graph::instance().beginRendering();
}

void OutputDevice::endCallbacks()
{
    if (callingBack_.exchange(false)) {
        NoSoundClock::instance().unhost(this);
        Graph::instance().endRendering();
    }
}

void OutputDevice::mix(float* out, int frames)
{
    const int chans = channels_;
    std::memset(out, 0, sizeof(float) * size_t(frames) * size_t(chans));
    if (held_.load(std::memory_order_acquire)) return;
    for (auto& slot : routes_) {
        const std::uint64_t r = slot.load(std::memory_order_acquire);
        if (!(r & kUsed) || (r & kPaused)) continue;
        const Handle h = Handle(r >> 32);
        const int first = int((r >> 8) & 0xFF);
        const bool monoMode = r & kMonoMode, monoStream = r & kMonoStream;
        for (int done = 0; done < frames;) {
            const int n = std::min(kScratchFrames, frames - done);
            if (renderFloat(h, scratch_, n) < 0) break;
            float* o = out + size_t(done) * chans + first;
            const float* s = scratch_;
            if (monoStream && monoMode) {
                for (int i = 0; i < n; ++i, o += chans) o[0] += s[i];
            } else if (monoStream) {
                for (int i = 0; i < n; ++i, o += chans) { o[0] += s[i]; o[1] += s[i]; }
            } else if (monoMode) {
                for (int i = 0; i < n; ++i, o += chans, s += 2) o[0] += 0.5f * (s[0] + s[1]);
            } else {
                for (int i = 0; i < n; ++i, o += chans, s += 2) { o[0] += s[0]; o[1] += s[1]; }
            }
            done += n;
        }
    }
}

}  // namespace sound
