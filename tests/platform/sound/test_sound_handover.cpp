// Calls on streams that an audio thread renders, on the no-sound device's clock and on a JACK
// client: a control thread's call never waits for the render, and the reads right after it
// see it; a call made inside the render takes effect at once; a stream built and an effect
// reset while the deck plays are ready before the render takes them, and the render goes on
// while a control thread holds the graph lock.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "platform/sound/graph.h"
#include "platform/sound/realtime.h"
#include "tests/platform/sound/soundfixtures.h"
#include "tests/support/jackserver.h"

using namespace soundtest;
using sound::Handle;
using namespace std::chrono_literals;

namespace {

constexpr int kRate = 44100;
constexpr int kFrames = kRate * 30;

bool eventually(const std::function<bool()>& cond, std::chrono::seconds bound = 20s)
{
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

enum class Device { NoSound, Jack };

// A deck on a device: a decoder, its reverse stream, a deck mixer and the mixer the device
// pulls. A tap on the reverse stream counts what the render gives it and can hold the render
// there, inside a callback, until the test lets it go.
class Deck {
public:
    explicit Deck(Device device) : device_(device) {}
    ~Deck()
    {
        holding = false;
        if (jack_.index >= 0) sound::freeDevice(jack_);
        sound::freeAll();
        sound::Graph::instance().drainReaper();
    }

    // The device up; false (with a failure said) when it is not.
    bool open()
    {
        if (device_ == Device::NoSound) return true;
        if (!server_.startWhenFree() || !sound::refreshDevices()) return false;
        for (int i = 0; i < sound::deviceCount(sound::DeviceApi::Jack); ++i) {
            sound::DeviceInfo info;
            if (sound::getDeviceInfo({sound::DeviceApi::Jack, i}, info) && info.name == "system")
                jack_ = {sound::DeviceApi::Jack, i};
        }
        return jack_.index >= 0 && sound::initDevice(jack_);
    }

    // Builds the deck over `decoder` and plays it from its start; true once it sounds.
    bool play(Handle decoder)
    {
        dec = decoder;
        rev = dec ? sound::createReverse(dec) : 0;
        deck = sound::createMixer(kRate, 2, sound::Decode);
        if (!rev || !deck || !sound::mixerAdd(deck, rev, sound::NoRampIn)) return false;
        tap = sound::setDsp(rev, [this](Handle, Handle, float* f, int n) { seen(f, n); }, -10);
        if (!tap) return false;
        if (device_ == Device::Jack) {
            out = sound::createMixer(kRate, 2, sound::Decode | sound::NonStop);
            if (!sound::mixerAdd(out, deck, sound::NoRampIn) || !sound::openOutput(jack_, out, {})) return false;
        } else {
            out = sound::createMixer(kRate, 2, sound::NonStop);
            if (!sound::mixerAdd(out, deck, sound::NoRampIn) ||
                !sound::setStreamDevice(out, {sound::DeviceApi::NoSound, 0}) || !sound::play(out))
                return false;
        }
        return eventually([&] { return frames.load() > 1000; });
    }

    // Holds the render in the tap once it has given `at` frames in all; true once held there.
    bool holdRender(std::int64_t at = 0)
    {
        holdAt = at;
        holding = true;
        return eventually([&] { return held.load(); });
    }
    void letGo()
    {
        holding = false;
        eventually([&] { return !held.load(); });
    }

    // Runs f on a control thread of its own while the render is held: false when f did not
    // return in the time allowed (it waited for the render). The render is let go either way.
    bool returnsWhileHeld(const std::function<void()>& f)
    {
        auto done = std::make_shared<std::atomic<bool>>(false);
        std::thread t([f, done] {
            f();
            *done = true;
        });
        const bool returned = eventually([&] { return done->load(); }, 10s);
        letGo();
        t.join();
        return returned;
    }

    // renders the tap has seen since now
    std::int64_t framesFrom(std::int64_t mark) const { return frames.load() - mark; }

    Handle dec = 0, rev = 0, deck = 0, out = 0, tap = 0;
    std::atomic<std::int64_t> frames{0}, loud{0}, holdAt{0};
    std::atomic<bool> holding{false}, held{false};
    std::atomic<bool> counting{true};  // loud counts only while set

private:
    // the render's side of the tap
    void seen(const float* f, int n)
    {
        if (counting.load())
            for (int i = 0; i < 2 * n; ++i)
                if (f[i] != 0.0f) loud.fetch_add(1, std::memory_order_relaxed);
        frames.fetch_add(n, std::memory_order_relaxed);
        if (holding.load() && frames.load() >= holdAt.load()) {
            held = true;
            const auto end = std::chrono::steady_clock::now() + 30s;
            while (holding.load() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(1ms);
            held = false;
        }
    }

    Device device_;
    JackServer server_;
    sound::DeviceRef jack_{sound::DeviceApi::Jack, -1};
};

std::string deviceName(Device d) { return d == Device::Jack ? "Jack" : "NoSound"; }

std::int64_t position(Handle h) { return sound::getPosition(h) / 4; }

// A call on the rendered deck, made while the render is held, with the reads that must see it
// at once; and what the render must do with it once it runs again.
struct Queued {
    std::string name;
    std::function<void(Deck&)> call;
    std::function<void(Deck&)> after;
};

const std::int64_t kSeek = kRate * 10;

const Queued kQueued[] = {
    {"Seek",
     [](Deck& d) {
         ASSERT_TRUE(sound::setPosition(d.rev, kSeek * 4));
         EXPECT_EQ(position(d.rev), kSeek);
         EXPECT_EQ(position(d.dec), kSeek) << "the source under it moved too";
     },
     [](Deck& d) {
         ASSERT_TRUE(eventually([&] { return position(d.rev) > kSeek; }));
         EXPECT_LT(position(d.rev), kSeek + 5 * kRate) << "it plays on from where it was sent";
     }},
    {"Pause",
     [](Deck& d) {
         ASSERT_TRUE(sound::pause(d.rev));
         EXPECT_EQ(sound::state(d.rev), sound::State::Paused);
     },
     [](Deck& d) {
         // past the callback that was held, and into one that took the pause
         const std::int64_t o = position(d.out);
         ASSERT_TRUE(eventually([&] { return position(d.out) > o + 2048; }));
         const std::int64_t p = position(d.rev), mark = d.frames.load();
         std::this_thread::sleep_for(100ms);
         EXPECT_EQ(position(d.rev), p);
         EXPECT_EQ(d.frames.load(), mark) << "a paused source is not read";
         ASSERT_TRUE(sound::play(d.rev));
         EXPECT_EQ(sound::state(d.rev), sound::State::Playing);
         ASSERT_TRUE(eventually([&] { return position(d.rev) > p; }));
     }},
    {"Attributes",
     [](Deck& d) {
         ASSERT_TRUE(sound::setAttribute(d.deck, sound::Attribute::Volume, 0.25f));
         ASSERT_TRUE(sound::slideAttribute(d.deck, sound::Attribute::Pan, -1.0f, 200));
         ASSERT_TRUE(sound::setAttribute(d.rev, sound::Attribute::Freq, 22050.0f));
         float v = 0;
         EXPECT_TRUE(sound::getAttribute(d.deck, sound::Attribute::Volume, v));
         EXPECT_EQ(v, 0.25f);
         EXPECT_TRUE(sound::getAttribute(d.rev, sound::Attribute::Freq, v));
         EXPECT_EQ(v, 22050.0f);
         EXPECT_TRUE(sound::isSliding(d.deck, sound::Attribute::Pan));
     },
     [](Deck& d) {
         ASSERT_TRUE(eventually([&] { return !sound::isSliding(d.deck, sound::Attribute::Pan); }));
         float v = 0;
         EXPECT_TRUE(sound::getAttribute(d.deck, sound::Attribute::Pan, v));
         EXPECT_EQ(v, -1.0f);
         // at half its rate the deck's source moves half as fast as the output
         const std::int64_t p = position(d.rev), o = position(d.out);
         ASSERT_TRUE(eventually([&] { return position(d.out) > o + kRate / 2; }));
         EXPECT_NEAR(double(position(d.rev) - p) / double(position(d.out) - o), 0.5, 0.05);
     }},
    {"Direction",
     [](Deck& d) {
         ASSERT_TRUE(sound::setPosition(d.rev, kSeek * 4));
         ASSERT_TRUE(sound::setAttribute(d.rev, sound::Attribute::Direction, -1.0f));
         float v = 0;
         EXPECT_TRUE(sound::getAttribute(d.rev, sound::Attribute::Direction, v));
         EXPECT_EQ(v, -1.0f);
     },
     [](Deck& d) { ASSERT_TRUE(eventually([&] { return position(d.rev) < kSeek - kRate / 10; })); }},
    {"KeyLockOnAndOff",
     [](Deck& d) {
         const std::int64_t at = position(d.rev);
         const Handle tempo = sound::createTempo(d.rev, sound::Decode | sound::TakePlace);
         ASSERT_NE(tempo, 0u);
         EXPECT_EQ(sound::mixerOf(tempo), d.deck);
         EXPECT_EQ(sound::tempoSource(tempo), d.rev);
         EXPECT_EQ(sound::mixerOf(d.rev), 0u);
         EXPECT_EQ(sound::mixerSources(d.deck), std::vector<Handle>{tempo});
         EXPECT_EQ(position(tempo), at);
         ASSERT_TRUE(sound::setAttribute(tempo, sound::Attribute::Tempo, 10.0f));
         float v = 0;
         EXPECT_TRUE(sound::getAttribute(tempo, sound::Attribute::Tempo, v));
         EXPECT_EQ(v, 10.0f);
         // and off again in the same breath: the reverse stream back, the tempo stream freed
         ASSERT_TRUE(sound::mixerReplace(tempo, d.rev));
         ASSERT_TRUE(sound::freeStream(tempo));
         EXPECT_EQ(sound::kindOf(tempo), sound::Kind::None);
         EXPECT_EQ(sound::mixerOf(d.rev), d.deck);
         EXPECT_EQ(sound::kindOf(d.dec), sound::Kind::Decoder) << "the tempo stream let go of its source";
     },
     [](Deck& d) {
         const std::int64_t p = position(d.rev);
         ASSERT_TRUE(eventually([&] { return position(d.rev) > p + kRate / 10; }));
         sound::Graph::instance().drainReaper();
     }},
    {"TakenOut",
     [](Deck& d) {
         ASSERT_TRUE(sound::mixerRemove(d.rev));
         EXPECT_EQ(sound::mixerOf(d.rev), 0u);
         EXPECT_EQ(sound::lastError(), sound::Error::NotInMixer);
         EXPECT_TRUE(sound::mixerSources(d.deck).empty());
     },
     [](Deck& d) {
         // out of the render it is the control threads' again: an offline read works
         std::vector<std::int16_t> block(512);
         const std::int64_t mark = d.frames.load();
         EXPECT_EQ(sound::getData(d.rev, block.data(), 1024), 1024);
         const std::int64_t p = position(d.rev);
         std::this_thread::sleep_for(100ms);
         EXPECT_EQ(position(d.rev), p);
         EXPECT_EQ(d.frames.load(), mark + 256) << "only the offline read went through the tap";
     }},
    {"Freed",
     [](Deck& d) {
         ASSERT_TRUE(sound::freeStream(d.rev));
         EXPECT_EQ(sound::kindOf(d.rev), sound::Kind::None);
         EXPECT_EQ(sound::kindOf(d.dec), sound::Kind::None) << "its source goes with it";
         EXPECT_EQ(sound::kindOf(d.tap), sound::Kind::None);
         EXPECT_TRUE(sound::mixerSources(d.deck).empty());
         EXPECT_FALSE(sound::setPosition(d.rev, 0));
         EXPECT_EQ(sound::lastError(), sound::Error::Handle);
     },
     [](Deck& d) {
         const std::int64_t mark = d.frames.load();
         std::this_thread::sleep_for(100ms);
         EXPECT_EQ(d.frames.load(), mark);
         EXPECT_GE(position(d.out), 0) << "the output plays on";
         sound::Graph::instance().drainReaper();
     }},
};

class QueuedCall : public ::testing::TestWithParam<std::tuple<Device, Queued>> {};

TEST_P(QueuedCall, NeverWaitsForTheRenderAndTheReadsAfterItSeeIt)
{
    const auto& [device, q] = GetParam();
    Deck d(device);
    ASSERT_TRUE(d.open());
    ASSERT_TRUE(d.play(rampStream(kFrames)));
    ASSERT_TRUE(d.holdRender());
    ASSERT_TRUE(d.returnsWhileHeld([&] { q.call(d); })) << "the call waited for the render";
    q.after(d);
}

INSTANTIATE_TEST_SUITE_P(Calls, QueuedCall, ::testing::Combine(::testing::Values(Device::NoSound, Device::Jack),
                                                              ::testing::ValuesIn(kQueued)),
                         [](const auto& i) { return deviceName(std::get<0>(i.param)) + "_" + std::get<1>(i.param).name; });

class Rendered : public ::testing::TestWithParam<Device> {};

// A loop's sync seeks from inside the render: the next frame rendered is the target, and a
// read in the callback already gives it.
TEST_P(Rendered, APositionSetInsideASyncTakesEffectAtOnce)
{
    constexpr std::int64_t kEnd = 20000, kStart = 5000;  // frames; a ramp names each frame below 32000
    Deck d(GetParam());
    ASSERT_TRUE(d.open());
    ASSERT_TRUE(d.play(rampStream(kFrames)));
    std::atomic<std::int64_t> readInside{-1};
    std::atomic<bool> onAudioThread{false};
    ASSERT_TRUE(d.holdRender());
    // from the start again, with the loop's end ahead
    ASSERT_TRUE(sound::setPosition(d.rev, 0));
    const Handle sync = sound::setSync(d.rev, sound::SyncType::Position, kEnd * 4, [&](Handle, Handle s, std::int64_t) {
        if (readInside.load() >= 0) return;
        onAudioThread = sound::renderingInRealTime;
        sound::setPosition(s, kStart * 4);
        readInside = sound::getPosition(s) / 4;
    });
    ASSERT_NE(sync, 0u);
    // every frame the tap sees from here on, until well past the loop's end
    std::vector<int> heard;
    heard.reserve(kEnd * 2);
    std::atomic<bool> listening{true};
    const Handle listen = sound::setDsp(d.rev, [&](Handle, Handle, float* f, int n) {
        if (!listening.load()) return;
        for (int i = 0; i < n && heard.size() < heard.capacity(); ++i) heard.push_back(rampFrame(f[2 * i]));
    }, -20);
    ASSERT_NE(listen, 0u);
    d.letGo();
    ASSERT_TRUE(eventually([&] { return readInside.load() >= 0 && position(d.rev) > kStart + 4096; }));
    listening = false;
    ASSERT_TRUE(d.holdRender(d.frames.load()));  // the listening tap is done with `heard`
    d.letGo();
    sound::removeDsp(d.rev, listen);
    EXPECT_TRUE(onAudioThread.load());
    EXPECT_EQ(readInside.load(), kStart);
    // the frames run on from where the render was when the tap came in, to the loop's end,
    // then straight on from its start
    ASSERT_GT(heard.size(), std::size_t(kEnd));
    int jumps = 0;
    for (std::size_t i = 1; i < heard.size(); ++i) {
        if (heard[i] == heard[i - 1] + 1) continue;
        ++jumps;
        EXPECT_EQ(heard[i - 1], kEnd - 1) << "at " << i;
        EXPECT_EQ(heard[i], kStart) << "at " << i;
    }
    EXPECT_EQ(jumps, 1);
}

// A control thread stalls inside each hold of the graph lock (a preempted loader) while it
// builds a stream and its reverse stream: the deck plays on meanwhile.
TEST_P(Rendered, AReverseStreamBuiltDuringPlayMakesTheRenderWaitForNothing)
{
    Deck d(GetParam());
    ASSERT_TRUE(d.open());
    ASSERT_TRUE(d.play(rampStream(kFrames)));

    struct Stall : sound::GraphMutex::Timing {
        std::thread::id who;
        Deck* deck = nullptr;
        std::atomic<int> holds{0}, heldUp{0};
        void audioWait(std::int64_t) override {}
        void hold(std::int64_t, std::int64_t, const void*) override
        {
            if (std::this_thread::get_id() != who) return;
            ++holds;
            // the lock is held here: the render must go on by a few blocks
            const std::int64_t mark = deck->frames.load();
            if (!eventually([&] { return deck->frames.load() > mark + 4 * 1024; }, 10s)) ++heldUp;
        }
    } stall;
    stall.deck = &d;
    Handle dec2 = 0, rev2 = 0;
    std::thread loader([&] {
        stall.who = std::this_thread::get_id();
        sound::GraphMutex::setTiming(&stall);
        dec2 = rampStream(kFrames);
        rev2 = sound::createReverse(dec2, 0.1, sound::Decode | sound::FreeSource);
        sound::GraphMutex::setTiming(nullptr);
    });
    loader.join();
    EXPECT_GE(stall.holds.load(), 2);
    EXPECT_EQ(stall.heldUp.load(), 0) << "the render waited for a lock a control thread held";
    ASSERT_NE(rev2, 0u);
    // the new stream takes the deck over and plays
    ASSERT_TRUE(sound::mixerRemove(d.rev));
    ASSERT_TRUE(sound::setPosition(rev2, kSeek * 4));
    ASSERT_TRUE(sound::mixerAdd(d.deck, rev2, sound::NoRampIn));
    ASSERT_TRUE(eventually([&] { return position(rev2) > kSeek + kRate / 10; }));
}

// While a control thread holds the lock (sound::lock), a callback in the render takes its
// stream out of the graph: the render goes on, and the control threads find it gone.
TEST_P(Rendered, WhatACallbackTakesOutWhileTheLockIsHeldIsGoneForTheControlThreads)
{
    Deck d(GetParam());
    ASSERT_TRUE(d.open());
    ASSERT_TRUE(d.play(rampStream(kFrames)));
    std::atomic<bool> fired{false}, heldUp{false};
    const std::int64_t at = position(d.rev) + kRate / 2;
    const Handle once = sound::setSync(d.rev, sound::SyncType::Position, at * 4,
                                       [&](Handle, Handle s, std::int64_t) {
                                           sound::mixerRemove(s);
                                           sound::freeStream(s);
                                           fired = true;
                                       }, true);
    ASSERT_NE(once, 0u);
    std::thread holder([&] {
        sound::lock(d.deck, true);
        if (!eventually([&] { return fired.load(); }, 10s)) heldUp = true;
        sound::lock(d.deck, false);
    });
    holder.join();
    EXPECT_FALSE(heldUp.load()) << "the render waited for the lock";
    // once the callback that fired is over (the output has rendered on since)
    const std::int64_t o = position(d.out);
    ASSERT_TRUE(eventually([&] { return position(d.out) > o + kRate / 10; }));
    EXPECT_EQ(sound::kindOf(once), sound::Kind::None);
    EXPECT_EQ(sound::kindOf(d.rev), sound::Kind::None);
    EXPECT_EQ(sound::kindOf(d.dec), sound::Kind::None);
    EXPECT_EQ(sound::kindOf(d.tap), sound::Kind::None);
    EXPECT_TRUE(sound::mixerSources(d.deck).empty());
    sound::Graph::instance().drainReaper();
    EXPECT_GE(position(d.out), 0);
}

// The render is held inside a deck's source, in the middle of the mixer's work on its slot,
// while a control thread takes that source out, frees it and puts other sources in and out
// of the same mixer: the slot, the stream and its tap stay whole until the callback has let
// go of them (a sanitizer run sees any early free), and the deck plays its new source.
TEST_P(Rendered, ASourceTakenOutDuringACallbackIsFreedOnlyOnceTheCallbackLetsGo)
{
    Deck d(GetParam());
    ASSERT_TRUE(d.open());
    ASSERT_TRUE(d.play(rampStream(kFrames)));
    ASSERT_TRUE(d.holdRender());
    Handle next = 0;
    ASSERT_TRUE(d.returnsWhileHeld([&] {
        ASSERT_TRUE(sound::mixerRemove(d.rev));
        ASSERT_TRUE(sound::freeStream(d.rev));
        for (int i = 0; i < 20; ++i) {  // slots made and dropped while the old one is in use
            const Handle s = rampStream(kRate);
            ASSERT_TRUE(sound::mixerAdd(d.deck, s, sound::NoRampIn));
            ASSERT_TRUE(sound::mixerRemove(s));
            ASSERT_TRUE(sound::freeStream(s));
        }
        next = rampStream(kFrames);
        ASSERT_TRUE(sound::setPosition(next, kSeek * 4));
        ASSERT_TRUE(sound::mixerAdd(d.deck, next, sound::NoRampIn));
        EXPECT_EQ(sound::mixerSources(d.deck), std::vector<Handle>{next});
    })) << "the calls waited for the render";
    ASSERT_NE(next, 0u);
    ASSERT_TRUE(eventually([&] { return position(next) > kSeek + kRate / 10; }));
    EXPECT_EQ(sound::kindOf(d.rev), sound::Kind::None);
    EXPECT_EQ(sound::kindOf(d.tap), sound::Kind::None);
    EXPECT_EQ(sound::mixerSources(d.deck), std::vector<Handle>{next});
    sound::Graph::instance().drainReaper();
}

// An echo's tail rings on the rendered deck; a reset hands the render a cleared kernel: the
// block after it is silent, and the echo keeps its parameters.
TEST_P(Rendered, AnEffectResetGivesTheRenderAClearedBuffer)
{
    // noise for half a second, then silence; the echo, wet only, repeats it 0.3 s later
    Deck d(GetParam());
    ASSERT_TRUE(d.open());
    std::uint32_t x = 12345;
    ASSERT_TRUE(d.play(memoryStream(kFrames, kRate, [&](int i, int) {
        x = x * 1664525u + 1013904223u;
        return i < kRate / 2 ? int(x >> 20) - 2048 : 0;
    })));
    ASSERT_TRUE(d.holdRender());
    ASSERT_TRUE(sound::setPosition(d.rev, 0));
    const Handle echo = sound::addFx(d.rev, sound::FxType::Echo, 4);  // ahead of the tap
    ASSERT_NE(echo, 0u);
    ASSERT_TRUE(sound::setFxParams(echo, sound::EchoParams{0.0f, 1.0f, 0.3f, -1}));
    const std::int64_t mark = d.frames.load();
    d.letGo();
    // held where the tail rings: past the noise, before its echo is over
    ASSERT_TRUE(d.holdRender(mark + kRate * 6 / 10));
    d.loud = 0;
    ASSERT_TRUE(d.returnsWhileHeld([&] { EXPECT_TRUE(sound::resetFx(echo)); }));
    const std::int64_t after = d.frames.load();
    ASSERT_TRUE(eventually([&] { return d.frames.load() > after + kRate / 2; }));
    EXPECT_EQ(d.loud.load(), 0) << "what the echo heard before the reset came back";
    sound::EchoParams p;
    ASSERT_TRUE(sound::getFxParams(echo, p));
    EXPECT_EQ(p.wetMix, 1.0f);
    EXPECT_FLOAT_EQ(p.delay, 0.3f);

    // without a reset the same place rings
    ASSERT_TRUE(d.holdRender(d.frames.load()));
    ASSERT_TRUE(sound::setPosition(d.rev, 0));
    const std::int64_t again = d.frames.load();
    d.letGo();
    ASSERT_TRUE(d.holdRender(again + kRate * 6 / 10));
    d.loud = 0;
    d.letGo();
    const std::int64_t ringing = d.frames.load();
    ASSERT_TRUE(eventually([&] { return d.frames.load() > ringing + kRate / 10; }));
    EXPECT_GT(d.loud.load(), 0);
}

// A deck seeks right after its file loaded, far ahead of what a decoder going in order from
// the start has (WMA): what the device plays from the seek on is silence at the target, the
// position held, and then the file from its target on.
TEST_P(Rendered, ASeekRightAfterALoadSoundsFromItsTarget)
{
    QTemporaryDir dir;
    const std::string path = make(dir, "long.wma", stereoSignal(kRate, 300), {"-c:a", "wmav2"});
    ASSERT_FALSE(path.empty());
    const std::vector<std::int16_t> whole = wholeDecode(path);
    ASSERT_FALSE(whole.empty());
    const std::int64_t target = std::int64_t(whole.size() / 2) - 10 * kRate;
    Deck d(GetParam());
    ASSERT_TRUE(d.open());
    // what the device takes of the reverse stream, with its position after each block
    struct Block {
        std::int64_t at = 0, frames = 0, posAfter = 0;
    };
    // room for 20 s: the silence lasts as long as the decoder takes to reach the target (about a
    // second here, several under a sanitizer); the capture ends a second into the file
    std::vector<float> heard(std::size_t(kRate) * 20 * 2);
    std::vector<Block> blocks(65536);
    std::atomic<std::size_t> nHeard{0}, nBlocks{0};
    std::atomic<std::int64_t> firstLoud{-1};
    std::atomic<bool> armed{false};
    const Handle dec = sound::openFile(path);
    ASSERT_NE(dec, 0u);
    ASSERT_TRUE(d.play(dec));
    const Handle tap = sound::setDsp(
        d.rev,
        [&](Handle, Handle, float* f, int n) {
            if (!armed.load()) return;
            const std::size_t at = nHeard.load(), b = nBlocks.load();
            const std::size_t k = std::min(std::size_t(n), heard.size() / 2 - at);
            if (b >= blocks.size() || k == 0) return;
            std::copy(f, f + 2 * k, heard.begin() + std::ptrdiff_t(2 * at));
            const std::int64_t pos = sound::getPosition(d.rev) / 4;
            // the file heard again once the seek took effect
            if (pos >= target && firstLoud.load() < 0)
                for (std::size_t i = 0; i < 2 * k; ++i)
                    if (f[i] != 0.0f) {
                        firstLoud = std::int64_t(at + i / 2);
                        break;
                    }
            blocks[b] = Block{std::int64_t(at), std::int64_t(k), pos};
            nHeard = at + k;
            nBlocks = b + 1;
        },
        -20);
    ASSERT_NE(tap, 0u);
    armed = true;
    ASSERT_TRUE(sound::setPosition(d.rev, target * 4));
    ASSERT_TRUE(eventually(
        [&] {
            const std::int64_t loud = firstLoud.load();
            return nHeard.load() >= heard.size() / 2 || (loud >= 0 && std::int64_t(nHeard.load()) >= loud + kRate);
        },
        60s));
    armed = false;
    ASSERT_TRUE(d.holdRender(d.frames.load()));  // the tap is done with what it wrote
    d.letGo();
    sound::removeDsp(d.rev, tap);
    // the blocks before the seek took effect end below the target; from the first that ends at
    // or past it: silence while the position stays at the target, then the file from there
    std::size_t b = 0;
    while (b < nBlocks.load() && blocks[b].posAfter < target) ++b;
    ASSERT_LT(b, nBlocks.load());
    std::int64_t silentFrames = 0, wrongPositions = 0, first = -1;
    for (; b < nBlocks.load() && first < 0; ++b) {
        const Block& k = blocks[b];
        for (std::int64_t i = 0; i < k.frames && first < 0; ++i)
            if (heard[std::size_t(k.at + i) * 2] != 0.0f || heard[std::size_t(k.at + i) * 2 + 1] != 0.0f)
                first = k.at + i;
            else ++silentFrames;
        if (first < 0) wrongPositions += k.posAfter != target;
    }
    ASSERT_GE(first, 0) << "no sound";
    EXPECT_EQ(wrongPositions, 0) << "while silent the deck stays at its target";
    std::int64_t wrong = 0;
    for (std::int64_t i = 0; first + i < std::int64_t(nHeard.load()); ++i)
        for (int c = 0; c < 2; ++c)
            wrong +=
                std::lround(heard[std::size_t(first + i) * 2 + c] * 32768.0f) != whole[std::size_t(target + i) * 2 + c];
    EXPECT_EQ(wrong, 0) << "the file from its target on";
    RecordProperty("silent_frames", std::to_string(silentFrames));
    std::printf("%s: %lld frames of silence after the seek, then the file from its target\n",
                deviceName(GetParam()).c_str(), static_cast<long long>(silentFrames));
}

INSTANTIATE_TEST_SUITE_P(Devices, Rendered, ::testing::Values(Device::NoSound, Device::Jack),
                         [](const auto& i) { return deviceName(i.param); });

}  // namespace
