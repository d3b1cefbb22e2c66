/*
 * Keeps the shared state of the sound graph between control threads and audio threads. Control
 * threads hold GraphMutex and queue Commands with post(); when the outermost hold ends, they go as
 * one numbered Batch onto a lock-free stack, which an audio thread applies oldest first on
 * entering the render domain, where only one audio thread is inside at a time. Objects live in a
 * slot table whose handles carry a generation. Removed or retired objects are deleted after the
 * hold or by a reaper thread that waits until renderSeq_ shows no section that could still see
 * them. Holds and render sections are also timed for benchmarks.
 */
#include "platform/sound/graph.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>

#include <sched.h>
#include <sys/resource.h>

#include "platform/sound/clocks.h"
#include "platform/sound/realtime.h"
#include "platform/sys/threadrules.h"

namespace sound {

namespace {

// How deep this thread is in GraphMutex holds: only the step from 0 to 1 starts a hold's timing
// and upkeep, and only the step back to 0 ends them.
thread_local int holds = 0;
thread_local int tlRenderNesting = 0;  // this thread's sections inside the render domain
thread_local std::int64_t tlSectionCpu0 = 0;   // this thread's CPU time when its section began
thread_local std::int64_t tlSectionWall0 = 0;  // and the wall clock then
thread_local std::int64_t tlWaitCpu = 0;       // the CPU time its last wait to enter took
// Clocks read when the outermost timed hold began.
thread_local std::int64_t holdStartCpu = 0, holdStartWall = 0;
thread_local bool holdTimed = false;  // the outermost hold began while timing was on
// The return address of the call that took the outermost hold, reported to Timing::hold.
thread_local const void* holdSite = nullptr;
thread_local std::vector<Retired*> dying;  // what this thread destroys after its hold
// The Timing that control holds and render waits report to; null turns that timing off.
std::atomic<GraphMutex::Timing*> timingNow{nullptr};

// A spin-wait hint on x86 and aarch64; on other targets it compiles to nothing and the spin in
// enterRender is a plain busy loop.
void cpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Pushes the chain first..last onto a lock-free stack.
template <class T, class Next>
void pushChain(std::atomic<T*>& top, T* first, T* last, Next next)
{
    // Pushes a whole linked chain in one compare-exchange: last is pointed at the current top and
    // the CAS retries whenever the top moved. The release pairs with the consumers' acquire
    // exchange, so they see the links. Readers get the newest push first.
    T* old = top.load(std::memory_order_relaxed);
    do {
        next(last) = old;
    } while (!top.compare_exchange_weak(old, first, std::memory_order_release, std::memory_order_relaxed));
}

}  // namespace

bool realTimeChecks() { return threads::checksOn(); }

void forbidOnAudioThread(const char* what, std::source_location where)
{
    // Prints what broke the rule and the caller's location, then aborts, but only while
    // renderingInRealTime is set and the checks are on.
    if (renderingInRealTime && realTimeChecks()) {
        std::fprintf(stderr, "real-time rule broken on an audio thread: %s in %s (%s:%u)\n", what,
                     where.function_name(), where.file_name(), unsigned(where.line()));
        std::abort();
    }
}

// ---- the control threads' lock

void GraphMutex::setTiming(Timing* t) { timingNow.store(t); }
GraphMutex::Timing* GraphMutex::timing() { return timingNow.load(std::memory_order_acquire); }

// A hold by a control thread is timed only when timing was on as it began.
void GraphMutex::startHold(Timing* t, const void* site)
{
    // Never timed while renderingInRealTime is set, so render sections are not counted as control
    // holds.
    holdTimed = t && !renderingInRealTime;
    if (holdTimed) {
        holdSite = site;
        holdStartWall = nowNs(CLOCK_MONOTONIC);  // the CPU time read inside the wall time
        holdStartCpu = nowNs(CLOCK_THREAD_CPUTIME_ID);
    }
}

int GraphMutex::holdsHere() { return holds; }

// The site recorded is the caller of lock(), not lock() itself.
void GraphMutex::lock() { lockFrom(__builtin_return_address(0)); }

void GraphMutex::lockFrom(const void* site)
{
    // m_ is locked at every level of nesting and unlock() releases it once per level.
    m_.lock();
    // Only the outermost hold starts timing and the control upkeep; the upkeep is skipped while
    // renderingInRealTime is set.
    if (holds++ == 0) {
        startHold(timingNow.load(std::memory_order_acquire), site);
        if (!renderingInRealTime)
            Graph::instance().beginControl();
    }
}

bool GraphMutex::try_lock()
{
    // A failed try leaves holds untouched.
    if (!m_.try_lock())
        return false;
    if (holds++ == 0) {
        startHold(timingNow.load(std::memory_order_acquire), __builtin_return_address(0));
        if (!renderingInRealTime)
            Graph::instance().beginControl();
    }
    return true;
}

void GraphMutex::unlock()
{
    // Inner levels only release their own lock of m_.
    if (--holds > 0) {
        m_.unlock();
        return;
    }
    Graph& g = Graph::instance();
    // Sends the hold's queued commands to the render and collects the objects this thread must
    // delete into dying.
    g.endControl(dying);
    // Reported only if timing is still on and was on when the hold began.
    if (Timing* t = timingNow.load(std::memory_order_acquire); t && holdTimed) {
        const std::int64_t cpu = nowNs(CLOCK_THREAD_CPUTIME_ID) - holdStartCpu;
        t->hold(cpu, nowNs(CLOCK_MONOTONIC) - holdStartWall, holdSite);
    }
    holdTimed = false;
    m_.unlock();
    // Deletion runs after m_ is released. Swapping into a local first means a destructor that
    // takes and drops the lock itself finds dying empty, not the vector being walked.
    if (!dying.empty()) {
        std::vector<Retired*> d;
        d.swap(dying);
        for (Retired* o : d)
            delete o;
        d.clear();
        d.swap(dying);  // keep the capacity for next time
    }
}

// ---- the render's timing (benchmark)

namespace {

// Non-null turns on the per-section trace in RenderTrace::begin.
std::atomic<RenderTiming*> renderTimingNow{nullptr};

// One audio thread's trace of one render section: items add up CPU and wall time per handle and
// kind, and stack keeps the open scopes so time spent in a nested scope is counted only there.
struct TraceState {
    bool on = false;
    rusage start{};
    RenderTiming::Item items[RenderTiming::kItems];
    int count = 0;
    struct Frame {
        int item;
        std::int64_t cpu0, wall0, childCpu, childWall;
    };
    // Scopes deeper than 32 are not traced.
    Frame stack[32];
    int depth = 0;
};
thread_local TraceState trace;
// Bit n set when this thread was seen on CPU n during the section; CPUs 64 and up are not
// recorded.
thread_local std::uint64_t cpusSeenHere = 0;
thread_local int lastCpuHere = -1;
thread_local std::int64_t lastSeenNs = 0, movedNsHere = 0;

}  // namespace

void setRenderTiming(RenderTiming* t) { renderTimingNow.store(t, std::memory_order_release); }

bool RenderTrace::on() { return trace.on; }

// When the CPU differs from the last one seen, the time since that sighting is added to
// movedNsHere: seen on CPU 2 at 100 ns and on CPU 5 at 350 ns adds 250 ns.
void RenderTrace::seeCpu()
{
    const int cpu = sched_getcpu();
    if (cpu >= 0 && cpu < 64) cpusSeenHere |= std::uint64_t(1) << cpu;
    const std::int64_t now = nowNs(CLOCK_MONOTONIC);
    if (lastCpuHere >= 0 && cpu != lastCpuHere) movedNsHere += now - lastSeenNs;
    lastCpuHere = cpu;
    lastSeenNs = now;
}

std::uint64_t RenderTrace::cpusSeen() { return cpusSeenHere; }

std::int64_t RenderTrace::movedNs() { return movedNsHere; }

void RenderTrace::begin()
{
    cpusSeenHere = 0;
    lastCpuHere = -1;
    movedNsHere = 0;
    seeCpu();
    // The trace runs only if a RenderTiming was set when the section began.
    trace.on = renderTimingNow.load(std::memory_order_acquire) != nullptr;
    trace.count = 0;
    trace.depth = 0;
    if (trace.on) getrusage(RUSAGE_THREAD, &trace.start);
}

void RenderTrace::end(std::int64_t cpuNs, std::int64_t wallNs, std::int64_t periodNs, std::int64_t waitNs, int cpuFrom)
{
    if (!trace.on) return;
    trace.on = false;
    const int cpuTo = sched_getcpu();
    seeCpu();
    rusage now{};
    getrusage(RUSAGE_THREAD, &now);
    // Differences over the section in major and minor page faults and in voluntary and involuntary
    // context switches, plus the CPUs seen.
    const RenderTiming::Kernel kernel{now.ru_majflt - trace.start.ru_majflt, now.ru_minflt - trace.start.ru_minflt,
                                      now.ru_nvcsw - trace.start.ru_nvcsw, now.ru_nivcsw - trace.start.ru_nivcsw,
                                      cpusSeenHere};
    // Loaded again because the timing may have been removed since begin(); without one the section
    // is dropped.
    if (RenderTiming* t = renderTimingNow.load(std::memory_order_acquire))
        t->callback(cpuNs, wallNs, periodNs, waitNs, cpuFrom, cpuTo, kernel, trace.items, trace.count);
}

std::int64_t RenderTrace::work(std::int64_t cpuNs, std::int64_t wallNs)
{
    // Without a trace, the section's CPU time clamped to 0 up to its wall time.
    return trace.on ? work(trace.items, trace.count, cpuNs, wallNs)
                    : std::clamp<std::int64_t>(cpuNs, 0, std::max<std::int64_t>(wallNs, 0));
}

// Each scope's CPU time is clamped to its own wall time, and the time outside all scopes is
// clamped to the wall time left over. Scopes of cpu 3/wall 2 and cpu 1/wall 4 give 2 + 1; a
// section of cpu 10/wall 12 leaves cpu 6 against wall 6, adding 6, for 9 in all.
std::int64_t RenderTrace::work(const RenderTiming::Item* items, int count, std::int64_t cpuNs, std::int64_t wallNs)
{
    std::int64_t worked = 0, scopesCpu = 0, scopesWall = 0;
    for (int i = 0; i < count; ++i) {
        worked += std::clamp<std::int64_t>(items[i].cpuNs, 0, std::max<std::int64_t>(items[i].wallNs, 0));
        scopesCpu += items[i].cpuNs;
        scopesWall += items[i].wallNs;
    }
    return worked + std::clamp<std::int64_t>(cpuNs - scopesCpu, 0, std::max<std::int64_t>(wallNs - scopesWall, 0));
}

void RenderTrace::Scope::push(Handle h, Kind k, Handle on)
{
    // Too deep: nothing is pushed and pushed_ stays unset.
    if (trace.depth >= 32) return;
    int i = 0;
    while (i < trace.count && !(trace.items[i].handle == h && trace.items[i].kind == k)) ++i;
    if (i == trace.count) {
        if (trace.count == RenderTiming::kItems) i = RenderTiming::kItems - 1;  // the rest, summed into the last
        else trace.items[trace.count++] = RenderTiming::Item{h, k, on, 0, 0};
    }
    trace.stack[trace.depth++] = {i, nowNs(CLOCK_THREAD_CPUTIME_ID), nowNs(CLOCK_MONOTONIC), 0, 0};
    pushed_ = true;
}

// A scope keeps its elapsed time minus its children's and adds its whole elapsed time to its
// parent's child time: a parent of 10 ns with a child of 4 ns is credited 6.
void RenderTrace::Scope::pop()
{
    const TraceState::Frame f = trace.stack[--trace.depth];
    const std::int64_t cpu = nowNs(CLOCK_THREAD_CPUTIME_ID) - f.cpu0, wall = nowNs(CLOCK_MONOTONIC) - f.wall0;
    trace.items[f.item].cpuNs += cpu - f.childCpu;
    trace.items[f.item].wallNs += wall - f.childWall;
    if (trace.depth > 0) {
        trace.stack[trace.depth - 1].childCpu += cpu;
        trace.stack[trace.depth - 1].childWall += wall;
    }
}

// ---- the graph

Graph::Batch::~Batch()
{
    // Commands are deleted with their batch, which is retired after being applied.
    for (Command* c : commands)
        delete c;
}

Graph::Graph()
    : slots_(new std::atomic<Object*>[kSlots]), gens_(new std::uint16_t[kSlots])
{
    // Every slot starts empty and every generation at 1.
    for (std::uint32_t i = 0; i < kSlots; ++i) {
        slots_[i].store(nullptr, std::memory_order_relaxed);
        gens_[i] = 1;
    }
    free_.reserve(kSlots + 8192);  // never grows, not even on an audio thread that takes a sync out
    removed_.reserve(256);
    pending_.reserve(64);
    // lives as long as the process
    std::thread([this] {
        threads::setName("sound-reaper");
        reaperRun();
    }).detach();
}

Graph& Graph::instance()
{
    static Graph* g = new Graph;  // never destroyed: output threads may outlive static destructors
    return *g;
}

// Control holds and render sections count their depth separately, picked by whether this thread
// holds the mutex.
int& Graph::renderDepth() { return GraphMutex::holdsHere() > 0 ? controlDepth_ : renderDepth_; }

Handle Graph::add(Object* o)
{
    std::uint32_t idx;
    const std::size_t waiting = free_.size() - freeHead_;
    // Fresh indexes are handed out first; a freed index is reused only when more than 1024 wait or
    // the table is full.
    if (waiting > 0 && (waiting > 1024 || used_ >= kSlots)) {
        idx = free_[freeHead_++];
        // Once over 4096 entries are used up and they make more than half of free_, the used
        // prefix is erased so free_ stays within its reserve.
        if (freeHead_ > 4096 && freeHead_ * 2 > free_.size()) {
            free_.erase(free_.begin(), free_.begin() + std::ptrdiff_t(freeHead_));
            freeHead_ = 0;
        }
    } else if (used_ < kSlots) {
        idx = used_++;
    } else {
        // Takes ownership even on failure: with no slot left, o is deleted and 0 returned.
        delete o;
        return 0;
    }
    // The generation goes in the high bits: generation 3 at index 5 gives 0x30005.
    o->handle = (std::uint32_t(gens_[idx]) << 16) | idx;
    // The release publishes the object before find()'s acquire load can see it.
    slots_[idx].store(o, std::memory_order_release);
    return o->handle;
}

Object* Graph::find(Handle h) const
{
    const std::uint32_t idx = h & 0xFFFF;
    // Handle 0 and index 0 never name an object.
    if (h == 0 || idx == 0 || idx >= kSlots)
        return nullptr;
    Object* o = slots_[idx].load(std::memory_order_acquire);
    // The whole handle is compared, so a handle kept from before the index was reused gives null.
    return o && o->handle == h ? o : nullptr;
}

void Graph::unlist(Object* o)
{
    const std::uint32_t idx = o->handle & 0xFFFF;
    // Only if the slot still holds this object, so a second unlist does nothing.
    if (idx && idx < kSlots && slots_[idx].load(std::memory_order_relaxed) == o) {
        slots_[idx].store(nullptr, std::memory_order_seq_cst);
        // The generation wraps from 65535 to 1, skipping 0.
        gens_[idx] = std::uint16_t(gens_[idx] + 1 == 0 ? 1 : gens_[idx] + 1);
        free_.push_back(idx);
    }
}

// Queued until the end of the current control hold.
void Graph::destroyLater(Retired* r) { removed_.push_back(r); }

void Graph::removeFree(Object* o)
{
    unlist(o);
    o->dead = true;
    destroyLater(o);
}

// A snapshot of the objects listed at the time of the call.
std::vector<Object*> Graph::all() const
{
    std::vector<Object*> v;
    for (std::uint32_t i = 1; i < used_; ++i)
        if (Object* o = slots_[i].load(std::memory_order_relaxed))
            v.push_back(o);
    return v;
}

// ---- control holds

void Graph::beginControl() { controlUpkeep(); }

void Graph::endControl(std::vector<Retired*>& out)
{
    // The hold's commands become one batch with the next sequence number; pending_ gets a new
    // reserve after the swap.
    if (!pending_.empty()) {
        auto* b = new Batch;
        b->seq = ++posted_;
        b->commands.swap(pending_);
        pending_.reserve(64);
        pushChain(incoming_, b, b, [](Batch* x) -> Batch*& { return x->next; });
    }
    // With no audio thread applying batches, this thread applies them itself.
    if (!renderingInRealTime && posted_ > applied_.load(std::memory_order_acquire))
        drainIfIdle();
    if (removed_.empty())
        return;
    // An audio thread inside the render domain may have looked these up before they left
    // the table: they wait for it to leave.
    const std::uint64_t seq = renderSeq_.load(std::memory_order_seq_cst);
    // An odd renderSeq_ marks a section in progress. The objects then go to the reaper tagged with
    // seq | 1, which waits while renderSeq_ still equals it: read at 7 they wait until it reaches
    // 8. An audio thread sends them there too instead of deleting them.
    if (renderingInRealTime || (seq & 1)) {
        Retired* first = nullptr;
        std::uint64_t n = 0;
        for (Retired* r : removed_) {
            r->graceSeq = seq | 1;
            r->retiredNext = first;
            first = r;
            ++n;
        }
        removed_.clear();
        reap(first, n);
        return;
    }
    // No section in progress: the caller deletes them once it releases the lock.
    out.insert(out.end(), removed_.begin(), removed_.end());
    removed_.clear();
}

// Commands collect until the outermost hold ends.
void Graph::post(Command* c) { pending_.push_back(c); }

// ---- the render domain

bool Graph::inRender() { return tlRenderNesting > 0; }
int Graph::renderNesting() { return tlRenderNesting; }

std::int64_t Graph::enterRender()
{
    // Only the outermost entry takes the domain and applies batches.
    if (tlRenderNesting++ > 0) return 0;
    GraphMutex::Timing* t = renderingInRealTime ? timingNow.load(std::memory_order_acquire) : nullptr;
    bool expected = false;
    std::int64_t waited = 0, waitCpu0 = 0;
    // Test and test-and-set: 32 pause hints per round and a yield every 64 rounds.
    if (!renderHeld_.compare_exchange_strong(expected, true, std::memory_order_acquire)) {
        // another audio thread renders: renders are short, so it waits on its core, and
        // gives the core up now and then in case the other one needs it
        const std::int64_t t0 = nowNs(CLOCK_MONOTONIC);
        waitCpu0 = nowNs(CLOCK_THREAD_CPUTIME_ID);
        for (int spins = 1;; ++spins) {
            for (int i = 0; i < 32; ++i)
                cpuRelax();
            expected = false;
            if (!renderHeld_.load(std::memory_order_relaxed) &&
                renderHeld_.compare_exchange_weak(expected, true, std::memory_order_acquire))
                break;
            if (spins % 64 == 0)
                sched_yield();
        }
        // At least 1, so a wait that took no measurable time still reads as a wait.
        waited = std::max<std::int64_t>(1, nowNs(CLOCK_MONOTONIC) - t0);
        if (t) t->audioWait(waited);
    } else if (t) {
        t->audioWait(0);
    }
    // Goes odd for the section; release() and endControl read this to tell whether an audio thread
    // may be looking at the graph.
    renderSeq_.fetch_add(1, std::memory_order_seq_cst);
    tlSectionCpu0 = nowNs(CLOCK_THREAD_CPUTIME_ID);
    tlSectionWall0 = nowNs(CLOCK_MONOTONIC);
    // The CPU time the spin took.
    tlWaitCpu = waited > 0 ? tlSectionCpu0 - waitCpu0 : 0;
    // Commands take effect at the start of a section, never in the middle of one.
    applyIncoming();
    return waited;
}

std::int64_t Graph::lastWaitCpuNs() { return tlWaitCpu; }

Graph::Clocks Graph::sectionStart() { return {tlSectionCpu0, tlSectionWall0}; }

void Graph::applyIncoming()
{
    // Takes every batch at once; the stack holds them newest first.
    Batch* b = incoming_.exchange(nullptr, std::memory_order_acquire);
    if (!b)
        return;
    // The time spent applying is traced under handle 0.
    RenderTrace::Scope traced(0, Kind::None);
    Batch* fifo = nullptr;  // oldest first
    while (b) {
        Batch* next = b->next;
        b->next = fifo;
        fifo = b;
        b = next;
    }
    // Applied in posting order; each batch is retired once its commands ran, and sectionApplied_
    // ends at the last sequence number.
    for (Batch* x = fifo; x;) {
        Batch* next = x->next;
        for (Command* c : x->commands)
            c->apply();
        sectionApplied_ = x->seq;
        retire(x);
        x = next;
    }
}

void Graph::leaveRender()
{
    // Only the outermost leave publishes and releases the domain.
    if (--tlRenderNesting > 0)
        return;
    // The objects mailed during the section are published in one push for takeMail().
    if (sectionMail_) {
        Object* last = sectionMail_;
        while (last->mailNext)
            last = last->mailNext;
        pushChain(mailbox_, sectionMail_, last, [](Object* o) -> Object*& { return o->mailNext; });
        sectionMail_ = nullptr;
    }
    // Lets control threads see which batches have been applied.
    if (sectionApplied_ > applied_.load(std::memory_order_relaxed))
        applied_.store(sectionApplied_, std::memory_order_release);
    Retired* r = sectionRetired_;
    const std::uint64_t n = sectionRetiredCount_;
    sectionRetired_ = nullptr;
    sectionRetiredCount_ = 0;
    lastSectionCpuNs_.store(
        RenderTrace::work(nowNs(CLOCK_THREAD_CPUTIME_ID) - tlSectionCpu0, nowNs(CLOCK_MONOTONIC) - tlSectionWall0),
        std::memory_order_relaxed);
    lastSectionCpuId_.store(sched_getcpu(), std::memory_order_relaxed);
    // Back to even before renderHeld_ is released, so the next section makes a new odd value.
    renderSeq_.fetch_add(1, std::memory_order_seq_cst);
    renderHeld_.store(false, std::memory_order_release);
    // What the section retired is reaped only after the domain is released.
    if (r)
        reap(r, n);
}

void Graph::retire(Retired* r)
{
    // Zero: the reaper deletes it without waiting for renderSeq_.
    r->graceSeq = 0;
    r->retiredNext = sectionRetired_;
    sectionRetired_ = r;
    ++sectionRetiredCount_;
}

void Graph::mail(Object* o, unsigned flags)
{
    // Only the first mailing links the object; later flags merge into mailFlags until it is taken.
    if (o->mailFlags.fetch_or(flags, std::memory_order_acq_rel) != 0)
        return;  // on its way already
    o->mailNext = sectionMail_;
    sectionMail_ = o;
}

Object* Graph::takeMail() { return mailbox_.exchange(nullptr, std::memory_order_acquire); }

// s1 is a renderSeq_ value the caller read earlier. An odd one means a section was in progress and
// nothing is released. After clearing rendered, renderSeq_ is read again: if it moved, an audio
// thread entered meanwhile and the flags are set back.
bool Graph::release(const std::vector<Object*>& nodes, std::uint64_t s1)
{
    if (s1 & 1)
        return false;
    for (Object* o : nodes)
        o->rendered.store(false, std::memory_order_seq_cst);
    if (renderSeq_.load(std::memory_order_seq_cst) != s1) {
        // an audio thread entered meanwhile and may have seen them rendered
        for (Object* o : nodes)
            o->rendered.store(true, std::memory_order_seq_cst);
        return false;
    }
    return true;
}

// ---- renderers

void Graph::beginRendering()
{
    // Under renderersMutex_ so a renderer cannot start between drainIfIdle's check and its drain.
    std::lock_guard<std::mutex> l(renderersMutex_);
    renderers_.fetch_add(1, std::memory_order_relaxed);
}

void Graph::endRendering()
{
    {
        std::lock_guard<std::mutex> l(renderersMutex_);
        renderers_.fetch_sub(1, std::memory_order_relaxed);
    }
    // The last renderer gone leaves any unapplied batch to this thread.
    drainIfIdle();
}

// With no audio thread to apply them, the batches handed over are applied by this thread,
// as the render domain (only audio threads of tests can be waiting for it then).
void Graph::drainIfIdle()
{
    std::lock_guard<std::mutex> l(renderersMutex_);
    // Nothing to do while a renderer runs or when no batch waits.
    if (renderers_.load(std::memory_order_relaxed) > 0 || !incoming_.load(std::memory_order_acquire))
        return;
    enterRender();
    leaveRender();
}

// ---- the reaper

void Graph::reap(Retired* chain, std::uint64_t count)
{
    // The chain is pushed whole; count adds to reapPosted_ for drainReaper.
    if (!chain)
        return;
    Retired* last = chain;
    while (last->retiredNext)
        last = last->retiredNext;
    reapPosted_.fetch_add(count, std::memory_order_relaxed);
    pushChain(reapIn_, chain, last, [](Retired* r) -> Retired*& { return r->retiredNext; });
    // The wake counter changes before notify, so the reaper's wait on its old value returns.
    reapWake_.fetch_add(1, std::memory_order_release);
    reapWake_.notify_one();
}

void Graph::drainReaper()
{
    // Waits only for what was posted before this call, polling every millisecond.
    const std::uint64_t target = reapPosted_.load(std::memory_order_acquire);
    while (reapDone_.load(std::memory_order_acquire) < target)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void Graph::reaperRun()
{
    std::uint32_t seen = 0;
    for (;;) {
        // Blocks until reapWake_ differs from the value seen last.
        reapWake_.wait(seen, std::memory_order_acquire);
        seen = reapWake_.load(std::memory_order_acquire);
        Retired* r = reapIn_.exchange(nullptr, std::memory_order_acquire);
        std::uint64_t n = 0;
        while (r) {
            Retired* next = r->retiredNext;
            // An object tagged in a section waits in 500 microsecond sleeps while renderSeq_ still
            // shows that section.
            while (r->graceSeq && renderSeq_.load(std::memory_order_acquire) == r->graceSeq)
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            delete r;
            ++n;
            r = next;
        }
        reapDone_.fetch_add(n, std::memory_order_release);
    }
}

// ---- the scope of a call

// the hold is timed as the layer's call that made the Entry
__attribute__((noinline)) Entry::Entry()
{
    // An audio thread in real time enters the render domain instead of taking the lock.
    if (renderingInRealTime) {
        Graph::instance().enterRender();
        audio_ = true;
    } else {
        Graph::instance().mutex.lockFrom(__builtin_return_address(0));
        locked_ = true;
    }
}

Entry::~Entry()
{
    if (locked_)
        Graph::instance().mutex.unlock();
    if (audio_)
        Graph::instance().leaveRender();
}

// True if this thread already holds the mutex or gets it without waiting; a lock taken here is
// released by the destructor.
bool Entry::control()
{
    if (GraphMutex::holdsHere() > 0)
        return true;
    if (Graph::instance().mutex.try_lock()) {
        locked_ = true;
        return true;
    }
    return false;
}

}  // namespace sound
