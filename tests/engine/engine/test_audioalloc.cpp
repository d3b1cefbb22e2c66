// No allocation on the audio thread while a deck is loaded, seeked, key-locked, looped and
// unloaded over and over on a running JACK output, the other deck playing with key lock: the
// allocator of the test support ends the test at the first one with its stack, and counts.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/sound/realtime.h"
#include "tests/engine/engine/enginerig.h"
#include "tests/support/jackprobe.h"
#include "tests/support/jackserver.h"
#include "tests/support/rtalloc.h"

using namespace enginerig;

namespace {

constexpr int kRate = 44100;
// a sanitizer build runs several times slower: fewer cycles there
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kCycles = 40;
#else
constexpr int kCycles = 200;
#endif

// Waits until the device's callback ran `periods` more times (at most a second).
void periods(const sound::DeviceRef& device, int periods)
{
    sound::DeviceStats st;
    sound::getDeviceStats(device, st);
    const std::uint64_t until = st.callbacks + std::uint64_t(periods);
    for (int i = 0; i < 1000 && st.callbacks < until; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        sound::getDeviceStats(device, st);
    }
}

TEST(AudioThreadAllocation, NoneInTwoHundredLoadSeekKeyLockLoopUnloadCycles)
{
    ASSERT_TRUE(sound::realTimeChecks()) << "the tests run with OSTREL_RT_CHECKS set";
    JackServer server(kRate, 256);
    ASSERT_TRUE(server.startWhenFree());
    auto probe = JackProbe::open("devA", 4, size_t(kRate));
    ASSERT_TRUE(probe);

    Rig rig(false, true);
    audiobase& e = *rig.engine;
    ASSERT_TRUE(listed(e, {"devA"}));
    useJack(e, 3, "devA", "devA", 0, 1);
    ASSERT_TRUE(e.initasio());
    const sound::DeviceRef device{sound::DeviceApi::Jack, e.soundcfg->asnum[0]};
    sound::DeviceStats before;
    ASSERT_TRUE(sound::getDeviceStats(device, before));

    // deck A plays on with key lock at +4 %; deck B goes through its cycles
    carga& a = rig.deck(1);
    ASSERT_TRUE(rig.load(1, rig.tone("a.wav", kToneA, 600)));
    a.SetDmcSlider(-int(std::lround(a.freq * 1.04)));
    a.setkeylock(true);
    a.Play();
    const QString files[] = {rig.tone("b.wav", kToneB, 120), rig.tone("c.wav", 880, 45)};
    carga& b = rig.deck(2);
    const long allocations = rtalloc::audioAllocations();
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        b.basseqfx->tag[0] = 120.0;  // a tempo, so that a loop of beats can be set
        ASSERT_TRUE(rig.load(2, files[cycle % 2])) << cycle;
        b.Play();
        periods(device, 2);
        b.SetPosition(int64_t(4) * kRate * (1 + cycle % 30));  // seeks in bytes
        periods(device, 2);
        b.setkeylock(cycle % 2 == 0);
        b.SetDmcSlider(-int(std::lround(b.freq * (cycle % 3 == 0 ? 0.97 : 1.02))));
        periods(device, 2);
        b.loop4(0.25);
        ASSERT_TRUE(b.basseqfx->loop) << cycle;
        b.fchangetimerTimer();  // arms the loop's sync
        periods(device, 12);    // the loop of an eighth of a second comes round a few times
        const int64_t at = b.Getposition();
        EXPECT_TRUE(at >= b.syncloop[0] - 4096 && at <= b.syncloop[1] + 4096) << cycle << ": the loop holds the deck";
        b.loopexit();
        b.setkeylock(cycle % 2 != 0);
        periods(device, 2);
        b.Stop();
        b.Unload();
        periods(device, 1);
    }
    EXPECT_EQ(rtalloc::audioAllocations() - allocations, 0);
    sound::DeviceStats after;
    ASSERT_TRUE(sound::getDeviceStats(device, after));
    EXPECT_GT(after.callbacks - before.callbacks, std::uint64_t(kCycles) * 20) << "the output ran all along";
    e.desinit();
}

}  // namespace
