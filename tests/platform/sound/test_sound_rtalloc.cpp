// Renders as an audio thread does them, with every allocation made on that thread counted:
// freshly built chains and a source taken out of its mixer in the middle of a render make none.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/sound/realtime.h"
#include "platform/sound/sound.h"
#include "tests/platform/sound/soundfixtures.h"
#include "tests/support/rtalloc.h"

namespace {

using sound::Handle;

// frames rendered as an audio thread, in 256-frame periods; the allocations made meanwhile
long allocationsWhileRendering(Handle mixer, int periods)
{
    std::vector<float> out(256 * 2);
    rtalloc::AllowOnAudioThread counted;  // counted here, not ended at the first
    const long before = rtalloc::audioAllocations();
    sound::renderingInRealTime = true;
    for (int i = 0; i < periods; ++i) sound::renderFloat(mixer, out.data(), 256);
    sound::renderingInRealTime = false;
    return rtalloc::audioAllocations() - before;
}

struct Chain {
    Handle mixer = 0, decoder = 0, top = 0;
};

// a deck's chain: decoder, reverse stream, effects on it, maybe a tempo stream, in a mixer
Chain deckChain(bool tempo)
{
    Chain c;
    c.mixer = sound::createMixer(44100, 2, sound::Decode | sound::NonStop);
    c.decoder = soundtest::memoryStream(44100 * 4, 44100, [](int i, int ch) { return (i * 37 + ch * 1000) % 20000; });
    c.top = sound::createReverse(c.decoder, 0.1, sound::Decode | sound::FreeSource);
    sound::addFx(c.top, sound::FxType::PeakEq, 5);
    sound::setFxParams(sound::addFx(c.top, sound::FxType::Echo, 4), sound::EchoParams{1, 0.5f, 0.25f, -1});
    sound::mixerAdd(c.mixer, c.top, sound::NoRampIn | sound::Buffered);
    if (tempo) {
        const Handle t = sound::createTempo(c.top, sound::Decode | sound::TakePlace);
        sound::setAttribute(t, sound::Attribute::Tempo, 4.0f);
        c.top = t;
    }
    return c;
}

struct RenderCase {
    std::string name;
    bool tempo;
    std::function<void(const Chain&)> before;  // what a control thread does before the renders
    bool toTheEnd = false;                     // the renders reach the end of the source
};

class AudioThreadRender : public ::testing::TestWithParam<RenderCase> {};

TEST_P(AudioThreadRender, AllocatesNothing)
{
    const RenderCase& c = GetParam();
    const Chain chain = deckChain(c.tempo);
    ASSERT_NE(chain.top, 0u);
    if (c.before) c.before(chain);
    EXPECT_EQ(allocationsWhileRendering(chain.mixer, 40), 0);
    if (c.toTheEnd) {
        EXPECT_EQ(sound::getPosition(chain.top), sound::getLength(chain.top));
    }
    sound::freeAll();
}

INSTANTIATE_TEST_SUITE_P(
    Chains, AudioThreadRender,
    ::testing::Values(
        RenderCase{"FreshReverseStream", false, {}}, RenderCase{"FreshTempoStream", true, {}},
        // four seconds at the fastest tempo end within the renders, and the stretcher is drained
        RenderCase{"TempoStreamToItsEndAtItsFastest", true,
                   [](const Chain& c) { sound::setAttribute(c.top, sound::Attribute::Tempo, 5000.0f); }, true},
        RenderCase{"EffectsReset", false, [](const Chain& c) { sound::resetProcessors(c.top); }},
        RenderCase{"SourceTakenOutByASync", false,
                   [](const Chain& c) {
                       sound::setSync(c.top, sound::SyncType::Position, 4 * 3000,
                                      [](Handle, Handle s, std::int64_t) { sound::mixerRemove(s); }, true);
                   }}),
    [](const ::testing::TestParamInfo<RenderCase>& i) { return i.param.name; });

}  // namespace

namespace {

// what a careless callback does: 4000 bytes taken on the audio thread (called by name, so
// that no compiler leaves the allocation out)
[[gnu::noinline]] void allocateAsAnAudioThread()
{
    sound::renderingInRealTime = true;
    void* block = ::operator new(4000);
    sound::renderingInRealTime = false;
    ::operator delete(block);
}

TEST(AudioThreadAllocation, EndsTheTestWithTheStackUnlessAllowed)
{
    ASSERT_TRUE(sound::realTimeChecks()) << "the tests run with OSTREL_RT_CHECKS set";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(allocateAsAnAudioThread(),
                 "real-time rule broken on an audio thread: allocating 4000 bytes(.|\n)*allocateAsAnAudioThread");
    const long before = rtalloc::audioAllocations();
    {
        rtalloc::AllowOnAudioThread allow;
        allocateAsAnAudioThread();
    }
    EXPECT_EQ(rtalloc::audioAllocations() - before, 1);
    // a control thread allocates freely and is not counted
    std::vector<int> mine(1000);
    EXPECT_EQ(rtalloc::audioAllocations() - before, 1);
}

}  // namespace
