// The visual step's cadences on a clock the test moves: each deck drawn at most once a display
// frame and close to every frame, whoever asks for steps and however late the timer is; and the
// displays that change at rates of their own (the overview, the end-of-track blink, the
// spectrum view's meters) keeping those rates whatever the screen's refresh rate.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "tests/engine/visual/visualrig.h"

using namespace visualrig;

namespace {

constexpr int kPoints = 200000;  // about 15 minutes
constexpr double kSeconds = 10;

// Both decks play: their positions follow the clock from where they stood at `start`.
struct Playing {
    explicit Playing(Rig& rig) : rig(rig), start(rig.clock.ns)
    {
        for (PRecord* r : {&rig.deckA, &rig.deckB}) {
            track(*r, 480, kPoints, [](int p) { return 10 + p % 40; });
            r->Fstatus = sPlay;
        }
        from[0] = 1000 * kBytesPerPoint;
        from[1] = 5000 * kBytesPerPoint;
        follow();
    }
    void follow()
    {
        const double played = double(rig.clock.ns - start) / 1e9 * kBytesPerSecond;
        rig.deckA.tiempopcm = from[0] + int64_t(played);
        rig.deckB.tiempopcm = from[1] + int64_t(played);
    }
    // `ms` go by, the decks play on, then a step
    void step(double ms)
    {
        rig.clock.advanceMs(ms);
        follow();
        rig.v.muevelo();
    }
    Rig& rig;
    int64_t start;
    int64_t from[2];
};

// Who asks for steps, as the gap before each step from the last one (ms).
struct Callers {
    const char* name;
    std::function<double(TVisuales&, std::mt19937&)> gap;
};

const Callers kCallers[] = {
    // the timer alone, waking when it was told
    {"timer", [](TVisuales& v, std::mt19937&) { return double(v.nextStepMs()); }},
    // the timer on a loaded machine: up to 6 ms late
    {"late timer",
     [](TVisuales& v, std::mt19937& g) { return v.nextStepMs() + std::uniform_real_distribution<double>(0, 6)(g); }},
    // steps every 2 ms (the library panels' and the peaks workers' calls between the timer's)
    {"every 2 ms", [](TVisuales&, std::mt19937&) { return 2.0; }},
    // steps at random, 0.1 to 4 ms apart
    {"irregular", [](TVisuales&, std::mt19937& g) { return std::uniform_real_distribution<double>(0.1, 4)(g); }},
};

class VisualFrames : public ::testing::TestWithParam<double> {};

TEST_P(VisualFrames, EachDeckOnceAFrameAndTheOverviewEvery80Ms)
{
    const double refresh = GetParam();
    const double shown = refresh > 0 ? refresh : 60;
    for (const Callers& c : kCallers) {
        Rig rig;
        Playing play(rig);
        rig.start();
        rig.v.setRefreshRate(refresh);
        std::mt19937 g(7);
        rig.v.muevelo();
        const int a0 = rig.box1.changes, b0 = rig.box2.changes;
        const int o0 = rig.over1.changes, p0 = rig.over2.changes;
        const int64_t from = rig.clock.ns;
        while (rig.clock.ns - from < int64_t(kSeconds * 1e9)) play.step(c.gap(rig.v, g));
        const double seconds = double(rig.clock.ns - from) / 1e9;
        const double a = (rig.box1.changes - a0) / seconds, b = (rig.box2.changes - b0) / seconds;
        EXPECT_LE(a, shown) << c.name << " at " << refresh << " Hz";
        EXPECT_GE(a, shown - 5) << c.name << " at " << refresh << " Hz";
        EXPECT_EQ(rig.box1.changes, rig.box2.changes) << c.name;
        EXPECT_NEAR(b, a, 0.1) << c.name;
        // every 20th step of a deck stepped every 4 ms
        EXPECT_NEAR((rig.over1.changes - o0) / seconds, 12.5, 0.11) << c.name << " at " << refresh << " Hz";
        EXPECT_NEAR((rig.over2.changes - p0) / seconds, 12.5, 0.11) << c.name << " at " << refresh << " Hz";
    }
}

// 60 Hz, a screen that tells no rate, the NTSC rate and faster screens
INSTANTIATE_TEST_SUITE_P(Refresh, VisualFrames, ::testing::Values(60.0, 0.0, 59.94, 75.0, 120.0, 144.0));

struct BlinkRate {
    double secondsLeft;
    double periodMs;  // the warning is on for a period, then off for one
};

// The played part of the overview blinks on and off every 80 ms below 15 s left, every 160 ms
// below 30 s, on a slow and a fast screen alike.
TEST(VisualFrames, TheEndWarningBlinksAtItsRate)
{
    for (const BlinkRate c : {BlinkRate{10, 80}, BlinkRate{25, 160}})
        for (const double refresh : {60.0, 144.0}) {
            Rig rig;
            Playing play(rig);
            play.from[0] = rig.deckA.length - int64_t(c.secondsLeft * kBytesPerSecond);
            play.follow();
            rig.start();
            rig.v.setRefreshRate(refresh);
            rig.v.muevelo();
            // the first overview
            while (rig.over1.changes == 0) play.step(rig.v.nextStepMs());
            int turns = 0;
            bool was = rig.end1.visible;
            const int64_t from = rig.clock.ns;
            while (rig.clock.ns - from < int64_t(4e9)) {
                play.step(rig.v.nextStepMs());
                if (rig.end1.visible != was) ++turns;
                was = rig.end1.visible;
                EXPECT_EQ(rig.lab2.color, was ? rig.v.cp[7] : 0xDDDDDDu);
            }
            EXPECT_NEAR(turns, 4000 / c.periodMs, 1) << c.secondsLeft << " s left at " << refresh << " Hz";
        }
}

// In the spectrum view the meters fall 750 in 50 ms and take the wave's level every 200 ms (at
// once when it is loud), however far apart the steps come.
TEST(VisualFrames, SpectrumMetersFallAndTakeByTheClock)
{
    Rig rig;
    // quiet points everywhere, a loud one at point 100
    track(rig.deckA, 480, kPoints, [](int p) { return p == 100 ? 60 : 10; });
    rig.start();
    rig.v.setdisplayspec(true);
    at(rig.deckA, 100);
    rig.v.moveit();
    const int loud = 60 * 420 + 1;
    ASSERT_EQ(rig.l1.positions.back(), loud);

    // standing still: a second of steps 10 to 90 ms apart takes 15,000 off
    std::mt19937 g(3);
    double gone = 0;
    while (gone < 1000) {
        const double ms = std::min(std::uniform_int_distribution<int>(10, 90)(g) * 1.0, 1000 - gone);
        rig.clock.advanceMs(ms);
        gone += ms;
        rig.v.moveit();
    }
    EXPECT_EQ(rig.l1.positions.back(), loud - 15000);
    rig.clock.advanceMs(1000);
    rig.v.moveit();
    ASSERT_EQ(rig.l1.positions.back(), 0);

    // moving over quiet points: a new level five times a second
    int takes = 0, last = rig.l1.positions.back();
    int64_t point = 200;
    for (int i = 0; i < 200; ++i) {  // 4 s of 20 ms steps
        rig.clock.advanceMs(20);
        at(rig.deckA, point++);
        rig.v.moveit();
        const int now = rig.l1.positions.back();
        if (now > last) ++takes;
        last = now;
    }
    EXPECT_NEAR(takes, 20, 1);
}

}  // namespace
