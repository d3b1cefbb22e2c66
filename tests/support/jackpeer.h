// A JACK client beside the one measured, on the same server in the same minutes. Each period
// it does a fixed count of dependent multiply-adds and, if it was given pages, reads one word
// from each of that many pages spread over a 64 MB block (as a callback that walks decoded
// tracks and delay lines does). It counts its callbacks that end past their period, by wall
// time and by its own CPU time alone, and keeps the first kLateKept of the late ones (when they
// ran, CLOCK_MONOTONIC, and on which CPUs). With no work it is a bare client: what happens to
// it happens to the machine, not to the code measured.
#pragma once

#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <ctime>
#include <vector>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

class JackPeer {
public:
    struct Count {
        std::uint64_t callbacks, late, lateCpu, cpuNs;
    };
    struct Late {
        std::int64_t fromNs = 0, toNs = 0, cpuNs = 0;
        int cpuFrom = -1, cpuTo = -1;
        // the thread's page faults (those that waited for the disk, the others) and its
        // switches away (to wait, preempted by another thread) while it ran
        long majorFaults = 0, minorFaults = 0, waits = 0, preemptions = 0;
    };
    static constexpr std::size_t kLateKept = 4096;

    // touchPages: pages of the block read each period (0: none, and no block)
    bool open(const char* name, std::size_t touchPages = 0)
    {
        if (touchPages > 0) {
            block_.assign(std::size_t(64) << 20 >> 2, 0.5f);
            pages_ = touchPages;
        }
        jack_status_t status{};
        client_ = jack_client_open(name, JackNoStartServer, &status);
        if (!client_) return false;
        periodNs_ = 1e9 * jack_get_buffer_size(client_) / jack_get_sample_rate(client_);
        port_ = jack_port_register(client_, "out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        jack_set_process_callback(client_, &JackPeer::process, this);
        return port_ && jack_activate(client_) == 0;
    }
    void close()
    {
        if (client_) jack_client_close(client_);
        client_ = nullptr;
    }
    ~JackPeer() { close(); }

    // the multiply-adds each period
    void setRounds(long n) { rounds_.store(n, std::memory_order_relaxed); }
    // the rounds that take about the given CPU time on this thread
    static long roundsFor(double seconds)
    {
        const long probe = 2000000;
        const std::int64_t c0 = nowNs(CLOCK_THREAD_CPUTIME_ID);
        volatile float sink = spin(probe);
        (void)sink;
        const double per = double(nowNs(CLOCK_THREAD_CPUTIME_ID) - c0) / 1e9 / probe;
        return per > 0 ? long(seconds / per) : 0;
    }

    Count count() const { return {callbacks_.load(), late_.load(), lateCpu_.load(), cpuNs_.load()}; }
    // the kernel's id of the thread its callbacks run on, once one ran (else 0)
    pid_t thread() const { return thread_.load(std::memory_order_relaxed); }
    // the late callbacks kept so far, in order
    std::vector<Late> lateCallbacks() const
    {
        const std::size_t n = std::min<std::size_t>(kept_.load(std::memory_order_acquire), kLateKept);
        return std::vector<Late>(lateList_, lateList_ + n);
    }

private:
    static constexpr std::size_t kPageFloats = 1024;

    static std::int64_t nowNs(clockid_t clock)
    {
        timespec ts{};
        clock_gettime(clock, &ts);
        return std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
    }
    static float spin(long n)
    {
        float x = 1.0f;
        for (long i = 0; i < n; ++i) x = x * 0.999999f + 1e-7f;
        return x;
    }
    static int process(jack_nframes_t frames, void* self)
    {
        auto p = static_cast<JackPeer*>(self);
        if (!p->thread_.load(std::memory_order_relaxed)) p->thread_.store(gettid(), std::memory_order_relaxed);
        const std::int64_t w0 = nowNs(CLOCK_MONOTONIC), c0 = nowNs(CLOCK_THREAD_CPUTIME_ID);
        const int cpuFrom = sched_getcpu();
        rusage r0{};
        getrusage(RUSAGE_THREAD, &r0);
        float x = spin(p->rounds_.load(std::memory_order_relaxed));
        const std::size_t all = p->block_.size() / kPageFloats;
        for (std::size_t k = 0; k < p->pages_; ++k) {
            x += p->block_[(p->next_ % all) * kPageFloats];
            p->next_ += 7919;  // a prime stride: every page in turn, neighbours far apart
        }
        auto out = static_cast<float*>(jack_port_get_buffer(p->port_, frames));
        for (jack_nframes_t i = 0; i < frames; ++i) out[i] = x * 0.0f;
        const std::int64_t wall = nowNs(CLOCK_MONOTONIC) - w0, cpu = nowNs(CLOCK_THREAD_CPUTIME_ID) - c0;
        p->callbacks_.fetch_add(1, std::memory_order_relaxed);
        p->cpuNs_.fetch_add(std::uint64_t(cpu), std::memory_order_relaxed);
        if (double(wall) > p->periodNs_) {
            p->late_.fetch_add(1, std::memory_order_relaxed);
            const std::size_t k = p->kept_.load(std::memory_order_relaxed);
            if (k < kLateKept) {
                rusage r1{};
                getrusage(RUSAGE_THREAD, &r1);
                p->lateList_[k] = {w0,
                                   w0 + wall,
                                   cpu,
                                   cpuFrom,
                                   sched_getcpu(),
                                   r1.ru_majflt - r0.ru_majflt,
                                   r1.ru_minflt - r0.ru_minflt,
                                   r1.ru_nvcsw - r0.ru_nvcsw,
                                   r1.ru_nivcsw - r0.ru_nivcsw};
                p->kept_.store(k + 1, std::memory_order_release);
            }
        }
        if (double(cpu) > p->periodNs_) p->lateCpu_.fetch_add(1, std::memory_order_relaxed);
        return 0;
    }

    std::atomic<long> rounds_{0};
    std::atomic<pid_t> thread_{0};
    std::atomic<std::uint64_t> callbacks_{0}, late_{0}, lateCpu_{0}, cpuNs_{0};
    std::atomic<std::size_t> kept_{0};
    Late lateList_[kLateKept];
    double periodNs_ = 0;
    std::vector<float> block_;
    std::size_t pages_ = 0, next_ = 0;
    jack_client_t* client_ = nullptr;
    jack_port_t* port_ = nullptr;
};
