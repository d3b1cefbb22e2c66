// The mix at the server's rate, whatever the file's: on JACK dummy servers of our own
// (real-time where the machine allows it) at 44.1, 48 and 96 kHz, a 1 kHz file keeps its
// pitch, and a loop's passes last its length in the file scaled by the two rates. Judged only
// over what the capture saw on time: a cycle the server ran without the capture (or after an
// xrun) cuts the span it lies in.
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

using namespace enginerig;

namespace {

constexpr int kFileRate = 44100;
constexpr int64_t kGapNews = 8192;  // how long after a glitch its gap may be marked (frames)

struct Span {
    size_t from = 0, to = 0;
};

// The longest stretch of [from, to) that no gap of the capture touches: a glitch lies at most
// kGapNews frames before the gap that tells of it.
Span longestOnTime(const std::vector<size_t>& gaps, size_t from, size_t to)
{
    std::vector<size_t> cuts;
    for (size_t g : gaps)
        if (g > from && g < to + size_t(kGapNews)) cuts.push_back(g);
    std::sort(cuts.begin(), cuts.end());
    Span best;
    size_t a = from;
    for (size_t i = 0; i <= cuts.size(); ++i) {
        const size_t end = i < cuts.size() ? std::min(to, cuts[i] > size_t(kGapNews) ? cuts[i] - size_t(kGapNews) : 0) : to;
        if (end > a && end - a > best.to - best.from) best = {a, end};
        if (i < cuts.size()) a = std::max(a, cuts[i]);
    }
    return best;
}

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

// An engine on a server of its own, master of routing mode 3 captured by the device's probe.
struct JackMix {
    explicit JackMix(int rate, int period = 256) : server(rate, period) {}
    bool start()
    {
        if (!server.startWhenFree()) return false;
        std::printf("server at %d Hz, %s\n", server.rate(), server.realTime() ? "real-time" : "not real-time");
        probe = JackProbe::open("devA", 4, size_t(server.rate()) * 30);
        if (!probe) return false;
        if (!listed(*rig.engine, {"devA"})) return false;
        useJack(*rig.engine, 3, "devA", "devA", 0, 1);
        return rig.engine->initasio();
    }
    // the master's left channel from now on, once `seconds` more of it came in
    std::vector<float> capture(double seconds, std::vector<size_t>& gaps)
    {
        probe->restart();
        const auto want = size_t(seconds * server.rate());
        while (probe->frames() < want) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const size_t n = probe->frames();
        gaps = probe->gaps(sound::jackMissedCycles());
        return {probe->channel(0).begin(), probe->channel(0).begin() + std::ptrdiff_t(n)};
    }

    JackServer server;
    Rig rig{false};
    std::unique_ptr<JackProbe> probe;
};

class RatesOnJack : public ::testing::TestWithParam<int> {};

// A 1 kHz file plays 1000.0 Hz, within 0.1 Hz, measured over the longest second or more the
// capture saw on time.
TEST_P(RatesOnJack, AThousandHertzFilePlaysAThousandHertz)
{
    const int rate = GetParam();
    JackMix mix(rate);
    ASSERT_TRUE(mix.start());
    Rig& rig = mix.rig;
    ASSERT_TRUE(rig.load(1, rig.tone("k.wav", 1000, 20)));
    rig.deck(1).Play();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (int attempt = 0;; ++attempt) {
        std::vector<size_t> gaps;
        const std::vector<float> x = mix.capture(5, gaps);
        const Span s = longestOnTime(gaps, size_t(rate) / 4, x.size());
        const double seconds = double(s.to - s.from) / rate;
        if (seconds < 1) {
            if (attempt < 3) continue;
            rig.engine->desinit();
            GTEST_SKIP() << "the capture saw no second on time: longest " << seconds << " s, " << gaps.size() << " gaps";
        }
        const double hz = toneHz(x, s.from, s.to, rate);
        std::printf("%d Hz server: %.4f Hz over %.2f s seen on time\n", rate, hz, seconds);
        EXPECT_NEAR(hz, 1000.0, 0.1);
        break;
    }
    rig.engine->desinit();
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
// within 2 frames, over every pair of passes the capture saw on time.
TEST_P(LoopsOnJack, ALoopsPassesLastItsLengthAtTheServersRate)
{
    const int rate = GetParam();
    JackMix mix(rate);
    ASSERT_TRUE(mix.start());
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

    const auto p = size_t(std::lround(period));
    const size_t w = 4096;
    for (int attempt = 0;; ++attempt) {
        std::vector<size_t> gaps;
        const std::vector<float> x = mix.capture(4, gaps);
        int judged = 0;
        double worst = 0;
        for (size_t at = 0; at + p + w + 32 < x.size(); at += p) {
            // both windows and the frames between them on time
            if (std::any_of(gaps.begin(), gaps.end(),
                            [&](size_t g) { return g + size_t(kGapNews) > at && g < at + p + w + 32; }))
                continue;
            double best = -2;
            size_t lag = 0;
            for (size_t l = p - 20; l <= p + 20; ++l)
                if (const double c = selfCorr(x, at, at + l, w); c > best) {
                    best = c;
                    lag = l;
                }
            ASSERT_GT(best, 0.5) << "pass at " << at << ": no repeat near " << period << " frames";
            worst = std::max(worst, std::abs(double(lag) - period));
            EXPECT_NEAR(double(lag), period, 2.0) << "pass at " << at;
            ++judged;
        }
        if (judged < 3) {
            if (attempt < 3) continue;
            rig.engine->desinit();
            GTEST_SKIP() << "the capture saw fewer than 3 passes on time: " << judged << ", " << gaps.size() << " gaps";
        }
        std::printf("%d Hz server: loop of %lld file frames, %.2f server frames; %d passes judged, worst off by %.2f\n",
                    rate, static_cast<long long>(length), period, judged, worst);
        break;
    }
    rig.engine->desinit();
}

INSTANTIATE_TEST_SUITE_P(Rates, LoopsOnJack, ::testing::Values(44100, 48000),
                         [](const auto& info) { return std::to_string(info.param); });

}  // namespace
