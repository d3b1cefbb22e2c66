// Deck player: construction, second load stage, unload, reload, keylock routing,
// transport, positions, cues and loops.
#include "engine/carga.h"

#include <cmath>
#include <cstdlib>
#include <optional>

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include "engine/audiodjbase.h"
#include "engine/bpmresult.h"
#include "engine/deckbuilder.h"
#include "engine/decktemposcan.h"
#include "engine/decktime.h"
#include "engine/peakscache.h"
#include "engine/speedslider.h"
#include "platform/sound/realtime.h"

using sound::Handle;

namespace {
// Each step of SetPositions moves the position this many bytes from tiempopcm, clamped to
// 0..length; e.g. tiempopcm 50,000 stepped back gives -75,000, clamped to 0.
constexpr int64_t kSearchStep = 125000;
constexpr int64_t kSearchWindow = 25000;
// Bytes of audio per waveform point: Load2 sets offset to length / 2048 rounded, e.g. 10,240,000
// bytes give 5,000 points.
constexpr int kPeakBytes = 2048;

// A new shared buffer each time, so a holder of the old pointer keeps the old buffer while the
// record points at the new one.
PeakBufferPtr zeroBuffer(size_t n) { return std::make_shared<PeakBuffer>(n); }
}  // namespace

// record_ owns the deck's record and basseqfx points into it; the deck is registered under its
// number only at the end, once every field is set.
carga::carga(int nc, const DeckParts& parts, const DeckShown& shown)
    : scfg(&parts.config), ncarga(nc), record_(std::make_unique<PRecord>()), bpmscan_(std::make_unique<DeckTempoScan>())
{
    basseqfx = record_.get();
    PRecord& r = *basseqfx;
    r.elapsed = QStringLiteral("0:00:00:00");
    r.remain = QStringLiteral("0:00:00:00");
    r.fduratotal = QStringLiteral("00:00:00");
    r.tbrake = 140;
    r.percgain = 1.0;
    r.crossfader = 0;
    r.volheadphones = 100;
    // An overview sized for a 480-wide display until Load2 or readpeaks sizes it from the real
    // surface.
    r.pnewl = zeroBuffer(2 * 480 + 2);
    r.ratio = 10;
    slider = 63;

    // what the deck works with, and its settings before the first load: the bend, the pitch range
    // of the configuration, device 0, its display width and zoom
    offlinerender = parts.offline;
    message1 = &shown.box;
    mquorsql = &parts.library;
    creo_onda = &parts.scanA;
    creo_onda2 = &parts.scanB;
    device = 0;
    // A pitch range of 10 gives maxp 1.1 and minp 0.9, the fastest and slowest rate factors the
    // slider allows.
    valorbend = deckbuilder::bend(nc);
    const int range = parts.config.lpitp1.load();
    tpitch = range;
    maxp = 1 + range / 100.0;
    minp = 1 - range / 100.0;
    r.surface = shown.surface;
    r.zoom = 1;
    vdmcslider = shown.speed;
    progress = shown.progress;
    sliders = true;

    // The 25 ms deck tick; it is started only when an application object exists, so a deck built
    // without one never ticks.
    fchangetimer = new QTimer();
    fchangetimer->setInterval(25);
    QObject::connect(fchangetimer, &QTimer::timeout, [this] { fchangetimerTimer(); });
    if (QCoreApplication::instance()) fchangetimer->start();
    setccarga(nc, this);
}

// The tempo scan stops first, the registry entry is cleared only if it still names this deck, and
// the streams are freed under loadLock_ so a load under way finishes before they go.
carga::~carga()
{
    bpmscan_->stop();
    if (ccarga(ncarga) == this) setccarga(ncarga, nullptr);
    delete fchangetimer;
    stopWorker();
    std::lock_guard<std::recursive_mutex> l(loadLock_);
    // The tempo stream is freed before Channel, its source.
    for (Handle h : {ChannelTempo.load(), Channel.load(), Mixer.load(), CMaster.load()})
        if (h) sound::freeStream(h);
}

// The first of deck A's headphone bus, deck B's headphone bus and deck A's recording bus that
// reports a positive rate gives the rate.
int carga::mixerRate()
{
    for (Handle bus : {chanheadphones.load(), chanheadphones2.load(), changrabacion.load()}) {
        sound::StreamInfo info;
        if (bus && sound::getInfo(bus, info) && info.rate > 0) return info.rate;
    }
    return kBusRate;
}

// With keylock set but no tempo stream built, the reverse stream is the one used.
Handle carga::activeStream() const { return keylock && ChannelTempo ? ChannelTempo.load() : Channel.load(); }

void carga::stopWorker()
{
    // Only decks 1 and 2 have a peaks worker; for the samplers this does nothing.
    if (PeaksWorker* w = worker()) w->fin();
}

// ------------------------------------------------------------------------------------------
// Load chain

void carga::Load2(const QString& path)
{
    PRecord& r = *basseqfx;
    const QString cacheFile = PeaksCache::fileFor(path);

    // tag[0] holds the stored tempo; 0 means none, and conteo below asks the worker to count it.
    fbpm = r.tag[0].load();
    maxp = 1 + tpitch / 100.0;
    minp = 1 - tpitch / 100.0;
    // The slider works in negated frequencies: freq 44,100 and range 10 give max -48,510, min
    // -39,690 and dif -8,820.
    dmcslidermax = static_cast<int>(roundEven(-(maxp * freq)));
    dmcslidermin = static_cast<int>(roundEven(-(minp * freq)));
    dmcsliderdif = static_cast<int>(roundEven(-(maxp * freq - minp * freq)));
    if (vdmcslider) vdmcslider->setRange(dmcslidermax, dmcslidermin);
    // The held slider position is set to each neighbour and back to itself, and once more after
    // the stop below.
    const int s = slider;
    SetSlider(s - 1);
    SetSlider(s + 1);
    SetSlider(s);
    r.Fstatus = sStop;
    cargacue = 0;
    SetSlider(s);

    wdpics[0] = 0;
    wdpics[1] = 0;
    conteo = (r.tag[0] == 0.0);
    actcues();
    // ratio stays 0 until readpeaks or the worker's start below gives the point count.
    r.ratio = 0;
    offset = static_cast<int>(roundEven(static_cast<double>(r.length) / kPeakBytes));

    // dibujo stays true only when no usable cache was read; then empty wave buffers of 2*offset +
    // 4*surface entries are made for the worker to fill.
    dibujo = true;
    if (QFile::exists(cacheFile)) readpeaks(cacheFile);
    if (dibujo) {
        const int surface = r.surface;
        r.wavebufL = zeroBuffer(2 * size_t(offset) + 4 * size_t(surface));
        r.wavebufR = zeroBuffer(2 * size_t(offset) + 4 * size_t(surface));
        r.pnewl = zeroBuffer(4 * size_t(surface));
    }

    // Only a load marked firstload restarts the worker, and whenever it runs it counts the tempo
    // too.
    if (firstload) {
        stopWorker();
        PeaksWorker* w = worker();
        if (w && (conteo || dibujo)) {
            conteo = true;
            w->init(offset, r.surface, path, &wdpics, r.wavebufL.get(), r.wavebufR.get(), r.pnewl.get(),
                    conteo, dibujo);
            // When the cache set no ratio, the worker's point count stands in for it so the cue
            // marks can be placed.
            if (r.ratio == 0) r.ratio = offset.load();
            w->resume();
        }
    }
    // Effects are rebuilt on the new chain and the switched ones re-added; cues are placed again
    // now that ratio is known.
    CreateFx();
    addSwitchedFx();
    actcues();
}

void carga::clearShown()
{
    PRecord& r = *basseqfx;
    // A negative surface counts as 0, giving empty buffers rather than a huge size.
    const size_t surface = size_t(std::max(r.surface.load(), 0));
    wdpics[0] = 0;
    wdpics[1] = 0;
    r.wavebufL = zeroBuffer(4 * surface);
    r.wavebufR = zeroBuffer(4 * surface);
    r.pnewl = zeroBuffer(4 * surface);
    for (auto& c : r.cue) c = 0;
    for (auto& c : r.cuep) c = 0;
    for (auto& c : r.loo) c = 0;
    r.length = 0;
    r.lengthms = 0;
    r.tiempopos = 0;
    r.tiempopcm = 0;
    r.gfx_pos = 0;
    fbpm = 0;
    fabpm = 0;
    r.bpm = QStringLiteral("000.000");
    r.bpmn = 0;
    r.remain = QStringLiteral("0:00:00:00");
    r.elapsed = QStringLiteral("0:00:00:00");
    rem = -1;
    cargacue = 0;
    // the displays draw the empty deck (an unloaded deck is otherwise not drawn at all)
    r.showwave = true;
}

void carga::readpeaks(const QString& cacheFile)
{
    PRecord& r = *basseqfx;
    // a cache of another file of the same name has another point count: rescan
    const std::optional<QByteArray> pairs = PeaksCache::read(cacheFile, r.length);
    // A missing or empty cache returns with dibujo still true, which makes Load2 scan the file.
    if (!pairs || pairs->isEmpty()) return;
    const QByteArray& data = *pairs;
    // Each point is 8 bytes, a pair of two 32-bit values.
    const int64_t points = data.size() / 8;

    const int surface = std::max(1, r.surface.load());
    // c points make one overview column: 10,000 points over a surface of 500 give c = 20.
    const int64_t c = std::max<int64_t>(1, points / surface);
    auto wl = zeroBuffer(points + 4 * size_t(surface));
    auto wr = zeroBuffer(points + 4 * size_t(surface));
    auto ov = zeroBuffer(4 * size_t(surface));
    int64_t sumFirst = 0, sumSecond = 0, j = 0;
    for (int64_t p = 0; p < points; ++p) {
        const int32_t first = PeaksCache::pairValue(data, p, 0), second = PeaksCache::pairValue(data, p, 1);
        // Wave buffers keep the low 16 bits of each value, after 2*surface entries of padding,
        // with as much after the last point.
        wl->set(2 * surface + p, static_cast<int16_t>(first & 0xFFFF));
        wr->set(2 * surface + p, static_cast<int16_t>(second & 0xFFFF));
        sumFirst += std::abs(first);
        sumSecond += std::abs(second);
        // A column is written at points 0, c, 2c...: with c = 20, point 0 gives column 0 from
        // itself alone, point 20 column 1 from points 1..20, each sum divided by c.
        if (j * c == p) {
            // Only the first surface columns are kept, so ov's 4*surface entries are never
            // overrun.
            if (j < surface) {
                // The overview stores the second value of each pair first, then the first.
                ov->set(2 * j, static_cast<int16_t>(sumSecond / c));
                ov->set(2 * j + 1, static_cast<int16_t>(sumFirst / c));
            }
            sumFirst = sumSecond = 0;
            ++j;
        }
    }
    r.peaks = data;
    r.ratio = static_cast<int>(points);
    r.wavebufL = wl;
    r.wavebufR = wr;
    r.pnewl = ov;
    r.drawfirsttime = true;
    actcues();
    // Tells Load2 the peaks came from the cache, so no fresh buffers are made.
    dibujo = false;
}

void carga::Unload()
{
    // The mutex is recursive, so reloadcancion can call this while already holding it.
    std::lock_guard<std::recursive_mutex> l(loadLock_);
    stopWorker();
    bpmscan_->stop();
    PRecord& r = *basseqfx;
    r.tiempopcm = 1;
    parada = false;
    r.loop = false;
    fcue1 = 0;
    loaded = false;
    r.loaded = false;
    sliders = true;
    // Start and end both 100 fail Setloops' start < end test, so no loop sync is set until new
    // bounds are chosen.
    syncloop[0] = 100;
    syncloop[1] = 100;
    const Handle ch = Channel;
    // An effect is removed only when its switch is on and its handle exists; every handle is then
    // zeroed so CreateFx starts from none.
    if (flanger && FXFLANGER) sound::removeFx(ch, FXFLANGER);
    if (echo2 && fxecho2) sound::removeFx(ch, fxecho2);
    if (reverb && fxchorus) sound::removeFx(ch, fxchorus);
    if (autowah3 && FXWAH) sound::removeFx(ch, FXWAH);
    FXFLANGER = 0;
    fxecho2 = 0;
    fxchorus = 0;
    FXWAH = 0;
    fxEQ = 0;
    fxvol1 = 0;
    lsync = 0;
    // The tempo stream goes before Channel, its source.
    if (ChannelTempo) sound::freeStream(ChannelTempo);
    if (ch) sound::freeStream(ch);
    ChannelTempo = 0;
    Channel = 0;
    origstream = 0;
}

void carga::reloadcancion()
{
    std::lock_guard<std::recursive_mutex> l(loadLock_);
    if (!loaded) return;
    // Position and status are read before the unload so the reloaded track resumes where it was,
    // in the same state.
    const int64_t pos = Getposition();
    cstop();
    // A reload always comes back with keylock off.
    setkeylock(false);
    keylock = false;
    const TBassStatus st = basseqfx->Fstatus;
    cstop();
    Unload();
    // A file that no longer opens leaves the deck unloaded, as Unload left it.
    if (!openChain(filename, true)) return;
    reversing = false;
    setDirection(1);
    cstop();
    Load2(filename);
    SetDmcSlider(dmcslider);
    basseqfx->showwave = true;
    loaded = true;
    basseqfx->loaded = true;
    SetPosition(pos);
    if (st == sPlay) {
        Play();
    } else if (st == sPause) {
        basseqfx->Fstatus = sPause;
    } else {
        basseqfx->Fstatus = sStop;
    }
    // The position is set again once the play, pause or stop state is restored.
    SetPosition(pos);
}

// The tempo stream takes the reverse stream as its only source, so it exists only while
// keylock is on: switching on builds it over Channel, in Channel's place in the deck mixer,
// switching off puts Channel back at the position heard and frees it. The stream is built
// before the hold on the graph and destroyed after it, so the hold covers only the swap.
void carga::setkeylock(bool on)
{
    if (!loaded) return;
    // without tempo streams keylock cannot be had: leave the deck playing as it is
    if (!tempoallowed) return;
    const Handle ch = Channel, mix = Mixer;
    Handle built = 0;
    if (on && !ChannelTempo) {
        built = sound::createTempo(ch, sound::Decode | sound::TakePlace);
        if (built) {
            ChannelTempo = built;
            srcchan = ch;
            // howkeyon and howkeyoff count the switches on and off that took effect.
            ++howkeyon;
        }
    }
    sound::lock(mix, true);
    if (on) {
        if (built && !sound::mixerOf(built))  // Channel was in no mixer
            sound::mixerAdd(mix, built, sound::NoRampIn | sound::Buffered);
        if (ChannelTempo) {
            keylock = true;
            // With keylock, Channel plays at freqchan and the tempo stream gives the speed in
            // percent: dmcslider -48,510 over freqchan 44,100 gives (1.1 - 1) * 100 = 10.
            sound::setAttribute(ch, sound::Attribute::Freq, freqchan);
            sound::setAttribute(ChannelTempo, sound::Attribute::Tempo, float((-dmcslider / freqchan - 1) * 100));
            sound::setAttribute(ChannelTempo, sound::Attribute::Freq, freqchan);
        }
    } else {
        keylock = false;
        if (const Handle tempo = ChannelTempo.exchange(0)) {
            const int64_t pos = sound::getPosition(tempo);
            const bool replaced = sound::mixerReplace(tempo, ch);
            sound::freeStream(tempo);  // destroyed when this thread lets go of the graph
            if (!replaced) sound::mixerAdd(mix, ch, sound::NoRampIn | sound::Buffered);
            // Channel takes over at the position the tempo stream had reached.
            if (pos >= 0) sound::setPosition(ch, pos);
            ++howkeyoff;
        }
        // Without keylock the speed comes from Channel's frequency alone, so the pitch follows it.
        sound::setAttribute(ch, sound::Attribute::Freq, float(-dmcslider));
    }
    sound::lock(mix, false);
    // A loop sync sits on the stream that was active; it is set again on the one active now.
    if (basseqfx->loop) {
        removeLoopSyncs();
        Setloops(ncarga);
    }
}

// ------------------------------------------------------------------------------------------
// Transport, positions and cues

void carga::Play()
{
    if (!loaded) return;
    PRecord& r = *basseqfx;
    // Play toggles: stop starts, pause resumes, and a playing deck pauses; a search under way ends
    // with the slider's speed restored.
    switch (r.Fstatus.load()) {
    case sStop:
        cambia = 1;
        r.Fstatus = sPlay;
        cplay();
        break;
    case sPause:
        if (ssearch) {
            ssearch = false;
            SetSpeed(float(-dmcslider));
        }
        r.Fstatus = sPlay;
        cplay();
        break;
    case sPlay:
        if (ssearch) {
            // The search window starts again from the cue.
            fsearini = fcue1.load();
            ssearch = false;
            SetSpeed(float(-dmcslider));
        }
        r.Fstatus = sPause;
        cpause();
        break;
    default:
        break;
    }
}

void carga::Pause()
{
    if (!loaded) return;
    const TBassStatus st = basseqfx->Fstatus;
    // A stopped deck is left alone, so Pause never starts playback.
    if (st == sPlay || st == sPause) Play();
}

void carga::Stop()
{
    if (!loaded) return;
    PRecord& r = *basseqfx;
    // A brake under way is undone first, so the next play runs at the slider's speed.
    if (parada) {
        removeparada();
        SetSpeed(float(-dmcslider));
        parada = false;
    }
    // The cue to return to is the loop start when looping, else the current hot cue when cargacue
    // names a tag slot from 1 up.
    if (r.loop) {
        fcue1 = syncloop[0].load();
    } else if (!ssearch && cargacue > 0 && cargacue < tagslot::size) {
        const double t = r.tag[cargacue];
        if (static_cast<int64_t>(t) != fcue1) fcue1 = roundEven(t);
    }
    cstop();
    r.Fstatus = sStop;
    cambia = 2;
    scpaused = true;
}

void carga::PlayCue(int)
{
    if (!loaded) return;
    PRecord& r = *basseqfx;
    // A deck not playing starts first, then every press jumps to the cue.
    if (r.Fstatus != sPlay) {
        cambia = 1;
        r.Fstatus = sPlay;
        cplay();
    }
    SetPosition(fcue1);
}

void carga::SetPosition(int64_t x)
{
    const Handle s = activeStream();
    if (!s) return;
    const int64_t length = basseqfx->length;
    // a refused position leaves the stream at the end, where the end guard stops the deck
    if (!sound::setPosition(s, x)) sound::setPosition(s, length);
    setkeyl = false;
}

int64_t carga::Getposition()
{
    // A negative position from the stream counts as 0 and leaves tiempopcm as it was.
    const int64_t p = sound::getPosition(activeStream());
    if (p >= 0) basseqfx->tiempopcm = p;
    return p < 0 ? 0 : p;
}

void carga::SetPositionm(int64_t x, int64_t width)
{
    if (width <= 0) return;
    // x in width maps linearly onto the track: length 1,000,000 with x 250 of 1,000 gives 250,000.
    SetPosition(roundEven(static_cast<double>(basseqfx->length) * x / width));
}

void carga::SetPositions(int delta, int)
{
    searching = true;
    const int64_t length = basseqfx->length;
    int64_t target = basseqfx->tiempopcm + (delta > 0 ? kSearchStep : -kSearchStep);
    if (target > length) target = length;
    if (target < 0) target = 0;
    fsearini = target;
    // The search plays a 25,000-byte window from the target.
    fsearfin = target + kSearchWindow;
    SetPosition(target);
}

void carga::actcues()
{
    PRecord& r = *basseqfx;
    const int64_t length = r.length;
    const int64_t surface = r.surface;
    // Tags 1..12 give cues 0..11; a tag of 0 or an empty track clears the mark.
    for (int i = 0; i < 12; ++i) {
        const double t = r.tag[i + 1];
        if (t > 0 && length > 0) {
            // Wave position is centred by half the surface, overview position is plain: length
            // 1,000,000, ratio 5,000, surface 500 and tag 200,000 give cue 1,250 and cuep 100.
            r.cue[i] = roundEven(t) * r.ratio / length + surface / 2;
            r.cuep[i] = roundEven(surface * t) / length;
        } else {
            r.cue[i] = 0;
            r.cuep[i] = 0;
        }
    }
}

// ------------------------------------------------------------------------------------------
// Loops

void carga::removeLoopSyncs()
{
    const Handle s = lsync.exchange(0);
    if (!s) return;
    // The sync was set on whichever stream was active, so removal is tried on both.
    sound::removeSync(Channel, s);
    sound::removeSync(ChannelTempo, s);
}

void carga::loopSync(Handle stream)
{
    // Samplers loop the whole file from 0; a refused position falls back to 100.
    if (ncarga == 3 || ncarga == 4) {
        if (!sound::setPosition(stream, 0)) sound::setPosition(stream, 100);
        return;
    }
    // Reversed playback loops back to the end.
    const int64_t target = reversing ? syncloop[1].load() : syncloop[0].load();
    if (!sound::setPosition(stream, target)) sound::setPosition(stream, 100);
}

void carga::Setloops(int)
{
    PRecord& r = *basseqfx;
    const int64_t start = syncloop[0], end = syncloop[1];
    // Reversed with keylock only needs both bounds positive; otherwise 0 < start < end.
    const bool ok = keylock && reversing ? start > 0 && end > 0 : start > 0 && start < end;
    if (ok) {
        const Handle s = activeStream();
        removeLoopSyncs();
        auto cb = sound::onAudioThread([this](Handle, Handle stream, int64_t) { loopSync(stream); });
        if (r.loop) {
            // A loop is caught where playback reaches its end (its start when reversing); without
            // a loop only the end of the stream triggers the handler.
            lsync = sound::setSync(s, sound::SyncType::Position, reversing ? start : end, cb);
            syncnow = false;
        } else {
            lsync = sound::setSync(s, sound::SyncType::End, 0, cb);
        }
    }
    // loo[0] and loo[1] place start and end on the wave, loo[2] and loo[3] on the overview, by the
    // same rule as actcues.
    const int64_t length = r.length, ratio = r.ratio, surface = r.surface;
    auto marks = [&](int64_t pos, int wave, int over) {
        if (pos > 0 && length > 0) {
            r.loo[wave] = pos * ratio / length + surface / 2;
            r.loo[over] = pos * surface / length;
        } else {
            r.loo[wave] = 0;
            r.loo[over] = 0;
        }
    };
    marks(start, 0, 2);
    marks(end, 1, 3);
}

void carga::loopmenos()
{
    if (!loaded || basseqfx->Fstatus != sPlay) return;
    const int64_t pos = Getposition();
    if (!reversing) {
        // The other bound goes to 0, so Setloops' test fails and only the new mark is drawn until
        // loopmas closes the loop.
        syncloop[1] = 0;
        syncloop[0] = pos;
    } else {
        syncloop[0] = 0;
        syncloop[1] = pos;
    }
    Setloops(ncarga);
}

void carga::loopmas()
{
    if (!loaded || basseqfx->Fstatus != sPlay) return;
    const int64_t pos = Getposition();
    int64_t target;
    if (!reversing) {
        // The bound at the current position closes the loop, and playback jumps to the other
        // bound.
        syncloop[1] = pos;
        target = syncloop[0];
    } else {
        syncloop[0] = pos;
        target = syncloop[1];
    }
    SetPosition(target);
    removeLoopSyncs();
    basseqfx->loop = true;
    Setloops(ncarga);
    fcue1 = target;
}

void carga::loop4(double beats)
{
    if (!loaded || !bpmresult::known(fbpm)) return;
    PRecord& r = *basseqfx;
    // e.g. 4 beats, fmlopsec 10,584,000 and fbpm 120 give a length of 352,800.
    const int64_t len = roundEven(beats * r.fmlopsec / fbpm);
    const bool playing = r.Fstatus == sPlay;
    const int64_t pos = Getposition();
    if (!reversing) {
        int64_t start = r.loop ? syncloop[0].load() : pos;
        // A stopped deck at 0 starts the loop at 40 so Setloops' start > 0 test holds.
        if (!playing && start == 0) start = 40;
        syncloop[0] = start;
        syncloop[1] = start + len;
        r.loop = true;
        // While playing, only syncnow is raised and no sync is set here; a stopped deck gets its
        // sync now.
        if (playing) {
            syncnow = true;
        } else {
            syncnow = false;
            Setloops(ncarga);
        }
        fcue1 = start;
    } else {
        const int64_t end = r.loop ? syncloop[1].load() : pos;
        syncloop[1] = end;
        syncloop[0] = end - len;
        r.loop = true;
        if (playing) {
            syncnow = true;
        } else {
            syncnow = false;
            Setloops(ncarga);
            fcue1 = end;
        }
    }
}

void carga::loopexit()
{
    PRecord& r = *basseqfx;
    if (r.loop) {
        r.loop = false;
        removeLoopSyncs();
        // freloop records whether the bounds still form a loop that can be re-entered.
        r.freloop = syncloop[1] > syncloop[0];
        const Handle s = activeStream();
        const int passes = reversing ? 2 : 1;
        for (int i = 0; i < passes; ++i) {
            const int64_t p = sound::getPosition(s);
            if (p >= 0) sound::setPosition(s, p);
        }
    } else if (syncloop[0] < syncloop[1]) {
        SetPosition(syncloop[0]);
        r.loop = true;
        if (fcue1 != syncloop[0]) fcue1 = syncloop[0].load();
        Setloops(ncarga);
    }
}
