// The machine's own gap: a bare thread that sleeps 1 ms in a loop and keeps the longest time it
// went without waking, beyond the sleep it asked for. Nothing of the program runs on it, so
// what it measures is what the machine (the scheduler, the host of a virtual machine, other
// work) took from every thread in the same minutes: a figure to print beside a gap of the
// program's own.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

class SleeperGap {
public:
    using Clock = std::chrono::steady_clock;

    SleeperGap()
        : thread_([this] {
              Clock::time_point last = Clock::now();
              while (!stop_.load()) {
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
                  const Clock::time_point now = Clock::now();
                  const double gap = std::chrono::duration<double, std::milli>(now - last).count() - 1.0;
                  if (measuring_.load()) worst_.store(std::max(worst_.load(), gap));
                  last = now;
              }
          })
    {}
    ~SleeperGap()
    {
        stop_.store(true);
        thread_.join();
    }
    SleeperGap(const SleeperGap&) = delete;
    SleeperGap& operator=(const SleeperGap&) = delete;

    // the span measured: from begin() to end(); the worst gap of every span so far
    void begin() { measuring_.store(true); }
    void end() { measuring_.store(false); }
    double worstMs() const { return std::max(0.0, worst_.load()); }
    void reset() { worst_.store(0); }

private:
    std::atomic<bool> stop_{false};
    std::atomic<bool> measuring_{false};
    std::atomic<double> worst_{0};
    std::thread thread_;
};
