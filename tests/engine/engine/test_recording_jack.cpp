// Recording while the mix plays on JACK: a JACK dummy server of our own (real-time where the
// machine allows it), master and deck A's cue on one device (routing mode 3), the recorder
// pulled in that device's callback at the server's rate. Three takes in a row each hold the
// time they ran of the mix, sound for sound what reached the master ports, at 44.1, 48 and
// 96 kHz; a minute's take at 48 kHz with 128-frame periods, deck A under key lock and deck B
// loading and seeking meanwhile, keeps the callback from ever waiting.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "tests/engine/engine/enginerig.h"
#include "tests/support/jackprobe.h"
#include "tests/support/jackserver.h"
#include "tests/support/wavreader.h"

using namespace enginerig;

namespace {

constexpr int kFileRate = 44100;
constexpr int64_t kGapNews = 8192;  // how long after a glitch its gap may be marked (frames)

// A tone whose level wobbles slowly, never to silence: no two of its periods are alike.
QString wobble(Rig& rig, const QString& name, double hz, double wobbleHz, double seconds = 60)
{
    const QString path = rig.dir.filePath(name);
    deckrig::writeWav(path, kFileRate, int64_t(seconds * kFileRate), [&](int64_t i, int16_t& l, int16_t& r) {
        const double t = double(i) / kFileRate;
        l = r = int16_t(std::lround(12000 * (0.7 + 0.3 * std::sin(2 * M_PI * wobbleHz * t)) *
                                    std::sin(2 * M_PI * hz * t)));
    });
    return path;
}

// normalised correlation of a[from, from + n) with b[from + lag, ...)
double ncorr(const std::vector<float>& a, size_t from, const std::vector<float>& b, int64_t lag, size_t n)
{
    if (int64_t(from) + lag < 0 || size_t(int64_t(from) + lag) + n > b.size() || from + n > a.size()) return 0;
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < n; ++i) {
        const double x = a[from + i], y = b[size_t(int64_t(from + i) + lag)];
        ab += x * y;
        aa += x * x;
        bb += y * y;
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

struct Take {
    QString file;
    // the capture's frame count just before and just after the start and the stop: on a busy
    // machine a start (files, buses) can take longer than the length's bound
    size_t from = 0, fromAfter = 0, to = 0, toAfter = 0;
};

// The take against the master ports, half a second at a time (a quarter second apart), each
// aligned on its own: the worst correlation. A half second whose match lies near a gap of the
// capture is not judged: a cycle the capture missed, a cycle whose sound the program did not
// deliver in time (the server ran it late: what the master ports carried then was not ours),
// or the first cycle after the server told of an xrun (that news comes on a thread of its own,
// some cycles after the glitch). Nor is one that holds the tenth of a second after a press of
// PLAY (`plays`, in frames of the capture): the master fades a starting deck in over 128
// frames, the recording takes the deck before that fade. Take and master run on one clock: past the first half
// second the lag is looked for near the last one, and farther only after a gap.
struct Match {
    double worst = 1;
    int judged = 0, windows = 0;
};

Match match(const std::vector<float>& take, const std::vector<float>& capture, const std::vector<size_t>& gaps,
            int64_t near, int rate, const std::vector<size_t>& plays = {})
{
    Match m;
    const size_t w = size_t(rate) / 2;
    std::vector<size_t> windows;
    for (size_t at = 0; at + w <= take.size(); at += w / 2) windows.push_back(at);
    if (take.size() > w) windows.push_back(take.size() - w);
    m.windows = int(windows.size());
    int64_t lag = near;
    auto within = [](const std::vector<size_t>& marks, int64_t from, int64_t to) {
        return std::any_of(marks.begin(), marks.end(), [&](size_t g) { return int64_t(g) > from && int64_t(g) < to; });
    };
    int shown = 0;
    for (size_t i = 0; i < windows.size(); ++i) {
        const size_t at = windows[i];
        const int64_t from0 = int64_t(at) + lag;
        const bool gapBefore = i > 0 && within(gaps, from0 - int64_t(w), from0 + int64_t(w) + kGapNews);
        const int64_t reach = i == 0 ? rate / 2 : gapBefore ? 4096 : 64;
        double best = -2;
        int64_t found = lag;
        for (int64_t l = lag - reach; l <= lag + reach; ++l) {
            const double c = ncorr(take, at, capture, l, w);
            if (c > best) {
                best = c;
                found = l;
            }
        }
        lag = found;
        const int64_t from = int64_t(at) + lag, to = from + int64_t(w);
        if (within(gaps, from, to + kGapNews) || within(plays, from - rate / 10, to)) continue;
        if (best < 0.99 && shown++ < 5)
            std::printf("  half second at %.2f s of the take: correlation %.4f at lag %lld\n", double(at) / rate, best,
                        static_cast<long long>(lag));
        m.worst = std::min(m.worst, best);
        ++m.judged;
    }
    return m;
}

std::vector<float> leftOf(const testsupport::Wav& w)
{
    const size_t frames = w.samples.size() / 2;
    std::vector<float> left(frames);
    for (size_t i = 0; i < frames; ++i) left[i] = float(w.samples[2 * i]) / 32768.0f;
    return left;
}

// the longest run of frames with nothing on either side
size_t longestSilence(const testsupport::Wav& w)
{
    size_t run = 0, longest = 0;
    for (size_t i = 0; i < w.samples.size() / 2; ++i) {
        const bool quiet = std::abs(w.samples[2 * i]) <= 16 && std::abs(w.samples[2 * i + 1]) <= 16;
        run = quiet ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

}  // namespace

class RecordingOnJack : public ::testing::TestWithParam<int> {};

TEST_P(RecordingOnJack, ThreeTakesInARowEachHoldWhatTheMasterPlayed)
{
    const int rate = GetParam();
    constexpr size_t kPeriod = 256;  // the server's
    constexpr double kTakeSeconds = 3;
    JackServer server(rate, int(kPeriod));
    ASSERT_TRUE(server.startWhenFree());
    std::printf("server at %d Hz, %s\n", rate, server.realTime() ? "real-time" : "not real-time");
    auto probe = JackProbe::open("devA", 4, size_t(rate) * 40);
    ASSERT_TRUE(probe);

    Rig rig(false);
    audiobase& e = *rig.engine;
    ASSERT_TRUE(listed(e, {"devA"}));
    useJack(e, 3, "devA", "devA", 0, 1);
    ASSERT_TRUE(e.initasio());
    ASSERT_TRUE(rig.load(1, wobble(rig, "a.wav", kToneA, 0.7)));
    ASSERT_TRUE(rig.load(2, wobble(rig, "b.wav", kToneB, 1.3)));
    rig.deck(1).Play();
    rig.deck(2).Play();
    probe->restart();
    while (probe->frames() < size_t(rate / 2)) std::this_thread::sleep_for(std::chrono::milliseconds(10));

    std::vector<Take> takes;
    for (int k = 0; k < 3; ++k) {
        Take t;
        t.file = rig.dir.filePath(QStringLiteral("take%1.wav").arg(k));
        t.from = probe->frames();
        e.graba(t.file, 1);
        t.fromAfter = probe->frames();
        ASSERT_TRUE(e.grabando);
        // stopped once the master has played 3 s
        while (probe->frames() < t.from + size_t(kTakeSeconds * rate))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        t.to = probe->frames();
        e.graba(QString(), 0);
        t.toAfter = probe->frames();
        EXPECT_FALSE(e.grabando);
        takes.push_back(t);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const size_t captured = probe->frames();
    const std::vector<size_t> gaps = probe->gaps(sound::jackMissedCycles());
    e.desinit();
    const std::vector<float> master(probe->channel(0).begin(), probe->channel(0).begin() + std::ptrdiff_t(captured));

    int judgedTakes = 0;
    for (size_t k = 0; k < takes.size(); ++k) {
        const Take& t = takes[k];
        const testsupport::Wav w = testsupport::readWav(t.file);
        ASSERT_EQ(w.channels, 2) << "take " << k;
        ASSERT_EQ(w.rate, rate) << "take " << k;
        const size_t frames = w.samples.size() / 2;
        // what the master played meanwhile; a cycle the server ran without the capture may or
        // may not have been one of ours, so each widens the bound by its length
        const auto missed = std::count_if(gaps.begin(), gaps.end(), [&](size_t g) { return g > t.from && g <= t.toAfter; });
        const double seconds = double(frames) / rate;
        // played at least while both calls were done, at most from the first's call to the second's end
        const double playedLeast = double(t.to - t.fromAfter) / rate, playedMost = double(t.toAfter - t.from) / rate;
        const double bound = 0.020 + double(missed) * double(kPeriod) / rate;
        const size_t longest = longestSilence(w);
        const Match m = match(leftOf(w), master, gaps, int64_t(t.from), rate);
        std::printf("take %zu: %.4f s recorded, %.4f to %.4f s played between start and stop; correlation %.4f at "
                    "worst over %d half seconds; longest silent run %zu frames; %lld cycles the capture missed\n",
                    k, seconds, playedLeast, playedMost, m.worst, m.judged, longest, static_cast<long long>(missed));
        EXPECT_GE(seconds, playedLeast - bound) << "take " << k;
        EXPECT_LE(seconds, playedMost + bound) << "take " << k;
        EXPECT_LT(longest, size_t(64 * rate / kFileRate)) << "take " << k;
        // a capture that missed more than a tenth of the take's cycles is the machine's: not judged
        if (double(missed) * double(kPeriod) > 0.1 * kTakeSeconds * rate || m.judged < 1) continue;
        ++judgedTakes;
        EXPECT_GE(m.worst, 0.99) << "take " << k;
    }
    if (judgedTakes == 0) GTEST_SKIP() << "the capture missed too much of every take to judge one at " << rate << " Hz";
}

INSTANTIATE_TEST_SUITE_P(Rates, RecordingOnJack, ::testing::Values(44100, 48000, 96000),
                         [](const auto& info) { return std::to_string(info.param); });

// A minute's take at 48 kHz in 128-frame periods while deck A plays under key lock, 2 % fast,
// and deck B loads, plays and seeks again and again: the JACK callback never waits to render
// (no other audio thread renders: the recorder is pulled in that callback, the no-sound clock
// never runs) and the file says 48,000 Hz. The take holds the mix: against what the master
// mixer rendered (a tap on it, whatever the machine does), and against what reached the master
// ports over every half second the capture saw on time.
TEST(RecordingOnJackLong, AMinuteTakeWhileDeckBLoadsAndSeeksNeverMakesTheCallbackWait)
{
    constexpr int kRate = 48000, kPeriod = 128;
    constexpr double kTakeSeconds = 60;
    JackServer server(kRate, kPeriod);
    ASSERT_TRUE(server.startWhenFree());
    std::printf("server at %d Hz, %d frames, %s\n", kRate, kPeriod, server.realTime() ? "real-time" : "not real-time");
    auto probe = JackProbe::open("devA", 4, size_t(kRate) * size_t(kTakeSeconds + 10));
    ASSERT_TRUE(probe);

    Rig rig(false, true);
    audiobase& e = *rig.engine;
    ASSERT_TRUE(listed(e, {"devA"}));
    useJack(e, 3, "devA", "devA", 0, 1);
    ASSERT_TRUE(e.initasio());
    const sound::DeviceRef dev{sound::DeviceApi::Jack, e.soundcfg->asnum[0]}, none{sound::DeviceApi::NoSound, 0};
    // what the master mixer renders, its left side, from the callback (no allocation there)
    static std::vector<float> rendered(size_t(kRate) * size_t(kTakeSeconds + 20));
    static std::atomic<size_t> renderedFrames{0};
    ASSERT_NE(sound::setDsp(e.Master,
                            [](sound::Handle, sound::Handle, float* f, int k) {
                                size_t n = renderedFrames.load(std::memory_order_relaxed);
                                for (int i = 0; i < k && n < rendered.size(); ++i) rendered[n++] = f[2 * i];
                                renderedFrames.store(n, std::memory_order_release);
                            },
                            0),
              0u);
    ASSERT_TRUE(rig.load(1, wobble(rig, "a.wav", kToneA, 0.7, 90)));
    carga& a = rig.deck(1);
    a.SetDmcSlider(-int(std::lround(a.freq * 1.02)));
    a.setkeylock(true);
    a.Play();
    // deck B restarts mid-take: its recording bus starts again at the cushion to the frame, not
    // to the fraction of one, so its tones stay low enough for a frame not to count
    const QStringList bs{wobble(rig, "b1.wav", 330, 1.3), wobble(rig, "b2.wav", 440, 0.9),
                         wobble(rig, "b3.wav", 620, 2.1)};
    probe->restart();
    while (probe->frames() < size_t(kRate / 2)) std::this_thread::sleep_for(std::chrono::milliseconds(10));

    const QString file = rig.dir.filePath(QStringLiteral("minute.wav"));
    sound::DeviceStats dev0, dev1, clock0, clock1;
    ASSERT_TRUE(sound::getDeviceStats(dev, dev0));
    ASSERT_TRUE(sound::getDeviceStats(none, clock0));
    Take t;
    t.file = file;
    t.from = probe->frames();
    const size_t renderedFrom = renderedFrames.load();
    e.graba(file, 1);
    t.fromAfter = probe->frames();
    ASSERT_TRUE(e.grabando);
    int cycles = 0;
    carga& b = rig.deck(2);
    std::vector<size_t> plays, playsRendered;  // where deck B was started, in the capture and the render
    while (probe->frames() < t.from + size_t(kTakeSeconds * kRate)) {
        ASSERT_TRUE(rig.load(2, bs[cycles % bs.size()]));
        plays.push_back(probe->frames());
        playsRendered.push_back(renderedFrames.load() - renderedFrom);
        b.Play();
        for (int k = 1; k <= 3 && probe->frames() < t.from + size_t(kTakeSeconds * kRate); ++k) {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            b.SetPosition(int64_t(double(b.basseqfx->length) * k / 4) & ~int64_t(3));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        b.Unload();
        ++cycles;
    }
    t.to = probe->frames();
    e.graba(QString(), 0);
    t.toAfter = probe->frames();
    ASSERT_TRUE(sound::getDeviceStats(dev, dev1));
    ASSERT_TRUE(sound::getDeviceStats(none, clock1));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const size_t captured = probe->frames();
    const std::vector<size_t> gaps = probe->gaps(sound::jackMissedCycles());
    e.desinit();

    const testsupport::Wav w = testsupport::readWav(file);
    ASSERT_EQ(w.channels, 2);
    EXPECT_EQ(w.rate, kRate);
    const std::vector<float> take = leftOf(w);
    const double seconds = double(take.size()) / kRate;
    const std::uint64_t waits = dev1.renderWaits - dev0.renderWaits, clock = clock1.callbacks - clock0.callbacks;
    std::printf("%.2f s recorded in %d load cycles of deck B; %llu callbacks, %llu waited to render (longest wait of "
                "the device's life %.3f ms), %llu late; no-sound clock periods %llu\n",
                seconds, cycles, (unsigned long long)(dev1.callbacks - dev0.callbacks), (unsigned long long)waits,
                dev1.longestRenderWait * 1e3, (unsigned long long)(dev1.lateCallbacks - dev0.lateCallbacks),
                (unsigned long long)clock);
    EXPECT_EQ(waits, 0u);
    EXPECT_EQ(clock, 0u);
    EXPECT_GE(seconds, double(t.to - t.fromAfter) / kRate - 0.05);

    // against the render: every half second but those after a start of deck B
    const std::vector<float> master(rendered.begin() + std::ptrdiff_t(renderedFrom),
                                    rendered.begin() + std::ptrdiff_t(renderedFrames.load()));
    const Match inside = match(take, master, {}, 0, kRate, playsRendered);
    std::printf("against the master mixer's render: correlation %.4f at worst over %d of %d half seconds\n",
                inside.worst, inside.judged, inside.windows);
    EXPECT_GE(inside.judged * 4, inside.windows);  // about half the half seconds hold a press of PLAY
    EXPECT_GE(inside.worst, 0.99);

    // against the master ports, where the capture saw them on time
    const std::vector<float> ports(probe->channel(0).begin(), probe->channel(0).begin() + std::ptrdiff_t(captured));
    const Match m = match(take, ports, gaps, int64_t(t.from), kRate, plays);
    std::printf("against the master ports: correlation %.4f at worst over %d of %d half seconds seen on time (%zu "
                "gaps in the capture)\n",
                m.worst, m.judged, m.windows, gaps.size());
    if (m.judged * 2 < m.windows)
        GTEST_SKIP() << "the capture missed too much to judge the take at the ports: " << m.judged << " of "
                     << m.windows << " half seconds seen on time, " << gaps.size() << " gaps";
    EXPECT_GE(m.worst, 0.99);
}
