// The no-sound device: a thread that pulls every stream played on it in real time, in
// periods of 10 ms, and throws the sound away (DSP taps, encoders and syncs still run). It
// renders like a device's callback: inside the render domain, reading the streams played on
// it from a table of atomic handles that control threads fill.
#pragma once

#include <atomic>
#include <condition_variable>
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

private:
    static constexpr int kMax = 64;

    NoSoundClock() = default;
    void run();
    bool idle() const;

    std::atomic<Handle> playing_[kMax] = {};
    std::mutex m_;  // the clock's sleep while nothing plays
    std::condition_variable cv_;
    bool running_ = false;
};

}  // namespace sound
