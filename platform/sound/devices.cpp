// The device calls of sound.h over PortAudio: ALSA PCMs for {Alsa, 1..n}, JACK clients for
// {Jack, 0..n-1}; {NoSound, 0} belongs to the no-sound clock.
//
// Lock order: the device table's mutex is never held while the graph lock is taken. No
// PortAudio stream or JACK client is stopped or closed under either, so that a callback
// that takes the graph lock (a sync of a test, say) is never waited for by its holder.
#include <algorithm>
#include <map>
#include <vector>
#include <memory>
#include <mutex>

#include "platform/sound/devicecatalog.h"
#include "platform/sound/errorstate.h"
#include "platform/sound/graph.h"
#include "platform/sound/alsaoutput.h"
#include "platform/sound/jackoutput.h"
#include "platform/sound/logicaloutput.h"
#include "platform/sound/nosoundclock.h"
#include "platform/sound/outputdevice.h"
#include "platform/sound/stream.h"

namespace sound {

namespace {

// Process-wide state of the initialised devices. open keys each device by its api and index,
// placed records which output each placed stream plays through, and hooked makes installHooks
// register only once.
struct DeviceTable {
    std::mutex m;
    std::map<std::pair<int, int>, std::shared_ptr<OutputDevice>> open;
    std::map<Handle, Handle> placed;  // stream played on a device -> its output
    bool hooked = false;
};

DeviceTable& table()
{
    static DeviceTable* t = new DeviceTable;  // output callbacks may outlive static destructors
    return *t;
}

// The api is part of the key, so {Alsa, 1} and {Jack, 1} are separate devices.
std::pair<int, int> key(DeviceRef d) { return {int(d.api), d.index}; }

bool isNoSound(DeviceRef d) { return d.api == DeviceApi::NoSound && d.index == 0; }

// the catalogue entry of a device, or an error
Error lookup(DeviceRef d, DeviceEntry& out)
{
    // ALSA indices count from 1, so index 1 is the first catalogue entry, which is "default" when
    // present. JACK indices count from 0. An empty JACK list, which is also what an absent server
    // leaves, gives NoServer rather than Device.
    auto& cat = DeviceCatalog::instance();
    if (!cat.ensureRead()) return Error::Driver;
    if (d.api == DeviceApi::Alsa) {
        auto list = cat.outputs(HostKind::Alsa);
        if (d.index < 1 || d.index > int(list.size())) return Error::Device;
        out = list[size_t(d.index - 1)];
        return Error::Ok;
    }
    if (d.api == DeviceApi::Jack) {
        auto list = cat.outputs(HostKind::Jack);
        if (list.empty()) return Error::NoServer;
        if (d.index < 0 || d.index >= int(list.size())) return Error::Device;
        out = list[size_t(d.index)];
        return Error::Ok;
    }
    // NoSound and any other api have no catalogue entry.
    return Error::Device;
}

std::shared_ptr<OutputDevice> findOpen(DeviceRef d)
{
    // The shared_ptr is copied out, so the device stays alive after the lock is released even if
    // freeDevice removes it meanwhile.
    std::lock_guard<std::mutex> l(table().m);
    auto it = table().open.find(key(d));
    return it == table().open.end() ? nullptr : it->second;
}

bool startPlaced(Handle stream, DeviceRef device, const OutputRoute& route)
{
    Handle existing = 0;
    {
        std::lock_guard<std::mutex> l(table().m);
        auto it = table().placed.find(stream);
        if (it != table().placed.end()) existing = it->second;
    }
    // A stream already placed on a live output is resumed rather than given a second route. A
    // recorded handle that is no longer an Output falls through, and its mapping is overwritten by
    // a new output.
    if (existing && kindOf(existing) == Kind::Output) return pauseOutput(existing, false);
    // openOutput runs with no table lock held, keeping to the lock order above.
    Handle out = openOutput(device, stream, route);
    if (!out) return false;
    std::lock_guard<std::mutex> l(table().m);
    table().placed[stream] = out;
    return true;
}

bool stopPlaced(Handle stream)
{
    Handle out = 0;
    {
        std::lock_guard<std::mutex> l(table().m);
        auto it = table().placed.find(stream);
        // A stream that was never placed counts as already stopped.
        if (it == table().placed.end()) return true;
        out = it->second;
        // The mapping is removed under the lock, but the output is closed only after the lock is
        // released.
        table().placed.erase(it);
    }
    closeOutput(out);
    return true;
}

void installHooks()
{
    {
        std::lock_guard<std::mutex> l(table().m);
        if (table().hooked) return;
        table().hooked = true;
    }
    // setDeviceHooks is called outside the table lock; the flag, already set, keeps any later
    // caller from reaching it.
    setDeviceHooks({startPlaced, stopPlaced});
}

}  // namespace

bool refreshDevices()
{
    installHooks();
    auto& cat = DeviceCatalog::instance();
    // Refused up front while a stream is open. After a failed refresh the count is read again, so
    // a stream opened in between reports Busy rather than a driver failure.
    if (cat.openStreams() > 0) return fail(Error::Busy, false);
    if (!cat.refresh()) return fail(cat.openStreams() > 0 ? Error::Busy : Error::Driver, false);
    setError(Error::Ok);
    return true;
}

int deviceCount(DeviceApi api)
{
    // The no-sound clock always counts as one device.
    if (api == DeviceApi::NoSound) return 1;
    auto& cat = DeviceCatalog::instance();
    if (!cat.ensureRead()) return fail(Error::Driver, 0);
    setError(Error::Ok);
    // For ALSA a count of n means indices 1..n; for JACK it means 0..n-1.
    return int(cat.outputs(api == DeviceApi::Alsa ? HostKind::Alsa : HostKind::Jack).size());
}

bool getDeviceInfo(DeviceRef device, DeviceInfo& out)
{
    if (isNoSound(device)) {
        out = DeviceInfo{"No sound", 2, 0, 44100, true, false};
        setError(Error::Ok);
        return true;
    }
    DeviceEntry e;
    if (Error err = lookup(device, e); err != Error::Ok) return fail(err, false);
    out.name = e.name;
    out.outputChannels = e.outputChannels;
    out.inputChannels = e.inputChannels;
    out.rate = e.rate;
    // The default device is "default" for ALSA and the client "system" for JACK.
    out.isDefault = device.api == DeviceApi::Alsa ? e.name == "default" : e.name == "system";
    auto d = findOpen(device);
    out.initialised = d && d->isOpen();
    // An open device reports the rate it runs at, not the catalogue's rate.
    if (out.initialised) out.rate = d->rate();
    setError(Error::Ok);
    return true;
}

bool initDevice(DeviceRef device, int rate, int periodMs, int bufferMs)
{
    installHooks();
    if (isNoSound(device)) return (setError(Error::Ok), true);
    // An already open device succeeds without being reopened, so the rate and buffer sizes passed
    // to this call are ignored.
    if (findOpen(device)) return (setError(Error::Ok), true);
    DeviceEntry e;
    if (Error err = lookup(device, e); err != Error::Ok) return fail(err, false);
    std::shared_ptr<OutputDevice> d;
    if (device.api == DeviceApi::Alsa) d = std::make_shared<AlsaOutput>(e);
    else d = std::make_shared<JackOutput>(e, DeviceCatalog::instance().jackServer());
    // A failed open is followed by close, so a half-opened device releases what it acquired.
    if (Error err = d->open(rate, periodMs, bufferMs); err != Error::Ok) {
        d->close();
        return fail(err, false);
    }
    {
        std::lock_guard<std::mutex> l(table().m);
        auto [it, fresh] = table().open.emplace(key(device), d);
        if (!fresh) {
            // another thread initialised it meanwhile: keep theirs
            d->close();
        }
    }
    setError(Error::Ok);
    return true;
}

bool freeDevice(DeviceRef device)
{
    if (isNoSound(device)) return (setError(Error::Ok), true);
    std::shared_ptr<OutputDevice> d;
    {
        // The device leaves the table first, so findOpen no longer hands it to new outputs while
        // it is being torn down.
        std::lock_guard<std::mutex> l(table().m);
        auto it = table().open.find(key(device));
        if (it == table().open.end()) return fail(Error::Init, false);
        d = it->second;
        table().open.erase(it);
    }
    // The device is stopped outside both locks, following the lock order.
    d->stop();
    std::vector<Handle> closed;
    {
        GraphLock l(Graph::instance().mutex);
        // Each logical output still bound to this device loses its route and its graph object, and
        // its stream loses the root reference that openOutput added.
        for (Object* o : Graph::instance().all()) {
            auto out = dynamic_cast<LogicalOutput*>(o);
            if (out && out->device == d) {
                closed.push_back(out->handle);
                d->removeRoute(out->slot);
                out->device.reset();
                Graph::instance().removeFree(out);
                rootDropped(out->stream);
            }
        }
    }
    {
        // The table lock is taken only after the graph lock is released. Placed entries pointing
        // at the outputs just closed are dropped, so startPlaced opens a fresh output next time.
        std::lock_guard<std::mutex> l(table().m);
        for (auto it = table().placed.begin(); it != table().placed.end();)
            it = std::find(closed.begin(), closed.end(), it->second) != closed.end() ? table().placed.erase(it)
                                                                                     : std::next(it);
    }
    d->close();
    setError(Error::Ok);
    return true;
}

bool startDevice(DeviceRef device)
{
    if (isNoSound(device)) return (setError(Error::Ok), true);
    auto d = findOpen(device);
    if (!d) return fail(Error::Init, false);
    // Hold is cleared before starting, which undoes a stopDevice.
    d->hold(false);
    Error err = d->start();
    return err == Error::Ok ? (setError(Error::Ok), true) : fail(err, false);
}

bool stopDevice(DeviceRef device)
{
    if (isNoSound(device)) return (setError(Error::Ok), true);
    auto d = findOpen(device);
    if (!d) return fail(Error::Init, false);
    // Stopping only sets hold; the device stays open and in the table, so startDevice can resume
    // it.
    d->hold(true);
    setError(Error::Ok);
    return true;
}

int deviceRate(DeviceRef device)
{
    if (isNoSound(device)) return (setError(Error::Ok), 44100);
    if (auto d = findOpen(device)) return (setError(Error::Ok), d->rate());
    DeviceEntry e;
    if (Error err = lookup(device, e); err != Error::Ok) return fail(err, 0);
    // a JACK server's rate is known before its client opens; ALSA runs at what it is asked
    setError(Error::Ok);
    // Example: a JACK server at 48000 Hz reports 48000 before initDevice, while an ALSA device
    // that is not yet open reports 0.
    return device.api == DeviceApi::Jack ? int(e.rate) : 0;
}

bool getDeviceStats(DeviceRef device, DeviceStats& out)
{
    if (isNoSound(device)) {
        NoSoundClock::instance().stats(out);
        return (setError(Error::Ok), true);
    }
    auto d = findOpen(device);
    if (!d) return fail(Error::Init, false);
    d->stats(out);
    setError(Error::Ok);
    return true;
}

Handle openOutput(DeviceRef device, Handle stream, const OutputRoute& route)
{
    StreamInfo info;
    if (!getInfo(stream, info)) return 0;
    auto d = findOpen(device);
    // No-sound is never in the table, so routing to it is a parameter error rather than an
    // uninitialised device.
    if (!d) return fail(isNoSound(device) ? Error::Param : Error::Init, Handle(0));
    if (d->lost()) return fail(Error::Device, Handle(0));

    int first = 0;
    OutputDevice::Mode mode = OutputDevice::Mode::Stereo;
    // Example: channel 3 gives mono from channel 3. Pair 1 with Side::Right also gives mono from
    // channel 3, and pair 1 with Side::Pair or Both gives stereo from channel 2.
    if (route.channel >= 0) {
        first = route.channel;
        mode = OutputDevice::Mode::Mono;
    } else {
        first = 2 * route.pair;
        switch (route.side) {
        case Side::Pair:
        case Side::Both: break;
        case Side::Left: mode = OutputDevice::Mode::Mono; break;
        case Side::Right: mode = OutputDevice::Mode::Mono; first += 1; break;
        }
    }
    // pair must not be negative, even when a channel was given.
    if (route.pair < 0) return fail(Error::Param, Handle(0));

    Entry e;
    if (!e.control()) return fail(Error::Busy, Handle(0));
    auto* s = dynamic_cast<Stream*>(Graph::instance().find(stream));
    if (!s) return fail(Error::Handle, Handle(0));
    rootAdded(s);  // rendered before the device's callback can see the route
    // On failure each step undoes the ones before it: a refused route drops the root reference,
    // and a failed graph add also removes the route.
    const int slot = d->addRoute(stream, info.channels, first, mode, false);
    if (slot < 0) {
        rootDropped(stream);
        return fail(Error::Param, Handle(0));
    }
    // The LogicalOutput holds its own shared_ptr to the device, keeping it alive until the output
    // is closed or freeDevice resets it.
    Handle h = Graph::instance().add(new LogicalOutput(d, device, stream, slot));
    if (!h) {
        d->removeRoute(slot);
        rootDropped(stream);
        return fail(Error::Memory, Handle(0));
    }
    setError(Error::Ok);
    return h;
}

bool closeOutput(Handle output)
{
    Entry e;
    if (!e.control()) return fail(Error::Busy, false);
    Object* o = Graph::instance().find(output);
    auto out = dynamic_cast<LogicalOutput*>(o);
    if (!out) return fail(o ? Error::WrongKind : Error::Handle, false);
    // Only an output still bound to a device has a route to remove.
    if (out->device) {
        out->device->removeRoute(out->slot);
        out->device.reset();
    }
    Graph::instance().removeFree(out);
    // rootDropped balances the rootAdded made in openOutput.
    rootDropped(out->stream);
    setError(Error::Ok);
    return true;
}

bool pauseOutput(Handle output, bool paused)
{
    Entry e;
    if (!e.control()) return fail(Error::Busy, false);
    Object* o = Graph::instance().find(output);
    auto out = dynamic_cast<LogicalOutput*>(o);
    if (!out) return fail(o ? Error::WrongKind : Error::Handle, false);
    // An output with no device left cannot be paused and reports Init.
    if (!out->device) return fail(Error::Init, false);
    out->device->pauseRoute(out->slot, paused);
    setError(Error::Ok);
    return true;
}

}  // namespace sound
