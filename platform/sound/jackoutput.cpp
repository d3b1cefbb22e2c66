#include "platform/sound/jackoutput.h"
#include "platform/sound/clocks.h"
#include "platform/sound/rendercycle.h"
#include "platform/sys/jacksection.h"
#include "platform/sys/threadrules.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <thread>

#include <jack/jack.h>

namespace sound {

namespace {

// every client's late periods, summed over the process's life
std::atomic<std::uint64_t> xruns{0}, lateStarts{0};

// the frame times of the cycles missed, a ring
constexpr std::size_t kMissedRing = 4096;
std::atomic<std::uint32_t> missedAt[kMissedRing];
std::atomic<std::uint64_t> missedCount{0};

void missed(jack_nframes_t frameTime)
{
    const std::uint64_t i = missedCount.load(std::memory_order_relaxed);
    missedAt[i % kMissedRing].store(frameTime, std::memory_order_relaxed);
    missedCount.store(i + 1, std::memory_order_release);
}

// The connections other clients had to our ports when a client of ours closed, by server:
// (our port's full name, the other port's). The next client of ours with that name on that
// server makes them again where both ports still exist, and the rest are forgotten.
struct KeptConnections {
    std::mutex m;
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> byServer;
};

KeptConnections& kept()
{
    static auto* k = new KeptConnections;  // a client may close during static destruction
    return *k;
}

std::string clientOf(const std::string& port) { return port.substr(0, port.find(':')); }

}  // namespace

std::uint64_t jackMissedSoFar() { return missedCount.load(std::memory_order_acquire); }

std::vector<std::uint32_t> jackMissedCycles(std::uint64_t since)
{
    const std::uint64_t n = missedCount.load(std::memory_order_acquire);
    std::vector<std::uint32_t> v;
    for (std::uint64_t i = std::max(since, n > kMissedRing ? n - kMissedRing : 0); i < n; ++i)
        v.push_back(missedAt[i % kMissedRing].load(std::memory_order_relaxed));
    return v;
}

JackLateness jackLateness()
{
    JackLateness l;
    l.xruns = xruns.load(std::memory_order_relaxed);
    l.lateStarts = lateStarts.load(std::memory_order_relaxed);
    return l;
}

Error JackOutput::open(int, int, int)
{
    if (client_) return Error::Ok;
    if (!DeviceCatalog::instance().acquireStream(entry_)) return Error::Device;
    jack_status_t status{};
    // the threads libjack starts for the client take this name; the one that runs process()
    // takes its own at its first cycle
    const threads::ScopedName libraryThreads("jack-client");
    {
        const jacksection::Section inLibjack;
        client_ = jack_client_open("ostrelkorvanta", jack_options_t(JackNoStartServer | JackServerName), &status,
                                   server_.c_str());
    }
    if (!client_) {
        DeviceCatalog::instance().releaseStream();
        return Error::Device;
    }
    gone_ = false;
    closing_ = false;
    rate_ = int(jack_get_sample_rate(client_));
    channels_ = std::clamp(entry_.outputChannels, 1, kMaxChannels);
    period_ = int(jack_get_buffer_size(client_));
    latency_ = double(period_) / rate_;
    // room for the longest period the server may change to: nothing is made anew while the
    // callbacks run
    mix_.assign(size_t(std::max(period_.load(), kLargestPeriod)) * size_t(channels_), 0.0f);
    for (int i = 0; i < channels_; ++i) {
        jack_port_t* p = jack_port_register(client_, ("out_" + std::to_string(i + 1)).c_str(), JACK_DEFAULT_AUDIO_TYPE,
                                            JackPortIsOutput, 0);
        if (!p) {
            close();
            return Error::Device;
        }
        ports_.push_back(p);
    }
    jack_set_process_callback(client_, &JackOutput::process, this);
    jack_set_buffer_size_callback(client_, &JackOutput::bufferSize, this);
    jack_on_info_shutdown(client_, &JackOutput::shutdown, this);
    jack_set_xrun_callback(client_, &JackOutput::xrun, this);
    lastStartNs_ = 0;
    frameTimeKnown_ = false;
    running_ = true;
    beginCallbacks();
    if (jack_activate(client_) != 0) {
        close();
        return Error::Device;
    }
    // the device's playback ports, in the server's order
    const char** targets = jack_get_ports(client_, ("^" + entry_.name + ":").c_str(), JACK_DEFAULT_AUDIO_TYPE,
                                          JackPortIsInput);
    int connected = 0;
    made_.clear();
    for (int i = 0; targets && targets[i] && i < channels_; ++i) {
        const char* ours = jack_port_name(ports_[size_t(i)]);
        if (jack_connect(client_, ours, targets[i]) == 0) ++connected;
        made_.emplace_back(ours, targets[i]);
    }
    if (targets) jack_free(targets);
    if (connected == 0) {
        // the client went away since the device list was read
        close();
        return Error::Device;
    }
    restoreConnections();
    wired_ = true;
    return Error::Ok;
}

// What another client had connected to the ports of our client of this name before it closed
// (a recorder taking our output, say) is connected again where both ports still exist.
void JackOutput::restoreConnections()
{
    const std::string me = jack_get_client_name(client_);
    std::vector<std::pair<std::string, std::string>> again;
    {
        std::lock_guard<std::mutex> l(kept().m);
        auto& all = kept().byServer[server_];
        for (auto it = all.begin(); it != all.end();) {
            if (clientOf(it->first) != me) {
                ++it;
                continue;
            }
            again.push_back(*it);
            it = all.erase(it);
        }
    }
    for (const auto& [ours, other] : again)
        if (jack_port_by_name(client_, ours.c_str()) && jack_port_by_name(client_, other.c_str()))
            jack_connect(client_, ours.c_str(), other.c_str());
}

// Before our client closes: the connections to its ports that we did not make ourselves.
// They are read from the server's graph in shared memory, without a word to the server.
void JackOutput::keepConnections()
{
    std::vector<std::pair<std::string, std::string>> now;
    for (jack_port_t* p : ports_) {
        const char* ours = jack_port_name(p);
        const char** others = jack_port_get_all_connections(client_, p);
        for (int i = 0; others && others[i]; ++i) {
            const std::pair<std::string, std::string> c{ours, others[i]};
            if (std::find(made_.begin(), made_.end(), c) == made_.end()) now.push_back(c);
        }
        if (others) jack_free(others);
    }
    const std::string me = jack_get_client_name(client_);
    std::lock_guard<std::mutex> l(kept().m);
    auto& all = kept().byServer[server_];
    std::erase_if(all, [&](const auto& c) { return clientOf(c.first) == me; });
    all.insert(all.end(), now.begin(), now.end());
}

Error JackOutput::start()
{
    if (!client_) return Error::Init;
    if (gone_) return Error::Device;
    running_ = true;
    return Error::Ok;
}

Error JackOutput::stop()
{
    if (!client_) return Error::Init;
    running_ = false;
    return Error::Ok;
}

void JackOutput::close()
{
    if (!client_) return;
    running_ = false;
    // A client whose server went away is let go without a word to libjack: closing it touches
    // the dead server's shared memory, which libjack may have mapped anew for a client opened
    // since (a segfault inside jack_client_close). What it holds stays with the process.
    if (!gone_) {
        closing_.store(true, std::memory_order_seq_cst);
        // a callback that saw closing_ unset ends within its period; one still under way after
        // a second is held where no wait of ours helps (its server stopped calling)
        for (int i = 0; i < 1000 && inProcess_.load(std::memory_order_seq_cst); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (wired_) keepConnections();
        const jacksection::Section inLibjack;
        jack_deactivate(client_);
        jack_client_close(client_);
    }
    // no callback runs any more (deactivated, or its server gone): the last ones' reads happen
    // before what follows
    (void)cycles_.load(std::memory_order_acquire);
    endCallbacks();
    client_ = nullptr;
    ports_.clear();
    made_.clear();
    wired_ = false;
    DeviceCatalog::instance().releaseStream();
}

int JackOutput::process(unsigned frames, void* self)
{
    auto d = static_cast<JackOutput*>(self);
    thread_local bool named = false;
    if (!named) {
        threads::setName("jack-output");  // a system call that does not block, once
        named = true;
    }
    // under way before closing_ is read; close() sets closing_ before it reads inProcess_: one of
    // the two sees the other's store
    d->inProcess_.store(true, std::memory_order_seq_cst);
    if (d->closing_.load(std::memory_order_seq_cst)) {
        for (jack_port_t* p : d->ports_) std::memset(jack_port_get_buffer(p, frames), 0, sizeof(float) * frames);
        d->inProcess_.store(false, std::memory_order_release);
        return 0;
    }
    const std::int64_t now = nowNs(CLOCK_MONOTONIC), last = d->lastStartNs_.exchange(now, std::memory_order_relaxed);
    if (last != 0 && double(now - last) > 1.5e9 * frames / d->rate_) lateStarts.fetch_add(1, std::memory_order_relaxed);
    // cycles the server ran without us
    jack_nframes_t frameTime = 0;
    jack_time_t cycleEnd = 0;
    {
        jack_time_t start = 0;
        float periodUs = 0;
        if (jack_get_cycle_times(d->client_, &frameTime, &start, &cycleEnd, &periodUs) != 0) cycleEnd = 0;
    }
    if (d->frameTimeKnown_ && frameTime != d->nextFrameTime_) missed(d->nextFrameTime_);
    d->nextFrameTime_ = frameTime + frames;
    d->frameTimeKnown_ = cycleEnd != 0;
    // First: open() handed ports_ and mix_ over through jack_activate, which is not ours to see;
    // this acquire pairs with the store to running_ made after them.
    const bool running = d->running_.load(std::memory_order_acquire);
    const size_t chans = d->ports_.size();
    const bool play = running && frames * chans <= d->mix_.size();
    // our clients share the server's frame time: a period has one stamp in all of them
    const std::uint64_t stamp = cycleEnd != 0 ? RenderCycle::make(RenderCycle::kJackClock, frameTime) : 0;
    if (play) d->render(d->mix_.data(), int(frames), stamp);
    else d->idle(int(frames), stamp);
    for (size_t c = 0; c < chans; ++c) {
        auto out = static_cast<float*>(jack_port_get_buffer(d->ports_[c], frames));
        if (!play) {
            std::memset(out, 0, sizeof(float) * frames);
            continue;
        }
        const float* in = d->mix_.data() + c;
        for (unsigned i = 0; i < frames; ++i, in += chans) out[i] = *in;
    }
    // done after the cycle's end: the server may have played this cycle without our sound
    if (cycleEnd != 0 && jack_get_time() > cycleEnd) missed(frameTime);
    d->cycles_.fetch_add(1, std::memory_order_release);
    d->inProcess_.store(false, std::memory_order_release);
    return 0;
}

// The server's period changes (on JACK's notification thread): the mix has room for it already
// (a period longer than that plays silence)
int JackOutput::bufferSize(unsigned frames, void* self)
{
    auto d = static_cast<JackOutput*>(self);
    d->period_ = int(frames);
    d->latency_ = double(frames) / d->rate_;
    return 0;
}

// on JACK's notification thread
int JackOutput::xrun(void*)
{
    xruns.fetch_add(1, std::memory_order_relaxed);
    return 0;
}

// the server went away: no callback comes any more
void JackOutput::shutdown(jack_status_t, const char*, void* self)
{
    auto d = static_cast<JackOutput*>(self);
    d->gone_ = true;
    d->endCallbacks();
}

}  // namespace sound
