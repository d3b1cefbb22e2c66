// One physical output device: a single stream of the host (an ALSA PCM through PortAudio,
// or a JACK client of our own) whose callback sums every logical output routed to it.
// Routes live in fixed slots, each one atomic word, so the callback reads a route whole and
// never waits for the control thread. The callback renders inside the graph's render domain
// (graph.h), where it applies the commands of the control threads first.
//
// The host stream is stopped and closed only by a control thread and never while it holds
// the graph lock: the host waits for the callback when it stops a stream, and a callback of
// a test may take that lock.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/sound/devicecatalog.h"
#include "platform/sound/rendercycle.h"
#include "platform/sound/sound.h"

namespace sound {

class OutputDevice {
public:
    static constexpr int kMaxRoutes = 32;
    static constexpr int kMaxChannels = 32;
    static constexpr int kScratchFrames = 1024;

    enum class Mode { Stereo, Mono };  // Stereo: channels first, first+1; Mono: channel first

    explicit OutputDevice(const DeviceEntry& entry) : entry_(entry) {}
    virtual ~OutputDevice() = default;
    OutputDevice(const OutputDevice&) = delete;
    OutputDevice& operator=(const OutputDevice&) = delete;

    // Opens and starts the stream; Error::Ok or why not.
    virtual Error open(int rate, int periodMs, int bufferMs) = 0;
    virtual Error start() = 0;
    virtual Error stop() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // the stream stopped without being asked to: the device went away
    virtual bool lost() const = 0;

    int rate() const { return rate_; }
    int channels() const { return channels_; }

    // A slot for stream (of streamChannels, 1 or 2) or -1 when full or out of channels.
    int addRoute(Handle stream, int streamChannels, int first, Mode mode, bool paused);
    void removeRoute(int slot);
    void pauseRoute(int slot, bool paused);

    void stats(DeviceStats& out) const;

    // Held, the callback plays silence and pulls no route; a callback under way ends as it began.
    void hold(bool on) { held_.store(on, std::memory_order_release); }

protected:
    // The callback's work: mixes every route into out (interleaved, channels_ wide) and
    // keeps the figures of getDeviceStats. `stamp`: the period's RenderCycle stamp on a clock
    // shared with other devices; 0: the device counts its callbacks on a clock of its own.
    void render(float* out, int frames, std::uint64_t stamp = 0);
    // A callback that renders nothing still applies the control threads' commands (and
    // pulls the no-sound device's streams when it hosts them).
    void idle(int frames, std::uint64_t stamp = 0);
    // Around the time the host may call back: between them the graph counts on this device's
    // callbacks to apply commands. endCallbacks() may be called more than once.
    void beginCallbacks();
    void endCallbacks();

    const DeviceEntry entry_;
    int rate_ = 0;
    int channels_ = 0;
    // JACK changes these on its thread when the server's period changes; stats() reads them
    std::atomic<double> latency_{0};
    std::atomic<int> period_{0};

private:
    std::uint64_t stampOf(std::uint64_t shared);
    void mix(float* out, int frames);
    std::int64_t enter();  // the wait to enter the render domain, ns
    void leave(int frames);

    std::atomic<std::uint64_t> routes_[kMaxRoutes] = {};
    std::atomic<bool> held_{false};
    float scratch_[kScratchFrames * 2] = {};
    std::atomic<std::uint64_t> callbacks_{0}, late_{0}, lateCpu_{0}, frames_{0}, cpuNs_{0}, wallNs_{0};
    std::atomic<std::uint64_t> waits_{0};
    std::atomic<std::int64_t> longestWaitNs_{0};
    std::atomic<bool> callingBack_{false};
    const std::uint64_t clock_ = RenderCycle::newClock();
    std::uint64_t periods_ = 0;  // the callback's own count, for its own clock
};

}  // namespace sound
