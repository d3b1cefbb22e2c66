/*
 * Builds and caches the lists of ALSA and JACK devices for sound output and input, and guards
 * PortAudio's lifetime against streams that depend on it. readLocked restarts PortAudio with JACK
 * hidden from it and keeps only its ALSA devices, with channel counts corrected by probing each
 * PCM directly. It then opens a short-lived JACK client to list the clients of the chosen server.
 * Every public method takes the one mutex, and each successful read bumps a generation that is
 * stamped into every entry. Streams count themselves in through acquireStream and out through
 * releaseStream; while that count is above zero, refresh refuses to restart PortAudio and the
 * destructor leaves it running.
 */
#include "platform/sound/devicecatalog.h"
#include "platform/sys/jacksection.h"
#include "platform/sys/threadrules.h"

#include <algorithm>

#include <alsa/asoundlib.h>
#include <jack/jack.h>
#include <portaudio.h>

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace sound {

namespace {

// Probing every PCM and a missing JACK server make both libraries talk on stderr.
void alsaQuiet(const char*, int, const char*, int, const char*, ...) {}
void jackQuiet(const char*) {}

// Clients whose name starts with this prefix are left out of the JACK lists, including the listing
// client, which is this prefix plus "-list".
constexpr const char* kOurClient = "ostrelkorvanta";

// Past this a PCM takes any channel count: ALSA states such a range up to about 2^30.
constexpr unsigned kAnyCount = 1024;

// The channels a PCM takes in one direction, -1 when it does not open now. A card states its
// range: its maximum. A plugin that converts (plug, file, null, a sound server's) takes any
// count: it has as many as the widest speaker layout it declares, 2 when it declares none.
// PortAudio cannot tell them apart: it gives the maximum, capped at 128.
int alsaChannels(const std::string& pcm, snd_pcm_stream_t direction)
{
    snd_pcm_t* p = nullptr;
    // SND_PCM_NONBLOCK makes the open fail at once on a PCM that is busy elsewhere instead of
    // waiting for it, so a busy PCM gives -1 here.
    if (snd_pcm_open(&p, pcm.c_str(), direction, SND_PCM_NONBLOCK) != 0) return -1;
    unsigned most = 0;
    snd_pcm_hw_params_t* hw = nullptr;
    if (snd_pcm_hw_params_malloc(&hw) == 0) {
        // A failure to read the configuration space leaves most at 0, which the next line turns
        // into -1 even though the PCM opened.
        if (snd_pcm_hw_params_any(p, hw) < 0 || snd_pcm_hw_params_get_channels_max(hw, &most) != 0) most = 0;
        snd_pcm_hw_params_free(hw);
    }
    // Example: a card stating 1..8 gives 8. A plug PCM stating up to about 2^30 goes to the
    // channel-map query below, and one declaring 2- and 6-channel layouts gives 6.
    int channels = most > 0 && most <= kAnyCount ? int(most) : -1;
    if (most > kAnyCount) {
        channels = 2;
        if (snd_pcm_chmap_query_t** maps = snd_pcm_query_chmaps(p)) {
            unsigned widest = 0;
            // The array returned by snd_pcm_query_chmaps ends with a null pointer.
            for (int i = 0; maps[i]; ++i) widest = std::max(widest, maps[i]->map.channels);
            snd_pcm_free_chmaps(maps);
            if (widest > 0 && widest <= kAnyCount) channels = int(widest);
        }
    }
    snd_pcm_close(p);
    return channels;
}

// PortAudio's count for a PCM that would not open for us: its cap means any count.
int honestChannels(const std::string& pcm, snd_pcm_stream_t direction, int portAudio)
{
    // A direction in which PortAudio gives no channels stays at 0, so the probe never adds a
    // direction.
    if (portAudio <= 0) return 0;
    const int own = alsaChannels(pcm, direction);
    // Example: PortAudio reports 128 for a plug PCM that another program holds, the probe returns
    // -1, and the entry gets 2. A report of 6 with a failed probe stays 6.
    return own > 0 ? own : portAudio >= 128 ? 2 : portAudio;
}

// One entry per client with ports of the given direction, in the server's order.
void listJack(jack_client_t* c, unsigned long flags, std::vector<DeviceEntry>& out, double rate, double latency)
{
    const char** ports = jack_get_ports(c, nullptr, JACK_DEFAULT_AUDIO_TYPE, flags);
    // The ports && test covers jack_get_ports returning null when nothing matches.
    for (int i = 0; ports && ports[i]; ++i) {
        const char* colon = std::strchr(ports[i], ':');
        if (!colon) continue;
        // The client is the part of the port name before the first colon, for example "system"
        // from "system:playback_1".
        std::string client(ports[i], colon);
        if (client.rfind(kOurClient, 0) == 0) continue;
        // Lookup is by name, so all of a client's ports land in one entry, placed where its first
        // port appeared.
        auto it = std::find_if(out.begin(), out.end(), [&](const DeviceEntry& e) { return e.name == client; });
        if (it == out.end()) {
            DeviceEntry e;
            e.name = client;
            e.rate = rate;
            e.lowLatency = latency;
            out.push_back(e);
            it = out.end() - 1;
        }
        // A JACK input port is one we would write to, so it counts as an output channel of the
        // device; an output port counts as an input.
        if (flags & JackPortIsInput) ++it->outputChannels;
        else ++it->inputChannels;
        // A single physical port is enough to mark the whole client as physical.
        if (jack_port_t* port = jack_port_by_name(c, ports[i]); port && (jack_port_flags(port) & JackPortIsPhysical))
            it->physical = true;
    }
    if (ports) jack_free(ports);
}

}  // namespace

DeviceCatalog& DeviceCatalog::instance()
{
    // As a function-local static, the catalogue is built on first call and destroyed at program
    // exit, which is when the destructor runs.
    static DeviceCatalog catalog;
    return catalog;
}

DeviceCatalog::~DeviceCatalog()
{
    std::lock_guard<std::mutex> l(m_);
    // PortAudio is shut down only when no stream is counted in; otherwise it is left running under
    // the open streams.
    if (initialised_ && openStreams_ == 0) {
        const jacksection::Section inLibjack;
        Pa_Terminate();
    }
}

bool DeviceCatalog::refresh()
{
    std::lock_guard<std::mutex> l(m_);
    // Unlike ensureRead, refresh refuses whenever a stream is open, even if the catalogue was
    // never read.
    if (openStreams_ > 0) return false;
    return readLocked();
}

bool DeviceCatalog::ensureRead()
{
    std::lock_guard<std::mutex> l(m_);
    // Once a read has succeeded, this returns true even with streams open, because nothing is read
    // again.
    if (read_) return true;
    if (openStreams_ > 0) return false;
    return readLocked();
}

bool DeviceCatalog::readLocked()
{
    // Terminating and then initialising PortAudio is what makes it enumerate devices again; after
    // that every earlier index is meaningless, which the generation bump below records.
    if (initialised_) {
        const jacksection::Section inLibjack;
        Pa_Terminate();
        initialised_ = false;
    }
    snd_lib_error_set_handler(alsaQuiet);
    jack_set_error_function(jackQuiet);
    jack_set_info_function(jackQuiet);

    // PortAudio is kept off JACK: pointed at a server that does not exist while it starts
    const char* env = std::getenv("JACK_DEFAULT_SERVER");
    jackServer_ = env ? env : "default";
    // The name is built from our prefix and the process id, a server name that is not expected to
    // exist.
    const std::string nowhere = std::string(kOurClient) + "-no-server-" + std::to_string(getpid());
    setenv("JACK_DEFAULT_SERVER", nowhere.c_str(), 1);
    const PaError paErr = [] {
        const threads::ScopedName libraryThreads("portaudio");
        const jacksection::Section inLibjack;
        return Pa_Initialize();
    }();
    // The variable is put back as it was found: restored when it was set, removed when it was not.
    if (env) setenv("JACK_DEFAULT_SERVER", jackServer_.c_str(), 1);
    else unsetenv("JACK_DEFAULT_SERVER");
    // On failure, initialised_ stays false and the lists, read_ and generation_ are untouched, so
    // acquireStream rejects every entry until a later read succeeds.
    if (paErr != paNoError) return false;
    initialised_ = true;
    read_ = true;
    ++generation_;

    std::vector<DeviceEntry> alsaOut, alsaIn, jackOut, jackIn;
    const int count = Pa_GetDeviceCount();
    for (int i = 0; i < count; ++i) {
        const PaDeviceInfo* d = Pa_GetDeviceInfo(i);
        const PaHostApiInfo* h = d ? Pa_GetHostApiInfo(d->hostApi) : nullptr;
        // Devices of an unknown host API are skipped, and of the rest only those of the ALSA host
        // API are kept below.
        if (!h) continue;
        DeviceEntry e;
        e.name = d->name ? d->name : "";
        e.outputChannels = d->maxOutputChannels;
        e.inputChannels = d->maxInputChannels;
        e.rate = d->defaultSampleRate;
        e.portAudioIndex = i;
        e.generation = generation_;
        if (h->type == paALSA) {
            const std::string pcm = alsaPcmName(e.name);
            e.outputChannels = honestChannels(pcm, SND_PCM_STREAM_PLAYBACK, e.outputChannels);
            e.inputChannels = honestChannels(pcm, SND_PCM_STREAM_CAPTURE, e.inputChannels);
            // An entry is added in each direction it has channels for. Because insert copies e,
            // setting lowLatency for input afterwards does not change the output entry.
            if (e.outputChannels > 0) {
                e.lowLatency = d->defaultLowOutputLatency;
                // "default" is moved to the front of the list, so it becomes the first entry.
                if (e.name == "default") alsaOut.insert(alsaOut.begin(), e);
                else alsaOut.push_back(e);
            }
            if (e.inputChannels > 0) {
                e.lowLatency = d->defaultLowInputLatency;
                if (e.name == "default") alsaIn.insert(alsaIn.begin(), e);
                else alsaIn.push_back(e);
            }
        }
    }

    jack_status_t status{};
    const threads::ScopedName libraryThreads("jack-client");
    const jacksection::Section inLibjack;
    // JackNoStartServer keeps the open from spawning a server; with no server reachable the open
    // fails and both JACK lists end up empty.
    if (jack_client_t* c = jack_client_open((std::string(kOurClient) + "-list").c_str(),
                                            jack_options_t(JackNoStartServer | JackServerName), &status,
                                            jackServer_.c_str())) {
        const double rate = jack_get_sample_rate(c);
        // Latency is one buffer: 256 frames at 48000 Hz gives about 5.3 ms.
        const double latency = rate > 0 ? jack_get_buffer_size(c) / rate : 0;
        listJack(c, JackPortIsInput, jackOut, rate, latency);
        listJack(c, JackPortIsOutput, jackIn, rate, latency);
        jack_client_close(c);
        // Entries are stamped here because listJack builds them without a generation.
        for (auto& e : jackOut) e.generation = generation_;
        for (auto& e : jackIn) e.generation = generation_;
    }
    // The lists are replaced only here at the end, so every earlier return keeps the previous
    // lists.
    alsaOut_ = std::move(alsaOut);
    alsaIn_ = std::move(alsaIn);
    jackOut_ = std::move(jackOut);
    jackIn_ = std::move(jackIn);
    return true;
}

std::vector<DeviceEntry> DeviceCatalog::outputs(HostKind kind) const
{
    std::lock_guard<std::mutex> l(m_);
    // A copy is returned under the lock, so callers keep a snapshot that a later refresh does not
    // change; any kind other than Alsa reads the JACK list.
    return kind == HostKind::Alsa ? alsaOut_ : jackOut_;
}

std::vector<DeviceEntry> DeviceCatalog::inputs(HostKind kind) const
{
    std::lock_guard<std::mutex> l(m_);
    return kind == HostKind::Alsa ? alsaIn_ : jackIn_;
}

bool DeviceCatalog::acquireStream(const DeviceEntry& entry)
{
    std::lock_guard<std::mutex> l(m_);
    // An entry from an earlier reading carries an old generation, and its portAudioIndex may now
    // name another device, so it is refused.
    if (!initialised_ || entry.generation != generation_) return false;
    ++openStreams_;
    return true;
}

void DeviceCatalog::releaseStream()
{
    std::lock_guard<std::mutex> l(m_);
    // The count never drops below zero, so an extra release leaves it at zero.
    if (openStreams_ > 0) --openStreams_;
}

std::string DeviceCatalog::alsaPcmName(const std::string& deviceName)
{
    // Example: "HDA: ALC (hw:0,0)" gives "hw:0,0", since open points at "(" and the length
    // size-open-2 drops both parentheses. A name without a trailing "(hw:...)", such as "default",
    // is returned unchanged.
    const auto open = deviceName.rfind("(hw:");
    if (open != std::string::npos && deviceName.back() == ')')
        return deviceName.substr(open + 1, deviceName.size() - open - 2);
    return deviceName;
}

std::string DeviceCatalog::jackServer() const
{
    std::lock_guard<std::mutex> l(m_);
    return jackServer_;
}

int DeviceCatalog::openStreams() const
{
    std::lock_guard<std::mutex> l(m_);
    // The count can change as soon as the lock is released, which is why refresh checks it again
    // under its own lock.
    return openStreams_;
}

}  // namespace sound
