// The mix at the server's rate, whatever the file's: on JACK dummy servers of our own
// (real-time where the machine allows it) at 44.1, 48 and 96 kHz, a 1 kHz file keeps its
// pitch, and a loop's passes last its length in the file scaled by the two rates. Judged by
// the machine gauge's rule (tests/support/periodjudge.h): only what the capture saw on time
// while the gauge was on time is read; an overrun of the program's own fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <thread>

#include "tests/engine/engine/enginerig.h"
#include "tests/support/jackprobe.h"
#include "tests/support/jackserver.h"
#include "tests/support/machinegauge.h"
#include "tests/support/periodjudge.h"
#include "tests/support/probejudge.h"

using namespace enginerig;

namespace {

constexpr int kFileRate = 44100;
constexpr int64_t kGapNews = 8192;  // how long after a glitch its gap may be marked (frames)

// The frequency of a clean tone over x[from, to): its rising zero crossings, each placed
// between its two samples, first to last.
double toneHz(const std::vector<float>& x, size_t from, size_t to, int rate)
{
    double first = -1, last = -1;
    long n = 0;
    for (size_t i = from + 1; i < to; ++i) {
        if (x[i - 1] < 0 && x[i] >= 0) {
            const double at = double(i - 1) + double(-x[i - 1]) / double(x[i] - x[i - 1]);
            if (first < 0) first = at;
            last = at;
            ++n;
        }
    }
    return n > 1 ? double(n - 1) * rate / (last - first) : 0;
}

// A period of 5.33 ms at 96 kHz, as at 48 kHz in 256 frames: on a virtual machine even a bare
// client misses 2.67 ms periods all the time.
int periodAt(int rate) { return rate > 48000 ? 512 : 256; }

// An engine on a server of its own, master of routing mode 3 captured by the device's probe,
// with the machine gauge beside it.
struct JackMix {
    explicit JackMix(int rate) : period(periodAt(rate)), server(rate, period) {}
    bool start()
    {
        if (!gauge.start(MachineGauge::tempLog("rates"), &why, server.rate(), period)) return false;
        if (!server.startWhenFree()) return (why = "the JACK server did not start"), false;
        std::printf("server at %d Hz, %s\n", server.rate(), server.realTime() ? "real-time" : "not real-time");
        probe = JackProbe::open("devA", 4, size_t(server.rate()) * 30);
        if (!probe) return false;
        if (!listed(*rig.engine, {"devA"})) return false;
        useJack(*rig.engine, 3, "devA", "devA", 0, 1);
        return rig.engine->initasio();
    }
    // the master's left channel from now on, once `seconds` more of it came in, and what the
    // capture, the gauge and the program went through meanwhile
    std::vector<float> capture(double seconds, periodjudge::Evidence& ev)
    {
        probe->restart();
        const auto want = size_t(seconds * server.rate());
        while (probe->frames() < want) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const size_t n = probe->frames();
        // the gauge writes its log every 100 ms
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        ev = periodjudge::probeEvidence(*probe, gauge, n, period, kGapNews);
        return {probe->channel(0).begin(), probe->channel(0).begin() + std::ptrdiff_t(n)};
    }

    // Runs captures of `seconds` by the rule until `needed` windows were clear (or 30 s passed:
    // the five cases of the binary as a whole stay within its watch): `from`, `length` and
    // `step` place the windows in each capture, `read` gets the capture and each clear
    // window's start.
    template <typename Read>
    periodjudge::Ruling judged(double seconds, size_t from, size_t length, size_t step, int needed,
                               const std::string& what, Read read)
    {
        return periodjudge::runJudged(
            [&] {
                periodjudge::Evidence ev;
                const std::vector<float> x = capture(seconds, ev);
                periodjudge::Tally t;
                t.programLate = ev.programLate;
                t.gaugeLate = ev.gaugeLate;
                for (size_t at = from; at + length <= x.size(); at += step) {
                    const periodjudge::Seen seen = periodjudge::see(int64_t(at), int64_t(at + length), ev);
                    t.count(seen);
                    if (seen == periodjudge::Seen::clear) read(x, at);
                }
                return t;
            },
            needed, periodjudge::retrySeconds(30), what, nullptr);
    }

    int period;
    std::string why;
    MachineGauge gauge;
    JackServer server;
    Rig rig{false};
    std::unique_ptr<JackProbe> probe;
};

class RatesOnJack : public ::testing::TestWithParam<int> {};

// A 1 kHz file plays 1000.0 Hz, within 0.1 Hz, over every quarter second the capture saw on time
// while the gauge was on time (from a quarter second into each capture of 5 s); at least two.
// A period lost or repeated in a quarter second moves its reading by ten hertz or more.
TEST_P(RatesOnJack, AThousandHertzFilePlaysAThousandHertz)
{
    const int rate = GetParam();
    JackMix mix(rate);
    ASSERT_TRUE(mix.start()) << mix.why;
    Rig& rig = mix.rig;
    ASSERT_TRUE(rig.load(1, rig.tone("k.wav", 1000, 60)));
    rig.deck(1).Play();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::vector<double> heard;
    const periodjudge::Ruling r = mix.judged(
        5, size_t(rate) / 4, size_t(rate) / 4, size_t(rate) / 4, 2, "the tone's quarter seconds",
        [&](const std::vector<float>& x, size_t at) { heard.push_back(toneHz(x, at, at + size_t(rate) / 4, rate)); });
    rig.engine->desinit();
    OSTREL_APPLY_RULING(r);
    for (double hz : heard) EXPECT_NEAR(hz, 1000.0, 0.1);
    std::printf("%d Hz server, %d-frame periods: %zu quarter seconds judged, %.4f to %.4f Hz\n", rate, mix.period,
                heard.size(), *std::min_element(heard.begin(), heard.end()),
                *std::max_element(heard.begin(), heard.end()));
}

INSTANTIATE_TEST_SUITE_P(Rates, RatesOnJack, ::testing::Values(44100, 48000, 96000),
                         [](const auto& info) { return std::to_string(info.param); });

// normalised correlation of x[a, a + n) with x[b, b + n)
double selfCorr(const std::vector<float>& x, size_t a, size_t b, size_t n)
{
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < n; ++i) {
        ab += double(x[a + i]) * x[b + i];
        aa += double(x[a + i]) * x[a + i];
        bb += double(x[b + i]) * x[b + i];
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

class LoopsOnJack : public ::testing::TestWithParam<int> {};

// A loop set by hand (in, then out 0.37 s later) on a track of noise: in the capture each
// pass repeats the one before after the loop's length in the file x server rate / file rate,
// within 2 frames, over every pair of passes the capture saw on time while the gauge was on time.
TEST_P(LoopsOnJack, ALoopsPassesLastItsLengthAtTheServersRate)
{
    const int rate = GetParam();
    JackMix mix(rate);
    ASSERT_TRUE(mix.start()) << mix.why;
    Rig& rig = mix.rig;
    const QString noise = rig.dir.filePath("noise.wav");
    std::uint32_t seed = 12345;
    ASSERT_TRUE(deckrig::writeWav(noise, kFileRate, int64_t(30) * kFileRate, [&](int64_t, int16_t& l, int16_t& r) {
        seed = seed * 1664525u + 1013904223u;
        l = r = int16_t(int(seed >> 16) - 32768) / 4;
    }));
    ASSERT_TRUE(rig.load(1, noise));
    carga& d = rig.deck(1);
    d.Play();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    d.loopmenos();
    std::this_thread::sleep_for(std::chrono::milliseconds(370));
    d.loopmas();
    ASSERT_TRUE(d.basseqfx->loop);
    const int64_t length = (d.syncloop[1] - d.syncloop[0]) / 4;
    ASSERT_GT(length, kFileRate / 10);
    const double period = double(length) * rate / kFileRate;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    // each pair of passes (both windows and the frames between them) is one window of the rule
    const auto p = size_t(std::lround(period));
    const size_t w = 4096;
    std::vector<double> offs;
    const periodjudge::Ruling r =
        mix.judged(4, 0, p + w + 32, p, 3, "the loop's passes", [&](const std::vector<float>& x, size_t at) {
            double best = -2;
            size_t lag = 0;
            for (size_t l = p - 20; l <= p + 20; ++l)
                if (const double c = selfCorr(x, at, at + l, w); c > best) {
                    best = c;
                    lag = l;
                }
            // no repeat near the loop's length: a lag far off
            offs.push_back(best > 0.5 ? double(lag) - period : 1e9);
        });
    rig.engine->desinit();
    OSTREL_APPLY_RULING(r);
    double worst = 0;
    for (double off : offs) {
        EXPECT_NEAR(off, 0.0, 2.0) << "a pass's repeat, in frames off the loop's " << period;
        worst = std::max(worst, std::abs(off));
    }
    std::printf("%d Hz server: loop of %lld file frames, %.2f server frames; %zu passes judged, worst off by %.2f\n",
                rate, static_cast<long long>(length), period, offs.size(), worst);
}

INSTANTIATE_TEST_SUITE_P(Rates, LoopsOnJack, ::testing::Values(44100, 48000),
                         [](const auto& info) { return std::to_string(info.param); });

}  // namespace
