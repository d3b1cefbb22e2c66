// The no-sound device: streams played on it are pulled in real time and their sound is
// thrown away (DSP taps, encoders and syncs still run). It renders like a device's callback:
// inside the render domain, reading the streams played on it from a table of atomic handles
// that control threads fill.
//
// While a device's callbacks run, that device's callback pulls them (the host): after its own
// routes, as many frames of each as its period lasts at the stream's rate. No device callback
// then ever waits for the clock's thread, a plain thread that may be preempted inside the
// render domain. With no host (no device runs, or the host's callbacks stopped coming for a
// tenth of a second) the clock's own thread pulls them in periods of 10 ms.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/sound/sound.h"

namespace sound {

class Stream;

class NoSoundClock {
public:
    static NoSoundClock& instance();

    // control threads, graph lock held
    void start(Stream* s);
    void stop(Handle stream);
    void stopAll();

    // A device's callback, inside the render domain: pulls the no-sound streams for `frames`
    // frames at `rate` when this device is the host or no device is.
    void host(const void* device, int frames, int rate);
    // The device's callbacks end: it hosts no more.
    void unhost(const void* device);

    // Periods the clock's own thread rendered (entered the render domain for), and the frames
    // of the streams it pulled then; the periods hosted by a device.
    void stats(DeviceStats& out) const;

private:
    static constexpr int kMax = 64;

    NoSoundClock() = default;
    void run();
    bool idle() const;
    // The streams played, each for frames at `rate` (its share of them at its own rate).
    void pull(int frames, int rate);

    std::atomic<Handle> playing_[kMax] = {};
    // render domain: frames owed to each slot's stream, the stream they are owed to
    double owed_[kMax] = {};
    Handle owedTo_[kMax] = {};
    static constexpr int kBlock = 4096;
    float buf_[kBlock * 2] = {};  // render domain

    std::atomic<const void*> host_{nullptr};
    std::atomic<std::int64_t> hostBeat_{0};  // CLOCK_MONOTONIC of the host's last period
    std::atomic<std::uint64_t> periods_{0}, frames_{0}, hosted_{0};

    std::mutex m_;  // the clock's sleep while nothing plays
    std::condition_variable cv_;
    bool running_ = false;
};

}  // namespace sound
