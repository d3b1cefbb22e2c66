// The sound graph's two domains, its handle table and its reaper.
//
// Control threads (the window, loaders, workers, offline renders) hold the graph lock, one at
// a time. Audio threads (device callbacks, the no-sound clock) never wait for it: they render
// inside the render domain, which only audio threads enter, one at a time.
//
// Every object is either free or rendered. A free object belongs to the control threads: they
// change it in place under the lock. An object becomes rendered when it joins a tree that an
// output pulls (openOutput, a stream played on the no-sound device, a mixer or a reverse or
// tempo stream over it); from then on its render state (positions, buffers, attributes,
// mixer slots, sync and processor lists) belongs to the render domain. A control thread
// changes it by a command: commands made under one hold of the lock are handed over together
// as one batch, through a lock-free queue, and an audio thread applies the batches at the
// start of its next callback, before it renders. What needs building (streams, slots, lists,
// cleared effect kernels) is built by the control thread first, so a command only swaps it
// in. What a control thread reads of a rendered object comes from what the render publishes
// (atomics), or from what the control thread itself asked for while its command waits.
//
// The control threads keep their own view of the structure (which mixer a stream is in, its
// sources, its syncs and processors) and of the handle table. An audio thread that changes the
// structure from a callback, with the lock held elsewhere, changes the render and mails the
// object to the control threads, which bring their view up to date at their next hold.
//
// A tree is handed back to the control threads once it no longer reaches an output and every
// command on it has been applied, at a moment when no audio thread is inside the render
// domain. Nothing is destroyed by an audio thread: what it lets go of goes to the reaper
// thread. An object taken out of the handle table by a control thread while an audio thread
// was inside the render domain is destroyed only after that audio thread has left it.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/sound/sound.h"

namespace sound {

// What the reaper can destroy.
class Retired {
public:
    virtual ~Retired() = default;
    Retired* retiredNext = nullptr;
    std::uint64_t graceSeq = 0;  // destroyed once the render domain's count has moved past it
};

class Object : public Retired {
public:
    explicit Object(Kind k) : kind(k) {}
    const Kind kind;
    Handle handle = 0;
    bool dead = false;                  // out of the render; set by whoever owns the render state
    std::atomic<bool> rendered{false};  // its render state belongs to the render domain
    std::uint64_t lastSeq = 0;          // control: the last batch with a command on it
    std::atomic<unsigned> mailFlags{0};
    Object* mailNext = nullptr;
};

// A change to rendered objects, applied in the render domain.
class Command : public Retired {
public:
    virtual void apply() = 0;
};

template <class F>
class FnCommand : public Command {
public:
    explicit FnCommand(F&& f) : f_(std::move(f)) {}
    void apply() override { f_(); }

private:
    F f_;
};

// The control threads' lock: recursive, counting this thread's holds. Its outermost hold
// brings the control view up to date when it begins and hands over the commands made under
// it when it ends.
class GraphMutex {
public:
    void lock();
    void unlock();
    bool try_lock();
    void lockFrom(const void* site);  // lock(), the hold timed as taken at `site`
    static int holdsHere();  // this thread's holds, 0 when it does not hold the lock

    // Times each hold by a control thread (its thread CPU time and wall time) and each wait of
    // an audio thread to enter the render domain, for the benchmark. Off by default; the
    // figures go to the recorder given. hold() is called by the holder just before it lets
    // go, so the recorder may look at the holder's stack; `site` is the code address that
    // took the lock.
    struct Timing {
        virtual ~Timing() = default;
        virtual void audioWait(std::int64_t ns) = 0;
        virtual void hold(std::int64_t cpuNs, std::int64_t wallNs, const void* site) = 0;
    };
    static void setTiming(Timing* t);
    static Timing* timing();

private:
    static void startHold(Timing* t, const void* site);

    std::recursive_mutex m_;
};

// Times what each device callback renders, for the benchmark: off by default. The callback
// reports its CPU and wall time, its wait to enter the render domain, and what it rendered:
// each stream and processor with the CPU and wall time spent in it less what it pulled from
// others (its own time), the commands applied as one item of kind None. Called on the audio
// thread: no allocation, no lock.
struct RenderTiming {
    struct Item {
        Handle handle = 0;
        Kind kind = Kind::None;
        Handle on = 0;  // a processor's stream
        std::int64_t cpuNs = 0, wallNs = 0;
    };
    static constexpr int kItems = 32;
    // what the kernel counted for the callback's thread while it ran: page faults (major ones
    // wait for the disk), switches away from it because it waited (voluntary) and because
    // another thread took its CPU (involuntary), and the CPUs it was seen on
    struct Kernel {
        long majorFaults = 0, minorFaults = 0, waits = 0, preemptions = 0;
        std::uint64_t ranOn = 0;  // the CPUs it was seen on (RenderTrace::cpusSeen)
    };
    virtual ~RenderTiming() = default;
    // cpuFrom, cpuTo: the CPUs the callback began and ended on
    virtual void callback(std::int64_t cpuNs, std::int64_t wallNs, std::int64_t periodNs, std::int64_t waitNs,
                          int cpuFrom, int cpuTo, const Kernel& kernel, const Item* items, int count) = 0;
};
void setRenderTiming(RenderTiming* t);

// The render's share of the timing above, on the audio thread: a scope per stream read and
// per processor run, counted only inside a traced callback.
class RenderTrace {
public:
    static void begin();  // a device callback starts (a no-op unless timing is on)
    // cpuFrom: the CPU the callback began on (the one it ends on is read here, when timing is on)
    static void end(std::int64_t cpuNs, std::int64_t wallNs, std::int64_t periodNs, std::int64_t waitNs, int cpuFrom);
    static bool on();
    // Notes the CPU the calling thread runs on now among those of its callback: a callback that
    // another thread preempts may go on on another CPU, and back, so the first and last CPUs
    // need not be all it ran on. Noted at begin(), at each scope's start and end (traced or not)
    // and where the device callback says.
    static void seeCpu();
    // The CPUs noted since begin() on this thread: bit N for CPU N (CPUs from 64 on are not kept).
    static std::uint64_t cpusSeen();
    // The wall time since begin() from each noting on one CPU to the next noting on another,
    // summed: the spans in which the callback was taken off a CPU and went on on another.
    static std::int64_t movedNs();
    // The work in a span of a callback whose CPU clock ran cpuNs while its wall clock ran wallNs,
    // the span holding every scope traced since begin(). A thread cannot work longer than the
    // time that passed, so CPU time past the wall time is time its clock was charged late: on a
    // virtual machine the clock can stand while the host holds the CPU and jump by that time
    // when it gives it back. A traced callback's scopes and the rest of the span are bounded
    // apart, since the clock can stand in one scope and jump in the next; without a trace the
    // span is bounded as a whole.
    static std::int64_t work(std::int64_t cpuNs, std::int64_t wallNs);
    // The same over given scopes' own times (a scope's time less its inner scopes').
    static std::int64_t work(const RenderTiming::Item* items, int count, std::int64_t cpuNs, std::int64_t wallNs);
    class Scope {
    public:
        Scope(Handle h, Kind k, Handle on = 0)
        {
            RenderTrace::seeCpu();
            if (RenderTrace::on()) push(h, k, on);
        }
        ~Scope()
        {
            RenderTrace::seeCpu();
            if (pushed_) pop();
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        void push(Handle h, Kind k, Handle on);
        void pop();
        bool pushed_ = false;
    };
};

class Graph {
public:
    static Graph& instance();

    GraphMutex mutex;

    // ---- handle table: changed by control threads, read by anyone
    Handle add(Object* o);                      // takes ownership; 0 when the table is full
    Object* find(Handle h) const;               // nullptr for 0, stale or freed (not dead: see callers)
    void unlist(Object* o);                     // control: takes o's handle out of the table
    // Control: destroyed after this hold, or once the audio thread that was inside the render
    // domain when the hold ended has left it (it may have looked r up before).
    void destroyLater(Retired* r);
    void removeFree(Object* o);                 // unlist and destroyLater, for an object never rendered
    std::vector<Object*> all() const;

    // ---- the render domain
    // Enter and leave it on an audio thread (nested calls count); entering applies the
    // batches handed over since. A control thread enters it only to apply batches itself
    // when no audio thread renders. Returns how long this thread waited for another audio
    // thread to leave it (ns, 0 when it did not).
    std::int64_t enterRender();
    void leaveRender();
    // The CPU time this thread spent waiting to enter in its last enterRender (ns, 0 when it
    // did not wait): the wait spins on its core, so its thread's CPU clock runs on meanwhile.
    static std::int64_t lastWaitCpuNs();
    // When this thread's section in the render domain began (after any wait): its CPU clock and
    // the wall clock then, read together.
    struct Clocks {
        std::int64_t cpuNs = 0, wallNs = 0;
    };
    static Clocks sectionStart();
    static bool inRender();
    static int renderNesting();                 // this thread's sections inside it
    // The last section that ended: the CPU time its thread spent inside it (at most the wall
    // time it took: see RenderTrace::work) and the CPU it left on. Read by the audio thread that waited for it, right after it entered.
    std::int64_t lastSectionCpuNs() const { return lastSectionCpuNs_.load(std::memory_order_relaxed); }
    int lastSectionCpuId() const { return lastSectionCpuId_.load(std::memory_order_relaxed); }
    // Destroys r on the reaper thread once this render section is over (render domain).
    void retire(Retired* r);
    // Hands o to the control threads with `flags` (render domain).
    void mail(Object* o, unsigned flags);
    Object* takeMail();                         // control: the objects mailed, newest first

    // ---- commands (control, lock held)
    std::uint64_t batchSeq() const { return posted_ + 1; }  // the batch being gathered
    bool gathering() const { return !pending_.empty(); }   // this hold has commands
    void post(Command* c);
    bool applied(std::uint64_t seq) const { return applied_.load(std::memory_order_acquire) >= seq; }
    std::uint64_t appliedSeq() const { return applied_.load(std::memory_order_acquire); }
    // Gives `nodes` back to the control threads if no audio thread was inside the render
    // domain at `quiet` (renderSeq() read before the mail was taken) nor entered it since;
    // false otherwise, their state untouched.
    std::uint64_t renderSeq() const { return renderSeq_.load(std::memory_order_seq_cst); }
    bool release(const std::vector<Object*>& nodes, std::uint64_t quiet);

    // Audio threads that may enter the render domain: devices started, the no-sound clock
    // running. With none, the control thread that ends a hold applies its batch itself.
    void beginRendering();
    void endRendering();

    // Waits until the reaper has destroyed everything handed to it so far (tests).
    void drainReaper();

    // Render nesting (scratch blocks): the control threads' and the render domain's.
    int& renderDepth();

private:
    friend class GraphMutex;
    Graph();
    void beginControl();
    void endControl(std::vector<Retired*>& dying);
    void applyIncoming();
    void drainIfIdle();
    void enterRenderAsControl();
    void reap(Retired* chain, std::uint64_t count);
    void reaperRun();

    static constexpr std::uint32_t kSlots = 0x10000;
    std::atomic<Object*>* slots_;              // kSlots entries; slot 0 is never used
    std::uint16_t* gens_;
    std::uint32_t used_ = 1;                   // slots handed out so far
    std::vector<std::uint32_t> free_;          // a ring, reused oldest first
    std::size_t freeHead_ = 0;

    std::vector<Retired*> removed_;            // control: destroyed after the hold
    std::vector<Command*> pending_;            // control: the batch being gathered
    std::uint64_t posted_ = 0;                 // control: batches handed over

    struct Batch : Retired {
        std::uint64_t seq = 0;
        std::vector<Command*> commands;
        Batch* next = nullptr;
        ~Batch() override;
    };
    std::atomic<Batch*> incoming_{nullptr};    // newest first
    std::atomic<std::uint64_t> applied_{0};

    // the render domain: one audio thread at a time
    std::atomic<bool> renderHeld_{false};
    std::atomic<std::uint64_t> renderSeq_{0};  // odd while an audio thread is inside
    std::atomic<std::int64_t> lastSectionCpuNs_{0};
    std::atomic<int> lastSectionCpuId_{-1};
    Retired* sectionRetired_ = nullptr;        // render domain
    std::uint64_t sectionRetiredCount_ = 0;
    Object* sectionMail_ = nullptr;            // render domain
    std::uint64_t sectionApplied_ = 0;
    int renderDepth_ = 0, controlDepth_ = 0;
    std::atomic<Object*> mailbox_{nullptr};

    std::mutex renderersMutex_;
    std::atomic<int> renderers_{0};

    std::atomic<Retired*> reapIn_{nullptr};
    std::atomic<std::uint32_t> reapWake_{0};
    std::atomic<std::uint64_t> reapPosted_{0}, reapDone_{0};

};

// The control view's upkeep at the start of each outermost hold by a control thread: the mail
// from the audio threads, the trees to hand back (api.cpp).
void controlUpkeep();

using GraphLock = std::lock_guard<GraphMutex>;

// The scope of one call of the layer. On a control thread it holds the graph lock. On an
// audio thread it is inside the render domain, and takes the lock only when the call needs it
// (control()) and no control thread holds it.
class Entry {
public:
    Entry();
    ~Entry();
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

    // This thread may change what control threads own: the handle table, the control view,
    // free objects. Always true on a control thread; on an audio thread, true when it holds
    // the lock or could take it at once.
    bool control();
    bool audio() const { return audio_; }

private:
    bool audio_ = false;
    bool locked_ = false;
};

// Counts a render on this thread (nested renders use scratch blocks of their own).
class RenderScope {
public:
    RenderScope() { ++Graph::instance().renderDepth(); }
    ~RenderScope() { --Graph::instance().renderDepth(); }
};

}  // namespace sound
