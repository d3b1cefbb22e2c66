// The engine: outputs on ALSA ("DirectSound") and JACK ("ASIO") devices in the six routing
// modes, and the offline render of tests and benchmarks. The steps that take them down and
// build them again are audiobasedevices.cpp's.
#include <algorithm>

#include <QCoreApplication>
#include <QTimer>

#include "engine/audiobase.h"
#include "engine/audiodjbase.h"
#include "engine/carga.h"
#include "base/mainservices.h"

using sound::DeviceApi;
using sound::DeviceRef;
using sound::Handle;
using sound::OutputRoute;
using sound::Side;

namespace {

bool mastermode(int mode) { return mode == 3 || mode == 4 || mode == 6; }
bool singlechannel(int mode) { return mode == 1 || mode == 4; }

// single-channel modes: 0 left, 1 right, 2 both
float panof(int choice) { return choice == 0 ? -1.0f : choice == 1 ? 1.0f : 0.0f; }

OutputRoute pairroute(int pair) { return OutputRoute{std::clamp(pair, 0, 8), Side::Pair, -1}; }
OutputRoute channelroute(int ch) { return OutputRoute{0, Side::Pair, std::max(ch, 0)}; }

}  // namespace

DeviceRef audiobase::dsdevice(int row) const
{
    const int n = soundcfg->dsnum[size_t(row)] + 1;
    return n <= 0 ? DeviceRef{DeviceApi::NoSound, 0} : DeviceRef{DeviceApi::Alsa, n};
}

DeviceRef audiobase::asiodevice(int row) const { return {DeviceApi::Jack, soundcfg->asnum[size_t(row)]}; }

void audiobase::createbuses()
{
    for (Shared<Handle>* bus : {&chanheadphones, &chanheadphones2, &changrabacion, &changrabacion2, &samgrabacion,
                                &samgrabacion2})
        if (!*bus) *bus = sound::createPushStream(kBusRate, 2, sound::Decode);
}

Handle audiobase::outputmixer(bool asio, int rate, int channels)
{
    const unsigned flags = sound::NonStop | (asio || offlinerender ? unsigned(sound::Decode) : 0u);
    return sound::createMixer(rate > 0 ? rate : kBusRate, channels, flags);
}

void audiobase::route(bool asio, Handle mixer, DeviceRef device, const OutputRoute& where, float pan,
                      std::array<Shared<Handle>, 9>* feed, int feedslot)
{
    Output o;
    o.stream = mixer;
    o.device = device;
    o.where = where;
    o.asio = asio;
    outs_.push_back(o);
    sound::setAttribute(mixer, sound::Attribute::Pan, pan);
    if (feed && feedslot >= 0 && feedslot < int(feed->size())) (*feed)[size_t(feedslot)] = mixer;
    if (!asio && !offlinerender) sound::setStreamDevice(mixer, device, where);
}

// The recorder runs on the clock of the decks it records, so that the buses between them
// neither run dry nor overflow: on the device of row 0 (heard nowhere, at volume 0), pulled in
// its callback at its rate; the take is written at that rate.
void audiobase::buildrecorder(DeviceRef device, int rate)
{
    const Handle g = sound::createMixer(rate > 0 ? rate : kBusRate, 2,
                                        sound::NonStop | (offlinerender ? sound::Decode : sound::WaitsForSources));
    sound::setAttribute(g, sound::Attribute::Volume, 0);
    if (!offlinerender) sound::setStreamDevice(g, device, channelroute(0));
    for (Handle bus : recordbuses())
        sound::mixerAdd(g, bus, sound::Buffered | sound::NoRampIn);
    Grabacion = g;
}

// The routing table of both driver modes. rates: the actual rates of the devices of rows 0, 1.
void audiobase::buildrouting(bool asio, const std::array<int, 2>& rates)
{
    PSoundConfig& c = *soundcfg;
    const int mode = PSoundConfig::routingMode(c.devicework);
    const int ch0 = asio ? c.aschan[0] : c.dschan[0];
    const int ch1 = asio ? c.aschan[1] : c.dschan[1];
    const DeviceRef d0 = asio ? asiodevice(0) : dsdevice(0);
    const DeviceRef d1 = asio ? asiodevice(1) : dsdevice(1);
    const int r0 = asio ? rates[0] : kBusRate;
    const int r1 = asio ? rates[1] : kBusRate;
    const bool master = mastermode(mode);
    const bool mono = asio && singlechannel(mode);

    // where a row's stream lands: a channel (JACK single-channel), a pair, or pair 0 with a pan
    auto where = [&](int choice) {
        return mono ? channelroute(choice) : singlechannel(mode) ? pairroute(0) : pairroute(choice);
    };
    auto panfor = [&](int choice) { return !asio && singlechannel(mode) ? panof(choice) : 0.0f; };

    Handle hp = 0;
    if (master) {
        const Handle m = outputmixer(asio, r0, mono ? 1 : 2);
        Master = m;
        route(asio, m, d0, where(ch0), panfor(ch0), &nchan, asio ? ch0 : -1);
        for (int n = 1; n <= 4; ++n)
            if (carga* d = deck(n)) d->CMaster = m;
        const DeviceRef hd = mode == 6 ? d1 : d0;
        hp = outputmixer(asio, mode == 6 ? r1 : r0, mono ? 1 : 2);
        route(asio, hp, hd, where(ch1), panfor(ch1), mode == 6 ? &nchan2 : &nchan, asio ? ch1 : -1);
    } else {
        const Handle a = outputmixer(asio, r0, mono ? 1 : 2);
        const DeviceRef bd = mode == 5 ? d1 : d0;
        const Handle b = outputmixer(asio, mode == 5 ? r1 : r0, mono ? 1 : 2);
        // JACK single channel: deck A on the first channel, deck B on the second, whatever is chosen
        route(asio, a, d0, mono ? channelroute(0) : where(ch0), panfor(ch0), &nchan, asio ? (mono ? 0 : ch0) : -1);
        route(asio, b, bd, mono ? channelroute(1) : where(ch1), panfor(ch1), mode == 5 ? &nchan2 : &nchan,
              asio ? (mono ? 1 : ch1) : -1);
        if (carga1) carga1->CMaster = a;
        if (carga3) carga3->CMaster = a;
        if (carga2) carga2->CMaster = b;
        if (carga4) carga4->CMaster = b;
        // the cue has no output of its own here: its mixer runs silent
        hp = outputmixer(asio, kBusRate, asio ? 1 : 2);
        if (asio) sound::setAttribute(hp, sound::Attribute::Volume, 0);
        else route(asio, hp, d0, pairroute(0), 0, nullptr, -1);
    }
    for (Handle bus : {chanheadphones.load(), chanheadphones2.load()})
        sound::mixerAdd(hp, bus, sound::NoRampIn);
    headphones = hp;
    buildrecorder(d0, r0);

    usemaster = master;
    useheadphones = master;
    // ALSA: the routing cues both decks of a mode with a cue output and neither elsewhere. JACK
    // keeps the cue the DJ chose, whatever the routing: a rebuild changes no deck's cue.
    if (!asio) {
        if (carga1) carga1->headphones = master;
        if (carga2) carga2->headphones = master;
    }
}

bool audiobase::startoutputs()
{
    if (offlinerender) return true;
    bool running = true;
    for (Output& o : outs_) {
        if (o.asio) {
            if (o.output) sound::closeOutput(o.output);
            o.output = sound::openOutput(o.device, o.stream, o.where);
            if (!o.output && sound::lastError() != sound::Error::Param) running = false;
        } else if (!sound::play(o.stream, true)) {
            // channels the device lacks: the mix runs on (cue, recording) and is heard nowhere
            sound::setStreamDevice(o.stream, {DeviceApi::NoSound, 0});
            sound::play(o.stream, true);
        }
    }
    return running;
}

void audiobase::snapshot()
{
    PSoundConfig& o = *oldsoundcfg;
    const PSoundConfig& c = *soundcfg;
    o.devicemode = c.devicemode.load();
    o.devicework = c.devicework.load();
    for (size_t i = 0; i < 3; ++i) {
        o.dsnum[i] = c.dsnum[i].load();
        o.dschan[i] = c.dschan[i].load();
        o.asnum[i] = c.asnum[i].load();
        o.aschan[i] = c.aschan[i].load();
    }
}

void audiobase::createtimer()
{
    if (fchangetimer) return;
    fchangetimer = new QTimer(winhandle->owner());
    fchangetimer->setInterval(5);
    QObject::connect(fchangetimer, &QTimer::timeout, [this] { OnChangeTimer(); });
    if (QCoreApplication::instance()) fchangetimer->start();
}

// Each main deck's copy into its headphone bus exists exactly while the routing has a cue output.
void audiobase::headphonetaps(bool on)
{
    for (int n = 1; n <= 2; ++n) {
        carga* d = deck(n);
        if (!d) continue;
        Shared<Handle>& tap = *d->headphonesTap();
        const Handle mixer = d->Mixer;
        carga::removeTap(mixer, tap);
        if (on && mixer) carga::addTap(mixer, tap, d->headphonesBus());
    }
}

// The device check of a JACK set-up: whether the device of row 0 (and of row 1 in modes 5
// and 6) has the channels the mode needs. outputs: each row's output channels, 0 when it did
// not open.
bool audiobase::asiocheck(int mode, const std::array<int, 2>& outputs) const
{
    const PSoundConfig& c = *soundcfg;
    const int outs0 = outputs[0], outs1 = outputs[1];
    if (singlechannel(mode)) return std::min(2, outs0) >= 1;
    const int p0 = std::min(outs0 / 2, 3);
    if (mode == 2) return !((c.aschan[1] == 3 && p0 < 3) || (c.aschan[1] == 2 && p0 < 2)) && p0 >= 1;
    if (mode == 3) return p0 >= 2;
    const int p1 = std::min(outs1 / 2, 3);
    for (int p : {p0, p1})
        if ((c.aschan[0] == 3 && p < 3) || (c.aschan[0] == 2 && p < 2) || p < 1) return false;
    return true;
}

// After a rebuild each headphone bus goes to what the cue gives it: the deck's headphone
// volume while it is cued on a routing with a cue output, silence otherwise.
void audiobase::restorecue()
{
    for (int n = 1; n <= 2; ++n) {
        carga* d = deck(n);
        const bool cued = useheadphones && d && d->headphones;
        const float level = cued ? d->basseqfx->volheadphones / 100.0f : 0.0f;
        sound::slideAttribute(n == 1 ? chanheadphones.load() : chanheadphones2.load(), sound::Attribute::Volume, level, 1);
    }
}

std::vector<Handle> audiobase::outputs() const
{
    std::vector<Handle> v;
    for (const Output& o : outs_) v.push_back(o.stream);
    return v;
}

void audiobase::render(int frames, std::vector<float>* first)
{
    constexpr int kBlock = 1024;
    // The encoder's writer empties its ring of a few seconds only every 50 ms or so: offline,
    // the recording is written out every tenth of a second of sound, so that it loses nothing.
    constexpr int kFlushFrames = kBusRate / 10;
    std::vector<float> buf(size_t(kBlock) * 2);
    for (int done = 0; done < frames;) {
        const int k = std::min(kBlock, frames - done);
        for (size_t i = 0; i < outs_.size(); ++i) {
            sound::renderFloat(outs_[i].stream, buf.data(), k);
            if (i == 0 && first) {
                sound::StreamInfo info;
                sound::getInfo(outs_[i].stream, info);
                first->insert(first->end(), buf.begin(), buf.begin() + std::ptrdiff_t(k) * info.channels);
            }
        }
        if (grabando && Grabacion) {
            sound::renderFloat(Grabacion, buf.data(), k);
            pacedframes_ += k;
            if (pacedframes_ >= kFlushFrames) {
                if (const Handle e = encoder.load()) sound::flushEncoder(e);
                pacedframes_ = 0;
            }
        }
        done += k;
    }
}
