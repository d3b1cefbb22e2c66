// Syncs fired at their exact frame with seamless seeks inside them, DSP taps before the
// volume, push streams, levels and FFT, handles, and the no-sound clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <string>
#include <thread>

#include "tests/platform/sound/soundfixtures.h"
#include "platform/sound/rendercycle.h"

using namespace soundtest;

namespace {

sound::Handle nonStop(int rate = 44100) { return sound::createMixer(rate, 2, sound::Decode | sound::NonStop); }

TEST(Sync, PositionSyncFiresBeforeItsFrameAndASeekInsideIsSeamless)
{
    sound::Handle dec = rampStream(10000);
    sound::Handle rev = sound::createReverse(dec);
    sound::Handle mix = nonStop();
    sound::mixerAdd(mix, rev, sound::NoRampIn);
    std::vector<std::int64_t> seen;
    sound::Handle sync = sound::setSync(rev, sound::SyncType::Position, 500 * 4,
                                        [&](sound::Handle, sound::Handle s, std::int64_t data) {
                                            seen.push_back(sound::getPosition(s));
                                            EXPECT_EQ(data, 500 * 4);
                                            sound::setPosition(s, 100 * 4);
                                        });
    ASSERT_NE(sync, 0u);
    auto out = renderFrames(mix, 1300);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], 500 * 4) << "fired when the frame at 500 is next";
    EXPECT_EQ(rampFrame(out[2 * 499]), 499);
    EXPECT_EQ(rampFrame(out[2 * 500]), 100) << "next frame comes from the new position";
    EXPECT_EQ(rampFrame(out[2 * 900]), 100);
    ASSERT_TRUE(sound::removeSync(rev, sync));
    EXPECT_FALSE(sound::removeSync(rev, sync));

    // backward: fired when the frames above the position are played
    sound::setAttribute(rev, sound::Attribute::Direction, -1);
    sound::setPosition(rev, 1000 * 4);
    seen.clear();
    sound::setPosition(mix, 0);
    sound::setSync(rev, sound::SyncType::Position, 300 * 4, [&](sound::Handle, sound::Handle s, std::int64_t) {
        seen.push_back(sound::getPosition(s));
        sound::setPosition(s, 900 * 4);
    });
    out = renderFrames(mix, 800);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0], 300 * 4);
    EXPECT_EQ(rampFrame(out[0]), 999);
    EXPECT_EQ(rampFrame(out[2 * 699]), 300);
    EXPECT_EQ(rampFrame(out[2 * 700]), 899);
    sound::freeStream(mix);
    sound::freeStream(rev);
}

TEST(Sync, EndSyncWithASeekLoopsTheWholeStream)
{
    sound::Handle dec = rampStream(1000);
    sound::Handle mix = nonStop();
    sound::mixerAdd(mix, dec, sound::NoRampIn);
    int ends = 0;
    sound::setSync(dec, sound::SyncType::End, 0, [&](sound::Handle, sound::Handle s, std::int64_t) {
        ++ends;
        sound::setPosition(s, 0);
    });
    auto out = renderFrames(mix, 3500);
    EXPECT_EQ(ends, 3);
    for (int i = 0; i < 3500; ++i)
        ASSERT_EQ(rampFrame(out[2 * std::size_t(i)]), i % 1000) << i;
    sound::freeStream(mix);
    sound::freeStream(dec);
}

TEST(Sync, OneTimeSyncsAndSyncsThatRemoveThemselves)
{
    sound::Handle dec = rampStream(5000);
    int a = 0, b = 0;
    sound::setSync(dec, sound::SyncType::Position, 100 * 4, [&](sound::Handle, sound::Handle, std::int64_t) { ++a; }, true);
    sound::setSync(dec, sound::SyncType::Position, 200 * 4, [&](sound::Handle h, sound::Handle s, std::int64_t) {
        ++b;
        EXPECT_TRUE(sound::removeSync(s, h));
    });
    readFrames(dec, 300);
    sound::setPosition(dec, 0);
    readFrames(dec, 300);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    sound::freeStream(dec);
}

// A click every beat at 120 BPM; one bar looped 20 times by a sync at the bar's end that
// seeks back to its start keeps every click interval exact to the sample.
TEST(Sync, ClickTrackLoopedOverOneBarKeepsEveryIntervalExact)
{
    const int rate = 44100, beat = 22050, bar = 4 * beat;
    sound::Handle dec = memoryStream(bar * 4, rate, [&](int i, int) { return i % beat == 0 ? 30000 : 0; });
    sound::Handle rev = sound::createReverse(dec);
    sound::Handle deck = sound::createMixer(rate, 2, sound::Decode);
    sound::Handle master = nonStop();
    sound::mixerAdd(deck, rev, sound::NoRampIn | sound::Buffered);
    sound::mixerAdd(master, deck, sound::NoRampIn);
    const std::int64_t loopStart = std::int64_t(bar) * 4, loopEnd = std::int64_t(2 * bar) * 4;
    sound::setPosition(rev, loopStart - 3 * 4 * 1000);
    int passes = 0;
    sound::setSync(rev, sound::SyncType::Position, loopEnd, [&](sound::Handle, sound::Handle s, std::int64_t) {
        ++passes;
        sound::setPosition(s, loopStart);
    });
    std::vector<std::int64_t> clicks;
    std::int64_t t = 0;
    std::vector<float> block(2 * 1000);
    while (passes < 20) {
        int n = 997;  // blocks that never line up with the bar
        sound::renderFloat(master, block.data(), n);
        for (int i = 0; i < n; ++i)
            if (block[2 * std::size_t(i)] > 0.5f) clicks.push_back(t + i);
        t += n;
    }
    ASSERT_GE(clicks.size(), 20u * 4);
    for (std::size_t i = 1; i < clicks.size(); ++i)
        ASSERT_EQ(clicks[i] - clicks[i - 1], beat) << "interval " << i;
    sound::freeStream(master);
    sound::freeStream(deck);
    sound::freeStream(rev);
}

TEST(Dsp, TapsSeeTheBlockBeforeTheVolumeInPriorityOrder)
{
    sound::Handle src = memoryStream(10000, 44100, [](int, int) { return 16384; });
    sound::Handle deck = sound::createMixer(44100, 2, sound::Decode);
    sound::Handle master = nonStop();
    sound::mixerAdd(deck, src, sound::NoRampIn);
    sound::mixerAdd(master, deck, sound::NoRampIn);
    sound::setAttribute(deck, sound::Attribute::Volume, 0.25f);
    std::vector<int> order;
    float seenPeak = 0;
    sound::Handle low = sound::setDsp(deck, [&](sound::Handle, sound::Handle, float* f, int n) {
        order.push_back(1);
        for (int i = 0; i < 2 * n; ++i) seenPeak = std::max(seenPeak, f[i]);
    }, 1);
    sound::Handle high = sound::setDsp(deck, [&](sound::Handle, sound::Handle s, float* f, int n) {
        order.push_back(5);
        EXPECT_EQ(s, deck);
        for (int i = 0; i < 2 * n; ++i) f[i] *= 2;  // may edit the block
    }, 5);
    auto out = renderFrames(master, 100);
    ASSERT_GE(order.size(), 2u);
    EXPECT_EQ(order[0], 5);
    EXPECT_EQ(order[1], 1);
    EXPECT_FLOAT_EQ(seenPeak, 1.0f) << "the tap sees the doubled block, before the deck volume";
    EXPECT_FLOAT_EQ(out[50], 0.25f);
    EXPECT_TRUE(sound::removeDsp(deck, high));
    EXPECT_FALSE(sound::removeDsp(deck, high));
    EXPECT_FALSE(sound::removeSync(deck, low)) << "a DSP is not a sync";
    EXPECT_EQ(sound::lastError(), sound::Error::WrongKind);
    out = renderFrames(master, 100);
    EXPECT_FLOAT_EQ(out[50], 0.125f);
    sound::freeStream(master);
    sound::freeStream(deck);
    sound::freeStream(src);
}

class Gain : public sound::Processor {
public:
    explicit Gain(float g) : g_(g) {}
    void process(float* f, int n, int) override { for (int i = 0; i < 2 * n; ++i) f[i] *= g_; }
    void reset() override { ++resets; }
    float g_;
    int resets = 0;
};

TEST(Dsp, ProcessorsPlugIntoTheSameChain)
{
    sound::Handle src = memoryStream(1000, 44100, [](int, int) { return 8192; });
    auto gain = std::make_shared<Gain>(3.0f);
    sound::Handle fx = sound::addProcessor(src, gain, 6, sound::Kind::Fx);
    ASSERT_NE(fx, 0u);
    EXPECT_EQ(sound::kindOf(fx), sound::Kind::Fx);
    EXPECT_EQ(sound::streamOfProcessor(fx), src);
    float last = 0;
    sound::setDsp(src, [&](sound::Handle, sound::Handle, float* f, int) { last = f[0]; }, 0);
    readFrames(src, 10);
    EXPECT_FLOAT_EQ(last, 0.75f);
    EXPECT_TRUE(sound::withProcessor(fx, [](sound::Processor& p) { static_cast<Gain&>(p).g_ = 1.0f; }));
    EXPECT_TRUE(sound::resetProcessors(src));
    EXPECT_EQ(gain->resets, 1);
    readFrames(src, 10);
    EXPECT_FLOAT_EQ(last, 0.25f);
    EXPECT_TRUE(sound::removeProcessor(src, fx));
    EXPECT_FALSE(sound::withProcessor(fx, [](sound::Processor&) {}));
    sound::freeStream(src);
}

TEST(PushStream, BoundedAndKeepsWholeFramesAcrossClocks)
{
    sound::Handle bus = sound::createPushStream(44100, 2, sound::Decode, 4096);
    sound::Handle mix = nonStop();
    sound::mixerAdd(mix, bus, sound::NoRampIn);
    std::vector<float> in(2 * 2000);
    int next = 1;
    auto produce = [&](int n) {
        for (int i = 0; i < n; ++i, ++next) {
            in[2 * std::size_t(i)] = float(next % 30000) / 32768.0f;
            in[2 * std::size_t(i) + 1] = -float(next % 30000) / 32768.0f;
        }
        return sound::pushFloat(bus, in.data(), n);
    };
    // far more than it holds: the ring keeps the newest frames
    for (int i = 0; i < 20; ++i)
        EXPECT_LE(produce(1000), 4096);
    EXPECT_EQ(sound::pushQueued(bus), 4096);

    for (int drift : {+7, -7}) {
        sound::setPosition(bus, 0);
        int maxQueued = 0;
        std::vector<int> outFrames;
        for (int round = 0; round < 400; ++round) {
            produce(1000 + drift);
            auto out = renderFrames(mix, 1000);
            maxQueued = std::max(maxQueued, sound::pushQueued(bus));
            for (int i = 0; i < 1000; ++i) {
                float l = out[2 * std::size_t(i)], r = out[2 * std::size_t(i) + 1];
                ASSERT_EQ(l, -r) << "a frame was split";
                if (round > 10) outFrames.push_back(rampFrame(l));
            }
        }
        EXPECT_LE(maxQueued, 4096);
        int gaps = 0;
        for (std::size_t i = 1; i < outFrames.size(); ++i)
            if (outFrames[i] != (outFrames[i - 1] + 1) % 30000 && outFrames[i] != 0) ++gaps;
        EXPECT_GT(gaps, 0) << "the consumer had to drop or repeat frames";
        EXPECT_LT(gaps, 400 * 2) << "but only about one per block";
    }
    std::vector<std::int16_t> pcm{100, -100, 200, -200};
    EXPECT_GE(sound::pushData(bus, pcm.data(), 8), 2);
    EXPECT_EQ(sound::pushData(mix, pcm.data(), 8), -1);
    EXPECT_EQ(sound::lastError(), sound::Error::WrongKind);
    sound::freeStream(mix);
    sound::freeStream(bus);
}

// The producer stalls (its device ran late, or its deck left the mix) while the reader's clock
// goes on: the reader gives every frame the ring held in order, none repeated while it runs
// out (that is no drift), then one stretch of silence and then every frame in order, with none
// repeated while the ring fills again, and none lost.
TEST(PushStream, AStallOfTheProducerLeavesOneGap)
{
    sound::Handle bus = sound::createPushStream(44100, 2, sound::Decode, 8820);
    sound::Handle mix = nonStop();
    sound::mixerAdd(mix, bus, sound::NoRampIn);
    std::vector<float> in(2 * 441);
    int next = 1;
    auto produce = [&] {
        for (int i = 0; i < 441; ++i, ++next) {
            // 1 to 29999, never silence
            in[2 * std::size_t(i)] = float(next % 29999 + 1) / 32768.0f;
            in[2 * std::size_t(i) + 1] = -float(next % 29999 + 1) / 32768.0f;
        }
        sound::pushFloat(bus, in.data(), 441);
    };
    std::vector<int> heard;
    for (int block = 0; block < 600; ++block) {
        if (block < 100 || block >= 110) produce();  // ten blocks (100 ms) without a push
        const auto out = renderFrames(mix, 441);
        for (int i = 0; i < 441; ++i) heard.push_back(rampFrame(out[2 * std::size_t(i)]));
    }
    // from the first frame on: runs of consecutive frames separated by silence
    size_t i = 0;
    while (i < heard.size() && heard[i] == 0) ++i;
    int gaps = 0, repeats = 0, drainRepeats = 0, skips = 0;
    for (++i; i < heard.size(); ++i) {
        if (heard[i] == 0) continue;
        if (heard[i - 1] == 0) {
            ++gaps;
            continue;
        }
        if (heard[i] == heard[i - 1]) ++(gaps > 0 ? repeats : drainRepeats);
        else if (heard[i] != heard[i - 1] % 29999 + 1) ++skips;
    }
    EXPECT_EQ(gaps, 1) << "one silence, at the stall";
    EXPECT_EQ(drainRepeats, 0) << "frames repeated while the ring ran out";
    EXPECT_EQ(repeats, 0);
    EXPECT_EQ(skips, 0);
    sound::freeStream(mix);
    sound::freeStream(bus);
}

// Pushes the frames of a clock's times [from, from + n) onto one side (0 left, 1 right) of a
// push stream, in blocks of at most 1024: each frame holds its time as 1..29999 over and over,
// never silence.
void pushTimes(sound::Handle bus, int64_t from, int n, int side)
{
    static std::vector<float> in = [] {
        rtalloc::AllowHere room;
        return std::vector<float>(2 * 1024);
    }();
    for (int done = 0; done < n;) {
        const int k = std::min(1024, n - done);
        for (int i = 0; i < k; ++i) {
            in[2 * size_t(i) + size_t(side)] = float((from + done + i) % 29999 + 1) / 32768.0f;
            in[2 * size_t(i) + 1 - size_t(side)] = 0;
        }
        sound::pushFloat(bus, in.data(), k);
        done += k;
    }
}

// How far behind the clock's time `now` a frame read then is, from the time it holds.
int timeLag(int64_t now, int held) { return int(((now % 29999 + 1 - held) % 29999 + 29999) % 29999); }

// Two decks' buses read by one mixer in the periods of one clock: 128 frames, then 1024, 64,
// 4096 and 128 again, each period read and pushed in blocks of at most 1024 frames, the
// producers pushing before the reader in some periods and after it in others, the second deck
// stopping now and then and resuming (fill()). Each frame pushed carries the clock's time it
// was pushed for (deck A on the left, deck B on the right): every frame comes out in order with
// no gap while its deck pushes, both decks at one lag, which moves only at a change of the
// period, by the change, and never at a resumption.
TEST(PushStream, KeepsItsCushionAtEachPeriodsStartWhateverTheOrderAndThePeriod)
{
    const sound::Handle busA = sound::createPushStream(44100), busB = sound::createPushStream(44100);
    const sound::Handle mix = nonStop();
    sound::mixerAdd(mix, busA, sound::NoRampIn);
    sound::mixerAdd(mix, busB, sound::NoRampIn);
    struct Stretch {
        int period, periods;
    };
    const Stretch stretches[] = {{128, 300}, {1024, 60}, {64, 600}, {4096, 20}, {128, 300}};
    std::vector<float> out;
    {
        rtalloc::AllowHere room;
        out.resize(2 * 4096);
    }
    uint32_t x = 7;
    const auto coin = [&] { return ((x = x * 1664525u + 1013904223u) >> 16) % 2 == 0; };
    int64_t total = 0;
    for (const Stretch& st : stretches) total += int64_t(st.period) * st.periods;
    std::vector<char> pushedB;
    {
        rtalloc::AllowHere room;
        pushedB.assign(size_t(total), 0);
    }
    int64_t t = 0, stamp = 0;
    bool bOn = true;
    std::vector<std::map<int, int>> lags(std::size(stretches));  // per stretch, the lag: frames
    int apart = 0, gapsA = 0, wrongB = 0, stopsB = 0;
    int padded = 0;  // silence the cushion's growth gives
    for (size_t k = 0; k < std::size(stretches); ++k) {
        const int p = stretches[k].period;
        if (k > 0) padded += std::max(0, p - stretches[k - 1].period);
        for (int n = 0; n < stretches[k].periods; ++n, t += p) {
            const sound::RenderCycleScope cycle(sound::RenderCycle::make(sound::RenderCycle::kJackClock, ++stamp), p,
                                                44100);
            // deck B leaves the mix for a tenth of a second every half second
            const bool bWas = bOn;
            bOn = (t / 4410) % 5 != 0;
            if (bOn && !bWas) {
                sound::pushFill(busB);
                ++stopsB;
            }
            if (bOn) std::fill(pushedB.begin() + t, pushedB.begin() + t + p, 1);
            const bool readerFirst = coin();
            const auto produce = [&] {
                pushTimes(busA, t, p, 0);
                if (bOn) pushTimes(busB, t, p, 1);
            };
            if (!readerFirst) produce();
            for (int done = 0; done < p;) {
                const int b = std::min(1024, p - done);
                sound::renderFloat(mix, out.data(), b);
                for (int i = 0; i < b; ++i) {
                    const int a = rampFrame(out[2 * size_t(i)]), bb = rampFrame(out[2 * size_t(i) + 1]);
                    const int64_t now = t + done + i;
                    const auto lagOf = [&](int v) { return timeLag(now, v); };
                    if (a == 0) {
                        if (now > 8192) ++gapsA;
                        continue;
                    }
                    const int lag = lagOf(a);
                    ++lags[k][lag];
                    // deck B sounds exactly where it pushed, at deck A's lag
                    const int64_t from = now - lag;
                    if ((bb != 0) != (from >= 0 && pushedB[size_t(from)] != 0)) ++wrongB;
                    if (bb != 0 && lagOf(bb) != lag) ++apart;
                }
                done += b;
            }
            if (readerFirst) produce();
        }
    }
    std::string figures;
    for (const auto& m : lags) {
        figures += "[";
        for (const auto& [lag, n] : m) figures += std::to_string(lag) + ":" + std::to_string(n) + " ";
        figures += "] ";
    }
    SCOPED_TRACE(figures);
    EXPECT_GT(stopsB, 5);
    EXPECT_EQ(apart, 0) << "frames of the two decks at different lags";
    EXPECT_EQ(wrongB, 0) << "deck B silent where it pushed, or sounding where it did not";
    EXPECT_LE(gapsA, padded) << "silence while deck A pushed, beyond what the cushion's growth gives";
    // within a stretch one lag, but in its first periods; from one to the next it moves by the
    // period's change
    const auto most = [](const std::map<int, int>& m) {
        return *std::max_element(m.begin(), m.end(), [](const auto& u, const auto& v) { return u.second < v.second; });
    };
    for (size_t k = 0; k < lags.size(); ++k) {
        ASSERT_FALSE(lags[k].empty());
        EXPECT_GE(most(lags[k]).second, (stretches[k].periods - 4) * stretches[k].period) << "stretch " << k;
        if (k > 0) {
            EXPECT_EQ(most(lags[k]).first - most(lags[k - 1]).first, stretches[k].period - stretches[k - 1].period)
                << "stretch " << k;
        }
    }
    sound::freeStream(mix);
    sound::freeStream(busA);
    sound::freeStream(busB);
}

// A mixer reading one bus fed in its own periods and another fed in the periods of another
// device's clock (a deck on a second sound card), each pushing the frames of the clock's times:
// both keep the cushion the second needs, so the two decks lag alike.
TEST(PushStream, ABusFedOnAnotherClockSetsTheCushionOfItsMixersOthers)
{
    const sound::Handle busA = sound::createPushStream(44100), busB = sound::createPushStream(44100);
    const sound::Handle mix = nonStop();
    sound::mixerAdd(mix, busA, sound::NoRampIn);
    sound::mixerAdd(mix, busB, sound::NoRampIn);
    constexpr int kPeriod = 256;
    const std::uint64_t other = sound::RenderCycle::newClock();
    std::vector<float> out;
    {
        rtalloc::AllowHere room;
        out.resize(2 * kPeriod);
    }
    std::map<int, int> lagsA, lagsB;
    for (int n = 0; n < 400; ++n) {
        const int64_t t = int64_t(n) * kPeriod;
        {
            const sound::RenderCycleScope mine(sound::RenderCycle::make(sound::RenderCycle::kJackClock, n + 1), kPeriod,
                                               44100);
            pushTimes(busA, t, kPeriod, 0);
            sound::renderFloat(mix, out.data(), kPeriod);
        }
        {
            const sound::RenderCycleScope theirs(sound::RenderCycle::make(other, n + 1), kPeriod, 44100);
            pushTimes(busB, t, kPeriod, 1);
        }
        for (int i = 0; i < kPeriod && n > 100; ++i) {
            const int a = rampFrame(out[2 * size_t(i)]), b = rampFrame(out[2 * size_t(i) + 1]);
            if (a) ++lagsA[timeLag(t + i, a)];
            if (b) ++lagsB[timeLag(t + i, b)];
        }
    }
    ASSERT_EQ(lagsA.size(), 1u);
    ASSERT_EQ(lagsB.size(), 1u);
    EXPECT_EQ(lagsA.begin()->first, lagsB.begin()->first);
    EXPECT_GE(lagsA.begin()->first, 2 * kPeriod) << "both periods at least";
    sound::freeStream(mix);
    sound::freeStream(busA);
    sound::freeStream(busB);
}

// A recorder restarted for a take gives its encoder nothing until a bus holds its cushion, so
// that the take starts with the first frame pushed, however long the machine took to get there;
// with nothing pushed it gives silence after a fifth of a second. A restart waits again.
TEST(Mixer, WaitsForSourcesBeforeItsEncoderGetsAFrame)
{
    const int rate = 44100;
    sound::Handle bus = sound::createPushStream(rate, 2, sound::Decode, 8820);
    sound::Handle rec = sound::createMixer(rate, 2, sound::Decode | sound::NonStop | sound::WaitsForSources);
    sound::mixerAdd(rec, bus, sound::NoRampIn);
    std::vector<float> written;  // what the mixer's processors were given
    {
        rtalloc::AllowHere room;
        written.reserve(size_t(rate) * 2 * 2);
    }
    ASSERT_NE(sound::setDsp(rec, [&](sound::Handle, sound::Handle, float* f,
                                     int n) { written.insert(written.end(), f, f + 2 * n); }),
              0u);
    std::vector<float> in(2 * 441);
    int next = 1;
    auto push = [&] {
        for (int i = 0; i < 441; ++i, ++next) {
            in[2 * std::size_t(i)] = float(next % 29999 + 1) / 32768.0f;
            in[2 * std::size_t(i) + 1] = -float(next % 29999 + 1) / 32768.0f;
        }
        sound::pushFloat(bus, in.data(), 441);
    };
    std::vector<float> out(2 * 441);
    struct Case {
        const char* what;
        bool pushing;
        int heldBlocks;  // blocks of 441 frames given nothing
    };
    for (const Case c : {Case{"pushing", true, 4}, Case{"nothing pushed", false, 20}, Case{"pushing again", true, 4}}) {
        SCOPED_TRACE(c.what);
        sound::setPosition(rec, 0);  // the take's restart
        sound::setPosition(bus, 0);
        written.clear();
        const int first = next;
        int held = 0;
        for (int block = 0; block < 30; ++block) {
            if (c.pushing) push();
            const int got = sound::renderFloat(rec, out.data(), 441);
            if (got == 0 && written.empty()) ++held;
        }
        EXPECT_EQ(held, c.heldBlocks);
        EXPECT_EQ(sound::getPosition(rec), std::int64_t(30 - c.heldBlocks) * 441 * 4)
            << "the position counts what it gave";
        ASSERT_EQ(written.size(), size_t(30 - c.heldBlocks) * 441 * 2);
        if (c.pushing) {
            // every frame pushed since the restart, in order, from the first
            for (size_t i = 0; i < written.size() / 2; ++i)
                ASSERT_EQ(rampFrame(written[2 * i]), (first + int(i)) % 29999 + 1) << "frame " << i;
        } else {
            EXPECT_EQ(*std::max_element(written.begin(), written.end()), 0.0f);
        }
    }
    sound::freeStream(rec);
    sound::freeStream(bus);
}

TEST(LevelsAndFft, OfWhatTheStreamProducedLast)
{
    const int rate = 44100;
    const double f = rate * 32.0 / 1024.0;  // the centre of bin 32
    sound::Handle src = memoryStream(rate, rate, [&](int i, int c) {
        return int((c == 0 ? 16384 : 8192) * std::sin(2 * M_PI * f * i / rate));
    });
    sound::Handle mix = nonStop();
    sound::mixerAdd(mix, src, sound::NoRampIn | sound::Buffered);
    sound::setAttribute(src, sound::Attribute::Volume, 0.1f);
    renderFrames(mix, 4096);
    sound::Level lv;
    ASSERT_TRUE(sound::getLevel(src, lv));
    EXPECT_NEAR(lv.left, 16384, 200) << "before the volume";
    EXPECT_NEAR(lv.right, 8192, 200);
    std::vector<float> fft(513);
    ASSERT_TRUE(sound::getFft(src, fft.data(), 1024));
    EXPECT_NEAR(fft[32], 0.375f, 0.02f);  // the mean of 0.5 and 0.25
    EXPECT_LT(fft[10], 0.01f);
    EXPECT_LT(fft[100], 0.01f);
    EXPECT_FALSE(sound::getFft(src, fft.data(), 1000));
    ASSERT_TRUE(sound::getLevel(mix, lv));
    EXPECT_NEAR(lv.left, 1638, 30);
    sound::freeStream(mix);
    sound::freeStream(src);
}

TEST(Handles, BadHandlesFailHarmlesslyWithAnErrorCode)
{
    std::vector<std::int16_t> buf(100);
    EXPECT_EQ(sound::getLength(0), -1);
    EXPECT_EQ(sound::lastError(), sound::Error::Handle);
    EXPECT_FALSE(sound::setPosition(0, 0));
    EXPECT_FALSE(sound::play(12345));
    EXPECT_EQ(sound::getData(0xFFFFFFFFu, buf.data(), 8), -1);

    sound::Handle dec = rampStream(100);
    sound::Handle sync = sound::setSync(dec, sound::SyncType::End, 0, [](sound::Handle, sound::Handle, std::int64_t) {});
    EXPECT_FALSE(sound::setPosition(sync, 0)) << "a sync is not a stream";
    EXPECT_EQ(sound::lastError(), sound::Error::WrongKind);
    EXPECT_EQ(sound::tempoSource(dec), 0u);
    EXPECT_EQ(sound::lastError(), sound::Error::WrongKind);
    EXPECT_FALSE(sound::mixerAdd(dec, dec));
    EXPECT_EQ(sound::lastError(), sound::Error::WrongKind);
    EXPECT_FALSE(sound::setAttribute(dec, sound::Attribute::Tempo, 5));
    EXPECT_TRUE(sound::freeStream(dec));
    EXPECT_EQ(sound::lastError(), sound::Error::Ok);
    EXPECT_FALSE(sound::freeStream(dec)) << "freed twice";
    EXPECT_EQ(sound::lastError(), sound::Error::Handle);
    EXPECT_EQ(sound::kindOf(sync), sound::Kind::None) << "its syncs went with it";
    EXPECT_FALSE(sound::removeSync(dec, sync));
    // a stale handle stays stale while its slot is used again
    std::vector<sound::Handle> fresh;
    for (int i = 0; i < 50; ++i) fresh.push_back(sound::createMixer(44100));
    EXPECT_EQ(sound::getPosition(dec), -1);
    for (sound::Handle h : fresh) {
        EXPECT_NE(h, dec);
        sound::freeStream(h);
    }
}

TEST(Callbacks, MayCallTheLayerAndFreeStreamsFromInside)
{
    sound::Handle a = rampStream(20000);
    sound::Handle b = rampStream(20000);
    sound::Handle mix = nonStop();
    sound::mixerAdd(mix, a, sound::NoRampIn);
    sound::mixerAdd(mix, b, sound::NoRampIn);
    sound::setSync(a, sound::SyncType::Position, 1000 * 4, [&](sound::Handle, sound::Handle s, std::int64_t) {
        EXPECT_TRUE(sound::freeStream(b));
        EXPECT_TRUE(sound::setAttribute(s, sound::Attribute::Volume, 0.5f));
        std::vector<std::int16_t> tmp(64);
        sound::Handle c = rampStream(100);
        EXPECT_EQ(sound::getData(c, tmp.data(), 128), 128);
        sound::freeStream(c);
    });
    sound::setDsp(a, [&](sound::Handle self, sound::Handle s, float*, int) {
        sound::getPosition(s);
        if (sound::getPosition(s) > 3000 * 4) sound::freeStream(s);  // frees the stream being mixed
        (void)self;
    });
    renderFrames(mix, 5000);
    EXPECT_EQ(sound::kindOf(a), sound::Kind::None);
    EXPECT_EQ(sound::kindOf(b), sound::Kind::None);
    EXPECT_TRUE(sound::mixerSources(mix).empty());
    renderFrames(mix, 100);
    sound::freeStream(mix);
}

TEST(NoSoundDevice, PullsAPlayedStreamInRealTime)
{
    sound::Handle src = rampStream(44100 * 10);
    sound::Handle mix = sound::createMixer(44100, 2, sound::NonStop);
    sound::mixerAdd(mix, src, sound::NoRampIn);
    std::atomic<int> frames{0};
    sound::setDsp(mix, [&](sound::Handle, sound::Handle, float*, int n) { frames += n; });
    EXPECT_EQ(sound::state(mix), sound::State::Stopped);
    ASSERT_TRUE(sound::play(mix));
    EXPECT_EQ(sound::state(mix), sound::State::Playing);
    for (int i = 0; i < 500 && frames < 4410; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(frames.load(), 4410);
    ASSERT_TRUE(sound::stop(mix));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    int stopped = frames;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(frames.load(), stopped);
    EXPECT_GT(sound::getPosition(src), 0);
    sound::freeStream(mix);
    sound::freeStream(src);
}

// However often streams start on it, one clock pulls them: a second of real time is a second
// of sound.
TEST(NoSoundDevice, OneClockServesTheDeviceHoweverOftenStreamsStart)
{
    sound::Handle src = rampStream(44100 * 30);
    sound::Handle mix = sound::createMixer(44100, 2, sound::NonStop);
    sound::mixerAdd(mix, src, sound::NoRampIn);
    std::atomic<int> frames{0};
    sound::setDsp(mix, [&](sound::Handle, sound::Handle, float*, int n) { frames += n; });
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(sound::play(mix));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(sound::stop(mix));
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    ASSERT_TRUE(sound::play(mix));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto t0 = std::chrono::steady_clock::now();
    const int f0 = frames;
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const int f1 = frames;
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double rate = (f1 - f0) / secs;
    EXPECT_NEAR(rate, 44100, 4410) << "frames pulled per second of real time";
    sound::freeStream(mix);
    sound::freeStream(src);
}

}  // namespace
