// The deck handlers without a display, on decks of a real engine rendering offline: transport,
// mixer, hot cues and loops, the jog wheels, the status timer's mailbox and automix walk, the
// close question and the shut-down order.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "engine/audiobase.h"
#include "mainwindow/logic/shutdown.h"
#include "tests/mainwindow/logic/handlerrig.h"
#include "tests/mainwindow/support/idleengine.h"

using handlerrig::Rig;

namespace {

// Where bring() puts a deck before each row of the state table; paused is reached by Play followed
// by Pause.
enum class Start { stopped, playing, paused };
// The transport events under test: cuePress and cueRelease are the CUE button's mouse down and up,
// cueClick its click event, which a release outside the button never produces.
enum class Act { play, pause, cuePress, cueRelease, cueClick };

// Stops the deck first on every call, so each row starts from the same state whatever the previous
// row left behind.
void bring(Rig& r, int n, Start s)
{
    carga& p = r.player(n);
    p.Stop();
    if (s == Start::stopped) return;
    p.Play();
    if (s == Start::paused) p.Pause();
}

// Routes one Act to the matching Transport handler on deck d, just as the window's buttons would.
void act(Rig& r, DeckControls& d, Act a)
{
    switch (a) {
    case Act::play: r.transport.btnplayMouseDown(d); break;
    case Act::pause: r.transport.btnpauseMouseDown(d); break;
    case Act::cuePress: r.transport.btncueMouseDown(d); break;
    case Act::cueRelease: r.transport.btncueMouseUp(d); break;
    case Act::cueClick: r.transport.btncueClick(d); break;
    }
}

}  // namespace

// Runs all fifteen start/act pairs on both decks and checks the Fstatus each leaves, then checks
// the play and cue lights the handlers set themselves.
TEST(Transport, StateTableOfPlayPauseAndCue)
{
    Rig r;
    ASSERT_TRUE(r.loadTone(1));
    ASSERT_TRUE(r.loadTone(2));
    const struct {
        Start from;
        Act act;
        TBassStatus to;
    } table[] = {
        {Start::stopped, Act::play, sPlay},      {Start::stopped, Act::pause, sStop},
        {Start::stopped, Act::cuePress, sPlay},  {Start::stopped, Act::cueRelease, sStop},
        {Start::stopped, Act::cueClick, sStop},  {Start::playing, Act::play, sPlay},
        {Start::playing, Act::pause, sPause},    {Start::playing, Act::cuePress, sStop},
        {Start::playing, Act::cueRelease, sStop}, {Start::playing, Act::cueClick, sStop},
        {Start::paused, Act::play, sPlay},       {Start::paused, Act::pause, sPlay},
        {Start::paused, Act::cuePress, sStop},   {Start::paused, Act::cueRelease, sPause},
        {Start::paused, Act::cueClick, sStop},
    };
    // Deck 1 then deck 2 against the same table, so deckA's and deckB's wiring must both give the
    // same transitions.
    for (int n = 1; n <= 2; ++n) {
        for (const auto& c : table) {
            // The enums print as ints: "from 2 act 1" is paused plus pause, whose row expects
            // sPlay, since pause on a paused deck resumes it.
            SCOPED_TRACE(testing::Message() << "deck " << n << " from " << int(c.from) << " act " << int(c.act));
            bring(r, n, c.from);
            act(r, r.controls(n), c.act);
            EXPECT_EQ(r.stateOf(n), c.to);
        }
    }
    // the lights the handlers set themselves
    bring(r, 1, Start::stopped);
    // The deck is stopped here, so a play press lights btnplay1 and leaves btncue1 dark; CUE's
    // light then follows its press and release.
    r.transport.btnplayMouseDown(r.deckA);
    EXPECT_TRUE(r.viewsA.button("btnplay1", "").down_);
    EXPECT_FALSE(r.viewsA.button("btncue1", "").down_);
    r.transport.btncueMouseDown(r.deckA);
    EXPECT_TRUE(r.viewsA.button("btncue1", "").down_);
    r.transport.btncueMouseUp(r.deckA);
    EXPECT_FALSE(r.viewsA.button("btncue1", "").down_);
}

// A play press on a deck that already plays keeps it playing but moves it back to fcue1.
TEST(Transport, PlayOnAPlayingDeckJumpsBackToTheCuePoint)
{
    Rig r;
    ASSERT_TRUE(r.loadTone(1));
    carga& p = r.player(1);
    p.Play();
    // Moves the position away first so that the comparison with fcue1 shows the jump.
    p.SetPosition(800000);
    r.transport.btnplayMouseDown(r.deckA);
    EXPECT_EQ(r.stateOf(1), sPlay);
    EXPECT_EQ(p.Getposition(), p.fcue1.load());
}

// A CUE click stops the deck, clears the engine's autoenable and calls the host's automixOff once.
TEST(Transport, CueClickSwitchesAutomixOff)
{
    Rig r;
    ASSERT_TRUE(r.loadTone(2));
    r.engine->autoenable = true;
    r.player(2).Play();
    r.transport.btncueClick(r.deckB);
    EXPECT_FALSE(r.engine->autoenable.load());
    EXPECT_EQ(r.automixOffs, 1);
    EXPECT_EQ(r.stateOf(2), sStop);
    // released outside the button there is no click: the deck stops, automix stays on
    r.engine->autoenable = true;
    // Down and up with no click between them: the deck still stops but autoenable stays true and
    // automixOff is not called again.
    r.transport.btncueMouseDown(r.deckB);
    r.transport.btncueMouseUp(r.deckB);
    EXPECT_EQ(r.stateOf(2), sStop);
    EXPECT_TRUE(r.engine->autoenable.load());
}

TEST(Transport, BrakeStepsARateFourHundredthEveryTickForTenSecondsThenRestores)
{
    Rig r;
    ASSERT_TRUE(r.loadTone(1));
    r.engine->soundcfg->brake = 10;
    carga& p = r.player(1);
    p.Play();
    const float start = r.rate(1);
    ASSERT_GT(start, 0);
    r.transport.brakeMouseDown(r.deckA);
    EXPECT_TRUE(p.parada.load());
    // The step size is derived from the deck's pitch-slider value, not from the brake time.
    EXPECT_FLOAT_EQ(p.brakefreq.load(), float(-p.dmcslider) / 400);
    for (int tick = 1; tick <= 3; ++tick) {
        // The tick is called directly, so the test counts each step itself.
        p.fchangetimerTimer();
        EXPECT_NEAR(r.rate(1), start - tick * start / 400, 0.5) << tick;
    }
    // pressed again: the speed of the pitch slider
    r.transport.brakeMouseDown(r.deckA);
    // The second press clears parada and puts back the rate the pitch slider gives.
    EXPECT_FALSE(p.parada.load());
    EXPECT_NEAR(r.rate(1), start, 0.5);
}

// A brake time of 0 or below leaves parada unset, brakefreq at 0 and the rate unchanged even after
// a tick.
TEST(Transport, BrakeTimeOfZeroOrBelowChangesNothing)
{
    Rig r;
    ASSERT_TRUE(r.loadTone(1));
    carga& p = r.player(1);
    p.Play();
    const float start = r.rate(1);
    for (int secs : {0, -5}) {
        r.engine->soundcfg->brake = secs;
        // Reset for each value, so the -5 pass does not rely on what the 0 pass left.
        p.brakefreq = 0;
        r.transport.brakeMouseDown(r.deckA);
        EXPECT_FALSE(p.parada.load()) << secs;
        EXPECT_EQ(p.brakefreq.load(), 0.0f) << secs;
        p.fchangetimerTimer();
        EXPECT_FLOAT_EQ(r.rate(1), start) << secs;
    }
}

// Switching the pitch range to 32% moves the slider to a new position that keeps the rate within
// 0.6%, and the controller copy quorfreq1 follows the new position.
TEST(Transport, RangeMenuTo32PercentKeepsTheRate)
{
    Rig r;
    ASSERT_TRUE(r.loadTone(1));
    FakePosition& slider = r.viewsA.position("trackfrequency", "");
    // setPosition fires the onChange that the Rig wires to transport.trackfrequencyChange, which
    // also writes quorfreq1.
    slider.setPosition(90);
    const float before = r.rate(1);
    EXPECT_EQ(r.values.quorfreq1, 90);
    r.transport.pitchRange(r.deckA, 32);
    EXPECT_EQ(r.viewsA.label("lpitp1", "").text_, QStringLiteral("32%"));
    EXPECT_NE(slider.at_, 90);
    EXPECT_NEAR(r.rate(1) / before, 1.0, 0.006);
    EXPECT_EQ(r.values.quorfreq1, slider.at_);
}

// On a stopped deck the bend buttons move the load source's current row, clamped to rows 1..3; on
// a playing deck they bend the pitch and leave the row alone.
TEST(Transport, BendOnAStoppedDeckMovesTheLoadSourceRow)
{
    Rig r;
    ASSERT_TRUE(r.loadTone(1));
    FakeSongGrid& g = r.playlists.grid_;
    g.setRowCount(4);  // rows 1..3
    g.setCurrentRow(1);
    r.source.msender = &g;
    const struct {
        bool up;
        int row;
    } steps[] = {{true, 2}, {true, 3}, {true, 3}, {false, 2}, {false, 1}, {false, 1}};
    for (const auto& s : steps) {
        if (s.up) r.transport.bendmasMouseDown(r.deckA);
        else r.transport.bendmenosMouseDown(r.deckA);
        EXPECT_EQ(g.currentRow(), s.row);
        // The pressed bend button stays down until its mouse-up.
        EXPECT_TRUE(r.viewsA.button(s.up ? "bendmas1" : "bendmenos1", "").down_);
        if (s.up) r.transport.bendmasMouseUp(r.deckA);
        else r.transport.bendmenosMouseUp(r.deckA);
    }
    // a playing deck bends instead
    r.player(1).Play();
    // Playing: fpitchbended is 1 while bend+ is held and back to 0 on release, and the row stays
    // at 1.
    r.transport.bendmasMouseDown(r.deckA);
    EXPECT_EQ(r.player(1).fpitchbended.load(), 1);
    EXPECT_EQ(g.currentRow(), 1);
    r.transport.bendmasMouseUp(r.deckA);
    EXPECT_EQ(r.player(1).fpitchbended.load(), 0);
}

// Scratch, search and effects act as one group per deck, with tmode 1, 2 and 3 and 0 for none;
// pressing one clears the others, and pressing the one already down switches it off.
TEST(Transport, JogModeButtonsFormAGroup)
{
    Rig r;
    // References to the Rig's counters, so each check reads the current count.
    const int& mixerViews = r.mixerViews;
    const int& fxViews = r.fxViews;
    r.transport.effectsMouseDown(r.deckB);
    EXPECT_TRUE(r.state.fxing2);
    EXPECT_EQ(r.state.tmode2, 3);
    EXPECT_EQ(fxViews, 1);
    // search on deck A while deck B is in effects mode leaves the effects view
    r.transport.searchMouseDown(r.deckA);
    EXPECT_TRUE(r.state.searena1);
    EXPECT_EQ(r.state.tmode1, 2);
    EXPECT_EQ(mixerViews, 0);
    // Set down by hand so the test can see the scratch press raise it again.
    r.viewsA.button("search1", "").down_ = true;
    r.transport.scratchMouseDown(r.deckA);
    EXPECT_TRUE(r.state.scratching);
    EXPECT_FALSE(r.state.searena1);
    EXPECT_FALSE(r.viewsA.button("search1", "").down_);
    EXPECT_EQ(r.state.tmode1, 1);
    // the down button pressed again switches the mode off
    r.viewsB.button("", "effects2").down_ = true;
    r.transport.effectsMouseDown(r.deckB);
    EXPECT_FALSE(r.state.fxing2);
    EXPECT_EQ(r.state.tmode2, 0);
    // Leaving effects mode shows the mixer view once.
    EXPECT_EQ(mixerViews, 1);
}

// Slider position to deck volume: 78 gives 99, 79 through 127 give 100, 0 gives 0; each move also
// stores the raw position in quorvol1.
TEST(Mixer, VolumeMapping)
{
    Rig r;
    ASSERT_TRUE(r.loadTone(1));
    FakePosition& v = r.viewsA.position("trackvolume", "");
    // Each setPosition goes through the Rig's onChange to mixer.trackvolumeChange.
    for (auto [at, vol] : {std::pair{78, 99}, {79, 100}, {127, 100}, {0, 0}}) {
        v.setPosition(at);
        EXPECT_EQ(r.record(1).vol.load(), vol) << at;
        EXPECT_EQ(r.values.quorvol1, at);
    }
}

// The EQ dials run 0..30 around 15 and gain runs 0..20 around 10, as set in the Rig. Bass at 30
// and at 25 both give 10, so a band above 10 holds at 10; at 5 it is 5 - 15 = -10.
TEST(Mixer, EqWithKills)
{
    Rig r;
    ASSERT_TRUE(r.loadTone(1));
    FakeDeckViews& v = r.viewsA;
    PRecord& rec = r.record(1);
    v.position("bas1", "").setPosition(30);
    EXPECT_EQ(rec.bas.load(), 10);
    EXPECT_EQ(r.values.quorbass1, 30);
    v.position("bas1", "").setPosition(25);
    EXPECT_EQ(rec.bas.load(), 10);
    // Kill sets kb1's tag to 1 and the band to -25; dial moves while killed only change the stored
    // dial, so the second kill press restores -10 from position 5.
    r.mixer.killMouseDown(r.deckA, MixerControls::Band::bass);
    EXPECT_EQ(v.button("kb1", "").tag_, 1);
    EXPECT_EQ(rec.bas.load(), -25);
    v.position("bas1", "").setPosition(5);
    EXPECT_EQ(rec.bas.load(), -25);
    r.mixer.killMouseDown(r.deckA, MixerControls::Band::bass);
    EXPECT_EQ(rec.bas.load(), -10);
    // The treble kill uses -20, not the bass band's -25.
    r.mixer.killMouseDown(r.deckA, MixerControls::Band::treble);
    EXPECT_EQ(rec.tre.load(), -20);
    // the + button at the end of the range changes nothing
    v.position("gain1", "").setPosition(20);
    // At 20, the gain's top, a +1 step moves neither the dial nor the record; -1 then gives 19.
    r.mixer.stepDial(r.deckA, r.deckA.gain, 1);
    EXPECT_EQ(v.position("gain1", "").at_, 20);
    EXPECT_EQ(rec.gain.load(), 20);
    r.mixer.stepDial(r.deckA, r.deckA.gain, -1);
    EXPECT_EQ(rec.gain.load(), 19);
    // while a load holds the knobs off, the dial and its copy move but not the sound
    r.deckA.diseq = true;
    v.position("mid1", "").setPosition(20);
    EXPECT_EQ(r.values.quormid1, 20);
    EXPECT_EQ(rec.mid.load(), 0);
    r.deckA.diseq = false;
    v.position("tre1", "").setPosition(16);
    EXPECT_EQ(rec.mid.load(), 5);
}

// Headphone cue is exclusive: pressing deck B's clears deck A's headphones and light, sets
// hidcarga and mhidcarga to 1 and resets scrollpos2.
TEST(Mixer, HeadphoneCueIsExclusive)
{
    Rig r;
    r.mixer.headMouseDown(r.deckA, r.deckB);
    EXPECT_TRUE(r.player(1).headphones.load());
    EXPECT_FALSE(r.player(2).headphones.load());
    r.state.scrollpos2 = 3;
    r.mixer.headMouseDown(r.deckB, r.deckA);
    EXPECT_FALSE(r.player(1).headphones.load());
    EXPECT_TRUE(r.player(2).headphones.load());
    EXPECT_FALSE(r.viewsA.button("heada", "").down_);
    EXPECT_TRUE(r.viewsB.button("", "headb").down_);
    EXPECT_EQ(r.state.hidcarga, 1);
    EXPECT_EQ(r.state.mhidcarga, 1);
    EXPECT_EQ(r.state.scrollpos2, 0);
}

TEST(Mixer, FirstCrossfaderMoveToZeroSilencesDeckB)
{
    Rig r;
    // Called as start-up ends, before the first crossfader move.
    r.mixer.applyCrossfader();  // the end of start-up
    // At position 0, deck B's record holds 100 and deck A's 0; at 127 the two swap. quorcross
    // keeps the raw position.
    r.crossfader.setPosition(0);
    EXPECT_EQ(r.values.quorcross, 0);
    EXPECT_EQ(r.record(2).crossfader.load(), 100);
    EXPECT_EQ(r.record(1).crossfader.load(), 0);
    r.crossfader.setPosition(127);
    EXPECT_EQ(r.record(2).crossfader.load(), 0);
    EXPECT_EQ(r.record(1).crossfader.load(), 100);
}

// Hot cue k stores its start in tag[k] and a loop end in tag[k + 6], and shows on cue[k - 1]. The
// graphic prefix is ca for a cue, cr for a loop and cb for an empty slot, with a "v" added on deck
// B.
TEST(HotCue, PressTable)
{
    Rig r;
    ASSERT_TRUE(r.loadTone(1));
    ASSERT_TRUE(r.loadTone(2));
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        DeckControls& d = r.controls(n);
        carga& p = r.player(n);
        PRecord& rec = r.record(n);
        const QString v = n == 1 ? QString() : QStringLiteral("v");
        // memory mode on a playing deck: a hot cue at the position
        p.Play();
        // The position memory mode stores, set by hand.
        rec.tiempopcm = 1234000;
        r.cues.memoryMouseDown(d);
        EXPECT_TRUE(d.memorizar);
        r.cues.cueMouseDown(d, 2);
        // Memory mode lasts for one slot press only.
        EXPECT_FALSE(d.memorizar);
        EXPECT_EQ(rec.tag[2].load(), 1234000);
        // A plain cue leaves the end slot tag[8] at 0 and makes slot 2 the current one in
        // cargacue.
        EXPECT_EQ(rec.tag[8].load(), 0);
        EXPECT_EQ(d.cue[1]->graphicName(), QStringLiteral("ca%1%2.bmp").arg(v).arg(2));
        EXPECT_EQ(p.cargacue.load(), 2);
        EXPECT_EQ(r.saved.back(), n);
        EXPECT_EQ(r.stateOf(n), sPlay);
        // memory mode while looping: a hot loop
        p.syncloop[0] = 500000;
        p.syncloop[1] = 600000;
        p.loopexit();
        ASSERT_TRUE(rec.loop.load());
        r.cues.memoryMouseDown(d);
        r.cues.cueMouseDown(d, 3);
        EXPECT_EQ(rec.tag[3].load(), 500000);
        EXPECT_EQ(rec.tag[9].load(), 600000);
        EXPECT_EQ(d.cue[2]->graphicName(), QStringLiteral("cr%1%2.bmp").arg(v).arg(3));
        p.loopexit();
        // delete mode empties the slot, which still becomes the current one
        r.cues.deleteMouseDown(d);
        r.cues.memoryMouseDown(d);
        EXPECT_FALSE(d.borrar);
        r.cues.deleteMouseDown(d);
        EXPECT_TRUE(d.borrar);
        EXPECT_FALSE(d.memorizar);
        r.cues.cueMouseDown(d, 2);
        EXPECT_EQ(rec.tag[2].load(), 0);
        EXPECT_EQ(d.cue[1]->graphicName(), QStringLiteral("cb%1%2.bmp").arg(v).arg(2));
        EXPECT_EQ(p.cargacue.load(), 2);
        // play mode: normal mode jumps and stops, hot mode jumps and plays on
        rec.tag[1] = 300000;
        rec.tag[7] = 0;
        // nhcue up means normal mode: the press jumps to the cue, makes it fcue1 and stops the
        // deck.
        d.nhcue->setDown(false);
        p.Play();
        r.cues.cueMouseDown(d, 1);
        EXPECT_EQ(r.stateOf(n), sStop);
        EXPECT_EQ(p.fcue1.load(), 300000);
        EXPECT_EQ(p.Getposition(), 300000);
        d.nhcue->setDown(true);
        p.Play();
        // Moved away so the hot-mode jump back to 300000 shows while the deck keeps playing.
        p.SetPosition(900000);
        r.cues.cueMouseDown(d, 1);
        EXPECT_EQ(r.stateOf(n), sPlay);
        EXPECT_EQ(p.Getposition(), 300000);
        // hot mode on a stopped deck plays from the cue
        p.Stop();
        r.cues.cueMouseDown(d, 1);
        EXPECT_EQ(r.stateOf(n), sPlay);
        // a paused deck stops, whatever the mode
        p.Pause();
        ASSERT_EQ(r.stateOf(n), sPause);
        r.cues.cueMouseDown(d, 1);
        EXPECT_EQ(r.stateOf(n), sStop);
        // a hot loop of 15,000 bytes on a stopped deck: deck A starts none, deck B does
        p.Stop();
        p.loopexit();
        // Cleared by hand so the next check starts with no loop.
        rec.loop = false;
        rec.tag[4] = 400000;
        rec.tag[10] = 415000;
        d.nhcue->setDown(false);
        r.cues.cueMouseDown(d, 4);
        EXPECT_EQ(rec.loop.load(), n == 2) << "shortest " << HotCues::shortestHotLoop(n);
        // loopa's tag is 1 only where the loop started.
        EXPECT_EQ(d.loopa->tag(), n == 2 ? 1 : 0);
        p.loopexit();
        rec.loop = false;
        // a longer one starts on both
        rec.tag[10] = 430000;
        r.cues.cueMouseDown(d, 4);
        EXPECT_TRUE(rec.loop.load());
        EXPECT_EQ(d.cue[3]->graphicName(), QStringLiteral("cr%1%2.bmp").arg(v).arg(4));
        p.loopexit();
        p.Stop();
    }
}

// Tempo tag[0] must be at least 40 for loop presses. Length button 5 makes a 4-beat loop about 4 ×
// fmlopsec / fbpm long, lights only r5 of r1..r8 and sets loopa and loopb.
TEST(HotCue, LoopLengthsAndReloopLights)
{
    Rig r;
    ASSERT_TRUE(r.loadTone(1));
    DeckControls& d = r.deckA;
    carga& p = r.player(1);
    ASSERT_GE(r.record(1).tag[0].load(), 40);
    p.Play();
    r.cues.loopLengthMouseDown(d, 5);  // 4 beats
    EXPECT_EQ(d.loop, 5);
    EXPECT_EQ(r.state.lo1, 5);
    EXPECT_TRUE(r.record(1).loop.load());
    const int64_t length = p.syncloop[1] - p.syncloop[0];
    EXPECT_NEAR(double(length), 4 * r.record(1).fmlopsec / p.fbpm, 8);
    // The r1..r8 tags 1..8 come from the Rig's constructor.
    for (int i = 1; i <= 8; ++i)
        EXPECT_EQ(r.viewsA.button(QStringLiteral("r%1").arg(i).toLatin1().constData(), "").down_, i == 5) << i;
    EXPECT_EQ(d.loopa->tag(), 1);
    EXPECT_EQ(d.loopb->tag(), 1);
    EXPECT_EQ(d.loopreloop->tag(), 0);
    // the lit length again: the same length, from the loop's start
    r.cues.loopLengthMouseDown(d, 5);
    EXPECT_EQ(p.syncloop[1] - p.syncloop[0], length);
    // reloop leaves the loop, the next reloop starts it again
    r.cues.loopreloopMouseDown(d);
    EXPECT_FALSE(r.record(1).loop.load());
    EXPECT_EQ(d.loopa->tag(), 0);
    EXPECT_EQ(d.loop, 0);
    r.cues.lucesloop();
    EXPECT_FALSE(r.viewsA.button("loop1a", "").down_);
    r.cues.loopreloopMouseDown(d);
    EXPECT_TRUE(r.record(1).loop.load());
    EXPECT_EQ(d.loopb->tag(), 1);
    r.cues.lucesloop();
    EXPECT_TRUE(r.viewsA.button("loop1b", "").down_);
    r.cues.loopreloopMouseDown(d);
    EXPECT_EQ(d.loopa->tag(), 0);
    // loop in, then loop out: a loop from the first press to the second, both lit
    p.SetPosition(200000);
    r.cues.loopaMouseDown(d);
    EXPECT_EQ(d.loopa->tag(), 1);
    EXPECT_EQ(d.loopb->tag(), 0);
    p.SetPosition(400000);
    r.record(1).tiempopcm = 400000;
    r.cues.loopbMouseDown(d);
    EXPECT_EQ(d.loopa->tag(), 1);
    EXPECT_EQ(d.loopb->tag(), 1);
    EXPECT_TRUE(r.record(1).loop.load());
    // a tempo below 40: the press is ignored, buttons included
    p.loopexit();
    // A tempo of 39 makes the length press do nothing: d.loop stays 0 and r3 stays up.
    r.record(1).tag[0] = 39;
    d.loop = 0;
    r.cues.loopLengthMouseDown(d, 3);
    EXPECT_EQ(d.loop, 0);
    EXPECT_FALSE(r.viewsA.button("r3", "").down_);
}

// On a 187 × 187 wheel centred at 93.5 the angle is 0 straight below, 90 at the left, -90 at the
// right and ±180 at the top, where the sign flips.
TEST(Jog, PureFunctions)
{
    const double w = 187, h = 187, c = 93.5;
    // angle per quadrant: below 0, left 90, right -90, at the top the seam
    EXPECT_NEAR(JogWheel::wheelAngle(c, h, w, h), 0, 1e-9);
    EXPECT_NEAR(JogWheel::wheelAngle(0, c, w, h), 90, 1e-9);
    EXPECT_NEAR(JogWheel::wheelAngle(w, c, w, h), -90, 1e-9);
    EXPECT_NEAR(JogWheel::wheelAngle(0, h, w, h), 45, 1e-9);
    EXPECT_NEAR(std::abs(JogWheel::wheelAngle(c, 0, w, h)), 180, 1e-9);
    EXPECT_GT(JogWheel::wheelAngle(c - 1, 0, w, h), 179);
    EXPECT_LT(JogWheel::wheelAngle(c + 1, 0, w, h), -179);
    // search beats and their direction, across the seam too
    const struct {
        double from, to;
        int beats;
    } search[] = {{10, 11, 0}, {10, 13, 1}, {10, 7, -1}, {0, 5, 2}, {0, -5, -2}, {179, -179, 1}, {-179, 179, -1},
                  {170, -170, 10}, {-100, 79, 89}};
    for (const auto& s : search)
        EXPECT_EQ(JogWheel::searchBeats(s.to, s.from), s.beats) << s.from << " -> " << s.to;
    // effects dial
    EXPECT_EQ(JogWheel::effectsDial(0), 950);
    EXPECT_EQ(JogWheel::effectsDial(360), 100);
    EXPECT_EQ(JogWheel::effectsDial(180), 525);
    // rotation wrap
    EXPECT_EQ(JogWheel::wrapRotation(360.5f), 1.0f);
    EXPECT_EQ(JogWheel::wrapRotation(0.5f), 360.0f);
    EXPECT_EQ(JogWheel::wrapRotation(180.0f), 180.0f);
    EXPECT_EQ(JogWheel::dbCurveValue(4, 0, 8), 2);
    EXPECT_EQ(JogWheel::dbCurveValue(1, 3, 8), 8);
}

TEST(Jog, SearchAcrossTheTopOfTheWheelGoesForward)
{
    Rig r;
    ASSERT_TRUE(r.loadTone(1));
    r.state.searena1 = true;
    carga& p = r.player(1);
    r.record(1).tiempopcm = 500000;
    // just left of the top, then just right of it: clockwise across the seam
    r.jog.wheelMouseDown(r.deckA, true, 92, 0);
    // The first pass only takes the start angle, so no search begins yet.
    r.jog.pass(r.deckA);  // no movement on the first pass
    EXPECT_FALSE(p.searching.load());
    r.jog.wheelMouseMove(r.deckA, 95, 0);
    r.jog.pass(r.deckA);
    EXPECT_TRUE(p.searching.load());
    // Forward search: the start point moves past the tiempopcm of 500000.
    EXPECT_GT(p.fsearini.load(), 500000);
}

// With controlera set and the deck stopped, the wheel count browses the grid: the first pass at
// 100 sets the base, rising counts move the row down to 3 and falling ones back up to 1, clamped
// to rows 1..3.
TEST(Jog, BrowsesTheGridOnAStoppedDeck)
{
    Rig r;
    ASSERT_TRUE(r.loadTone(1));
    FakeSongGrid& g = r.playlists.grid_;
    g.setRowCount(4);
    g.setCurrentRow(2);
    r.source.msender = &g;
    // a controller drive turning the wheel on: one row per pass while the speed holds
    r.state.controlera = true;
    int& count = r.wheel;
    count = 100;
    r.jog.pass(r.deckA);
    for (int i = 0; i < 3; ++i) {
        count += 5;
        r.jog.pass(r.deckA);
    }
    EXPECT_EQ(g.currentRow(), 3);
    for (int i = 0; i < 12; ++i) {
        count -= 5;
        r.jog.pass(r.deckA);
    }
    EXPECT_EQ(g.currentRow(), 1);
    // nobenda: nothing
    r.noBend = true;
    count += 30;
    r.jog.pass(r.deckA);
    r.jog.pass(r.deckA);
    EXPECT_EQ(g.currentRow(), 1);
}

// Three actjo calls with the same count of 100: the controller drive holds after the second and
// ends on the third, which also clears tscratchena.
TEST(Jog, ControllerDriveEndsAfterTwoUnchangedTicks)
{
    Rig r;
    r.state.controlera = true;
    r.deckA.jog.tscratchena = true;
    r.jog.actjo(r.deckA, 100);
    r.jog.actjo(r.deckA, 100);
    EXPECT_TRUE(r.state.controlera);
    r.jog.actjo(r.deckA, 100);
    EXPECT_FALSE(r.state.controlera);
    EXPECT_FALSE(r.deckA.jog.tscratchena);
    // held by its touch it keeps the drive
    r.state.controlerb = r.state.botonscrb = true;
    for (int i = 0; i < 4; ++i) r.jog.actjo(r.deckB, 7);
    EXPECT_TRUE(r.state.controlerb);
}

TEST(Jog, EffectsModeTurnsTheEffectDial)
{
    Rig r;
    r.state.fxing2 = true;
    r.jog.wheelMouseDown(r.deckB, true, 93, 187);  // straight below: angle 180 - 0
    r.jog.pass(r.deckB);
    // The press stores the angle in deckB.jog.angle, and the pass sets wet2 to effectsDial of it.
    EXPECT_EQ(r.viewsB.position("", "wet2").at_, JogWheel::effectsDial(r.deckB.jog.angle));
}

// ---- the automix walk

namespace {
// A host for AutomixWalk alone: decks on an idle engine, label fakes for the track names and
// counters, and LOAD presses recorded as deck plus the playlist's current row instead of loading.
struct Walk : AutomixWalk::Host {
    Walk()
    {
        a.track = &t1;
        b.track = &t2;
        walk.playlist = &grid;
        walk.laut_t1 = &laut1;
        walk.laut_t2 = &laut2;
        // The source starts on another grid so a test can see the walk switch it to the playlist.
        source.msender = &other;
    }
    // Makes rows 1..n with order cells "0001" to "000n"; row 0 gets no order cell.
    void rows(int n)
    {
        grid.setRowCount(n + 1);
        for (int r = 1; r <= n; ++r) grid.setCell(gridcol::order, r, QStringLiteral("%1").arg(r, 4, 10, QLatin1Char('0')));
    }
    QCoreApplication& application = loadrig::app();  // before the engine makes its QObjects
    DispatcherState state;
    IdleEngine engine;
    DeckControls a{1, state, engine.engine, engine.values}, b{2, state, engine.engine, engine.values};
    FakeLabel t1{QStringLiteral("----")}, t2{QStringLiteral("----")}, laut1, laut2;
    FakeSongGrid grid{QStringLiteral("sg"), 1}, other{QStringLiteral("sggroups")};
    LoadSource source;
    // Records the row current at the moment of the press.
    void btnloadMouseDown(int deck) override { loads.push_back({deck, grid.currentRow()}); }
    void automixOff() override { ++offs; }
    AutomixWalk walk{a, b, source, *this};
    std::vector<std::pair<int, int>> loads;  // deck, row
    int offs = 0;
};
}  // namespace

// Each row sets the track labels and CURRENTPLAYNUMBER, makes one step, then checks the row
// loaded, the new number and pasafinautomix. For example, 8 rows with labels 003 and 004 in end
// form: the row after the larger label, 5, and the number 6.
TEST(Automix, WalkTable)
{
    const struct {
        const char* name;
        int rows;
        QString label1, label2;
        int cpn;
        bool missing;
        int deck;
        // In the wrap rows, 4 rows with 004 and 003 in missing form on deck 2 go back to row 1,
        // set the number to 2 and store the deck in pasafinautomix.
        int row;  // the row loaded (its entry is the row's number); 0: none
        int cpnAfter;
        int pasafin;
    } table[] = {
        {"end form: after the larger label", 8, "003", "004", 0, false, 1, 5, 6, 0},
        {"missing form keeps a number already ahead", 8, "003", "004", 5, true, 1, 5, 6, 0},
        {"missing form: past its own label", 8, "006", "002", 3, true, 1, 7, 8, 0},
        {"end form past the end: row 1", 4, "003", "004", 0, false, 1, 1, 2, 0},
        {"end form past the end, other deck on entry 1: row 2", 4, "004", "001", 0, false, 1, 2, 3, 0},
        {"missing form past the end wraps and remembers", 4, "004", "003", 0, true, 2, 1, 2, 2},
        {"missing form past the end, other deck on entry 1: row 2", 4, "001", "004", 0, true, 2, 2, 3, 2},
        {"end form past the end back on its own entry 1: row 2", 4, "001", "004", 0, false, 1, 2, 3, 0},
        {"labels that are no number read 0", 4, "----", "New", 0, false, 1, 1, 2, 0},
        {"deck B", 8, "005", "002", 0, false, 2, 6, 7, 0},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        Walk w;
        w.rows(c.rows);
        w.t1.text_ = c.label1;
        w.t2.text_ = c.label2;
        w.walk.CURRENTPLAYNUMBER = c.cpn;
        EXPECT_TRUE(w.walk.step(c.deck, c.missing));
        ASSERT_EQ(w.loads.size(), 1u);
        EXPECT_EQ(w.loads[0].first, c.deck);
        EXPECT_EQ(w.loads[0].second, c.row);
        EXPECT_EQ(w.walk.CURRENTPLAYNUMBER, c.cpnAfter);
        EXPECT_EQ(w.walk.pasafinautomix, c.pasafin);
        // The step points the load source at the playlist and does not switch automix off.
        EXPECT_EQ(w.source.msender, &w.grid);
        EXPECT_EQ(w.offs, 0);
        // the deck's label and counter name the entry it loads, whatever the load still takes
        const QString entry = QStringLiteral("%1").arg(c.row, 3, 10, QLatin1Char('0'));
        EXPECT_EQ((c.deck == 1 ? w.t1 : w.t2).text_, entry);
        EXPECT_EQ((c.deck == 1 ? w.laut1 : w.laut2).text_, entry);
    }
}

// A wrap on deck 1 stores 1 in pasafinautomix; the next step on deck 2 then goes on from deck A's
// label 001 to row 2 and clears the flag.
TEST(Automix, WrapRemembersTheDeckForTheNextStep)
{
    Walk w;
    w.rows(4);
    w.t1.text_ = QStringLiteral("004");
    w.t2.text_ = QStringLiteral("003");
    w.walk.step(1, true);
    EXPECT_EQ(w.walk.pasafinautomix, 1);
    // the next step continues from deck A's label
    w.t1.text_ = QStringLiteral("001");
    w.walk.step(2, false);
    EXPECT_EQ(w.walk.pasafinautomix, 0);
    EXPECT_EQ(w.loads.back().second, 2);
}

// A word for a deck that plays, or whose load is under way, asks nothing of it: no LOAD, and its
// label keeps the entry it holds.
TEST(Automix, AWordForADeckThatPlaysOrLoadsAsksNothing)
{
    // Rows 1..4 hold their own tones with order cells "1".."4"; deck 1 shows "002" before the walk
    // is asked.
    Rig r;
    ASSERT_TRUE(r.loadTone(1));
    for (int row = 1; row <= 4; ++row) {
        if (row > 1) Rig::put(r.playlists.grid_, row, r.tone(QStringLiteral("e%1.wav").arg(row)));
        r.playlists.grid_.setCell(gridcol::order, row, QString::number(row));
    }
    r.walk.playlist = r.playlists.grid();
    LabelView& track1 = r.viewsA.label("track1", "track2");
    track1.setCaption(QStringLiteral("002"));
    const size_t before = r.finishedCount();
    // A playing deck: step returns false, starts no load and leaves the caption.
    r.player(1).Play();
    EXPECT_FALSE(r.walk.step(1, false));
    EXPECT_EQ(track1.caption(), QStringLiteral("002"));
    EXPECT_FALSE(r.loader->loading(1));
    r.player(1).Stop();
    r.playlists.grid_.setCurrentRow(3);
    r.source.msender = r.playlists.grid();
    // A manual LOAD of row 3, so that the walk's step comes while that load is under way.
    r.loader->btnloadMouseDown(1);  // a LOAD of the DJ's own
    ASSERT_TRUE(r.loader->loading(1));
    EXPECT_FALSE(r.walk.step(1, true));
    ASSERT_TRUE(loadrig::waitUntil([&] { return r.finishedCount() > before; }));
    // A condition that never holds makes waitUntil run to its limit of 100, giving any second load
    // time to finish.
    loadrig::waitUntil([] { return false; }, 100);
    EXPECT_EQ(r.finishedCount(), before + 1) << "one load: the DJ's";
    // After the DJ's load the caption is "3", the order cell of row 3.
    EXPECT_EQ(track1.caption(), QStringLiteral("3"));
}

// Each case makes step return false, load nothing and call automixOff once; the first two also
// leave the source on the other grid.
TEST(Automix, EmptyOrShortPlaylistStopsAutomix)
{
    {
        Walk w;  // no song rows
        EXPECT_FALSE(w.walk.step(1, false));
        EXPECT_TRUE(w.loads.empty());
        EXPECT_EQ(w.offs, 1);
        EXPECT_EQ(w.source.msender, &w.other);
    }
    {
        Walk w;  // one entry, the other deck plays it: no row 2 to go to
        w.rows(1);
        w.t1.text_ = QStringLiteral("001");
        w.t2.text_ = QStringLiteral("001");
        EXPECT_FALSE(w.walk.step(1, false));
        EXPECT_TRUE(w.loads.empty());
        EXPECT_EQ(w.offs, 1);
        EXPECT_EQ(w.source.msender, &w.other);
    }
    {
        Walk w;  // a row without a number
        w.rows(2);
        // An order cell that is no number stops the walk too.
        w.grid.setCell(gridcol::order, 1, QStringLiteral("x"));
        EXPECT_FALSE(w.walk.step(2, true));
        EXPECT_EQ(w.offs, 1);
    }
}

// The Rig is only the status timer's host here, recording followed words; Walk supplies the decks
// and the walk that loads.
TEST(Automix, KeyAndLoadWordsBetweenTwoTicksBothTakeEffect)
{
    Rig r;
    Walk w;
    w.rows(3);
    const QStringList& follows = r.follows;
    HintMailbox box;
    HotCues cues{w.a, w.b, r};
    StatusTimer status{w.a, w.b, box, w.walk, cues, r};
    box.post(QStringLiteral("KEY"));
    box.post(QStringLiteral("CARGACANCION1"));
    // Duplicate words within one tick act once: one KEY followed and one LOAD.
    box.post(QStringLiteral("CARGACANCION1"));  // the same word twice in one tick: once
    status.mailbox();
    EXPECT_EQ(follows, QStringList{QStringLiteral("KEY")});
    EXPECT_EQ(w.loads.size(), 1u);
    // "NOKEY" holds on every tick until "KEY"
    box.post(QStringLiteral("NOKEY"));
    status.mailbox();
    status.mailbox();
    box.post(QStringLiteral("SALVABPM"));
    status.mailbox();
    EXPECT_EQ(follows, (QStringList{"KEY", "NOKEY", "NOKEY", "NOKEY"}));
    EXPECT_TRUE(box.empty());
}

TEST(Automix, ClockShowsTwoDigitHours)
{
    // The hour always has two digits and a 24-hour clock even in US English; the separator follows
    // the locale, dots for Finnish.
    EXPECT_EQ(StatusTimer::clockText(QTime(9, 5, 3), QLocale::c()), QStringLiteral("09:05:03"));
    EXPECT_EQ(StatusTimer::clockText(QTime(21, 5, 3), QLocale(QLocale::English, QLocale::UnitedStates)),
              QStringLiteral("21:05:03"));
    EXPECT_EQ(StatusTimer::clockText(QTime(9, 5, 3), QLocale(QLocale::Finnish, QLocale::Finland)),
              QStringLiteral("09.05.03"));
}

// One tick sets the lights from each deck's state: play, cue slot 3, brake from parada and memory
// from memorizar; after Pause only pause is lit, and after Stop cue is lit and lbpm1 has text.
TEST(Transport, StatusTickLightsFollowTheDecks)
{
    Rig r;
    ASSERT_TRUE(r.loadTone(1));
    carga& p = r.player(1);
    p.Play();
    p.cargacue = 3;
    p.parada = true;
    r.deckA.memorizar = true;
    // A fixed time through the host's now(), so the tick does not read the system clock.
    r.clock = QTime(9, 5, 3);
    r.status.tick();
    EXPECT_TRUE(r.viewsA.button("btnplay1", "").down_);
    EXPECT_FALSE(r.viewsA.button("btncue1", "").down_);
    EXPECT_TRUE(r.viewsA.button("cue13", "").down_);
    EXPECT_FALSE(r.viewsA.button("cue12", "").down_);
    EXPECT_TRUE(r.viewsA.button("brake", "").down_);
    EXPECT_TRUE(r.viewsA.button("memory1", "").down_);
    p.parada = false;
    p.Pause();
    r.status.tick();
    EXPECT_TRUE(r.viewsA.button("btnpause1", "").down_);
    EXPECT_FALSE(r.viewsA.button("btnplay1", "").down_);
    p.Stop();
    r.status.tick();
    EXPECT_TRUE(r.viewsA.button("btncue1", "").down_);
    EXPECT_EQ(r.viewsA.label("lbpm1", "").text_.isEmpty(), false);
}

// ---- closing

TEST(CloseQuery, QuestionTable)
{
    // An artist of "No Song" counts as an empty deck.
    const QString none = QStringLiteral("No Song"), song = QStringLiteral("Artist");
    const struct {
        QString a1, a2;
        bool p1, p2;
        ShutDown::Question q;
        QString text;
    } table[] = {
        {none, none, false, false, ShutDown::Question::none, {}},
        {song, none, false, false, ShutDown::Question::loaded, "Are you sure to close Korvanta?"},
        {none, song, false, false, ShutDown::Question::loaded, "Are you sure to close Korvanta?"},
        {song, song, false, true, ShutDown::Question::playing, "The music is playing. Are you sure to exit ? "},
        {song, none, true, false, ShutDown::Question::playing, "The music is playing. Are you sure to exit ? "},
    };
    for (const auto& c : table) {
        // Both artists come first, then both playing flags: no song gives none with no text, a
        // loaded deck asks "loaded", and any playing deck asks "playing".
        const auto q = ShutDown::closeQuestion(c.a1, c.a2, c.p1, c.p2);
        EXPECT_EQ(q, c.q);
        EXPECT_EQ(ShutDown::questionText(q), c.text);
    }
    EXPECT_EQ(ShutDown::questionCaption(), QStringLiteral("Warning "));
}

namespace {
// The shut-down steps, each logged by name; a test adds its own work to the loads' and the
// engine's steps.
struct StepLog : ShutDown::Host {
    QStringList calls;
    std::function<void()> onFinishLoads, onDesinit;
    void restoreSleep() override { calls << QStringLiteral("power"); }
    void stopMainLoop() override { calls << QStringLiteral("mainloop"); }
    void stopTimers() override { calls << QStringLiteral("timers"); }
    void hidInputsOff() override { calls << QStringLiteral("hid inputs"); }
    void finishLoads() override
    {
        calls << QStringLiteral("loads");
        if (onFinishLoads) onFinishLoads();
    }
    void stopMeters() override { calls << QStringLiteral("meters"); }
    void midiLightsOff() override { calls << QStringLiteral("lights"); }
    void stopEngineTick() override { calls << QStringLiteral("engine tick"); }
    void graboconfig() override { calls << QStringLiteral("config row"); }
    void freeHid() override { calls << QStringLiteral("hid free"); }
    void fatalFromHere() override { calls << QStringLiteral("fatal"); }
    void activatescreensaver() override { calls << QStringLiteral("screensaver"); }
    void desinit() override
    {
        calls << QStringLiteral("desinit");
        if (onDesinit) onDesinit();
    }
};
}  // namespace

// The first FormClose runs all thirteen steps in this order and returns true; a second returns
// false and logs nothing more.
TEST(CloseQuery, ShutDownOrderOnce)
{
    StepLog log;
    ShutDown s{log};
    const QStringList& calls = log.calls;
    EXPECT_FALSE(s.begun());
    EXPECT_TRUE(s.FormClose());
    EXPECT_TRUE(s.begun());
    EXPECT_FALSE(s.FormClose());
    EXPECT_EQ(calls, (QStringList{"power", "mainloop", "timers", "hid inputs", "loads", "meters", "lights",
                                  "engine tick", "config row", "hid free", "fatal", "screensaver", "desinit"}));
}

// Deck 1's load sleeps 300 ms inside Load on the loading thread; FormClose during that sleep must
// wait for the load before desinit, and the load's finished result must not arrive afterwards.
TEST(CloseQuery, CloseWhileALoadRuns)
{
    Rig r;
    const QString path = r.tone(QStringLiteral("slow.wav"), 3);
    Rig::put(r.playlists.grid_, 1, path);
    r.source.msender = &r.playlists.grid_;
    std::atomic<bool> inLoad{false}, slept{false};
    // Set from the loading thread and read here, hence the atomic flags.
    r.deck(1).onLoad = [&] {
        inLoad = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        slept = true;
    };
    r.loader->btnloadMouseDown(1);
    ASSERT_TRUE(loadrig::waitUntil([&] { return inLoad.load(); }));
    StepLog log;
    ShutDown s{log};
    // A separate list holding only what the two hooks observe.
    QStringList calls;
    log.onFinishLoads = [&] {
        // shutdown is expected to return only once the running load is done, which the desinit
        // hook then checks through slept.
        r.loader->shutdown();
        calls << QStringLiteral("loads");
    };
    log.onDesinit = [&] {
        // the load has ended before the engine goes
        calls << (slept ? QStringLiteral("desinit after load") : QStringLiteral("desinit during load"));
        r.engine->desinit();
    };
    EXPECT_TRUE(s.FormClose());
    const size_t finished = r.finishedCount();
    // Handles any events still queued, so a result the load might post would show in
    // finishedCount.
    QCoreApplication::processEvents();
    EXPECT_EQ(r.finishedCount(), finished);  // what the load would still hand over is dropped
    EXPECT_EQ(calls, (QStringList{"loads", "desinit after load"}));
}
