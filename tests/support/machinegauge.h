// The machine gauge beside a test that judges audio periods: ostrel_machinegauge (see
// tests/support/gauge/machinegauge.cpp) started as a process of its own, with a JACK dummy
// server of its own, a bare client and a sleeper pinned on each CPU. The program measured
// cannot move it; when it is late, the machine was.
//
// Times are CLOCK_MONOTONIC milliseconds (std::chrono::steady_clock), as the capture clients,
// the program's figures and the sound layer give theirs.
#pragma once

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/jackserver.h"
#include "tests/support/periodjudge.h"
#include "tests/support/spans.h"
#include "tests/support/toolprocess.h"

class MachineGauge {
public:
    struct MsSpan {
        double from = 0, to = 0;
    };
    // What the log said, from ready on.
    struct Log {
        bool ready = false;
        // the sleepers ran real-time above every audio thread: a late one is the machine's
        bool sleepersRealTime = false;
        double readyMs = 0, aliveMs = 0;  // the log speaks for [readyMs, aliveMs]
        int cpus = 0;
        double periodMs = 0;
        std::vector<MsSpan> late;  // every late event, merged where they overlap, in order
        // the bare client's late periods (periodjudge::kLatePeriods) and the server's xruns,
        // merged where they overlap, in order: where the gauge's periods were late
        std::vector<MsSpan> periodsLate;
        int jackLate = 0, xruns = 0, sleeperLate = 0;
        long long stealStart = -1, stealNow = -1;          // clock ticks
        std::vector<std::pair<double, long long>> steals;  // each alive line's time and steal so far

        // late periods of the bare client and xruns of its server that end in [from, to)
        int latePeriods(double from, double to) const
        {
            int n = 0;
            for (const auto& [kind, span] : events)
                if (isLatePeriod(kind, span) && span.to >= from && span.to < to) ++n;
            return n;
        }
        // a late callback of the bare client (the gauge logs those over one and a half periods)
        // two periods late or more, or an xrun
        bool isLatePeriod(const std::string& kind, const MsSpan& span) const
        {
            if (kind == "xrun") return true;
            return kind == "jack" && span.to - span.from >= periodjudge::kLatePeriods * periodMs;
        }
        // the milliseconds of [from, to) the gauge was late in (or did not speak for)
        double lateMs(double from, double to) const
        {
            double ms = 0;
            for (const MsSpan& s : lateOrUnknown(from, to)) ms += std::min(s.to, to) - std::max(s.from, from);
            return ms;
        }
        // the late spans that touch [from, to), padded by `padMs` on both sides, with the time
        // the log does not speak for (before ready, after the last alive) counted as late
        std::vector<MsSpan> lateOrUnknown(double from, double to, double padMs = 0) const
        {
            return orUnknown(late, from, to, padMs);
        }
        // the same of the gauge's late periods alone: the spans an audio judge's windows are
        // the machine's in (periodjudge.h)
        std::vector<MsSpan> periodsLateOrUnknown(double from, double to, double padMs = 0) const
        {
            return orUnknown(periodsLate, from, to, padMs);
        }
        std::vector<MsSpan> orUnknown(const std::vector<MsSpan>& spans, double from, double to, double padMs) const
        {
            std::vector<MsSpan> out;
            if (!ready) return {{from, to}};
            if (from < readyMs) out.push_back({from, std::min(to, readyMs)});
            for (const MsSpan& s : spans)
                if (s.to + padMs > from && s.from - padMs < to) out.push_back({s.from - padMs, s.to + padMs});
            if (to > aliveMs) out.push_back({std::max(from, aliveMs), to});
            return out;
        }
        // The host took CPU time from the machine (steal) between the alive lines around
        // [from, to); true where the log does not speak for it. A thread's CPU time runs on
        // only while it runs, or while the host has taken its CPU away: an overrun of a
        // callback's CPU time is the program's unless the host stole meanwhile.
        bool stealRose(double from, double to) const
        {
            long long before = -1, after = -1;
            for (const auto& [ms, steal] : steals) {
                if (ms <= from) before = steal;
                if (ms >= to) {
                    after = steal;
                    break;
                }
            }
            return before < 0 || after < 0 || after > before;
        }
        // The machine had the CPU a callback of ours ran on (`cpuFrom` at its start, `cpuTo` at
        // its end, `ranOn` every CPU it was seen on: bit N for CPU N) while it ran from `from` to
        // `to`, so that its CPU time, which runs on while the host has taken the CPU away, may
        // hold what was not its work: the sleeper of one of those CPUs woke late, or slow (later
        // than a sleeper wakes where nothing else has its CPU), from 5 ms before the callback on
        // (time taken just before a callback can still be charged to it), where the sleepers ran
        // above every audio thread or the host told of stolen time. A callback a sleeper
        // preempts is pushed to another CPU and may come back, so those between its first and
        // last count too (seen: a callback that began and ended on one CPU, ran on a second
        // meanwhile, and was charged 2.7 ms while that one's sleeper woke slow). So it is where
        // the machine stalled as a whole meanwhile: the sleepers of two or more other CPUs each
        // woke late over at least half of the callback's time (the host pausing several of its
        // CPUs at once holds up one that still runs, on the work they share). Or the callback ran
        // on more than one CPU, and the sleeper of another CPU was late over three quarters of
        // its time or more: a sleeper (above the audio threads, waking every millisecond)
        // preempted it, the kernel pushed it to a CPU that looked free, and the host held that
        // one (seen in a scheduler trace). Or at one moment during it the sleepers of three
        // quarters or more of the other CPUs (two at least) were all held past their deadlines,
        // late or slow: the host paused the machine as a whole, in bursts too short to leave
        // any one sleeper late over most of it (in quiet runs every overrun of a callback fell
        // in such a pause, and an overrun of the program's cannot hold sleepers above its threads
        // on other CPUs). Or the gauge's bare client went without its callback over at least half
        // of the callback's time: it runs at the priority JACK gives every client (five below its
        // server), as the callback does, on a server of its own, and does nothing. A callback of
        // ours cannot keep it from running: a real-time thread that wakes where one of equal
        // priority runs is woken on another CPU, and a test runs no more threads at that priority
        // or above (the program's callback, the capture's, their server's) than leave a CPU free
        // of four. So the machine held threads at the callbacks' priority meanwhile (at 16 frames
        // on this project's virtual machines the bare client is late about 160 times a second,
        // over a tenth of the time, and every overrun that none of the sleepers told of fell in
        // such a span, with CPU time past its work charged after a preemption by a sleeper).
        // An overrun in such a callback is the machine's.
        bool tookTheCpu(int cpuFrom, int cpuTo, double from, double to, std::uint64_t ranOn = 0) const
        {
            if (!sleepersRealTime && !stealRose(from, to)) return false;
            std::vector<int> its;  // the CPUs it ran on
            for (int cpu = 0; cpu < 64; ++cpu)
                if (cpu == cpuFrom || cpu == cpuTo || (ranOn >> cpu & 1)) its.push_back(cpu);
            const auto ranOnCpu = [&](int cpu) { return std::find(its.begin(), its.end(), cpu) != its.end(); };
            const auto on = [&](int cpu, const std::vector<std::pair<std::string, MsSpan>>& list) {
                const std::string kind = "cpu" + std::to_string(cpu);
                for (const auto& [k, span] : list)
                    if (k == kind && span.to >= from - 5 && span.from <= to) return true;
                return false;
            };
            for (int cpu : its)
                if (on(cpu, events) || on(cpu, slow)) return true;
            if (to <= from) return false;
            const bool moved = its.size() > 1;
            int stalled = 0, others = 0;
            for (int cpu = 0; cpu < cpus; ++cpu) {
                if (ranOnCpu(cpu)) continue;
                ++others;
                const double late = cpuLateMs({cpu}, from, to);
                if (moved && late * 4 >= (to - from) * 3) return true;
                if (late * 2 >= to - from) ++stalled;
            }
            if (stalled >= 2) return true;
            if (cpus >= 4 && spans::covered(bareClientLate(), from, to) * 2 >= to - from) return true;
            const int held = mostHeldAtOnce(its, from, to);
            return others >= 2 && held >= 2 && held * 4 >= others * 3;
        }
        // the spans the bare client went without a callback for more than one and a half periods
        std::vector<MsSpan> bareClientLate() const
        {
            std::vector<MsSpan> late;
            for (const auto& [k, span] : events)
                if (k == "jack") late.push_back(span);
            return late;
        }
        // The most CPUs other than `skip` whose sleepers were held past their deadline (late or
        // slow) at one moment of [from, to]: the moments to try are the wakes (or `to`, for a
        // sleeper still held then).
        int mostHeldAtOnce(const std::vector<int>& skip, double from, double to) const
        {
            std::vector<std::pair<int, MsSpan>> held;
            for (const auto* list : {&events, &slow})
                for (const auto& [kind, span] : *list) {
                    if (kind.rfind("cpu", 0) != 0 || span.to < from || span.from > to) continue;
                    const int cpu = std::atoi(kind.c_str() + 3);
                    if (std::find(skip.begin(), skip.end(), cpu) == skip.end()) held.push_back({cpu, span});
                }
            int most = 0;
            for (const auto& [cpu, span] : held) {
                const double t = std::min(span.to, to);
                std::vector<int> at;
                for (const auto& [other, s] : held)
                    if (s.from <= t && s.to >= t && std::find(at.begin(), at.end(), other) == at.end())
                        at.push_back(other);
                most = std::max(most, int(at.size()));
            }
            return most;
        }
        // the milliseconds of [from, to) the sleepers of `cpus` were late in (their spans joined)
        double cpuLateMs(const std::vector<int>& cpus, double from, double to) const
        {
            return spans::covered(cpuLate(cpus), from, to);
        }
        std::vector<MsSpan> cpuLate(const std::vector<int>& cpus) const
        {
            std::vector<MsSpan> late;
            for (int cpu : cpus) {
                const std::string kind = "cpu" + std::to_string(cpu);
                for (const auto& [k, span] : events)
                    if (k == kind) late.push_back(span);
            }
            return late;
        }
        std::vector<std::pair<std::string, MsSpan>> events;
        std::vector<std::pair<std::string, MsSpan>> slow;  // the sleepers' slow wakes
    };

    MachineGauge() = default;
    ~MachineGauge() { stop(); }
    MachineGauge(const MachineGauge&) = delete;
    MachineGauge& operator=(const MachineGauge&) = delete;

    // Starts the gauge writing to `logPath` and waits until it is ready (its server may wait
    // for a free JACK slot). False with *why set when it did not come up.
    bool start(const std::string& logPath, std::string* why = nullptr, int rate = 44100, int period = 256)
    {
        stop();
        // the gauge's own server must not clear JACK's registry under this process: it is done here
        JackServer::clearStaleOnce();
        log_ = logPath;
        std::remove(log_.c_str());
        const std::string r = std::to_string(rate), p = std::to_string(period);
        std::vector<std::string> text{program(), "--log", log_, "--rate", r, "--period", p};
        std::vector<char*> argv;
        for (std::string& t : text) argv.push_back(t.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        // JACK talks on its standard error while the server comes up
        const std::string talk = log_ + ".stderr";
        posix_spawn_file_actions_addopen(&actions, 2, talk.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (err != 0) {
            pid_ = -1;
            if (why) *why = "the machine gauge " + program() + " did not start";
            return false;
        }
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(45);
        while (std::chrono::steady_clock::now() < end) {
            if (read().ready) return true;
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                if (why) *why = "the machine gauge ended before it was ready (its JACK server did not start)";
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        stop();
        if (why) *why = "the machine gauge was not ready within 45 s";
        return false;
    }

    // A path for a log of the test's own: in TMPDIR (/tmp without one), named after `what` and
    // this process.
    static std::string tempLog(const std::string& what)
    {
        return JackServer::tempFolder() + "/ostrel-gauge-" + what + "-" + std::to_string(getpid()) + ".log";
    }

    // Ends it (SIGTERM, then SIGKILL after 5 s); its log stays.
    void stop()
    {
        testsupport::endChild(pid_);
        pid_ = -1;
    }
    bool running() const { return pid_ > 0; }
    const std::string& logPath() const { return log_; }

    // The log as it stands (the gauge writes it every 100 ms).
    Log read() const { return parse(log_); }

    static Log parse(const std::string& path)
    {
        Log l;
        std::ifstream in(path);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream s(line);
            std::string word;
            s >> word;
            if (word == "ready") {
                std::string k;
                s >> l.readyMs >> k >> l.cpus >> k >> l.periodMs;
                l.ready = !s.fail();
                int rt = 0;
                if (l.ready && s >> k >> rt && k == "rt") l.sleepersRealTime = rt == 1;
                l.aliveMs = l.readyMs;
            } else if (word == "late") {
                std::string kind;
                MsSpan span;
                s >> kind >> span.from >> span.to;
                if (s.fail()) continue;
                l.events.emplace_back(kind, span);
                if (kind == "jack") ++l.jackLate;
                else if (kind == "xrun") ++l.xruns;
                else ++l.sleeperLate;
                l.late.push_back(span);
            } else if (word == "slow") {
                std::string kind;
                MsSpan span;
                s >> kind >> span.from >> span.to;
                if (!s.fail()) l.slow.emplace_back(kind, span);
            } else if (word == "alive") {
                double ms = 0;
                long long steal = -1;
                s >> ms >> steal;
                if (s.fail()) continue;
                l.aliveMs = ms;
                l.steals.emplace_back(ms, steal);
                if (l.stealStart < 0) l.stealStart = steal;
                l.stealNow = steal;
            }
        }
        for (const auto& [kind, span] : l.events)
            if (l.isLatePeriod(kind, span)) l.periodsLate.push_back(span);
        for (std::vector<MsSpan>* list : {&l.late, &l.periodsLate}) {
            std::sort(list->begin(), list->end(), [](const MsSpan& a, const MsSpan& b) { return a.from < b.from; });
            std::vector<MsSpan> merged;
            for (const MsSpan& s : *list) {
                if (!merged.empty() && s.from <= merged.back().to) merged.back().to = std::max(merged.back().to, s.to);
                else merged.push_back(s);
            }
            *list = std::move(merged);
        }
        return l;
    }

    static double nowMs()
    {
        timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
    }

    // The gauge's program (set by CMake; OSTREL_MACHINEGAUGE overrides).
    static std::string program()
    {
        if (const char* p = std::getenv("OSTREL_MACHINEGAUGE")) return p;
#ifdef OSTREL_MACHINEGAUGE_PROGRAM
        return OSTREL_MACHINEGAUGE_PROGRAM;
#else
        return "ostrel_machinegauge";
#endif
    }

private:
    std::string log_;
    pid_t pid_ = -1;
};
