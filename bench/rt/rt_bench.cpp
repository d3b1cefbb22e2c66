// Deck A plays a track on a paced JACK server while deck B, on the same output, loads, scans
// (peaks and tempo), plays, seeks, toggles key lock, reloads and unloads mp3, flac, ogg and wav
// files of the same length, one after the other. Two runs, deck A's key lock off then on.
//
//   rt_bench [seconds] [--seconds S] [--server NAME] [--period FRAMES] [--track-minutes M] [--pin]
//
//   seconds, --seconds   each run's length (60 by default)
//   --server NAME        a JACK server already running under that name (for instance a
//                        real-time one: jackd -R -n NAME -d dummy -p 128); its own period holds.
//                        Without it the bench starts the tests' server: dummy driver, real-time
//                        where the machine allows it (the first line says which).
//   --period FRAMES      that server's period (256 by default)
//   --track-minutes M    the tracks' length (10 by default)
//   --pin                holds our JACK callback's thread and the peer's each on the CPU it
//                        runs on when the run begins: a thread that a higher priority one
//                        preempts then waits there for it, and is not moved to another CPU
//                        (on a virtual machine an idle one, which the host may take long to
//                        wake). Tells the cost of those moves from the callback's own.
//
// The sound layer times each wait of an audio thread to enter the render domain (the only
// lock it takes, between audio threads alone: wall time) and each hold of the graph lock by a
// control thread (that thread's CPU time, and its wall time, preemption included). The peer:
// a bare JACK client on the same server in the same minutes, counting its own late callbacks.
//
// Each run also names the calls that held the graph lock longest, in CPU time and in wall
// time, by the holder's stack, and says how many of our late callbacks were late by their own
// CPU time alone, and how many holds passed 100 us of CPU beside how many of the peer's
// sections did (what the machine adds, counted the same way). On stderr: the holds past 50 us
// by call, and the sound functions that held the lock longest in all.
//
// Every late callback is listed with what it rendered: the streams and processors it spent
// longest in (their own CPU and wall time, what they pulled from others left out), named
// where the run knows them (the master, each deck's mixer, reverse, tempo and decoder), and
// its wait to enter the render domain. A callback's CPU time is given as a share of the
// period (p99.9 and maximum). Each hold of the graph lock past 1 ms (CPU or wall) is named by
// call with its CPU and wall time beside the peer's longest section in the same second.
//
// The machine gauge (tests/support/machinegauge.h: a JACK server of its own with a bare client,
// a real-time sleeper pinned on each CPU) runs beside the bench. A late callback, ours or the
// peer's, is the machine's when the gauge's sleeper on a CPU it ran on woke late or slow during
// it or just before (the host or another process had that CPU). Each of ours that is not is
// explained by its own CPU time past the period, or by its wait to enter the render domain, or
// counted as neither, split by what the kernel counted for its thread meanwhile: a major page
// fault, a switch away to wait, a preemption by another thread. A late callback, ours or the
// peer's, with none of these and its own CPU time under a tenth of its wall time ran on while
// its virtual CPU did not (the host took it between two wakes of the sleeper): the machine's
// too. So is one that was preempted, and neither waited nor ran past the period itself, on a
// real-time thread that no thread of this process outranks (each run prints the priorities):
// what took its CPU is outside the program, the gauge's own sleepers among them, and the
// kernel often moves such a thread to another CPU, which the host may be slow to run. The bars
// on what the machine did not take are judged only where the gauge spoke for the whole run.
//
// Which threads held a CPU while an audio thread waited is not known to the bench: the kernel's
// scheduler trace is, and bench/rt/preemptors.py reads it (how to record it is in that file).
//
// Three bars close each run: late callbacks no more than the bare peer's (judged when the
// peer's longest section stays under the period); late callbacks the machine did not take no
// more than the bare peer's that it did not take; holds past 1 ms of CPU no more than the
// peer's sections past 1 ms.
//
// Last line: "rt lock wait us (p99.9, max): W, M, longest hold us (cpu, wall): H, HW, late
// callbacks: L (bare peer: B), the machine's: LM (bare peer: BM)".
#include <cxxabi.h>
#include <dlfcn.h>
#include <sched.h>
#include <execinfo.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QTemporaryDir>

#include "engine/cargaasio.h"
#include "engine/deckbuilder.h"
#include "base/psoundconfig.h"
#include "engine/tdamepicos.h"
#include "platform/sound/graph.h"
#include "platform/sound/sound.h"
#include "tests/engine/deck/deckfakes.h"
#include "tests/support/jackpeer.h"
#include "tests/support/threadnames.h"
#include "tests/support/jackserver.h"
#include "tests/support/jacksystemdevice.h"
#include "tests/support/machinegauge.h"
#include "tests/support/overruntrace.h"
#include "tests/support/toolprocess.h"

using namespace sound;

namespace {

struct Options {
    double seconds = 60;
    std::string server;  // empty: a server of our own
    int period = 256;
    double trackMinutes = 10;
    bool pin = false;
};

bool pinThreads = false;

// The kernel's id of this process's thread named `name`, or 0.
pid_t threadNamed(const QString& name)
{
    for (const auto& [tid, n] : threadNames(getpid()))
        if (n == name) return pid_t(tid);
    return 0;
}

// Field `n` (counted as proc(5) counts them, from 1) of thread `tid`'s stat line, or -1.
long long statField(pid_t tid, int n)
{
    FILE* f = std::fopen(("/proc/self/task/" + std::to_string(tid) + "/stat").c_str(), "r");
    if (!f) return -1;
    char line[1024] = {};
    const bool read = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    if (!read) return -1;
    // the fields after the name (which may hold spaces) begin after its last ')'
    const char* at = std::strrchr(line, ')');
    if (!at) return -1;
    int field = 2;
    for (const char* c = at + 1; *c; ++c)
        if (*c == ' ' && ++field == n) return std::atoll(c + 1);
    return -1;
}

// Holds thread `tid` on the CPU it last ran on (field 39); that CPU, or -1.
int pinWhereItRuns(pid_t tid)
{
    const int cpu = int(statField(tid, 39));
    if (cpu < 0) return -1;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    return sched_setaffinity(tid, sizeof one, &one) == 0 ? cpu : -1;
}

// Thread `tid`'s real-time priority (field 40), 0 when it is not real-time, -1 when unknown.
int rtPriority(pid_t tid) { return tid > 0 ? int(statField(tid, 40)) : -1; }

// The highest real-time priority among this process's threads now.
int highestRtPriority()
{
    int most = 0;
    for (const auto& [tid, name] : threadNames(getpid())) most = std::max(most, rtPriority(pid_t(tid)));
    return most;
}

// The call that held the lock: the holder's stack, taken as it lets go.
struct Site {
    static constexpr int kDepth = 24;
    void* frames[kDepth] = {};
    int depth = 0;
    void take() { depth = backtrace(frames, kDepth); }
    // "outer < ... < inner" over our own functions, the lock's own frames left out
    std::string name() const
    {
        std::string out;
        char** sym = backtrace_symbols(frames, depth);
        if (!sym) return out;
        int named = 0;
        for (int i = 0; i < depth && named < 4; ++i) {
            std::string f = sym[i];
            const std::size_t a = f.find('('), b = f.find('+', a);
            if (a == std::string::npos || b == std::string::npos || b == a + 1) continue;
            f = f.substr(a + 1, b - a - 1);
            int status = 0;
            if (char* d = abi::__cxa_demangle(f.c_str(), nullptr, nullptr, &status)) {
                f = d;
                std::free(d);
            }
            if (f.find("GraphMutex") != std::string::npos || f.find("Recorder") != std::string::npos ||
                f.find("Site::") != std::string::npos || f.find("std::") == 0 || f.find("lock_guard") != std::string::npos ||
                f.find("sound::Entry::") == 0 || f.find("sound::Graph::") == 0)
                continue;
            if (const std::size_t paren = f.find('('); paren != std::string::npos) f.resize(paren);
            out += (named++ ? " < " : "") + f;
        }
        std::free(sym);
        return out;
    }
};

// Waits of audio threads in a fixed array (no allocation on the audio thread); holds under the
// graph lock itself, so one writer at a time. The longest hold in CPU time and the longest in
// wall time (preemption and blocking included) keep their call sites.
std::int64_t monoNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Names for the handles the run knows (the master, each deck's mixer, reverse, tempo and
// decoder), kept up to date by the run's thread, read by the callback.
struct Labels {
    static constexpr int kN = 10;
    std::atomic<Handle> handle[kN] = {};
    const char* name[kN] = {"master",       "deck A mixer",   "deck A reverse", "deck A tempo",   "deck A decoder",
                            "deck B mixer", "deck B reverse", "deck B tempo",   "deck B decoder", ""};
    int find(Handle h) const
    {
        for (int i = 0; i < kN; ++i)
            if (h && handle[i].load(std::memory_order_relaxed) == h) return i;
        return -1;
    }
};

struct Recorder : GraphMutex::Timing, RenderTiming {
    explicit Recorder(std::size_t n) : waits(n), callbackCpu(n)
    {
        holds.reserve(1 << 20);
        Site warm;
        warm.take();  // loads the unwinder now, not under a hold
    }
    void audioWait(std::int64_t ns) override
    {
        const std::size_t i = count.fetch_add(1, std::memory_order_relaxed);
        if (i < waits.size()) waits[i] = ns;
    }
    void hold(std::int64_t cpuNs, std::int64_t wallNs, const void* site) override
    {
        for (std::size_t i = std::hash<const void*>{}(site) % sites.size(), k = 0; k < sites.size();
             ++k, i = (i + 1) % sites.size()) {
            SiteTotal& e = sites[i];
            if (e.site && e.site != site) continue;
            e.site = site;
            ++e.count;
            e.cpuNs += cpuNs;
            e.wallNs += wallNs;
            break;
        }
        if (cpuNs > longest) {
            longest = cpuNs;
            longestSite.take();
        }
        if (wallNs > longestWall) {
            longestWall = wallNs;
            longestWallCpu = cpuNs;
            longestWallSite.take();
        }
        if (holds.size() < holds.capacity()) holds.push_back(cpuNs);
        if (cpuNs > kLong && nLong < longHolds.size()) {
            longHolds[nLong].cpuNs = cpuNs;
            longHolds[nLong++].site.take();
        }
        if ((cpuNs > kNamed || wallNs > kNamed) && nNamed < named.size()) {
            NamedHold& h = named[nNamed++];
            h.atNs = monoNs() - startNs;
            h.cpuNs = cpuNs;
            h.wallNs = wallNs;
            h.site.take();
        }
    }
    // a device callback: its CPU time kept, a late one kept whole with what it rendered
    void callback(std::int64_t cpuNs, std::int64_t wallNs, std::int64_t periodNs, std::int64_t waitNs, int cpuFrom,
                  int cpuTo, const Kernel& kernel, const Item* items, int count) override
    {
        const std::size_t i = callbacks.fetch_add(1, std::memory_order_relaxed);
        if (i < callbackCpu.size()) callbackCpu[i] = cpuNs;
        period = periodNs;
        if (wallNs <= periodNs) return;
        const std::size_t k = nLate.fetch_add(1, std::memory_order_relaxed);
        if (k >= late.size()) return;
        Late& l = late[k];
        const std::int64_t now = monoNs();
        l.atNs = now - startNs;
        l.endNs = now;
        l.cpuFrom = cpuFrom;
        l.cpuTo = cpuTo;
        l.kernel = kernel;
        l.machines = false;
        l.cpuNs = cpuNs;
        l.wallNs = wallNs;
        l.waitNs = waitNs;
        l.count = std::min(count, RenderTiming::kItems);
        for (int j = 0; j < l.count; ++j) {
            l.items[j] = items[j];
            l.label[j] = labels ? labels->find(items[j].handle) : -1;
            if (l.label[j] < 0 && labels && items[j].on) l.label[j] = labels->find(items[j].on);
        }
        l.ready.store(true, std::memory_order_release);
    }
    // the late callbacks, each with what it rendered longest (by wall time)
    void listLate(std::FILE* out, std::size_t most) const
    {
        const std::size_t n = std::min(nLate.load(), late.size());
        for (std::size_t k = 0; k < n && k < most; ++k) {
            const Late& l = late[k];
            if (!l.ready.load(std::memory_order_acquire)) continue;  // a callback still writing it
            std::fprintf(out,
                         "  late callback at %.3f s%s: wall %.3f ms (%.2f periods), cpu %.3f ms, waited %.3f ms, "
                         "cpu%d->cpu%d, faults %ld major %ld minor, switched away %ld waiting %ld preempted; rendered:",
                         double(l.atNs) / 1e9,
                         l.outside    ? " (the machine's: preempted from outside the program)"
                         : l.machines ? " (the machine's)"
                                      : "",
                         double(l.wallNs) / 1e6, double(l.wallNs) / double(period), double(l.cpuNs) / 1e6,
                         double(l.waitNs) / 1e6, l.cpuFrom, l.cpuTo, l.kernel.majorFaults, l.kernel.minorFaults,
                         l.kernel.waits, l.kernel.preemptions);
            std::vector<int> order(std::size_t(l.count));
            for (int j = 0; j < l.count; ++j) order[std::size_t(j)] = j;
            std::sort(order.begin(), order.end(), [&](int a, int b) { return l.items[a].wallNs > l.items[b].wallNs; });
            for (std::size_t j = 0; j < order.size() && j < 4; ++j) {
                const Item& it = l.items[order[j]];
                const int lab = l.label[order[j]];
                std::fprintf(out, " %s%s%s %.3f/%.3f ms", renderKindName(it.kind),
                             lab >= 0 ? (it.on ? " on " : " ") : "", lab >= 0 && labels ? labels->name[lab] : "",
                             double(it.cpuNs) / 1e6, double(it.wallNs) / 1e6);
                std::fprintf(out, j + 1 < order.size() && j < 3 ? ";" : "");
            }
            std::fprintf(out, " (cpu/wall, its own)\n");
        }
        if (n > most) std::fprintf(out, "  ... %zu more late callbacks\n", n - most);
    }
    // the holds past kLong, by call site, and the functions that held the lock longest in all,
    // to stderr
    void listLong() const
    {
        std::vector<SiteTotal> top;
        for (const SiteTotal& e : sites)
            if (e.site) top.push_back(e);
        std::sort(top.begin(), top.end(), [](const SiteTotal& a, const SiteTotal& b) { return a.wallNs > b.wallNs; });
        std::int64_t cpu = 0, wall = 0, n = 0;
        for (const SiteTotal& e : top) {
            cpu += e.cpuNs;
            wall += e.wallNs;
            n += e.count;
        }
        std::fprintf(stderr, "  %lld holds, %.1f ms cpu, %.1f ms wall; by function:\n", (long long)n, double(cpu) / 1e6,
                     double(wall) / 1e6);
        for (std::size_t i = 0; i < top.size() && i < 12; ++i) {
            Dl_info info{};
            std::string f = dladdr(top[i].site, &info) && info.dli_sname ? info.dli_sname : "?";
            int status = 0;
            if (char* d = abi::__cxa_demangle(f.c_str(), nullptr, nullptr, &status)) {
                f = d;
                std::free(d);
            }
            std::fprintf(stderr, "    %6lld holds, %8.1f us cpu, %8.1f us wall: %s\n", (long long)top[i].count,
                         double(top[i].cpuNs) / 1e3, double(top[i].wallNs) / 1e3, f.c_str());
        }
        std::map<std::string, std::pair<int, std::int64_t>> bySite;
        for (std::size_t i = 0; i < nLong; ++i) {
            auto& e = bySite[longHolds[i].site.name()];
            ++e.first;
            e.second = std::max(e.second, longHolds[i].cpuNs);
        }
        for (const auto& [site, e] : bySite)
            std::fprintf(stderr, "  %d holds over %lld us, longest %.1f: %s\n", e.first, (long long)(kLong / 1000),
                         double(e.second) / 1000.0, site.c_str());
    }
    void reset()
    {
        startNs = monoNs();
        callbacks = 0;
        nLate = 0;
        for (Late& l : late) l.ready.store(false, std::memory_order_relaxed);
        nNamed = 0;
        count = 0;
        longest = longestWall = longestWallCpu = 0;
        holds.clear();
        nLong = 0;
        std::fill(sites.begin(), sites.end(), SiteTotal{});
    }
    std::vector<std::int64_t> waits;
    std::atomic<std::size_t> count{0};
    std::vector<std::int64_t> holds;
    std::int64_t longest = 0, longestWall = 0, longestWallCpu = 0;
    Site longestSite, longestWallSite;
    static constexpr std::int64_t kLong = 50000;
    struct LongHold {
        std::int64_t cpuNs = 0;
        Site site;
    };
    std::vector<LongHold> longHolds = std::vector<LongHold>(4096);
    struct SiteTotal {
        const void* site = nullptr;
        std::int64_t count = 0, cpuNs = 0, wallNs = 0;
    };
    std::vector<SiteTotal> sites = std::vector<SiteTotal>(1024);
    std::size_t nLong = 0;

    std::int64_t startNs = 0;
    const Labels* labels = nullptr;
    std::vector<std::int64_t> callbackCpu;
    std::atomic<std::size_t> callbacks{0};
    std::atomic<std::int64_t> period{0};
    struct Late {
        std::int64_t atNs = 0, endNs = 0, cpuNs = 0, wallNs = 0, waitNs = 0;
        int cpuFrom = -1, cpuTo = -1;
        Kernel kernel;
        bool machines = false;           // the machine gauge saw its CPU taken, or what took it is not ours
        std::atomic<bool> ready{false};  // written whole by the callback
        bool outside = false;            // preempted by a thread above every thread of this process
        int count = 0;
        Item items[RenderTiming::kItems];
        int label[RenderTiming::kItems] = {};
    };
    std::vector<Late> late = std::vector<Late>(2048);
    std::atomic<std::size_t> nLate{0};
    static constexpr std::int64_t kNamed = 1000000;  // holds named one by one: over 1 ms
    struct NamedHold {
        std::int64_t atNs = 0, cpuNs = 0, wallNs = 0;
        Site site;
    };
    std::vector<NamedHold> named = std::vector<NamedHold>(512);
    std::size_t nNamed = 0;
};

bool make(const QString& out, const QStringList& codec, double seconds)
{
    QStringList args{"-v", "error", "-y", "-f", "lavfi", "-i",
                     QString("sine=frequency=330:sample_rate=44100:duration=%1").arg(seconds), "-ac", "2"};
    args << codec << out;
    // not QProcess, which hides the main thread's later hand-overs from ThreadSanitizer
    // (toolprocess.h); a long track takes ffmpeg a while
    return testsupport::runTool("ffmpeg", args, nullptr, 600000) == 0;
}

// The floor the machine sets for the holds: a thread of ours that, every millisecond, times a
// few microseconds of arithmetic as the lock's holds are timed (CPU time inside wall time).
// Its longest section is what preemption of the virtual CPU and interrupts add to a hold of
// no length.
struct SectionPeer {
    std::atomic<bool> quit{false};
    std::atomic<std::int64_t> longestCpu{0};
    std::atomic<std::uint64_t> sections{0}, sectionsOver{0};  // sections timed, and those past kOver
    std::atomic<std::uint64_t> sectionsOverMs{0};             // those past 1 ms
    static constexpr std::int64_t kOver = 100000;
    std::vector<std::atomic<std::int64_t>> perSecond = std::vector<std::atomic<std::int64_t>>(4096);  // longest
    std::int64_t startNs = 0;
    std::thread thread;
    static std::int64_t now(clockid_t c)
    {
        timespec ts{};
        clock_gettime(c, &ts);
        return std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
    }
    std::int64_t longestIn(std::int64_t atNs) const
    {
        const std::size_t sec = std::size_t(std::max<std::int64_t>(0, atNs) / 1000000000);
        return sec < perSecond.size() ? perSecond[sec].load() : 0;
    }
    void start()
    {
        startNs = monoNs();
        thread = std::thread([this] {
            volatile float x = 1.0f;
            while (!quit.load(std::memory_order_relaxed)) {
                const std::int64_t c0 = now(CLOCK_THREAD_CPUTIME_ID);
                for (int i = 0; i < 1000; ++i) x = x * 0.999999f + 1e-7f;
                const std::int64_t c = now(CLOCK_THREAD_CPUTIME_ID) - c0;
                if (c > longestCpu.load(std::memory_order_relaxed)) longestCpu.store(c, std::memory_order_relaxed);
                sections.fetch_add(1, std::memory_order_relaxed);
                if (c > kOver) sectionsOver.fetch_add(1, std::memory_order_relaxed);
                if (c > 1000000) sectionsOverMs.fetch_add(1, std::memory_order_relaxed);
                const std::size_t sec = std::size_t((monoNs() - startNs) / 1000000000);
                if (sec < perSecond.size() && c > perSecond[sec].load(std::memory_order_relaxed))
                    perSecond[sec].store(c, std::memory_order_relaxed);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    ~SectionPeer()
    {
        quit = true;
        if (thread.joinable()) thread.join();
    }
};

struct Result {
    double p999 = 0, max = 0, hold = 0, holdP999 = 0, wallHold = 0, wallHoldCpu = 0, peerSection = 0;
    double cbCpuP999 = 0, cbCpuMax = 0;  // shares of the period
    std::uint64_t holdsOverMsCpu = 0, sectionsOverMs = 0;
    double cbCpu = 0, cbWall = 0;  // a callback's mean, us
    double peerCbCpu = 0;          // the bare peer's, us
    std::uint64_t holds = 0, holdsOver = 0, sections = 0, sectionsOver = 0;
    std::uint64_t late = 0, lateCpu = 0, bareLate = 0, callbacks = 0, waits = 0, cycles = 0;
    // the late callbacks by what explains them: the machine (the gauge saw their CPU taken),
    // their own CPU time, their wait to enter the render domain, neither; the peer's the
    // machine took; late callbacks beyond the kept list
    std::uint64_t lateMachine = 0, lateOwnCpu = 0, lateWait = 0, lateNeither = 0, lateUnkept = 0;
    // of the neither: with a major page fault, switched away waiting, preempted by another thread
    std::uint64_t neitherFault = 0, neitherBlocked = 0, neitherPreempted = 0;
    std::uint64_t bareLateMachine = 0, bareLateListed = 0;
    // of the machine's: those whose virtual CPU did not run, by the kernel's counts (ours, the peer's)
    std::uint64_t lateStolen = 0, bareLateStolen = 0;
    // of the machine's: those preempted while no thread of this process ran above them (ours, the peer's)
    std::uint64_t lateOutside = 0, bareLateOutside = 0;
    // the real-time priorities: our callback's thread, the peer's, the highest of this process
    int ourPriority = -1, peerPriority = -1, highestPriority = -1;
    bool gaugeSpoke = false;
    std::string holdSite, wallHoldSite;
};

// A late callback that took no page fault and was never switched away, yet whose own CPU time
// is under a tenth of its wall time: its thread ran on while its virtual CPU did not.
bool stolen(std::int64_t cpuNs, std::int64_t wallNs, long faults, long switches)
{
    return faults == 0 && switches == 0 && cpuNs * 10 < wallNs;
}

// A late callback that was preempted, never waited nor waited for the disk, and whose own CPU
// time stayed under the period, on a real-time thread that no thread of this process outranks:
// only a thread above it can preempt it, so what took its CPU is outside the program (the
// gauge's sleepers, a JACK server, the kernel). Such a preempted thread is often moved to
// another CPU, which on a virtual machine may be an idle one the host is slow to run.
bool preemptedFromOutside(bool nothingAbove, std::int64_t cpuNs, std::int64_t periodNs, long majorFaults, long waits,
                          long preemptions)
{
    return nothingAbove && preemptions > 0 && waits == 0 && majorFaults == 0 && cpuNs < periodNs;
}

Result run(bool keylockA, double seconds, const QString& trackA, const std::vector<QString>& tracksB, DeviceRef dev,
           Recorder& rec, const MachineGauge& gauge)
{
    PSoundConfig cfg;
    cfg.usekeylock = true;
    cfg.brake = 5;
    cfg.lpitp1 = 12;  // a fresh configuration's pitch range
    cfg.lpitp2 = 12;
    const Handle master = createMixer(deviceRate(dev), 2, Decode | NonStop);
    // deck B's scan, with no cache to serve it; deck A's scan, the library and the message
    // boxes are the deck rigs' stand-ins, which do no work
    TDamepicos scan(BpmEntryPoints{}, QStringLiteral("ostrel2"));
    scan.cacheFileFor = [](const QString&) { return QString(); };
    FakePeaksWorker idleScan;
    FakeLibrary library;
    FakeMessageBox box;
    auto deck = [&](int n) {
        auto d = deckbuilder::build(n, DeckParts{cfg, library, idleScan, scan, true}, DeckShown{box});
        d->basseqfx->vol = 100;
        d->CMaster = master;
        return d;
    };
    auto a = deck(1), b = deck(2);
    Labels labels;
    labels.handle[0] = master;
    auto label = [&](carga& d, int first) {
        labels.handle[first] = d.Mixer.load();
        labels.handle[first + 1] = d.Channel.load();
        labels.handle[first + 2] = d.ChannelTempo.load();
        labels.handle[first + 3] = d.origstream.load();
    };
    rec.labels = &labels;
    a->filename = trackA;
    a->Load(trackA);
    a->SetDmcSlider(-int(std::lround(a->freq * 1.02)));
    a->setkeylock(keylockA);
    a->Play();
    label(*a, 1);
    const Handle out = openOutput(dev, master, {0, Side::Pair, -1});
    std::this_thread::sleep_for(std::chrono::seconds(1));

    JackPeer peer;
    const bool peerOk = peer.open("bare_peer");
    SectionPeer section;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (pinThreads) {
        const pid_t ours = threadNamed(QStringLiteral("jack-output")), theirs = peer.thread();
        const int ourCpu = ours ? pinWhereItRuns(ours) : -1, theirCpu = theirs ? pinWhereItRuns(theirs) : -1;
        std::printf("  held on their CPUs: our callback's thread on %d, the peer's on %d\n", ourCpu, theirCpu);
    }
    // this process's threads are looked at as the run begins and as it ends: the program makes
    // none of its own real-time, libjack makes each client's process thread so
    const pid_t callbackThread = threadNamed(QStringLiteral("jack-output"));
    const int highest0 = highestRtPriority();
    DeviceStats s0, s1;
    getDeviceStats(dev, s0);
    const JackPeer::Count peerAt0 = peer.count();
    const std::uint64_t peer0 = peerAt0.late;
    rec.reset();
    GraphMutex::setTiming(&rec);
    setRenderTiming(&rec);
    section.start();
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::uint64_t cycles = 0;
    bool lock = false;
    while (std::chrono::steady_clock::now() < end) {
        const QString& f = tracksB[cycles % tracksB.size()];
        b->filename = f;
        b->Load(f);
        b->SetDmcSlider(-int(std::lround(b->freq)));
        b->Play();
        label(*b, 5);
        b->CalculaBPM();
        for (int k = 1; k <= 3; ++k) {  // seeks across the track, ahead of its decode
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            b->SetPosition(int64_t(double(b->basseqfx->length) * k / 4) & ~int64_t(3));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        lock = !lock;
        b->setkeylock(lock);
        label(*b, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        b->reloadcancion();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        b->Unload();
        ++cycles;
    }
    GraphMutex::setTiming(nullptr);
    setRenderTiming(nullptr);
    const std::int64_t runEndNs = monoNs();
    Result r;
    r.ourPriority = rtPriority(callbackThread);
    r.peerPriority = rtPriority(peer.thread());
    r.highestPriority = std::max(highest0, highestRtPriority());
    const bool nothingAboveUs = r.ourPriority > 0 && r.highestPriority <= r.ourPriority,
               nothingAbovePeer = r.peerPriority > 0 && r.highestPriority <= r.peerPriority;
    // the gauge writes its log every 100 ms
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    {
        const MachineGauge::Log log = gauge.read();
        r.gaugeSpoke = log.ready && log.readyMs <= double(rec.startNs) / 1e6 && log.aliveMs >= double(runEndNs) / 1e6;
        const std::size_t n = std::min(rec.nLate.load(), rec.late.size());
        r.lateUnkept = rec.nLate.load() - n;
        for (std::size_t k = 0; k < n; ++k) {
            Recorder::Late& l = rec.late[k];
            if (!l.ready.load(std::memory_order_acquire)) {  // a callback still writing it
                ++r.lateUnkept;
                continue;
            }
            const double to = double(l.endNs) / 1e6, from = to - double(l.wallNs) / 1e6;
            l.machines = log.tookTheCpu(l.cpuFrom, l.cpuTo, from, to);
            if (!l.machines && stolen(l.cpuNs, l.wallNs, l.kernel.majorFaults + l.kernel.minorFaults,
                                      l.kernel.waits + l.kernel.preemptions)) {
                l.machines = true;
                ++r.lateStolen;
            }
            if (!l.machines && preemptedFromOutside(nothingAboveUs, l.cpuNs, rec.period.load(), l.kernel.majorFaults,
                                                    l.kernel.waits, l.kernel.preemptions)) {
                l.machines = l.outside = true;
                ++r.lateOutside;
            }
            if (l.machines) ++r.lateMachine;
            else if (double(l.cpuNs) > double(rec.period.load())) ++r.lateOwnCpu;
            else if (double(l.waitNs) > double(rec.period.load()) / 2) ++r.lateWait;
            else {
                ++r.lateNeither;
                if (l.kernel.majorFaults > 0) ++r.neitherFault;
                else if (l.kernel.waits > 0) ++r.neitherBlocked;
                else if (l.kernel.preemptions > 0) ++r.neitherPreempted;
            }
        }
        for (const JackPeer::Late& l : peer.lateCallbacks())
            if (l.fromNs >= rec.startNs && l.toNs <= runEndNs) {
                ++r.bareLateListed;
                if (log.tookTheCpu(l.cpuFrom, l.cpuTo, double(l.fromNs) / 1e6, double(l.toNs) / 1e6)) {
                    ++r.bareLateMachine;
                } else if (stolen(l.cpuNs, l.toNs - l.fromNs, l.majorFaults + l.minorFaults, l.waits + l.preemptions)) {
                    ++r.bareLateMachine;
                    ++r.bareLateStolen;
                } else if (preemptedFromOutside(nothingAbovePeer, l.cpuNs, rec.period.load(), l.majorFaults, l.waits,
                                                l.preemptions)) {
                    ++r.bareLateMachine;
                    ++r.bareLateOutside;
                }
            }
    }
    const std::int64_t sectionCpu = section.longestCpu.load();
    r.sections = section.sections.load();
    r.sectionsOver = section.sectionsOver.load();
    getDeviceStats(dev, s1);
    r.bareLate = peerOk ? peer.count().late - peer0 : 0;
    if (const JackPeer::Count c = peer.count(); peerOk && c.callbacks > peerAt0.callbacks)
        r.peerCbCpu = double(c.cpuNs - peerAt0.cpuNs) / 1000.0 / double(c.callbacks - peerAt0.callbacks);

    closeOutput(out);
    b.reset();
    a.reset();
    freeStream(master);

    const std::size_t n = std::min(rec.count.load(), rec.waits.size());
    std::vector<std::int64_t> w(rec.waits.begin(), rec.waits.begin() + std::ptrdiff_t(n));
    std::sort(w.begin(), w.end());
    r.waits = n;
    if (n) {
        r.p999 = double(w[std::min(n - 1, std::size_t(double(n) * 0.999))]) / 1000.0;
        r.max = double(w.back()) / 1000.0;
    }
    r.hold = double(rec.longest) / 1000.0;
    {
        std::vector<std::int64_t> h = rec.holds;
        std::sort(h.begin(), h.end());
        r.holds = h.size();
        r.holdsOver = std::uint64_t(h.end() - std::upper_bound(h.begin(), h.end(), SectionPeer::kOver));
        if (!h.empty()) r.holdP999 = double(h[std::min(h.size() - 1, std::size_t(double(h.size()) * 0.999))]) / 1000.0;
    }
    r.peerSection = double(sectionCpu) / 1000.0;
    r.sectionsOverMs = section.sectionsOverMs.load();
    {
        const std::size_t n = std::min(rec.callbacks.load(), rec.callbackCpu.size());
        std::vector<std::int64_t> c(rec.callbackCpu.begin(), rec.callbackCpu.begin() + std::ptrdiff_t(n));
        std::sort(c.begin(), c.end());
        const double per = double(rec.period.load());
        if (n && per > 0) {
            r.cbCpuP999 = double(c[std::min(n - 1, std::size_t(double(n) * 0.999))]) / per;
            r.cbCpuMax = double(c.back()) / per;
        }
    }
    std::printf("  late callbacks, each with what it rendered longest:\n");
    rec.listLate(stdout, 40);
    std::printf("  holds of the graph lock over 1 ms (cpu or wall), by call:\n");
    for (std::size_t i = 0; i < rec.nNamed; ++i) {
        const Recorder::NamedHold& h = rec.named[i];
        if (h.cpuNs > 1000000) ++r.holdsOverMsCpu;
        if (i < 40)
            std::printf(
                "    at %.3f s: cpu %.3f ms, wall %.3f ms in %s; the peer's longest section that second %.3f ms\n",
                double(h.atNs) / 1e9, double(h.cpuNs) / 1e6, double(h.wallNs) / 1e6, h.site.name().c_str(),
                double(section.longestIn(h.atNs)) / 1e6);
    }
    if (rec.nNamed > 40) std::printf("    ... %zu more\n", rec.nNamed - 40);
    rec.listLong();
    r.holdSite = rec.longestSite.name();
    r.wallHold = double(rec.longestWall) / 1000.0;
    r.wallHoldCpu = double(rec.longestWallCpu) / 1000.0;
    r.wallHoldSite = rec.longestWallSite.name();
    // ours and the peer's late callbacks are judged over the same span as the list of ours: from
    // the recorder's reset to the end of the run. The device's counter also counts the moments
    // before and after it (opening the peer, reading the gauge), where a late callback would be
    // counted but not explained.
    r.late = rec.nLate.load();
    if (peerOk && peer.count().late <= JackPeer::kLateKept) r.bareLate = r.bareLateListed;
    r.lateCpu = s1.lateCpuCallbacks - s0.lateCpuCallbacks;
    r.callbacks = s1.callbacks - s0.callbacks;
    if (r.callbacks) {
        r.cbCpu = (s1.cpuSeconds - s0.cpuSeconds) * 1e6 / double(r.callbacks);
        r.cbWall = (s1.busySeconds - s0.busySeconds) * 1e6 / double(r.callbacks);
    }
    r.cycles = cycles;
    return r;
}

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--seconds") o.seconds = std::atof(value());
        else if (a == "--server") o.server = value();
        else if (a == "--period") o.period = std::atoi(value());
        else if (a == "--track-minutes") o.trackMinutes = std::atof(value());
        else if (a == "--pin") o.pin = true;
        else if (!a.empty() && a[0] != '-') o.seconds = std::atof(a.c_str());
        else {
            std::fprintf(stderr,
                         "usage: rt_bench [seconds] [--seconds S] [--server NAME] [--period FRAMES] "
                         "[--track-minutes M] [--pin]\n");
            return 2;
        }
    }
    if (!(o.seconds > 0) || !(o.trackMinutes > 0) || o.period < 16) {
        std::fprintf(stderr, "seconds and track minutes must be positive, the period at least 16 frames\n");
        return 2;
    }
    pinThreads = o.pin;
    const double seconds = o.seconds, trackSeconds = o.trackMinutes * 60;
    QTemporaryDir dir;
    const QString trackA = dir.filePath("a.wav");
    std::vector<QString> tracksB{dir.filePath("b.mp3"), dir.filePath("b.flac"), dir.filePath("b.ogg"),
                                 dir.filePath("b.wav")};
    std::fprintf(stderr, "making %.0f-minute tracks...\n", o.trackMinutes);
    if (!make(trackA, {}, trackSeconds) || !make(tracksB[0], {"-c:a", "libmp3lame", "-b:a", "192k"}, trackSeconds) ||
        !make(tracksB[1], {}, trackSeconds) || !make(tracksB[2], {"-c:a", "libvorbis", "-q:a", "5"}, trackSeconds) ||
        !make(tracksB[3], {}, trackSeconds)) {
        std::fprintf(stderr, "ffmpeg could not make the tracks\n");
        return 1;
    }
    JackServer jack(44100, o.period);
    DeviceRef dev{DeviceApi::Jack, -1};
    if (o.server.empty()) {
        dev = openJackSystemDevice(jack);
    } else {
        setenv("JACK_DEFAULT_SERVER", o.server.c_str(), 1);
        refreshDevices();
        for (int i = 0; i < deviceCount(DeviceApi::Jack); ++i) {
            DeviceInfo info;
            if (getDeviceInfo({DeviceApi::Jack, i}, info) && info.name == "system") dev.index = i;
        }
        if (dev.index < 0 || !initDevice(dev)) {
            std::fprintf(stderr, "no JACK server \"%s\" with a system client: %s\n", o.server.c_str(),
                         errorText(lastError()));
            return 1;
        }
    }
    if (dev.index < 0) return 1;
    DeviceStats ds;
    getDeviceStats(dev, ds);
    std::printf("JACK server %s: %d frames at %d Hz%s; tracks of %.0f minutes\n",
                o.server.empty() ? jack.name().c_str() : o.server.c_str(), ds.period, ds.rate,
                o.server.empty() ? (jack.realTime() ? " (real-time)" : " (not real-time)") : "", o.trackMinutes);
    const int period = ds.period > 0 ? ds.period : o.period;
    MachineGauge gauge;
    {
        std::string why;
        if (gauge.start(dir.filePath("gauge.log").toStdString(), &why, ds.rate > 0 ? ds.rate : 44100, period)) {
            const MachineGauge::Log log = gauge.read();
            std::printf("machine gauge: %d cpus, sleepers %s\n", log.cpus,
                        log.sleepersRealTime ? "real-time" : "not real-time (only the host's steal tells)");
        } else {
            std::printf("no machine gauge (%s): no late callback is called the machine's\n", why.c_str());
        }
    }
    Recorder rec(std::size_t(seconds * 44100 / period * 4) + 4096);
    Result all;
    for (bool keylockA : {false, true}) {
        const Result r = run(keylockA, seconds, trackA, tracksB, dev, rec, gauge);
        std::printf("deck A key lock %s: %.0f s, deck B cycles %llu, callbacks %llu, lock waits %llu; wait us p99.9 "
                    "%.1f, max %.1f; longest hold us %.1f cpu, %.1f wall; late callbacks %llu (bare peer %llu)\n",
                    keylockA ? "on" : "off", seconds, (unsigned long long)r.cycles, (unsigned long long)r.callbacks,
                    (unsigned long long)r.waits, r.p999, r.max, r.hold, r.wallHold, (unsigned long long)r.late,
                    (unsigned long long)r.bareLate);
        std::printf("  longest hold (cpu) %.1f us in %s\n", r.hold, r.holdSite.c_str());
        std::printf("  holds (cpu) p99.9 %.1f us; past 100 us: %llu of %llu\n", r.holdP999,
                    (unsigned long long)r.holdsOver, (unsigned long long)r.holds);
        std::printf("  longest few-microsecond section of a peer thread (cpu): %.1f us; past 100 us: %llu of %llu\n",
                    r.peerSection, (unsigned long long)r.sectionsOver, (unsigned long long)r.sections);
        std::printf("  longest hold (wall) %.1f us (cpu %.1f) in %s\n", r.wallHold, r.wallHoldCpu,
                    r.wallHoldSite.c_str());
        std::printf(
            "  late callbacks whose own cpu time passed the period: %llu; a callback takes %.1f us cpu, "
            "%.1f us wall on average, of a %.1f us period (the bare peer's: %.1f us cpu)\n",
            (unsigned long long)r.lateCpu, r.cbCpu, r.cbWall, double(period) * 1e6 / double(ds.rate), r.peerCbCpu);
        std::printf("  a callback's cpu as a share of the period: p99.9 %.1f %%, max %.1f %%\n", r.cbCpuP999 * 100,
                    r.cbCpuMax * 100);
        const double periodUs = double(period) * 1e6 / double(ds.rate);
        std::printf(
            "  bar, late callbacks <= the bare peer's (judged while the peer's section stays under the period, "
            "%.1f us < %.1f us: %s): %llu vs %llu, %s\n",
            r.peerSection, periodUs, r.peerSection < periodUs ? "yes" : "no", (unsigned long long)r.late,
            (unsigned long long)r.bareLate,
            r.peerSection >= periodUs ? "not judged"
            : r.late <= r.bareLate    ? "met"
                                      : "missed");
        const std::uint64_t ours = r.late - std::min(r.late, r.lateMachine),
                            peers = r.bareLate - std::min(r.bareLate, r.bareLateMachine);
        std::printf("  real-time priorities: our callback's thread %d, the peer's %d, the highest of this process %d\n",
                    r.ourPriority, r.peerPriority, r.highestPriority);
        std::printf(
            "  late callbacks the machine took (the gauge's sleeper on their CPU late or slow, their virtual "
            "CPU not running, or preempted with no thread of this process above theirs%s): %llu of %llu (not "
            "running %llu, preempted from outside %llu); the bare peer's: %llu of %llu (not running %llu, "
            "preempted from outside %llu)\n",
            r.gaugeSpoke ? "" : "; the gauge did not speak for the whole run", (unsigned long long)r.lateMachine,
            (unsigned long long)r.late, (unsigned long long)r.lateStolen, (unsigned long long)r.lateOutside,
            (unsigned long long)r.bareLateMachine, (unsigned long long)r.bareLate, (unsigned long long)r.bareLateStolen,
            (unsigned long long)r.bareLateOutside);
        std::printf(
            "  late callbacks the machine did not take: %llu (own cpu past the period %llu, render-domain waits "
            "%llu, neither %llu: with a major page fault %llu, switched away waiting %llu, preempted by another "
            "thread %llu%s)\n",
            (unsigned long long)ours, (unsigned long long)r.lateOwnCpu, (unsigned long long)r.lateWait,
            (unsigned long long)r.lateNeither, (unsigned long long)r.neitherFault, (unsigned long long)r.neitherBlocked,
            (unsigned long long)r.neitherPreempted,
            r.lateUnkept ? (", not kept " + std::to_string(r.lateUnkept)).c_str() : "");
        std::printf("  bar, late callbacks the machine did not take <= the bare peer's: %llu vs %llu, %s\n",
                    (unsigned long long)ours, (unsigned long long)peers,
                    !r.gaugeSpoke   ? "not judged (the gauge did not speak for the whole run)"
                    : ours <= peers ? "met"
                                    : "missed");
        std::printf("  bar, holds over 1 ms of cpu <= the peer's sections over 1 ms: %llu vs %llu, %s\n",
                    (unsigned long long)r.holdsOverMsCpu, (unsigned long long)r.sectionsOverMs,
                    r.holdsOverMsCpu <= r.sectionsOverMs ? "met" : "missed");
        std::fflush(stdout);
        all.p999 = std::max(all.p999, r.p999);
        all.max = std::max(all.max, r.max);
        all.hold = std::max(all.hold, r.hold);
        all.wallHold = std::max(all.wallHold, r.wallHold);
        all.late += r.late;
        all.bareLate += r.bareLate;
        all.lateMachine += r.lateMachine;
        all.bareLateMachine += r.bareLateMachine;
    }
    gauge.stop();
    freeDevice(dev);
    freeAll();
    jack.stop();
    std::printf(
        "rt lock wait us (p99.9, max): %.1f, %.1f, longest hold us (cpu, wall): %.1f, %.1f, late callbacks: %llu "
        "(bare peer: %llu), the machine's: %llu (bare peer: %llu)\n",
        all.p999, all.max, all.hold, all.wallHold, (unsigned long long)all.late, (unsigned long long)all.bareLate,
        (unsigned long long)all.lateMachine, (unsigned long long)all.bareLateMachine);
    return 0;
}
