// A JACK "device": one client of ours with as many output ports as the target client has
// playback ports, wired to them in order. It runs at the server's rate and period. A
// server that goes away calls us back; the device then reports itself lost, and its close
// leaves the client to the process (libjack cannot close it safely any more).
//
// Another client's connections to our ports (a recorder taking our output) outlive a close
// and the open of a client of the same name that follows, where both ports still exist.
//
// Every client of ours counts its late periods into the process's totals (jackLateness):
// the xruns the server reports to it, and the callbacks that begin more than one and a half
// periods after the one before.
//
// libjack directly rather than PortAudio's JACK host. Once its server has gone away, that
// one aborts the process when it is re-initialised (it asserts that closing its client
// succeeded), and re-initialising is how PortAudio lists devices again; and stopping or
// closing one of its streams then waits ten minutes for a callback that never comes.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <jack/types.h>

#include "platform/sound/outputdevice.h"


namespace sound {

class JackOutput : public OutputDevice {
public:
    JackOutput(const DeviceEntry& entry, std::string server) : OutputDevice(entry), server_(std::move(server)) {}
    ~JackOutput() override { close(); }

    Error open(int rate, int periodMs, int bufferMs) override;
    Error start() override;
    Error stop() override;
    void close() override;
    bool isOpen() const override { return client_ != nullptr; }
    bool lost() const override { return client_ && gone_.load(); }

private:
    static int process(unsigned frames, void* self);
    static int bufferSize(unsigned frames, void* self);
    static void shutdown(jack_status_t code, const char* reason, void* self);
    static int xrun(void* self);
    void keepConnections();
    void restoreConnections();

    const std::string server_;
    jack_client_t* client_ = nullptr;
    std::vector<jack_port_t*> ports_;
    std::vector<std::pair<std::string, std::string>> made_;  // our port -> the device's, made by open()
    bool wired_ = false;                         // open() went through: what is connected to its ports is worth keeping
    static constexpr int kLargestPeriod = 8192;  // the longest period a JACK server runs at
    std::vector<float> mix_;                     // interleaved, made by open() for the longest period
    std::atomic<bool> running_{false}, gone_{false};
    // libjack stops the process thread of a client it deactivates by cancelling it where it
    // stands, in the middle of a callback too: close() first makes the callbacks silent
    // (closing_) and waits for the one under way (inProcess_), so that none is cut off inside
    // the render domain and leaves it held
    std::atomic<bool> closing_{false}, inProcess_{false};
    std::atomic<std::int64_t> lastStartNs_{0};  // CLOCK_MONOTONIC; 0 before the first callback
    // Counted at the end of each callback (release) and read once no callback can come any more
    // (acquire): what the callbacks read of this object is ordered before its release and free.
    // libjack waits for its process thread with futexes of its own, which a sanitizer cannot see.
    std::atomic<std::uint64_t> cycles_{0};
    // the process thread's: the frame time the next cycle begins at, if it runs next
    std::uint32_t nextFrameTime_ = 0;
    bool frameTimeKnown_ = false;
};

}  // namespace sound
