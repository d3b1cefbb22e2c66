// Reverse and tempo streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <soundtouch/SoundTouch.h>

#include "platform/sound/tempodrain.h"
#include "tests/platform/sound/soundfixtures.h"
#include "tests/support/tonemeter.h"

using namespace soundtest;

namespace {

// A position of 1000 * 4 bytes is frame 1000. Read backward, frames come out 999, 998 and so on:
// each frame's left sample holds its index and its right sample holds the negated index.
TEST(ReverseStream, PlaysDescendingFramesFromThePosition)
{
    sound::Handle dec = rampStream(5000);
    ASSERT_NE(dec, 0u);
    // With FreeSource, freeing the reverse stream also frees the decoder under it, as the last
    // check shows.
    sound::Handle rev = sound::createReverse(dec, 0.1, sound::Decode | sound::FreeSource);
    ASSERT_NE(rev, 0u);
    // Lengths and positions are in bytes, 4 per stereo 16-bit frame, so 5000 frames report 20000.
    EXPECT_EQ(sound::getLength(rev), 5000 * 4);
    ASSERT_TRUE(sound::setPosition(rev, 1000 * 4));
    ASSERT_TRUE(sound::setAttribute(rev, sound::Attribute::Direction, -1));
    auto v = readFrames(rev, 10);
    ASSERT_EQ(v.size(), 20u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(v[2 * std::size_t(i)], 999 - i);
        EXPECT_EQ(v[2 * std::size_t(i) + 1], -(999 - i));
    }
    // After ten frames backward from 1000 the position is the last frame read, 990, and the
    // decoder has been moved to the same place.
    EXPECT_EQ(sound::getPosition(rev), 990 * 4);
    EXPECT_EQ(sound::getPosition(dec), 990 * 4);

    // a seek lands exactly, in either direction
    ASSERT_TRUE(sound::setPosition(rev, 3000 * 4));
    v = readFrames(rev, 3);
    EXPECT_EQ(v[0], 2999);
    // Three frames backward from 3000 left the position at 2997. Forward from there gives 2997,
    // 2998, 2999, so the third frame's left sample v[4] is 2999.
    ASSERT_TRUE(sound::setAttribute(rev, sound::Attribute::Direction, 1));
    v = readFrames(rev, 3);
    EXPECT_EQ(v[0], 2997);
    EXPECT_EQ(v[4], 2999);

    // backward to the start: the stream ends there and the end sync fires once
    int ends = 0;
    sound::setSync(rev, sound::SyncType::End, 0, [&](sound::Handle, sound::Handle, std::int64_t) { ++ends; });
    sound::setAttribute(rev, sound::Attribute::Direction, -1);
    sound::setPosition(rev, 100 * 4);
    // Only 100 frames lie below position 100, so asking for 500 gives 200 samples, and the last
    // left sample, v[198], is frame 0.
    v = readFrames(rev, 500);
    EXPECT_EQ(v.size(), 200u);
    EXPECT_EQ(v[198], 0);
    EXPECT_EQ(ends, 1);
    // At the start a further backward read gives nothing, and the end sync does not fire a second
    // time.
    EXPECT_EQ(readFrames(rev, 10).size(), 0u);
    EXPECT_EQ(ends, 1);

    EXPECT_TRUE(sound::freeStream(rev));
    EXPECT_EQ(sound::kindOf(dec), sound::Kind::None) << "FreeSource frees the decoder";
}

TEST(ReverseStream, ReadingBackwardEqualsTheForwardDecodeReversed)
{
    // 20000 frames in blocks of 777 leaves a last block of 575 (25 * 777 = 19425). This checks
    // that a partial block at the start is still reversed frame for frame.
    sound::Handle dec = memoryStream(20000, 44100, [](int i, int c) { return int(20000 * std::sin(i * 0.01 + c)); });
    sound::Handle rev = sound::createReverse(dec);
    auto fwd = readFrames(rev, 20000);
    ASSERT_EQ(fwd.size(), 40000u);
    sound::setAttribute(rev, sound::Attribute::Direction, -1);
    std::vector<std::int16_t> back;
    for (;;) {
        auto b = readFrames(rev, 777);
        if (b.empty()) break;
        back.insert(back.end(), b.begin(), b.end());
    }
    ASSERT_EQ(back.size(), fwd.size());
    for (std::size_t i = 0; i < 20000; ++i) {
        ASSERT_EQ(back[2 * i], fwd[2 * (19999 - i)]) << i;
        ASSERT_EQ(back[2 * i + 1], fwd[2 * (19999 - i) + 1]) << i;
    }
    sound::freeStream(rev);
}

TEST(TempoStream, ChangesTempoAtConstantPitchAndReportsSourcePositions)
{
    const int frames = 44100 * 4;
    // A 441 Hz sine, so the measured frequency after stretching shows whether the pitch was kept.
    sound::Handle dec = memoryStream(frames, 44100, [](int i, int) { return int(16000 * std::sin(2 * M_PI * 441.0 * i / 44100)); });
    sound::Handle rev = sound::createReverse(dec);
    sound::Handle tempo = sound::createTempo(rev);
    ASSERT_NE(tempo, 0u);
    EXPECT_EQ(sound::tempoSource(tempo), rev);
    // The Tempo attribute is a percent change: 6 means a ratio of 1.06, so 44100 output frames
    // consume about 46746 source frames.
    ASSERT_TRUE(sound::setAttribute(tempo, sound::Attribute::Tempo, 6));
    float t = 0;
    ASSERT_TRUE(sound::getAttribute(tempo, sound::Attribute::Tempo, t));
    EXPECT_FLOAT_EQ(t, 6);

    auto first = readFrames(tempo, 44100);
    ASSERT_EQ(first.size(), 88200u);
    // one second of output holds 1.06 s of the source; the position says which source frame is heard
    std::int64_t pos = sound::getPosition(tempo) / 4;
    EXPECT_NEAR(double(pos), 44100 * 1.06, 44100 * 0.02);
    // The first 10000 frames (20000 interleaved samples) are left out of the frequency
    // measurement.
    std::vector<std::int16_t> mid(first.begin() + 20000, first.end());
    EXPECT_NEAR(testsupport::toneFrequency(mid, 2, 44100), 441.0, 441 * 0.02) << "pitch kept";

    std::vector<std::int16_t> all = first;
    for (;;) {
        auto b = readFrames(tempo, 4096);
        if (b.empty()) break;
        all.insert(all.end(), b.begin(), b.end());
    }
    // 176400 source frames at a ratio of 1.06 give about 166415 output frames, with a tolerance of
    // 3528.
    EXPECT_NEAR(double(all.size() / 2), frames / 1.06, frames * 0.02);
    EXPECT_EQ(sound::getPosition(tempo), sound::getLength(tempo));

    // a seek lands in source bytes
    ASSERT_TRUE(sound::setPosition(tempo, 44100 * 4));
    EXPECT_EQ(sound::getPosition(tempo), 44100 * 4);
    // A seek one frame past the source's end fails and leaves the position where it was.
    EXPECT_FALSE(sound::setPosition(tempo, std::int64_t(frames + 1) * 4));
    EXPECT_EQ(sound::getPosition(tempo), 44100 * 4);

    EXPECT_TRUE(sound::freeStream(tempo));
    // Freeing the tempo stream frees the whole chain beneath it, the reverse stream and the
    // decoder.
    EXPECT_EQ(sound::kindOf(rev), sound::Kind::None);
    EXPECT_EQ(sound::kindOf(dec), sound::Kind::None);
}

TEST(TempoStream, PausedInsideAMixerReadsNothing)
{
    sound::Handle dec = rampStream(44100);
    sound::Handle rev = sound::createReverse(dec);
    sound::Handle tempo = sound::createTempo(rev);
    sound::Handle mix = sound::createMixer(44100, 2, sound::Decode | sound::NonStop);
    ASSERT_TRUE(sound::mixerAdd(mix, tempo, sound::NoRampIn));
    sound::setAttribute(tempo, sound::Attribute::Tempo, 10);
    renderFrames(mix, 2000);
    std::int64_t p = sound::getPosition(dec);
    EXPECT_GT(p, 0);
    // Stopping a source inside a mixer pauses it. The mixer keeps rendering, but gives zeros and
    // pulls nothing from the decoder.
    ASSERT_TRUE(sound::stop(tempo));
    EXPECT_EQ(sound::state(tempo), sound::State::Paused);
    auto silent = renderFrames(mix, 4000);
    EXPECT_EQ(sound::getPosition(dec), p) << "nothing read from the source";
    for (float x : silent) ASSERT_EQ(x, 0.0f);
    ASSERT_TRUE(sound::play(tempo));
    renderFrames(mix, 2000);
    EXPECT_GT(sound::getPosition(dec), p);
    sound::freeStream(mix);
    sound::freeStream(tempo);
}

// A loop under keylock: the sync sits on the tempo stream, in source bytes.
TEST(TempoStream, PositionSyncLoopsInSourceBytes)
{
    sound::Handle dec = rampStream(44100 * 2);
    sound::Handle rev = sound::createReverse(dec);
    sound::Handle tempo = sound::createTempo(rev);
    // A tempo of -20 is a ratio of 0.8. 100 blocks of 1024 output frames consume about 81920
    // source frames, and each loop pass covers 10000, so there are about eight passes.
    sound::setAttribute(tempo, sound::Attribute::Tempo, -20);
    sound::Handle mix = sound::createMixer(44100, 2, sound::Decode | sound::NonStop);
    sound::mixerAdd(mix, tempo, sound::NoRampIn);
    int passes = 0;
    sound::setSync(tempo, sound::SyncType::Position, 20000 * 4, [&](sound::Handle, sound::Handle s, std::int64_t) {
        ++passes;
        EXPECT_TRUE(sound::setPosition(s, 10000 * 4));
    });
    std::int64_t highest = 0;
    for (int i = 0; i < 100; ++i) {
        renderFrames(mix, 1024);
        highest = std::max(highest, sound::getPosition(tempo) / 4);
    }
    EXPECT_GE(passes, 5);
    // Positions are sampled only after each 1024-frame block, so a small overshoot past the sync's
    // frame is allowed.
    EXPECT_LE(highest, 20000 + 2048);
    sound::freeStream(mix);
    sound::freeStream(tempo);
}

// The end of a stretch drained without allocating gives what SoundTouch's own flush() gives:
// the same input, at the same tempos, through two stretchers set up as a tempo stream sets
// its own; one ended by flush(), the other by the drain.
struct DrainCase {
    std::string name;
    int frames;          // frames in
    double first, then;  // tempo ratios: the first half goes in at the one, the rest at the other
    int takeEvery;       // all there is out is taken after each this many frames in (0: only at the end)
    bool lengthAsAsked;  // SoundTouch keeps to the length the tempos ask for (at the extremes it does not)
};

class TempoDrainEnd : public ::testing::TestWithParam<DrainCase> {};

// Both stretchers must be set alike, with quick seek on and the anti-alias filter off, so that
// their outputs can be compared sample for sample.
void setUpLikeATempoStream(soundtouch::SoundTouch& st)
{
    st.setSampleRate(44100);
    st.setChannels(2);
    st.setSetting(SETTING_USE_QUICKSEEK, 1);
    st.setSetting(SETTING_USE_AA_FILTER, 0);
}

TEST_P(TempoDrainEnd, GivesTheFramesSoundTouchsFlushGives)
{
    const DrainCase& c = GetParam();
    std::vector<float> in(std::size_t(c.frames) * 2);
    for (int i = 0; i < c.frames; ++i) {
        in[2 * std::size_t(i)] = 0.5f * float(std::sin(i * 0.031) + 0.3 * std::sin(i * 0.0071));
        in[2 * std::size_t(i) + 1] = 0.4f * float(std::sin(i * 0.047));
    }
    soundtouch::SoundTouch flushed, drained;
    setUpLikeATempoStream(flushed);
    setUpLikeATempoStream(drained);
    // Input for the drained stretcher goes only through the drain, which is also given the tempo
    // of each block.
    sound::TempoDrain drain(drained, 2);
    std::vector<float> outFlushed, outDrained, block(4096 * 2);
    // Both outputs are pulled through one shared block, each appending its part before the next
    // receive. The loop stops only when both give nothing in the same round.
    auto take = [&] {
        for (;;) {
            const int a = int(flushed.receiveSamples(block.data(), 4096));
            outFlushed.insert(outFlushed.end(), block.begin(), block.begin() + 2 * a);
            const int b = drain.receive(block.data(), 4096);
            outDrained.insert(outDrained.end(), block.begin(), block.begin() + 2 * b);
            if (a == 0 && b == 0) break;
        }
    };
    // With takeEvery at 0 the input still goes in 1000-frame steps, but output is taken only after
    // the end.
    const int step = c.takeEvery > 0 ? c.takeEvery : 1000;
    double expected = 0;  // frames out the input asks for
    for (int at = 0; at < c.frames; at += step) {
        // The switch happens per step. For SlowerThenFaster the blocks starting at 0 to 22000 use
        // 0.9, which is 23000 frames, and the last 21100 use 1.3.
        const double tempo = at < c.frames / 2 ? c.first : c.then;
        flushed.setTempo(tempo);
        drained.setTempo(tempo);
        const int n = std::min(step, c.frames - at);
        flushed.putSamples(in.data() + 2 * at, uint(n));
        drain.put(in.data() + 2 * at, n, tempo);
        // For SlowerThenFaster this sums to 23000 / 0.9 + 21100 / 1.3, about 25555.6 + 16230.8 =
        // 41786.3 frames.
        expected += n / tempo;
        if (c.takeEvery > 0) take();
    }
    // One stretcher is ended by SoundTouch's flush and the other by the drain. The final take
    // collects what each gives out.
    flushed.flush();
    drain.drain();
    take();
    ASSERT_FALSE(outFlushed.empty());
    if (c.lengthAsAsked) {
        EXPECT_NEAR(double(outFlushed.size()) / 2, expected, 1.0) << "the flush cuts to the length the tempos ask for";
    }
    // The two ends must match in length and in every sample, to within 1e-6.
    ASSERT_EQ(outDrained.size(), outFlushed.size());
    int differing = 0;
    for (std::size_t i = 0; i < outFlushed.size(); ++i)
        if (std::abs(outDrained[i] - outFlushed[i]) > 1e-6f) ++differing;
    EXPECT_EQ(differing, 0);
}

// The extreme cases pair the ratios 51 and 0.05, where SoundTouch does not keep to the asked
// length. The last case feeds only 300 frames.
INSTANTIATE_TEST_SUITE_P(Tempos, TempoDrainEnd,
                         ::testing::Values(DrainCase{"SlowerThenFaster", 44100, 0.9, 1.3, 1000, true},
                                           DrainCase{"FastestThenSlowest", 22050, 51.0, 0.05, 2000, false},
                                           DrainCase{"SlowestThenFastest", 20000, 0.05, 51.0, 700, false},
                                           DrainCase{"TakenOnlyAtTheEnd", 30000, 1.06, 0.8, 0, true},
                                           DrainCase{"LessThanAStretchWindow", 300, 1.2, 0.7, 100, true}),
                         [](const ::testing::TestParamInfo<DrainCase>& i) { return i.param.name; });

}  // namespace
