// Deck player: speed slider and pitch range, keylock tempo, scratch, reverse, brake and bend.
// Speed is a negative sample rate: dmcslider = -(playback rate in Hz).
#include <algorithm>
#include <cmath>

#include "engine/audiodjbase.h"
#include "engine/bpmresult.h"
#include "engine/carga.h"
#include "engine/decktime.h"
#include "engine/speedslider.h"
#include "platform/sound/realtime.h"

using sound::Handle;

namespace {
// The ceiling on fpitchbended: bendStep adds valorbend to the offset each tick but never lets it
// pass this value.
constexpr int kBendMax = 3612;
// A brake ends, and the deck pauses, once the stepped-down frequency drops below this many Hz.
constexpr float kBrakeFloor = 200;
}  // namespace

// With keylock and a tempo stream, the rate becomes a tempo percentage against freqchan, so pitch
// stays: 46305 against 44100 gives (1.05 - 1) * 100 = 5. Otherwise the channel frequency is set,
// and pitch moves with speed.
void carga::SetSpeed(float rate)
{
    if (keylock && ChannelTempo)
        sound::setAttribute(ChannelTempo, sound::Attribute::Tempo, (rate / freqchan - 1) * 100);
    else
        sound::setAttribute(Channel, sound::Attribute::Freq, rate);
}

void carga::SetDmcSlider(int a)
{
    // Both limits are negative, so the tests compare the rates: at 44100 Hz with an 8% range, max
    // is -47628 and min -40572, and a = -50000 (rate 50000, above 47628) is clamped to -47628.
    if (-a > -dmcslidermax) a = dmcslidermax;
    if (-a < -dmcslidermin) a = dmcslidermin;
    // Without a channel the clamped value is dropped, and dmcslider and the read-outs keep their
    // old values.
    if (!Channel) return;
    dmcslider = a;
    SetSpeed(float(-a));
    // the read-out shows the rate the deck plays, whoever set it (the slider, a beat match)
    applySpeedTexts(-double(a));
    PRecord& r = *basseqfx;
    // The shown BPM scales the track's BPM by the play rate: fbpm 120 at freq 44100 with dmcslider
    // -46305 gives 126. mfxsec and mfxmsec stay per beat at the track's own tempo (0.5 s, 500 ms).
    if (bpmresult::known(fbpm)) {
        fabpm = -double(dmcslider) * fbpm / freq;
        mfxsec = 60.0 / fbpm;
        mfxmsec = static_cast<int>(roundEven(60000.0 / fbpm));
    } else {
        fabpm = 0;
        mfxsec = 0;
        mfxmsec = 0;
    }
    r.bpm = formatFixed(fabpm, 3, 3);
    // Tenths of a BPM: 126.0 becomes 1260.
    r.bpmn = static_cast<int>(roundEven(fabpm * 10));
}

void carga::applySpeedTexts(double rate)
{
    PRecord& r = *basseqfx;
    // Until a track's rate is known there is nothing to divide by, so the texts keep their values.
    if (freq <= 0) return;
    vpitch = float(rate * 100 / freq - 100);
    r.pitch = formatFixed(vpitch, 2, 2);
    r.pitchn = static_cast<int>(roundEven(vpitch * 10.0));
}

// Positions run from 0 (fastest) to 127 (slowest), with 63 at the track's own rate: 63 steps above
// it and 64 below. At 44100 Hz with an 8% range, position 0 gives 47628, 127 gives 40572 and 95
// gives 44100 - 3528 * 32 / 64 = 42336.
int64_t carga::sliderRate(int position) const
{
    const double centre = freq;
    const int64_t fastest = roundEven(maxp * freq), slowest = roundEven(minp * freq);
    if (position <= 63) return roundEven(centre + (double(fastest) - centre) * (63 - position) / 63);
    return roundEven(centre - (centre - double(slowest)) * (position - 63) / 64);
}

int carga::sliderPosition(double rate) const
{
    const double centre = freq;
    const double fastest = double(roundEven(maxp * freq)), slowest = double(roundEven(minp * freq));
    // The inverse of sliderRate. A zero-width side (maxp or minp equal to 1) maps to 63 instead of
    // dividing by zero.
    if (rate >= centre) return fastest > centre ? int(roundEven(63 - (rate - centre) * 63 / (fastest - centre))) : 63;
    return centre > slowest ? int(roundEven(63 + (centre - rate) * 64 / (centre - slowest))) : 63;
}

void carga::SetSlider(int val)
{
    if (!Channel) return;
    const int64_t rate = sliderRate(val);
    // In pick-up mode a move changes no rate; the slider only takes over when it reaches the
    // stored sliderpos, counted from the slow end.
    if (sliders) {
        sliderdmc = static_cast<int>(-rate);
        SetDmcSlider(static_cast<int>(-rate));
    } else if (127 - val == sliderpos) {
        // the slider takes the deck back at its pick-up position; the rate follows from the
        // next move on, and until then the read-out keeps showing the rate the deck plays
        sliders = true;
    }
    slider = val;
}

void carga::SetSliders(bool b)
{
    if (!loaded || b == sliders) return;
    // the pick-up position, counted from the slow end as the slider's own test counts it
    if (!b) sliderpos = 127 - sliderPosition(-double(sliderdmc));
    sliders = b;
}

int carga::SetPitchv(int x)
{
    // The same range changes nothing. The current position comes back, with 0 reported as centre.
    if (x == tpitch) return slider == 0 ? 63 : slider.load();
    double rate;
    if (loaded) {
        rate = -double(dmcslider);
    } else {
        freq = 44100;
        rate = 44100;
    }
    tpitch = x;
    maxp = 1 + x / 100.0;
    minp = 1 - x / 100.0;
    dmcslidermax = static_cast<int>(roundEven(-(maxp * freq)));
    dmcslidermin = static_cast<int>(roundEven(-(minp * freq)));
    dmcsliderdif = static_cast<int>(roundEven(-(maxp * freq - minp * freq)));
    if (vdmcslider) {
        vdmcslider->setRange(dmcslidermax, dmcslidermin);
        if (!loaded) vdmcslider->setPosition((dmcslidermax + dmcslidermin) / 2);
    }
    const double fastest = -double(dmcslidermax), slowest = -double(dmcslidermin);
    // the slider position that keeps the rate (the window moves the slider there)
    const int position = sliderPosition(std::clamp(rate, slowest, fastest));
    slider = position;
    return position;
}

void carga::setDirection(int dir)
{
    sound::setAttribute(Channel, sound::Attribute::Direction, dir < 0 ? -1.0f : 1.0f);
}

void carga::Reverse2(int mode)
{
    const bool back = mode == 1;
    if (back == reversing) return;
    // With keylock, direction is set on the stream beneath the tempo stream.
    const Handle dirStream = keylock && ChannelTempo ? sound::tempoSource(ChannelTempo) : Channel.load();
    // Going back from position 0 is refused, and the direction stays forward.
    if (back && sound::getPosition(activeStream()) == 0) return;
    // With a loop set, its sync is placed again on syncloop[0] when going back and on syncloop[1]
    // going forward. The callback runs on the audio thread and holds this deck.
    if (basseqfx->loop) {
        removeLoopSyncs();
        carga* self = this;
        lsync =
            sound::setSync(activeStream(), sound::SyncType::Position, back ? syncloop[0].load() : syncloop[1].load(),
                           sound::onAudioThread([self](Handle, Handle stream, int64_t) { self->loopSync(stream); }));
    }
    reversing = back;
    sound::setAttribute(dirStream, sound::Attribute::Direction, back ? -1.0f : 1.0f);
}

void carga::SetScratch(double v)
{
    PRecord& r = *basseqfx;
    scratching = true;
    // Keylock is suspended while scratching and remembered in oldkeylock, so SetScratchOff can
    // restore it.
    if (keylock) {
        oldkeylock = true;
        setkeylock(false);
        keylock = false;
    }
    // A stopped or paused deck moved harder than 1 starts playing as a search, and the status it
    // had is saved.
    if (r.Fstatus != sPlay && std::fabs(v) > 1 && !ssearch) {
        ssearch = true;
        r.oldstatus = r.Fstatus.load();
        cplay();
    }
    if (v < 0) {
        // Near the start (position below 1000), a backward move plays forward instead of running
        // past zero.
        if (Getposition() < 1000) {
            v = -v;
        } else if (!reversing) {
            setDirection(-1);
            reversing = true;
            changedir = true;
        }
    } else if (v > 0 && reversing) {
        setDirection(1);
        reversing = false;
        changedir = true;
    }
    // v's magnitude, kept between 1 and 100000, becomes the frequency over a 25 ms slide.
    sound::slideAttribute(Channel, sound::Attribute::Freq, float(std::clamp(std::fabs(v), 1.0, 100000.0)), 25);
}

void carga::SetScratchOff()
{
    PRecord& r = *basseqfx;
    if (ssearch) {
        // A search scratch leaves the cue where the scratch stopped.
        fcue1 = Getposition();
        cargacue = 0;
        ssearch = false;
        actcues();
    }
    // The status comes back from oldlstatus, the tick's mirror of the last stop, play or pause.
    r.Fstatus = r.oldlstatus.load();
    if (reversing) {
        setDirection(1);
        reversing = false;
    }
    if (oldkeylock) {
        setkeylock(true);
        oldkeylock = false;
    } else {
        sound::setAttribute(Channel, sound::Attribute::Freq, float(-dmcslider));
    }
    // A 1 ms slide to the slider rate, so a scratch slide still running ends there as well.
    sound::slideAttribute(Channel, sound::Attribute::Freq, float(-dmcslider), 1);
    if (r.Fstatus != sPlay) cpause();
    scratching = false;
}

void carga::setparada(bool on)
{
    if (on == parada) return;
    if (on) {
        const int secs = scfg ? scfg->brake.load() : 0;
        // no brake time: come to rest at the next tick
        brakefreq = secs > 0 ? float(-dmcslider) / (secs * 40.0f) : float(-dmcslider);
        brakeperc = freqchan.load();
        parada = true;
    } else {
        parada = false;
        removeparada();
        const int s = slider;
        // The slider position is sent again, so its rate is applied after the brake.
        SetSlider(s - 1);
        SetSlider(s);
    }
}

void carga::removeparada()
{
    // Only the keylock path has anything to undo here. Otherwise SetSlider in setparada puts the
    // frequency back.
    if (keylock && ChannelTempo) {
        sound::setAttribute(ChannelTempo, sound::Attribute::Freq, freqchan);
        sound::setAttribute(ChannelTempo, sound::Attribute::Tempo, float((-dmcslider / freqchan - 1) * 100));
    }
}

void carga::brakeStep()
{
    if (!parada) return;
    float step = brakefreq;
    // A step that is not finite or not positive becomes the full rate, stopping the deck in one
    // tick.
    if (!std::isfinite(step) || step <= 0) step = float(-dmcslider);
    if (keylock && ChannelTempo) {
        brakeperc = brakeperc - step;
        if (std::fabs(brakeperc) >= kBrakeFloor) {
            sound::setAttribute(ChannelTempo, sound::Attribute::Freq, brakeperc);
            return;
        }
        parada = false;
        Pause();
        brakeperc = float(-dmcslider);
        sound::setAttribute(ChannelTempo, sound::Attribute::Freq, freqchan);
        sound::setAttribute(ChannelTempo, sound::Attribute::Tempo, float((-dmcslider / freqchan - 1) * 100));
    } else {
        float f = 0;
        sound::getAttribute(Channel, sound::Attribute::Freq, f);
        f = std::fabs(f) - step;
        if (f >= kBrakeFloor) {
            sound::setAttribute(Channel, sound::Attribute::Freq, f);
            return;
        }
        parada = false;
        // The slider rate goes back on the paused deck, so the next play starts at speed.
        Pause();
        sound::setAttribute(Channel, sound::Attribute::Freq, float(-dmcslider));
    }
}

void carga::pitchbending_on(Tbusca direction)
{
    fpitchbended = 1;
    modopitch = direction;
}

void carga::pitchbending_off() { fpitchbended = 0; }

void carga::bendStep()
{
    if (fpitchbended > 0) {
        bending = true;
        // The offset starts at 1 and grows each tick: with valorbend 70 it is 211 after three
        // ticks, so at 44100 Hz with sMas the deck plays 44311.
        fpitchbended = std::min(fpitchbended + valorbend, kBendMax);
        const double base = std::abs(dmcslider.load());
        const double rate = modopitch == sMas ? base + fpitchbended : base - fpitchbended;
        SetSpeed(float(rate));
        applySpeedTexts(rate);
    } else if (bending) {
        bending = false;
        SetSpeed(float(-dmcslider));
        applySpeedTexts(-double(dmcslider));
    }
}
