// What the machine takes from a thread of its own: a peer that computes for 300 us of its
// CPU time, then sleeps as long, counts how much longer than that each turn took on the wall
// clock (time it was ready to run but not running, or slept too long): the worst turn's loss
// and the sum of them all since the last reset. Beside it, what the kernel counts: the time this
// process's threads waited on a run queue since the last reset (a CPU-bound thread loses to
// other processes this way while a sleeping peer is woken on time).
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include <dirent.h>
#include <time.h>
#include <unistd.h>

class StallGauge {
public:
    StallGauge()
        : thread_([this] {
              while (!quit_) {
                  const auto wall0 = std::chrono::steady_clock::now();
                  const double cpu0 = cpuMs();
                  double cpu = cpu0;
                  volatile double x = 1.0;
                  while (cpu - cpu0 < 0.3) {
                      for (int i = 0; i < 2000; ++i) x = x * 1.0000001 + 1e-9;
                      cpu = cpuMs();
                  }
                  std::this_thread::sleep_for(std::chrono::microseconds(300));
                  const double wall =
                      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall0).count();
                  const long lost = long((wall - (cpu - cpu0) - 0.3) * 1000.0);
                  if (lost > worst_) worst_ = lost;
                  if (lost > 0) total_ += lost;
              }
          })
    {}
    ~StallGauge()
    {
        quit_ = true;
        thread_.join();
    }
    StallGauge(const StallGauge&) = delete;
    StallGauge& operator=(const StallGauge&) = delete;

    void reset()
    {
        worst_ = 0;
        total_ = 0;
        queued0_ = queuedNs();
    }
    // The milliseconds this process's threads were ready to run but not running since reset().
    double queuedMs() const { return double(queuedNs() - queued0_) / 1e6; }
    double worstMs() const { return double(worst_.load()) / 1000.0; }
    double totalMs() const { return double(total_.load()) / 1000.0; }

private:
    // The time every thread of this process waited in a run queue so far, as the kernel counts
    // it (the second field of each thread's schedstat): ready to run but not running
    static long long queuedNs()
    {
        const std::string dir = "/proc/" + std::to_string(getpid()) + "/task";
        DIR* d = opendir(dir.c_str());
        if (!d) return 0;
        long long sum = 0;
        while (const dirent* e = readdir(d)) {
            if (e->d_name[0] == '.') continue;
            std::ifstream f(dir + "/" + e->d_name + "/schedstat");
            long long run = 0, wait = 0;
            if (f >> run >> wait) sum += wait;
        }
        closedir(d);
        return sum;
    }
    static double cpuMs()
    {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
    }
    std::atomic<bool> quit_{false};
    std::atomic<long> worst_{0};
    long long queued0_ = 0;
    std::atomic<long> total_{0};  // us
    std::thread thread_;
};
