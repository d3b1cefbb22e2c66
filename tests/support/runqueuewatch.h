// The time another process's threads waited in a run queue, and ran, sampled every few
// milliseconds on the monotonic clock: a thread of ours blocked on that process (the X server,
// say) waited for the machine while the process waited for a CPU, and for the process's own
// work while it ran.
#pragma once

#include <algorithm>
#include <atomic>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <pthread.h>
#include <sched.h>
#include <sys/types.h>
#include <time.h>

class RunQueueWatch {
public:
    RunQueueWatch() = default;
    ~RunQueueWatch() { stop(); }
    RunQueueWatch(const RunQueueWatch&) = delete;
    RunQueueWatch& operator=(const RunQueueWatch&) = delete;

    // Samples `pid`'s threads every `everyMs` until stop(); false when the process is not there.
    // With `thread` given, that one thread of it alone. The sampler asks for the lowest real-time
    // priority: it then samples on time while ordinary work has every CPU, and yields to the
    // audio threads.
    bool start(pid_t pid, int everyMs = 5, pid_t thread = 0)
    {
        stop();
        if (pid <= 0 || counts(pid, thread).waitNs < 0) return false;
        quit_ = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            samples_.clear();
        }
        thread_ = std::thread([this, pid, everyMs, thread] {
            sched_param p{};
            p.sched_priority = sched_get_priority_min(SCHED_FIFO);
            pthread_setschedparam(pthread_self(), SCHED_FIFO, &p);  // else it samples as it can
            Sample last;
            while (!quit_) {
                // a thread that ended takes its counts along: the sums never go back
                const Sample now = counts(pid, thread);
                if (now.waitNs < 0) break;
                last = {nowMs(), std::max(last.waitNs, now.waitNs), std::max(last.runNs, now.runNs), now.cpu};
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    samples_.push_back(last);
                }
                timespec ts{0, long(everyMs) * 1000000L};
                nanosleep(&ts, nullptr);
            }
        });
        return true;
    }
    void stop()
    {
        quit_ = true;
        if (thread_.joinable()) thread_.join();
    }

    // The milliseconds of [from, to) the process's threads spent waiting for a CPU, and running,
    // summed over them, read between the samples around the span (nothing where no sample
    // precedes it).
    double waitMs(double from, double to) const { return between(from, to, &Sample::waitNs); }
    double runMs(double from, double to) const { return between(from, to, &Sample::runNs); }

    struct Sample {
        double ms = 0;
        long long waitNs = 0, runNs = 0;
        int cpu = -1;  // the CPU the watched thread (or the process's main thread) last ran on
    };
    // every sample so far, in order
    std::vector<Sample> samples() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return samples_;
    }
    // The time every thread of `pid` (or its thread `thread` alone) ran and waited in a run queue
    // so far (schedstat's first two fields), and the CPU that thread (or the main thread) last
    // ran on; a wait of -1 when the process is gone.
    static Sample counts(pid_t pid, pid_t thread = 0)
    {
        const std::string dir = "/proc/" + std::to_string(pid) + "/task";
        const int cpu = lastCpu(dir + "/" + std::to_string(thread > 0 ? thread : pid) + "/stat");
        if (thread > 0) {
            std::ifstream f(dir + "/" + std::to_string(thread) + "/schedstat");
            Sample one;
            if (!(f >> one.runNs >> one.waitNs)) return {0, -1, -1};
            one.cpu = cpu;
            return one;
        }
        DIR* d = opendir(dir.c_str());
        if (!d) return {0, -1, -1};
        Sample sum;
        sum.cpu = cpu;
        while (const dirent* e = readdir(d)) {
            if (e->d_name[0] == '.') continue;
            std::ifstream f(dir + "/" + e->d_name + "/schedstat");
            long long run = 0, wait = 0;
            if (f >> run >> wait) {
                sum.runNs += run;
                sum.waitNs += wait;
            }
        }
        closedir(d);
        return sum;
    }

    // The X server of DISPLAY: the one OSTREL_X_SERVER_PID names, else the process whose command
    // line names the display (":N"), as Xvfb's and Xorg's do; 0 when none is found.
    static pid_t xServerOfDisplay()
    {
        // xvfb.sh names the server it started: one that picked its own display has none on
        // its command line
        if (const char* given = std::getenv("OSTREL_X_SERVER_PID"); given && *given) {
            const pid_t pid = pid_t(std::atoi(given));
            if (pid > 0 && counts(pid).waitNs >= 0) return pid;
        }
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) return 0;
        std::string name(display);
        if (const auto dot = name.find('.', name.find(':')); dot != std::string::npos) name.resize(dot);
        if (name.find(':') == std::string::npos) return 0;
        name = name.substr(name.find(':'));
        DIR* d = opendir("/proc");
        if (!d) return 0;
        pid_t found = 0;
        while (const dirent* e = readdir(d)) {
            const pid_t pid = pid_t(std::atoi(e->d_name));
            if (pid <= 0) continue;
            const std::string all = readWhole("/proc/" + std::string(e->d_name) + "/cmdline");
            std::vector<std::string> args;
            for (size_t at = 0; at < all.size();) {
                const size_t end = all.find('\0', at);
                args.push_back(all.substr(at, end == std::string::npos ? std::string::npos : end - at));
                if (end == std::string::npos) break;
                at = end + 1;
            }
            if (args.empty()) continue;
            const std::string prog = args[0].substr(args[0].rfind('/') == std::string::npos ? 0 : args[0].rfind('/') + 1);
            if (prog != "Xvfb" && prog != "Xorg" && prog != "X") continue;
            if (std::find(args.begin() + 1, args.end(), name) != args.end()) {
                found = pid;
                break;
            }
        }
        closedir(d);
        return found;
    }

private:
    // A file of /proc whole, empty where it cannot be read. A process or thread that ends while
    // its file is read fails the read with ESRCH, which a stream's buffer throws from under an
    // istreambuf_iterator: the files of others' processes are read by plain reads.
    static std::string readWhole(const std::string& path)
    {
        std::string all;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return all;
        char buf[4096];
        for (;;) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n > 0) all.append(buf, size_t(n));
            else if (n < 0 && errno == EINTR) continue;
            else {
                if (n < 0) all.clear();
                break;
            }
        }
        ::close(fd);
        return all;
    }
    // the "processor" field of a thread's stat (the 39th; the name before it is in parentheses
    // and may hold blanks), -1 when not read
    static int lastCpu(const std::string& statPath)
    {
        const std::string all = readWhole(statPath);
        const size_t close = all.rfind(')');
        if (close == std::string::npos) return -1;
        const char* at = all.c_str() + close + 1;
        // after the name: the state is field 3, the processor field 39
        for (int field = 3; field < 39; ++field) {
            at = std::strchr(at + 1, ' ');
            if (!at) return -1;
        }
        return std::atoi(at + 1);
    }
    static double nowMs()
    {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
    }
    double between(double from, double to, long long Sample::*field) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto at = [&](double ms) -> double {
            if (samples_.empty()) return 0.0;
            if (ms <= samples_.front().ms) return double(samples_.front().*field);
            if (ms >= samples_.back().ms) return double(samples_.back().*field);
            const auto hi = std::lower_bound(samples_.begin(), samples_.end(), ms,
                                             [](const Sample& s, double v) { return s.ms < v; });
            const auto lo = hi - 1;
            const double share = (ms - lo->ms) / std::max(1e-9, hi->ms - lo->ms);
            return double((*lo).*field) + share * double((*hi).*field - (*lo).*field);
        };
        return std::max(0.0, (at(to) - at(from)) / 1e6);
    }
    std::atomic<bool> quit_{true};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<Sample> samples_;
};
