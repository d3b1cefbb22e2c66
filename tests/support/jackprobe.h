// A JACK client with input ports that records what reaches them, counting in samples:
// connect() wires it to another client's output ports, frames() tells how much came in.
// Cycles the server ran without it (an overloaded server skips clients) and cycles after an
// xrun (stale sound possible) are gaps in what it took: gaps() tells where. Callbacks that
// began two periods or more after the one before (periodjudge::kLatePeriods) are late();
// clock() holds when (CLOCK_MONOTONIC) each callback began, for the machine gauge's judge
// (periodjudge.h). gapsAndMissed() adds the cycles this process's JACK outputs missed since
// the probe opened.
#pragma once

#include <jack/jack.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <ctime>
#include <unistd.h>

#include "platform/sound/sound.h"
#include "tests/support/periodjudge.h"

class JackProbe {
public:
    JackProbe(const std::string& name, int ports, size_t capacityFrames)
        : missedSince_(sound::jackMissedSoFar()),
          capacity_(capacityFrames),
          data_(ports, std::vector<float>(capacityFrames)),
          anchorFrame_(capacityFrames / 16 + 1),
          anchorMs_(capacityFrames / 16 + 1),
          cycles_(capacityFrames / 16 + 16)
    {
        client_ = jack_client_open(name.c_str(), JackNoStartServer, nullptr);
        if (!client_) return;
        for (int i = 0; i < ports; ++i)
            ports_.push_back(jack_port_register(client_, ("in_" + std::to_string(i + 1)).c_str(),
                                                JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));
        jack_set_process_callback(client_, &JackProbe::process, this);
        jack_set_xrun_callback(client_, &JackProbe::xrun, this);
        if (jack_activate(client_) != 0) {
            jack_client_close(client_);
            client_ = nullptr;
        }
    }
    ~JackProbe()
    {
        if (client_) jack_client_close(client_);
    }

    // A probe that opened, tried a few times: under load a client can time out while it opens.
    static std::unique_ptr<JackProbe> open(const std::string& name, int ports, size_t capacityFrames)
    {
        for (int i = 0; i < 10; ++i) {
            auto p = std::make_unique<JackProbe>(name, ports, capacityFrames);
            if (p->ok()) return p;
            usleep(300000);
        }
        return nullptr;
    }

    bool ok() const { return client_ != nullptr; }
    int rate() const { return client_ ? int(jack_get_sample_rate(client_)) : 0; }

    // Connects the output ports of `client` (in name order) to ours; the number connected.
    int connectFrom(const std::string& client)
    {
        const char** names = jack_get_ports(client_, ("^" + client + ":").c_str(), JACK_DEFAULT_AUDIO_TYPE,
                                            JackPortIsOutput);
        int n = 0;
        for (; names && names[n] && n < int(ports_.size()); ++n)
            jack_connect(client_, names[n], jack_port_name(ports_[n]));
        if (names) jack_free(names);
        return n;
    }

    // Asks the server for periods of `frames` (as another client of a sound server that changes
    // its quantum does); true once the server runs at it.
    bool setPeriod(int frames) { return client_ && jack_set_buffer_size(client_, jack_nframes_t(frames)) == 0; }

    // Starts counting from the next period on; until then frames() is 0. Only the process
    // callback moves the count, so a period under way cannot undo the restart.
    void restart() { restart_.store(true); }
    size_t frames() const { return restart_.load() ? 0 : frames_.load(); }
    const std::vector<float>& channel(int i) const { return data_[size_t(i)]; }
    // The gaps, and where the cycles of the given frame times lie in what was taken (cycles
    // whose sound another client did not deliver in time): what the capture saw late.
    std::vector<size_t> gaps(const std::vector<std::uint32_t>& lateCycles) const
    {
        std::vector<size_t> v = gaps();
        const size_t n = std::min(cycleCount_.load(), cycles_.size());
        for (std::uint32_t ft : lateCycles)
            for (size_t i = 0; i < n; ++i)
                if (cycles_[i].frameTime == ft) {
                    v.push_back(cycles_[i].at);
                    break;
                }
        std::sort(v.begin(), v.end());
        return v;
    }

    // The gaps, and the cycles this process's JACK outputs missed on this probe's server: those
    // missed since the probe opened (a server of a test before this one, long gone, counted its
    // frames from 0 too).
    std::vector<size_t> gapsAndMissed() const { return gaps(sound::jackMissedCycles(missedSince_)); }

    // where (in frames taken) the gaps lie, since the last restart. Past the gaps it can hold,
    // what follows the last one held is not known to be on time: a gap every period stands
    // for it.
    std::vector<size_t> gaps() const
    {
        const size_t all = gapCount_.load(), n = std::min(all, gapAt_.size());
        std::vector<size_t> v(gapAt_.begin(), gapAt_.begin() + std::ptrdiff_t(n));
        if (all > n && n > 0)
            for (size_t at = v.back() + 128, end = frames(); at < end; at += 128) v.push_back(at);
        return v;
    }
    // where (in frames taken) the late callbacks began, since the last restart
    std::vector<size_t> late() const
    {
        const size_t n = std::min(lateCount_.load(), lateAt_.size());
        return std::vector<size_t>(lateAt_.begin(), lateAt_.begin() + std::ptrdiff_t(n));
    }
    size_t lateCount() const { return lateCount_.load(); }
    // frames taken against the monotonic clock, since the last restart
    periodjudge::Clock clock() const
    {
        periodjudge::Clock c(rate());
        const size_t n = std::min(anchorCount_.load(std::memory_order_acquire), anchorFrame_.size());
        for (size_t i = 0; i < n; ++i) c.add(int64_t(anchorFrame_[i]), anchorMs_[i]);
        return c;
    }

private:
    static int process(jack_nframes_t n, void* self)
    {
        auto p = static_cast<JackProbe*>(self);
        const bool fresh = p->restart_.load();
        size_t at = fresh ? 0 : p->frames_.load();
        const jack_nframes_t now = jack_last_frame_time(p->client_);
        timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        const double ms = double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
        if (fresh) {
            p->gapCount_.store(0);
            p->lateCount_.store(0);
            p->anchorCount_.store(0);
        } else if (now != p->last_ + n) {
            p->markGap(at);
        }
        if (!fresh && p->lastMs_ > 0 &&
            ms - p->lastMs_ >= periodjudge::kLatePeriods * 1e3 * n / jack_get_sample_rate(p->client_)) {
            const size_t l = p->lateCount_.load();
            if (l < p->lateAt_.size()) p->lateAt_[l] = at;
            p->lateCount_.store(l + 1);
        }
        p->lastMs_ = ms;
        if (const size_t a = p->anchorCount_.load(); a < p->anchorFrame_.size() && at < p->capacity_) {
            p->anchorFrame_[a] = at;
            p->anchorMs_[a] = ms;
            p->anchorCount_.store(a + 1, std::memory_order_release);
        }
        p->last_ = now;
        if (p->xruns_.exchange(0) > 0) p->markGap(at);
        if (const size_t c = fresh ? 0 : p->cycleCount_.load(); c < p->cycles_.size()) {
            p->cycles_[c] = {now, at};
            p->cycleCount_.store(c + 1);
        }
        const size_t take = std::min<size_t>(n, p->capacity_ - at);
        for (size_t c = 0; c < p->ports_.size(); ++c) {
            auto in = static_cast<const float*>(jack_port_get_buffer(p->ports_[c], n));
            std::copy(in, in + take, p->data_[c].begin() + std::ptrdiff_t(at));
        }
        p->frames_.store(at + take);
        if (fresh) p->restart_.store(false);
        return 0;
    }

    // a late client of the server's (ours or another) may have left stale sound in this cycle
    static int xrun(void* self)
    {
        static_cast<JackProbe*>(self)->xruns_.fetch_add(1);
        return 0;
    }
    void markGap(size_t at)
    {
        const size_t g = gapCount_.load();
        if (g < gapAt_.size()) gapAt_[g] = at;
        gapCount_.store(g + 1);
    }

    std::uint64_t missedSince_;  // the cycles missed before the probe opened are another server's
    jack_client_t* client_ = nullptr;
    std::vector<jack_port_t*> ports_;
    size_t capacity_;
    std::vector<std::vector<float>> data_;
    std::atomic<size_t> frames_{0};
    std::atomic<bool> restart_{false};
    jack_nframes_t last_ = 0;  // the frame time of the last cycle taken
    std::array<size_t, 16384> gapAt_{};
    std::atomic<size_t> gapCount_{0};
    std::array<size_t, 1024> lateAt_{};
    std::atomic<size_t> lateCount_{0};
    double lastMs_ = 0;
    std::vector<size_t> anchorFrame_;
    std::vector<double> anchorMs_;
    std::atomic<size_t> anchorCount_{0};
    std::atomic<int> xruns_{0};
    struct Cycle {
        jack_nframes_t frameTime = 0;
        size_t at = 0;
    };
    std::vector<Cycle> cycles_;  // each cycle taken since the restart: its frame time, where it lies
    std::atomic<size_t> cycleCount_{0};
};
