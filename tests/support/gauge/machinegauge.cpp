// ostrel_machinegauge: what the machine does to a program that does nothing, beside a test.
//
//   ostrel_machinegauge --log FILE [--rate R] [--period P] [--late-ms L] [--slow-ms S]
//
// Starts a JACK dummy server of its own (as the tests start theirs) with one bare client that
// only counts its callbacks, and one sleeper thread pinned on each CPU this process may use,
// each sleeping 1 ms at a time. Nothing of the program measured runs in this process or on
// this server, so nothing the program does can make them late: what makes them late is the
// machine (other processes on the CPUs, the host taking the CPUs away).
//
// FILE gets one line per late event, in CLOCK_MONOTONIC milliseconds:
//   late jack FROM TO        a callback that began more than one and a half periods after the
//                            one before (FROM: the one before, TO: this one)
//   late xrun AT AT          the gauge's server reported an xrun
//   late cpuN FROM TO        the sleeper of CPU N woke more than L ms (default half a period:
//                            a delay that, added to a period, makes one late) after its
//                            deadline (FROM: the deadline, TO: when it woke)
//   slow cpuN FROM TO        the sleeper of CPU N woke more than S ms (default 0.3) but at most
//                            L ms after its deadline: too little to make a period late, enough
//                            to say that something else had that CPU (a real-time sleeper
//                            wakes within tens of microseconds where nothing does)
// and, every 100 ms, "alive MS STEAL CALLBACKS" (STEAL: the machine's steal time so far, in
// clock ticks of /proc/stat; CALLBACKS: the bare client's so far), so a reader knows up to
// when the log speaks. "ready MS cpus N period P rt R" comes first, once the server, the client
// and the sleepers run (R 1: every sleeper runs real-time above the audio threads); "end MS"
// last, at SIGTERM or SIGINT.
#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sched.h>

#include "tests/support/callbackstarts.h"
#include "tests/support/jackserver.h"

namespace {

std::atomic<bool> quit{false};

double nowMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

struct Event {
    std::string word, kind;  // word: "late" or "slow"
    double from, to;
};

// events from the sleepers and the notification thread; the process callback hands its own
// through a lock-free slot array, since it must not wait for a writer
std::mutex eventsMutex;
std::vector<Event> events;

void post(std::string kind, double from, double to, const char* word = "late")
{
    std::lock_guard<std::mutex> hold(eventsMutex);
    events.push_back({word, std::move(kind), from, to});
}

struct Bare {
    jack_client_t* client = nullptr;
    double periodMs = 0;
    CallbackStarts starts;
    static constexpr int kSlots = 4096;
    std::atomic<double> lateFrom[kSlots], lateTo[kSlots];
    std::atomic<std::uint64_t> written{0};
    std::uint64_t read = 0;

    static int process(jack_nframes_t, void* self)
    {
        auto* b = static_cast<Bare*>(self);
        const CallbackStarts::Start s = b->starts.begin();
        if (s.late) {
            const std::uint64_t n = b->written.load();
            b->lateFrom[n % kSlots].store(double(s.atNs - s.sinceNs) / 1e6);
            b->lateTo[n % kSlots].store(double(s.atNs) / 1e6);
            b->written.store(n + 1);
        }
        return 0;
    }
    static int xrun(void*)
    {
        const double t = nowMs();
        post("xrun", t, t);
        return 0;
    }
    void drain()
    {
        const std::uint64_t n = written.load();
        for (; read < n; ++read) post("jack", lateFrom[read % kSlots].load(), lateTo[read % kSlots].load());
    }
};

// The machine's steal time so far (clock ticks), from the first line of /proc/stat.
long long stealTicks()
{
    FILE* f = std::fopen("/proc/stat", "r");
    if (!f) return -1;
    long long v[8] = {};
    const int n = std::fscanf(f, "cpu %lld %lld %lld %lld %lld %lld %lld %lld", &v[0], &v[1], &v[2], &v[3], &v[4],
                              &v[5], &v[6], &v[7]);
    std::fclose(f);
    return n == 8 ? v[7] : -1;
}

std::atomic<int> sleepersStarted{0}, sleepersRealTime{0};

void sleeper(int cpu, double lateMs, double slowMs)
{
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    pthread_setaffinity_np(pthread_self(), sizeof one, &one);
    // Above every audio thread (JACK servers run at 70 and their clients below): no thread of
    // the program can keep a sleeper from waking, so a late wake is the machine's (the host
    // taking the CPU away, or the kernel), whatever the program does on that CPU.
    sched_param param{};
    param.sched_priority = 90;
    if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0) sleepersRealTime.fetch_add(1);
    sleepersStarted.fetch_add(1);
    const std::string kind = "cpu" + std::to_string(cpu);
    timespec due;
    clock_gettime(CLOCK_MONOTONIC, &due);
    while (!quit.load()) {
        due.tv_nsec += 1000000;
        if (due.tv_nsec >= 1000000000) {
            due.tv_nsec -= 1000000000;
            ++due.tv_sec;
        }
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) == EINTR && !quit.load()) {
        }
        const double dueMs = double(due.tv_sec) * 1e3 + double(due.tv_nsec) / 1e6, woke = nowMs();
        if (woke - dueMs > lateMs) {
            post(kind, dueMs, woke);
            // the next deadline from now: a late wake is one event, not a run of them
            clock_gettime(CLOCK_MONOTONIC, &due);
        } else if (woke - dueMs > slowMs) {
            post(kind, dueMs, woke, "slow");
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    std::string log;
    int rate = 44100, period = 256;
    double lateMs = 0;  // half a period
    double slowMs = 0.3;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&] { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
        if (a == "--log") log = next();
        else if (a == "--rate") rate = std::atoi(next().c_str());
        else if (a == "--period") period = std::atoi(next().c_str());
        else if (a == "--late-ms") lateMs = std::atof(next().c_str());
        else if (a == "--slow-ms") slowMs = std::atof(next().c_str());
    }
    if (log.empty() || rate <= 0 || period <= 0 || lateMs < 0 || slowMs < 0) {
        std::fprintf(stderr,
                     "usage: ostrel_machinegauge --log FILE [--rate R] [--period P] [--late-ms L] [--slow-ms S]\n");
        return 2;
    }
    FILE* out = std::fopen(log.c_str(), "w");
    if (!out) {
        std::fprintf(stderr, "ostrel_machinegauge: cannot write %s\n", log.c_str());
        return 1;
    }
    std::signal(SIGTERM, [](int) { quit = true; });
    std::signal(SIGINT, [](int) { quit = true; });

    // the test that started the gauge cleared what dead servers left; its libjack maps the registry
    JackServer server(rate, period);
    if (!server.startWhenFree(false)) {
        std::fprintf(stderr, "ostrel_machinegauge: the gauge's JACK server did not start\n");
        return 1;
    }
    static Bare bare;
    for (int i = 0; i < 10 && !bare.client; ++i) {
        bare.client = jack_client_open("gauge", JackNoStartServer, nullptr);
        if (!bare.client) usleep(300000);
    }
    if (!bare.client) {
        std::fprintf(stderr, "ostrel_machinegauge: no client on the gauge's server\n");
        return 1;
    }
    bare.periodMs = 1e3 * jack_get_buffer_size(bare.client) / jack_get_sample_rate(bare.client);
    bare.starts.setPeriod(bare.periodMs * 1e6);
    if (lateMs == 0) lateMs = bare.periodMs / 2;
    jack_set_process_callback(bare.client, &Bare::process, &bare);
    jack_set_xrun_callback(bare.client, &Bare::xrun, &bare);
    if (jack_activate(bare.client) != 0) {
        std::fprintf(stderr, "ostrel_machinegauge: cannot activate its client\n");
        return 1;
    }

    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    sched_getaffinity(0, sizeof allowed, &allowed);
    std::vector<std::thread> sleepers;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &allowed)) sleepers.emplace_back(sleeper, cpu, lateMs, std::min(slowMs, lateMs));

    for (int i = 0; i < 1000 && sleepersStarted.load() < int(sleepers.size()); ++i) usleep(1000);
    const bool realTime = sleepersRealTime.load() == int(sleepers.size());
    std::fprintf(out, "ready %.3f cpus %zu period %.3f rt %d\n", nowMs(), sleepers.size(), bare.periodMs,
                 realTime ? 1 : 0);
    std::fflush(out);
    auto flush = [&] {
        bare.drain();
        std::vector<Event> taken;
        {
            std::lock_guard<std::mutex> hold(eventsMutex);
            taken.swap(events);
        }
        for (const Event& e : taken)
            std::fprintf(out, "%s %s %.3f %.3f\n", e.word.c_str(), e.kind.c_str(), e.from, e.to);
        std::fprintf(out, "alive %.3f %lld %llu\n", nowMs(), stealTicks(), (unsigned long long)bare.starts.callbacks());
        std::fflush(out);
    };
    while (!quit.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        flush();
    }
    for (std::thread& t : sleepers) t.join();
    jack_deactivate(bare.client);
    jack_client_close(bare.client);
    flush();
    std::fprintf(out, "end %.3f\n", nowMs());
    std::fclose(out);
    server.stop();
    return 0;
}
