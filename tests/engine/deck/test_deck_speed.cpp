// Speed: the pitch slider within the deck's range, pitch range changes, pick-up, keylock,
// scratch, reverse, brake and bend.
#include <gtest/gtest.h>

#include "tests/engine/deck/deckrig.h"
#include "tests/support/tonemeter.h"
#include "engine/decktime.h"

using namespace deckrig;

namespace {

// Builds the file name from the process id so test processes running at once never write the same
// fixture, then writes a tone with the given rate, frequency and length; EXPECT rather than ASSERT
// reports a failed write yet still hands back the path.
QString fixture(QTemporaryDir& dir, const char* name, int rate, double hz = 440, double secs = 10)
{
    const QString f = dir.filePath(QStringLiteral("%1-%2").arg(QCoreApplication::applicationPid()).arg(name));
    EXPECT_TRUE(tone(f, rate, secs, hz));
    return f;
}

// The slider arithmetic written out: the file's own rate at 63, an even spread from the
// fastest rate at 0 and down to the slowest at 127, rounded half to even.
int64_t sliderRate(int rate, int range, int pos)
{
    // Worked for 44100 Hz at 8 %: fastest 47628 and slowest 40572, so position 31 gives 44100 +
    // 3528 * 32 / 63 = 45892 and position 100 gives 44100 - 3528 * 37 / 64 = 42060.375, which
    // rounds to 42060.
    const int64_t fastest = roundEven((1 + range / 100.0) * rate);
    const int64_t slowest = roundEven((1 - range / 100.0) * rate);
    // The upper half divides by 63 and the lower by 64, so position 0 lands exactly on the fastest
    // rate and 127 exactly on the slowest.
    if (pos <= 63) return roundEven(rate + double(fastest - rate) * (63 - pos) / 63);
    return roundEven(rate - double(rate - slowest) * (pos - 63) / 64);
}

TEST(Speed, SliderPositionsAndRangesGiveTheRate)
{
    QTemporaryDir dir;
    struct Range { int rate, range; };
    for (const Range rg : {Range{44100, 4}, Range{44100, 8}, Range{44100, 10}, Range{44100, 12}, Range{44100, 16},
                           Range{44100, 32}, Range{48000, 10}, Range{11025, 10}}) {
        const QString f = fixture(dir, "rate.wav", rg.rate, 440, 1);
        Rig rig(1);
        rig.deck->tpitch = rg.range;
        ASSERT_TRUE(rig.load(f));
        carga& d = *rig.deck;
        // The deck keeps rates negated, so the fastest rate is the most negative value and becomes
        // the slider's minimum, the slowest its maximum.
        EXPECT_EQ(d.dmcslidermax, -roundEven((1 + rg.range / 100.0) * rg.rate));
        EXPECT_EQ(d.dmcslidermin, -roundEven((1 - rg.range / 100.0) * rg.rate));
        EXPECT_EQ(rig.slider.minimum, d.dmcslidermax);
        EXPECT_EQ(rig.slider.maximum, d.dmcslidermin);
        for (int pos : {0, 1, 31, 62, 63, 64, 100, 126, 127}) {
            d.SetSlider(pos);
            const int64_t rate = sliderRate(rg.rate, rg.range, pos);
            EXPECT_EQ(d.dmcslider, -rate) << rg.rate << " " << rg.range << "% pos " << pos;
            EXPECT_FLOAT_EQ(attr(d.Channel, sound::Attribute::Freq), float(rate));
            // Pitch is the percentage off the file's own rate; pitchn holds it in tenths rounded
            // half to even, and the text has two integer and two decimal digits, so 47628 at 44100
            // gives 80 and "08.00".
            const double pitch = double(rate) * 100 / rg.rate - 100;
            EXPECT_EQ(d.basseqfx->pitchn, roundEven(pitch * 10));
            EXPECT_EQ(d.basseqfx->pitch.get(), formatFixed(pitch, 2, 2));
            EXPECT_EQ(d.slider, pos);
        }
        // the centre plays the file at its own rate; its neighbours one step of their half away
        const double fastest = roundEven((1 + rg.range / 100.0) * rg.rate);
        const double slowest = roundEven((1 - rg.range / 100.0) * rg.rate);
        d.SetSlider(63);
        EXPECT_EQ(d.dmcslider, -rg.rate) << rg.rate << " " << rg.range << "%";
        EXPECT_EQ(d.basseqfx->pitch.get(), QStringLiteral("00.00"));
        EXPECT_EQ(d.basseqfx->pitchn, 0);
        d.SetSlider(62);
        // Half a step of tolerance, since both the neighbour's rate and the extreme rate are
        // rounded to whole hertz.
        EXPECT_NEAR(double(-d.dmcslider) - rg.rate, (fastest - rg.rate) / 63, 0.5) << rg.range << "% at 62";
        d.SetSlider(64);
        EXPECT_NEAR(rg.rate - double(-d.dmcslider), (rg.rate - slowest) / 64, 0.5) << rg.range << "% at 64";
    }
    // 11025 Hz at 10 %: the slowest rate 9922.5 rounds to the even 9922
    Rig rig(1);
    rig.deck->tpitch = 10;
    ASSERT_TRUE(rig.load(fixture(dir, "odd.wav", 11025, 440, 1)));
    EXPECT_EQ(rig.deck->dmcslidermin, -9922);
    rig.deck->SetSlider(127);
    EXPECT_EQ(rig.deck->dmcslider, -9922);
}

TEST(Speed, TextsAndTempoFollowTheRate)
{
    QTemporaryDir dir;
    Rig rig(1);
    rig.deck->basseqfx->tag[0] = 120.0;
    ASSERT_TRUE(rig.load(fixture(dir, "bpm.wav", 44100, 440, 1)));
    carga& d = *rig.deck;
    // SetDmcSlider takes the raw negated rate, unlike SetSlider, which takes a position.
    d.SetDmcSlider(-47628);  // +8 %
    // The played tempo scales the stored tempo by the rate ratio: 47628 * 120 / 44100 = 129.6,
    // shown with three decimals and kept in tenths as 1296.
    EXPECT_DOUBLE_EQ(d.fabpm, 47628.0 * 120 / 44100);
    EXPECT_EQ(d.basseqfx->bpm.get(), QStringLiteral("129.600"));
    EXPECT_EQ(d.basseqfx->bpmn, 1296);
    // 0.5 s and 500 ms are 60 / 120, one beat at the stored tempo rather than at the played 129.6.
    EXPECT_DOUBLE_EQ(d.mfxsec, 0.5);
    EXPECT_EQ(d.mfxmsec, 500);
    // clamped to the range
    d.SetDmcSlider(-100000);
    EXPECT_EQ(d.dmcslider, d.dmcslidermax);
    d.SetDmcSlider(-1000);
    EXPECT_EQ(d.dmcslider, d.dmcslidermin);
    d.SetDmcSlider(-44100);
    EXPECT_EQ(d.basseqfx->bpm.get(), QStringLiteral("120.000"));
}

TEST(Speed, PitchRangeReturnsTheSliderPositionOfTheCurrentSpeed)
{
    QTemporaryDir dir;
    Rig rig(1);
    ASSERT_TRUE(rig.load(fixture(dir, "range.wav", 44100, 440, 1)));
    carga& d = *rig.deck;
    d.SetSlider(40);
    // SetPitchv changes the range and returns the slider position that keeps the current rate,
    // clamped into the new range.
    EXPECT_EQ(d.SetPitchv(kPitchRange), 40);  // same range: the slider as it is
    for (int range : {16, 32, 4, 8}) {
        const int64_t rate = -d.dmcslider;
        const int pos = d.SetPitchv(range);
        const double fastest = roundEven((1 + range / 100.0) * 44100), slowest = roundEven((1 - range / 100.0) * 44100);
        // A rate outside the new range is first clamped to it; at 4 % the limits are 45864 and
        // 42336, so anything faster than 45864 lands at position 0.
        const double r = std::clamp(double(rate), slowest, fastest);
        // the position of the rate on its own half of the slider
        const int64_t expected =
            r >= 44100 ? roundEven(63 - (r - 44100) * 63 / (fastest - 44100)) : roundEven(63 + (44100 - r) * 64 / (44100 - slowest));
        EXPECT_EQ(pos, expected) << range;
        EXPECT_EQ(d.slider, pos) << range;
        EXPECT_EQ(rig.slider.minimum, -int64_t(fastest));
        d.SetSlider(pos);
        // At 4 % and 8 % the rate carried over may have been clamped, so only the wider ranges
        // must give it back within one slider step.
        if (range > 8) {
            EXPECT_NEAR(double(-d.dmcslider), double(rate), (fastest - slowest) / 127);
        }
    }
    // the centre keeps the centre at every range
    d.SetSlider(63);
    for (int range : {16, 4, 32, 12})
        EXPECT_EQ(d.SetPitchv(range), 63) << range;
    // an empty deck takes 44100 Hz and puts its slider in the middle, position 63
    Rig empty(2);
    // With no file loaded the deck works from 44100 Hz, so its rate sits at the centre whatever
    // the range.
    const int pos = empty.deck->SetPitchv(16);
    EXPECT_EQ(pos, 63);
    EXPECT_EQ(empty.slider.pos, (empty.slider.minimum + empty.slider.maximum) / 2);
}

TEST(Speed, PickUpIgnoresTheSliderUntilItReachesTheRememberedPosition)
{
    QTemporaryDir dir;
    Rig rig(1);
    ASSERT_TRUE(rig.load(fixture(dir, "pickup.wav", 44100, 440, 1)));
    carga& d = *rig.deck;
    d.SetSlider(30);
    const int held = d.dmcslider;
    // Turning slider control off stores the mirrored position 127 - 30 = 97 as the pick-up point.
    d.SetSliders(false);
    EXPECT_FALSE(d.sliders);
    EXPECT_EQ(d.sliderpos, 127 - 30);
    // Before the pick-up is reached, slider moves leave the rate alone, even a move one step away.
    d.SetSlider(90);
    EXPECT_EQ(d.dmcslider, held);
    d.SetSlider(31);
    EXPECT_EQ(d.dmcslider, held);
    d.SetSlider(30);  // reaches the pick-up: control returns, the rate moves from the next step on
    EXPECT_TRUE(d.sliders);
    EXPECT_EQ(d.dmcslider, held);
    d.SetSlider(20);
    EXPECT_EQ(d.dmcslider, -sliderRate(44100, kPitchRange, 20));
}

TEST(Speed, KeylockKeepsThePitch)
{
    QTemporaryDir dir;
    const QString f = fixture(dir, "a440.wav", 44100, 440, 6);
    for (bool lock : {true, false}) {
        Rig rig(1);
        rig.deck->tpitch = 8;
        ASSERT_TRUE(rig.load(f));
        carga& d = *rig.deck;
        d.SetSlider(0);  // +8 %
        // 8 % above 44100 Hz is 47628 Hz, so without keylock a 440 Hz tone sounds at 440 * 1.08 =
        // 475.2 Hz.
        ASSERT_EQ(d.dmcslider, -47628);
        d.Play();
        rig.render(44100);
        const int64_t before = d.Getposition();
        d.setkeylock(lock);
        EXPECT_EQ(d.keylock, lock);
        EXPECT_EQ(d.Getposition(), before);  // switching keeps the position
        // A fifth of a second is rendered and thrown away before measuring, so the measured
        // stretch lies wholly after the switch.
        rig.render(8820);
        const double hz = testsupport::toneFrequency(rig.render(44100 * 2), 2, 44100);
        if (lock) {
            EXPECT_NEAR(hz, 440, 2);
        } else {
            EXPECT_NEAR(hz, 475.2, 2);
        }
        // and back
        const int64_t p = d.Getposition();
        d.setkeylock(!lock);
        // Switching back may shift the position by a few bytes, hence the tolerance of 4.
        EXPECT_NEAR(double(d.Getposition()), double(p), 4.0);
        rig.render(8820);
        const double hz2 = testsupport::toneFrequency(rig.render(44100), 2, 44100);
        if (lock) {
            EXPECT_NEAR(hz2, 475.2, 2);
        } else {
            EXPECT_NEAR(hz2, 440, 2);
        }
    }
}

TEST(Speed, ScratchAtSignedSpeedsAndBack)
{
    QTemporaryDir dir;
    Rig rig(1);
    ASSERT_TRUE(rig.load(fixture(dir, "scratch.wav", 44100, 440, 10)));
    rig.unity();
    carga& d = *rig.deck;
    d.Play();
    rig.render(44100);
    d.fchangetimerTimer();
    struct Case { double v; float rate; bool back; };
    for (const Case c : {Case{88200, 88200, false}, Case{-44100, 44100, true}, Case{500000, 100000, false},
                         Case{-0.5, 1, true}, Case{22050, 22050, false}}) {
        d.SetScratch(c.v);
        EXPECT_TRUE(d.scratching);
        EXPECT_EQ(d.reversing, c.back) << c.v;
        const int64_t p0 = d.Getposition();
        rig.render(2205);
        EXPECT_FLOAT_EQ(attr(d.Channel, sound::Attribute::Freq), c.rate) << c.v;
        // At 1 Hz the 2205 rendered frames barely move the position, so the direction is only
        // checked at faster speeds.
        if (c.rate > 1000) {
            EXPECT_EQ(d.Getposition() < p0, c.back) << c.v;
        }
    }
    d.SetScratch(-30000);
    // Ending the scratch puts the deck back in play, forward, at the unity rate.
    d.SetScratchOff();
    EXPECT_FALSE(d.scratching);
    EXPECT_FALSE(d.reversing);
    EXPECT_EQ(d.basseqfx->Fstatus, sPlay);
    EXPECT_FLOAT_EQ(attr(d.Channel, sound::Attribute::Freq), 44100);
}

TEST(Speed, ScratchNearTheStartPlaysForward)
{
    QTemporaryDir dir;
    Rig rig(1);
    ASSERT_TRUE(rig.load(fixture(dir, "start.wav", 44100, 440, 2)));
    carga& d = *rig.deck;
    d.Play();
    // Positions count bytes; 100 frames are 400 bytes, so four bytes make one frame.
    rig.render(100);  // 400 bytes in
    // So close to the start a backward scratch does not reverse; the deck plays forward instead.
    d.SetScratch(-20000);
    EXPECT_FALSE(d.reversing);
    rig.render(2205);
    EXPECT_GT(d.Getposition(), 400);
}

TEST(Speed, ScratchFromAStoppedDeckSearchesAndSetsTheCue)
{
    QTemporaryDir dir;
    Rig rig(1);
    ASSERT_TRUE(rig.load(fixture(dir, "search.wav", 44100, 440, 10)));
    rig.unity();
    carga& d = *rig.deck;
    d.cargacue = 4;
    d.fchangetimerTimer();  // mirrors sStop
    // A 1 Hz scratch on a stopped deck starts no search.
    d.SetScratch(1.0);      // too slow to start anything
    EXPECT_FALSE(d.ssearch);
    d.SetScratch(44100);
    EXPECT_TRUE(d.ssearch);
    EXPECT_EQ(d.basseqfx->oldstatus, sStop);
    EXPECT_EQ(d.basseqfx->Fstatus, sStop);  // unchanged, yet the output runs
    const auto heard = rig.render(22050);
    EXPECT_NE(*std::max_element(heard.begin(), heard.end()), 0);
    d.SetScratchOff();
    EXPECT_FALSE(d.ssearch);
    // Ending the search sets cue 1 to where the search stopped, clears cargacue and leaves the
    // deck stopped and silent.
    EXPECT_EQ(d.cargacue, 0);
    EXPECT_EQ(d.fcue1, d.Getposition());
    EXPECT_GT(d.fcue1, 0);
    EXPECT_EQ(d.basseqfx->Fstatus, sStop);
    const auto after = rig.render(4410);  // paused again: silent
    EXPECT_EQ(*std::max_element(after.begin(), after.end()), 0);
}

TEST(Speed, ScratchSuspendsAndRestoresKeylock)
{
    QTemporaryDir dir;
    Rig rig(1);
    ASSERT_TRUE(rig.load(fixture(dir, "kscratch.wav", 44100, 440, 4)));
    carga& d = *rig.deck;
    d.Play();
    d.setkeylock(true);
    rig.render(4410);
    d.fchangetimerTimer();
    // Scratching turns keylock off, keeps the former setting in oldkeylock and leaves no tempo
    // channel; ending the scratch restores all three.
    d.SetScratch(30000);
    EXPECT_FALSE(d.keylock);
    EXPECT_TRUE(d.oldkeylock);
    EXPECT_EQ(d.ChannelTempo, 0u);
    d.SetScratchOff();
    EXPECT_TRUE(d.keylock);
    EXPECT_FALSE(d.oldkeylock);
    EXPECT_NE(d.ChannelTempo, 0u);
}

TEST(Speed, ReverseDirection)
{
    QTemporaryDir dir;
    Rig rig(1);
    ASSERT_TRUE(rig.load(fixture(dir, "rev.wav", 44100, 440, 4)));
    rig.unity();
    carga& d = *rig.deck;
    // At position 0 there is nothing behind the play head, so the reverse request is ignored.
    d.Reverse2(1);  // at position 0: nothing
    EXPECT_FALSE(d.reversing);
    d.Play();
    rig.render(44100);
    d.Reverse2(1);
    EXPECT_TRUE(d.reversing);
    rig.render(4410);
    // After one second forward and 4410 frames backward, the position is (44100 - 4410) * 4 bytes;
    // 4410 frames forward again bring it back to 44100 * 4.
    EXPECT_EQ(d.Getposition(), (44100 - 4410) * 4);
    d.Reverse2(0);
    rig.render(4410);
    EXPECT_EQ(d.Getposition(), 44100 * 4);
}

TEST(Speed, BrakeBringsTheDeckToRestOverTheBrakeTime)
{
    QTemporaryDir dir;
    const QString f = fixture(dir, "brake.wav", 44100, 440, 20);
    struct Case { int seconds; bool lock; int minTicks, maxTicks; };
    // About 40 ticks per second of brake time, and a brake time of 0 stops on the first tick; with
    // keylock the falling value is brakeperc, without it the channel rate.
    for (const Case c : {Case{5, false, 190, 200}, Case{10, false, 390, 400}, Case{15, true, 590, 600},
                         Case{0, false, 1, 1}, Case{0, true, 1, 1}}) {
        Rig rig(1);
        rig.cfg.brake = c.seconds;
        ASSERT_TRUE(rig.load(f));
        rig.unity();
        carga& d = *rig.deck;
        d.Play();
        d.setkeylock(c.lock);
        rig.render(441);
        d.fchangetimerTimer();
        d.setparada(true);
        EXPECT_TRUE(std::isfinite(d.brakefreq));
        int ticks = 0;
        float last = 44100;
        // The 1000-tick cap ends the loop should the brake never finish; each tick before rest
        // must be strictly slower than the one before.
        while (d.parada && ticks < 1000) {
            d.fchangetimerTimer();
            ++ticks;
            const float now = c.lock ? d.brakeperc.load() : attr(d.Channel, sound::Attribute::Freq);
            if (d.parada) {
                EXPECT_LT(now, last);
                last = now;
            }
        }
        EXPECT_GE(ticks, c.minTicks) << c.seconds << " s keylock " << c.lock;
        EXPECT_LE(ticks, c.maxTicks) << c.seconds << " s keylock " << c.lock;
        // A finished brake leaves the deck paused, not stopped.
        EXPECT_EQ(d.basseqfx->Fstatus, sPause);
        // the rate is back to the slider's for the next start
        if (c.lock) {
            EXPECT_FLOAT_EQ(attr(d.ChannelTempo, sound::Attribute::Freq), 44100);
        } else {
            EXPECT_FLOAT_EQ(attr(d.Channel, sound::Attribute::Freq), 44100);
        }
    }
}

TEST(Speed, BendStepsByValorbendUpToTheCap)
{
    QTemporaryDir dir;
    Rig rig(1);
    ASSERT_TRUE(rig.load(fixture(dir, "bend.wav", 44100, 440, 2)));
    rig.unity();
    carga& d = *rig.deck;
    // fpitchbended starts at 1 and each tick adds 70, capped at 3612: tick 51 gives 1 + 3570 =
    // 3571, tick 52 would give 3641, so from tick 52 on it stays at 3612, and the rate is 44100
    // plus or minus that.
    ASSERT_EQ(d.valorbend, 70);  // deck A's bend, as built
    for (Tbusca dir2 : {sMas, sMenos}) {
        const int sign = dir2 == sMas ? 1 : -1;
        d.pitchbending_on(dir2);
        EXPECT_EQ(d.fpitchbended, 1);
        for (int t = 1; t <= 60; ++t) {
            d.fchangetimerTimer();
            const int bend = std::min(1 + 70 * t, 3612);
            EXPECT_EQ(d.fpitchbended, bend);
            EXPECT_FLOAT_EQ(attr(d.Channel, sound::Attribute::Freq), float(44100 + sign * bend)) << t;
        }
        EXPECT_EQ(d.fpitchbended, 3612);
        EXPECT_TRUE(d.bending);
        d.pitchbending_off();
        // The release takes effect on the next tick, which brings the rate and pitchn back to the
        // slider's.
        d.fchangetimerTimer();
        EXPECT_FALSE(d.bending);
        EXPECT_FLOAT_EQ(attr(d.Channel, sound::Attribute::Freq), 44100);
        EXPECT_EQ(d.basseqfx->pitchn, 0);
    }
    // with keylock the bend is a tempo change
    d.setkeylock(true);
    d.pitchbending_on(sMas);
    d.fchangetimerTimer();
    // With keylock the bend moves the tempo channel instead: one tick bends by 71 Hz, which is 71
    // / 44100 * 100 ≈ 0.161 % of tempo.
    EXPECT_NEAR(attr(d.ChannelTempo, sound::Attribute::Tempo), 71.0 / 44100 * 100, 1e-4);
}

}  // namespace
