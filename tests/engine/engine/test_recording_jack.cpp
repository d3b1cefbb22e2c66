// Recording while the mix plays on JACK: a JACK dummy server of our own (real-time where the
// machine allows it), master and deck A's cue on one device (routing mode 3), the recorder
// pulled in that device's callback at the server's rate. Three takes in a row each hold the
// time they ran of the mix, sound for sound what reached the master ports, at 44.1, 48 and
// 96 kHz; a minute's take at 48 kHz with 128-frame periods, deck A under key lock and deck B
// loading and seeking meanwhile, keeps the callback from ever waiting. What reached the ports
// is judged by the machine gauge's rule (tests/support/periodjudge.h), which the judge's own
// tests try: a stall of the program's own fails, a spoilt recording fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <thread>

#include "tests/engine/engine/jacktakes.h"
#include "tests/support/overruntrace.h"
#include "platform/sound/sound.h"

using namespace jacktakes;

namespace {

constexpr int64_t kGapNews = 8192;  // how long after a glitch its gap may be marked (frames)

struct Take {
    QString file;
    // the capture's frame count just before and just after the start and the stop: on a busy
    // machine a start (files, buses) can take longer than the length's bound
    size_t from = 0, fromAfter = 0, to = 0, toAfter = 0;
    // what the no-sound clock pulled from the start's call to the stop's end, at the take's rate
    double clockFrames = 0;
    // what the master mixer had rendered at those four moments
    size_t renderedFrom = 0, renderedAfterStart = 0, renderedBeforeStop = 0, renderedAfterStop = 0;
};

// The take against a capture, half a second at a time (a quarter second apart), each aligned on
// its own. Each half second is read by the machine gauge's rule (periodjudge.h): only those the
// capture saw on time while the gauge was on time are judged (the worst correlation); one with
// the program's own overruns, or lost while the gauge was on time, is the program's. Without
// evidence (a tap inside the program, which sees every frame rendered) every half second is
// judged. One that holds the tenth of a second after a press of PLAY (`plays`, in frames of the
// capture) is not looked at: the master fades a starting deck in over 128 frames, the
// recording takes the deck before that fade. Take and capture run on one clock: the take begins
// where its first half second that matches well puts it; past the first half second the lag
// is looked for near the last one, and farther only near a loss; where a farther look finds no
// good match, the half second is read as lost beside that loss, or where the take begins.
struct Match {
    double worst = 1;
    periodjudge::Tally tally;
};

Match match(const std::vector<float>& take, const std::vector<float>& capture, const periodjudge::Evidence& ev,
            int64_t near, int rate, const std::vector<size_t>& plays = {})
{
    Match m;
    m.tally.attempts = 0;
    const size_t w = size_t(rate) / 2;
    std::vector<size_t> windows;
    for (size_t at = 0; at + w <= take.size(); at += w / 2) windows.push_back(at);
    if (take.size() > w) windows.push_back(take.size() - w);
    // where the take begins in the capture: the lag of its first half second that matches well
    // (the start may take a while, and the first half second may be one the capture lost); the
    // first half second's own wide search is this one's first
    std::pair<int64_t, double> first{near, 0};
    int64_t begins = near;
    for (size_t k = 0; k < windows.size(); ++k) {
        const auto [found, best] = bestLag(take, windows[k], capture, near, rate / 2, w);
        if (k == 0) first = {found, best};
        if (best < 0.99) continue;
        begins = found;
        break;
    }
    int64_t lag = begins;
    const auto within = [](const std::vector<size_t>& marks, int64_t from, int64_t to) {
        return std::any_of(marks.begin(), marks.end(), [&](size_t g) { return int64_t(g) > from && int64_t(g) < to; });
    };
    int shown = 0;
    for (size_t i = 0; i < windows.size(); ++i) {
        const size_t at = windows[i];
        const int64_t from0 = int64_t(at) + lag;
        // a loss near it may have moved the lag by its length (a callback late by a tenth of a
        // second: the recorder pulled by the no-sound clock meanwhile)
        const bool lossBefore = i > 0 && periodjudge::touches(ev.lost, from0 - int64_t(w), from0 + int64_t(w));
        const bool wide = i == 0 || lossBefore;
        const auto [found, best] = i == 0 ? first : bestLag(take, at, capture, lag, wide ? rate / 2 : 64, w);
        // A wide search may settle on another stretch of the repeating tone when the capture
        // lost this one: past a loss (a quiet run: three half seconds after losses matched one
        // stretch of the capture at 0.91-0.93, from lags 33,000 frames apart), and at the take's
        // start (a busy run: the first half second matched at 0.91 the capture's half second
        // before the take began, when the capture had missed cycles of the take). A lag
        // that moved to a poor match is not taken: the half second is seen where the lag before
        // it puts it (the first, where the take begins), next to the loss. A lag that moved to
        // a good match is the recorder's own jump, or the time the start took.
        const bool moved = wide && std::abs(found - lag) > 64 && best < 0.99;
        if (!moved) lag = found;
        const int64_t from = int64_t(at) + lag, to = from + int64_t(w);
        if (within(plays, from - rate / 10, to)) continue;
        const periodjudge::Seen seen =
            moved ? periodjudge::see(from - int64_t(w), to + int64_t(w), ev) : periodjudge::see(from, to, ev);
        m.tally.count(seen);
        if (seen != periodjudge::Seen::clear) continue;
        if (best < 0.99 && shown++ < 5)
            std::printf("  half second at %.2f s of the take: correlation %.4f at lag %lld\n", double(at) / rate, best,
                        static_cast<long long>(lag));
        m.worst = std::min(m.worst, best);
    }
    return m;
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

// One attempt: three takes in a row while both decks play, each stopped once the master has
// played 3 s, then each take against the master. `spoil` may change a take's left channel
// before it is compared.
struct Attempt {
    periodjudge::Tally tally;
    double worst = 1;
};

Attempt threeTakes(Bench& s, const std::function<void(std::vector<float>&)>& spoil = {})
{
    constexpr double kTakeSeconds = 3;
    const int rate = s.rate;
    JackProbe& probe = *s.probe;
    audiobase& e = *s.rig->engine;
    const sound::DeviceRef noSound{sound::DeviceApi::NoSound, 0};
    // what the master mixer renders (from the callback: a count, no allocation there)
    static std::atomic<size_t> renderedFrames{0};
    const sound::Handle counter = sound::setDsp(
        e.Master, [](sound::Handle, sound::Handle, float*, int k) { renderedFrames.fetch_add(size_t(k)); }, 0);
    EXPECT_NE(counter, 0u);
    probe.restart();
    while (probe.frames() < size_t(rate / 2)) std::this_thread::sleep_for(std::chrono::milliseconds(10));

    std::vector<Take> takes;
    for (int k = 0; k < 3; ++k) {
        Take t;
        t.file = s.rig->dir.filePath(QStringLiteral("take%1.wav").arg(k));
        sound::DeviceStats clock0, clock1;
        EXPECT_TRUE(sound::getDeviceStats(noSound, clock0));
        t.from = probe.frames();
        t.renderedFrom = renderedFrames.load();
        e.graba(t.file, 1);
        t.fromAfter = probe.frames();
        t.renderedAfterStart = renderedFrames.load();
        EXPECT_TRUE(e.grabando);
        // stopped once the master has played 3 s
        while (probe.frames() < t.from + size_t(kTakeSeconds * rate))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        t.to = probe.frames();
        t.renderedBeforeStop = renderedFrames.load();
        e.graba(QString(), 0);
        t.toAfter = probe.frames();
        t.renderedAfterStop = renderedFrames.load();
        EXPECT_TRUE(sound::getDeviceStats(noSound, clock1));
        t.clockFrames = double(clock1.frames - clock0.frames) * rate / 44100.0;
        EXPECT_FALSE(e.grabando);
        takes.push_back(t);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    if (counter) sound::removeDsp(e.Master, counter);
    // the gauge writes its log every 100 ms
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const size_t captured = probe.frames();
    const std::vector<size_t> gaps = probe.gapsAndMissed();
    const periodjudge::Evidence ev = periodjudge::probeEvidence(probe, s.gauge, captured, int64_t(s.period), kGapNews);
    const std::vector<float> master(probe.channel(0).begin(), probe.channel(0).begin() + std::ptrdiff_t(captured));

    Attempt a;
    for (size_t k = 0; k < takes.size(); ++k) {
        const Take& t = takes[k];
        const testsupport::Wav w = testsupport::readWav(t.file);
        EXPECT_EQ(w.channels, 2) << "take " << k;
        EXPECT_EQ(w.rate, rate) << "take " << k;
        if (w.channels != 2 || w.rate != rate) continue;
        const size_t frames = w.samples.size() / 2;
        const double seconds = double(frames) / rate;
        // The take's length against what the master mixer rendered meanwhile: at least while
        // both calls were done, at most from the first's call to the second's end, with what the
        // no-sound clock pulled in a silent callback's place. What the capture took is no
        // measure of it: a host that holds the capture's thread makes it miss cycles the master
        // rendered, many in a row where it sees one gap.
        const double renderedLeast = double(t.renderedBeforeStop - t.renderedAfterStart) / rate;
        const double renderedMost = double(t.renderedAfterStop - t.renderedFrom) / rate;
        const double bound = 0.020;
        const auto missed =
            std::count_if(gaps.begin(), gaps.end(), [&](size_t g) { return g > t.from && g <= t.toAfter; });
        const size_t longest = longestSilence(w);
        std::vector<float> left = leftOf(w);
        if (spoil) spoil(left);
        const Match m = match(left, master, ev, int64_t(t.from), rate);
        std::printf(
            "take %zu: %.4f s recorded, %.4f to %.4f s rendered between start and stop (%.4f to %.4f s taken "
            "by the capture, %lld gaps; %.0f frames the no-sound clock pulled); correlation %.4f at worst over "
            "%d clear half seconds of %d; longest silent run %zu frames\n",
            k, seconds, renderedLeast, renderedMost, double(t.to - t.fromAfter) / rate,
            double(t.toAfter - t.from) / rate, static_cast<long long>(missed), t.clockFrames, m.worst, m.tally.clear,
            m.tally.windows, longest);
        EXPECT_GE(seconds, renderedLeast - bound) << "take " << k;
        EXPECT_LE(seconds, renderedMost + bound + t.clockFrames / rate) << "take " << k;
        EXPECT_LT(longest, size_t(64 * rate / kFileRate)) << "take " << k;
        a.tally.add(m.tally);
        a.worst = std::min(a.worst, m.worst);
    }
    a.tally.attempts = 1;
    a.tally.programLate = ev.programLate;
    a.tally.gaugeLate = ev.gaugeLate;
    return a;
}

// a quarter of the half seconds of an attempt's three takes
constexpr int kNeeded = 8;

// Three takes, run again while too few of their half seconds were clear of the machine's late
// periods (within the bound); the worst correlation of a clear half second goes to *worst.
periodjudge::Ruling judgedTakes(Bench& s, const std::function<void(std::vector<float>&)>& spoil,
                                const std::string& what, double* worst, periodjudge::Tally* all)
{
    return periodjudge::runJudged(
        [&] {
            const Attempt a = threeTakes(s, spoil);
            *worst = std::min(*worst, a.worst);
            return a.tally;
        },
        kNeeded, periodjudge::retrySeconds(60), what, all);
}

}  // namespace

class RecordingOnJack : public ::testing::TestWithParam<int> {};

TEST_P(RecordingOnJack, ThreeTakesInARowEachHoldWhatTheMasterPlayed)
{
    // 256 frames, and 512 at 96 kHz: the same 5.3 ms a period as at 48 kHz, a size DJs use
    // at that rate (the 128-frame case below tries short periods)
    Bench s(GetParam(), GetParam() > 48000 ? 512 : 256);
    ASSERT_TRUE(s.startPlaying()) << s.why;
    // the takes run again while too few half seconds were clear of the machine's late periods
    double worst = 1;
    periodjudge::Tally all;
    const periodjudge::Ruling r = judgedTakes(s, {}, "the takes against the master", &worst, &all);
    OSTREL_APPLY_RULING(r);
    EXPECT_GE(worst, 0.99) << "the worst correlation of a clear half second at " << GetParam() << " Hz; "
                           << all.figures();
}

INSTANTIATE_TEST_SUITE_P(Rates, RecordingOnJack, ::testing::Values(44100, 48000, 96000),
                         [](const auto& info) { return std::to_string(info.param); });

// The rule on a stall of the program's own: one callback in every two seconds spins 50 ms
// (the sound layer's test seam). Its half seconds are the program's, whatever the machine
// did meanwhile: the judge fails, it does not skip. The takes run again while none of the
// stalls fell where the gauge was on time (within the bound); then the test is skipped.
TEST(RecordingOnJackJudge, TheProgramsOwnStallFailsTheJudgeNotSkips)
{
    Bench s(44100, 256);
    ASSERT_TRUE(s.startPlaying()) << s.why;
    sound::stallCallbacksForTests(50, 2000);
    periodjudge::Tally all;
    all.attempts = 0;
    periodjudge::Ruling r;
    const auto began = std::chrono::steady_clock::now();
    for (;;) {
        periodjudge::Tally t = threeTakes(s).tally;
        t.attempts = 1;
        all.add(t);
        r = periodjudge::rule(all, kNeeded, true, "the takes against the master");
        std::printf("with the stalls, run %d: %s\n", all.attempts, t.figures().c_str());
        if (r.verdict == periodjudge::Verdict::fail) break;
        const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        if (spent + spent / all.attempts > periodjudge::retrySeconds(60)) break;
    }
    sound::stallCallbacksForTests(0, 0);
    if (r.verdict != periodjudge::Verdict::fail && all.own == 0)
        GTEST_SKIP() << "no stall fell where the machine gauge was on time: " << all.figures();
    EXPECT_EQ(r.verdict, periodjudge::Verdict::fail) << r.why;
}

// A recording that lost sound (5 ms gone every 0.7 s, as a recorder that drops a block), on
// a capture the gauge vouches for: the judge finds it.
TEST(RecordingOnJackJudge, AWrongRecordingFailsOnACleanCapture)
{
    Bench s(44100, 256);
    ASSERT_TRUE(s.startPlaying()) << s.why;
    const auto spoil = [](std::vector<float>& x) {
        const size_t period = size_t(kFileRate) * 7 / 10, hole = size_t(kFileRate) / 200;
        for (size_t at = period; at + hole <= x.size(); at += period) {
            std::copy(x.begin() + std::ptrdiff_t(at + hole), x.end(), x.begin() + std::ptrdiff_t(at));
            x.resize(x.size() - hole);
        }
    };
    double worst = 1;
    periodjudge::Tally all;
    const periodjudge::Ruling r = judgedTakes(s, spoil, "the spoilt takes against the master", &worst, &all);
    OSTREL_APPLY_RULING(r);
    EXPECT_LT(worst, 0.99) << "a recording with holes in it matched the master; " << all.figures();
}

// A capture that lost a stretch of the take and holds another stretch of the tone there (the
// capture client missed it): the half seconds whose own stretch the capture lacks are not
// judged against the stretch that happens to match best, and the take is still judged whole
// where the capture has it. The capture lost a second in the middle of the take, or most of
// its first half second, where the only wide search is the first one (the capture holds the
// master from before the take began).
TEST(RecordingOnJackJudge, AHalfSecondTheCaptureLostIsNotJudgedAtAnotherStretch)
{
    const auto tone = [](double t, double hz) {
        return float(0.4 * (0.7 + 0.3 * std::sin(2 * M_PI * 1.3 * t)) * std::sin(2 * M_PI * hz * t));
    };
    const int rate = kFileRate;
    const int64_t lag = rate;
    struct Case {
        const char* what;
        int64_t lostFrom, lostTo;  // frames of the take the capture lost
        int lost, clear;           // half seconds at least not judged for it, and judged
    };
    const Case cases[] = {
        {"a second in the middle", rate * 3 / 2, rate * 5 / 2, 4, 6},
        {"the first half second but its first tenth", rate / 10, rate / 2, 1, 10},
    };
    for (const Case& k : cases) {
        std::vector<float> take(size_t(rate) * 4), capture(size_t(rate) * 6);
        for (size_t i = 0; i < take.size(); ++i) take[i] = tone(double(i) / rate, 330);
        for (size_t c = 0; c < capture.size(); ++c) {
            const int64_t i = int64_t(c) - lag;
            const double t = double(i) / rate;
            // where the capture lost the take: a stretch of the tone from elsewhere, a little off
            capture[c] = i >= k.lostFrom && i < k.lostTo ? tone(t + 0.37, 333) : tone(t, 330);
        }
        periodjudge::Evidence ev;
        ev.lost.push_back({lag + k.lostFrom, lag + k.lostTo});
        const Match m = match(take, capture, ev, lag, rate);
        EXPECT_GE(m.worst, 0.99) << k.what << "; " << m.tally.figures();
        EXPECT_GE(m.tally.lostOnTime, k.lost) << k.what << "; " << m.tally.figures();
        EXPECT_GE(m.tally.clear, k.clear) << k.what << "; " << m.tally.figures();
    }
}

// A minute's take at 48 kHz in 128-frame periods while deck A plays under key lock, 2 % fast,
// and deck B loads, plays and seeks again and again: the JACK callback never waits to render
// (no other audio thread renders: the recorder is pulled in that callback, the no-sound clock
// never runs) and the file says 48,000 Hz. The take holds the mix: against what the master
// mixer rendered (a tap on it, which sees every frame rendered whatever the machine does), and
// against what reached the master ports by the machine gauge's rule.
TEST(RecordingOnJackLong, AMinuteTakeWhileDeckBLoadsAndSeeksNeverMakesTheCallbackWait)
{
    constexpr int kRate = 48000, kPeriod = 128;
    constexpr double kTakeSeconds = 60;
    // what each callback that overran its period did, for the reader of a judge that rules an
    // overrun the program's (made first: it outlives the output whose callbacks it times)
    const auto overruns = std::make_unique<OverrunTrace>();
    // what the master mixer renders, its left side, and when each block came: a block late by
    // more than half a period is a period the recorder may have been pulled without the master
    // (the no-sound clock takes over from a callback silent for a tenth of a second). Declared
    // first, as it outlives the output whose callbacks write into it; filled once the servers
    // and the gauge run: a page written before a fork faults again at its next write
    std::unique_ptr<Renders> taps;
    Bench s(kRate, kPeriod);
    ASSERT_TRUE(s.start(kTakeSeconds + 10)) << s.why;
    ASSERT_TRUE(s.openEngine(true)) << s.why;
    taps = std::make_unique<Renders>(size_t(kRate) * size_t(kTakeSeconds + 20), false);
    Renders& renders = *taps;
    std::vector<float>& rendered = renders.master;
    const std::vector<std::pair<int64_t, double>>& blocks = renders.blocks;
    std::atomic<size_t>&renderedFrames = renders.frames, &blockCount = renders.blockCount;
    Rig& rig = *s.rig;
    JackProbe* probe = s.probe.get();
    audiobase& e = *rig.engine;
    const sound::DeviceRef dev{sound::DeviceApi::Jack, e.soundcfg->asnum[0]}, none{sound::DeviceApi::NoSound, 0};
    ASSERT_TRUE(renders.tapMaster(e.Master));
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
    // The render is judged from half a second before the start: the take may begin with a few
    // periods of silence and then frames rendered just before the call, and its first half
    // second must find its own lag, not the best of those the render's start leaves
    const size_t renderedBase = renderedFrom - std::min<size_t>(renderedFrom, size_t(kRate) / 2);
    e.graba(file, 1);
    t.fromAfter = probe->frames();
    const size_t renderedAfterStart = renderedFrames.load();
    ASSERT_TRUE(e.grabando);
    int cycles = 0;
    carga& b = rig.deck(2);
    std::vector<size_t> plays, playsRendered;  // where deck B was started, in the capture and the render
    while (probe->frames() < t.from + size_t(kTakeSeconds * kRate)) {
        ASSERT_TRUE(rig.load(2, bs[cycles % bs.size()]));
        plays.push_back(probe->frames());
        playsRendered.push_back(renderedFrames.load() - renderedBase);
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
    const size_t renderedBeforeStop = renderedFrames.load();
    e.graba(QString(), 0);
    t.toAfter = probe->frames();
    const size_t renderedAfterStop = renderedFrames.load();
    ASSERT_TRUE(sound::getDeviceStats(dev, dev1));
    ASSERT_TRUE(sound::getDeviceStats(none, clock1));
    // the gauge writes its log every 100 ms
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const size_t captured = probe->frames();
    const std::vector<size_t> gaps = probe->gapsAndMissed();
    const periodjudge::Evidence ev = periodjudge::probeEvidence(*probe, s.gauge, captured, kPeriod, kGapNews);
    e.desinit();
    sound::setRenderTiming(nullptr);

    const testsupport::Wav w = testsupport::readWav(file);
    ASSERT_EQ(w.channels, 2);
    EXPECT_EQ(w.rate, kRate);
    const std::vector<float> take = leftOf(w);
    const double seconds = double(take.size()) / kRate;
    const std::uint64_t waits = dev1.renderWaits - dev0.renderWaits, clock = clock1.callbacks - clock0.callbacks;
    const std::uint64_t devFrames = dev1.frames - dev0.frames;
    std::printf(
        "%.2f s recorded in %d load cycles of deck B; %llu callbacks, %llu waited to render (longest wait of "
        "the device's life %.3f ms), %llu late; no-sound clock periods %llu\n",
        seconds, cycles, (unsigned long long)(dev1.callbacks - dev0.callbacks), (unsigned long long)waits,
        dev1.longestRenderWait * 1e3, (unsigned long long)(dev1.lateCallbacks - dev0.lateCallbacks),
        (unsigned long long)clock);
    std::printf(
        "frames: the device rendered %llu, the tap took %zu (from the call to start to the stop's end); "
        "the take holds %zu, the tap took %zu to %zu while it ran\n",
        (unsigned long long)devFrames, renderedAfterStop - renderedFrom, take.size(),
        renderedBeforeStop - renderedAfterStart, renderedAfterStop - renderedFrom);
    // The take against the render: the recorder is pulled in the callback that renders the
    // master, so a late callback delays both alike and the take holds what was rendered; only
    // a callback silent for a tenth of a second (the no-sound clock pulls the recorder in its
    // place) may part them. Such a block is a loss, the machine's where the gauge was late
    // then, the program's where it was on time; the gauge's other late spans take nothing
    // away from this comparison, the program's own overruns fail it as everywhere.
    const size_t renderedTo = renderedFrames.load();
    const periodjudge::Evidence inEv = renderEvidence(blocks, blockCount.load(std::memory_order_acquire), renderedBase,
                                                      renderedTo, s.gauge, kPeriod, kRate, 100.0);
    if (!ev.own.empty() || !inEv.own.empty()) overruns->print();
    // a render wait or a period of the no-sound clock comes of a callback silent for a tenth of
    // a second: the program's unless the gauge was late then too
    const MachineGauge::Log log = s.gauge.read();
    double gaugeLongest = 0;
    ASSERT_GT(blockCount.load(), 0u);
    for (const MachineGauge::MsSpan& g : log.lateOrUnknown(blocks[0].second, blocks[blockCount.load() - 1].second))
        gaugeLongest = std::max(gaugeLongest, g.to - g.from);
    if (waits > 0 || clock > 0) {
        std::printf(
            "the callback went silent long enough for the no-sound clock (%llu periods) and %llu render "
            "waits; the gauge's longest late span %.1f ms\n",
            (unsigned long long)clock, (unsigned long long)waits, gaugeLongest);
        EXPECT_GE(gaugeLongest, 50.0) << "the no-sound clock took the recorder while the machine gauge was on time";
    }
    EXPECT_GE(seconds, double(t.to - t.fromAfter) / kRate - 0.05);
    // the take's length against what the master rendered meanwhile (the recorder starts and
    // stops on the sound layer's side within a few periods of the calls), and what the no-sound
    // clock pulled in its place
    const double clockFrames = double(clock1.frames - clock0.frames) * kRate / 44100.0;
    EXPECT_GE(double(take.size()), double(renderedBeforeStop - renderedAfterStart) - 0.05 * kRate);
    EXPECT_LE(double(take.size()), double(renderedAfterStop - renderedFrom) + clockFrames + 0.05 * kRate);

    // against the render (a take is a minute, it is not made again): every half second but
    // those after a start of deck B and those a silent callback may have parted
    const std::vector<float> master(rendered.begin() + std::ptrdiff_t(renderedBase),
                                    rendered.begin() + std::ptrdiff_t(renderedTo));
    Match inside = match(take, master, inEv, int64_t(renderedFrom - renderedBase), kRate, playsRendered);
    inside.tally.attempts = 1;
    inside.tally.programLate = inEv.programLate;
    inside.tally.gaugeLate = inEv.gaugeLate;
    std::printf("against the master mixer's render: correlation %.4f at worst; %s\n", inside.worst,
                inside.tally.figures().c_str());
    // a quarter of the half seconds clear of a press of PLAY judged at least
    const int needed = std::max(8, (inside.tally.windows + 3) / 4);
    const periodjudge::Ruling ri = periodjudge::rule(inside.tally, needed, false, "the take against the render");
    // the program's own overruns in the render fail at once; a skip waits for the ports' reading
    if (ri.verdict == periodjudge::Verdict::fail) OSTREL_APPLY_RULING(ri);
    if (ri.verdict == periodjudge::Verdict::judge) {
        EXPECT_GE(inside.worst, 0.99) << inside.tally.figures();
    }

    // against the master ports, by the rule: a take is a minute, it is not made again
    const std::vector<float> ports(probe->channel(0).begin(), probe->channel(0).begin() + std::ptrdiff_t(captured));
    Match m = match(take, ports, ev, int64_t(t.from), kRate, plays);
    m.tally.attempts = 1;
    m.tally.programLate = ev.programLate;
    m.tally.gaugeLate = ev.gaugeLate;
    std::printf("against the master ports: correlation %.4f at worst; %s (%zu gaps in the capture)\n", m.worst,
                m.tally.figures().c_str(), gaps.size());
    const periodjudge::Ruling r = periodjudge::rule(m.tally, needed, false, "the take at the ports");
    if (r.verdict == periodjudge::Verdict::judge) {
        EXPECT_GE(m.worst, 0.99) << m.tally.figures();
    }
    // the take judged against either is judged; neither: skipped with the figures of both
    OSTREL_APPLY_RULING(periodjudge::either(ri, r));
    // the one that judged nothing is named in the run's summary
    periodjudge::unjudged(ri);
    periodjudge::unjudged(r);
}

// Deck B loads, plays, seeks three times and unloads again and again through a 20 s take
// while deck A plays on, each deck a noise of its own. Every deck's recording bus keeps it one
// fixed lag behind what the master mixer rendered (a tap on it): each 50 ms of the take
// matches the render at one lag, at 44.1 kHz frame for frame (no rate converter between), at
// 48 kHz within a frame and a half either side. A bus that repeated or dropped frames at
// 44.1 kHz, or restarted a deck at another lag (a block of frames or more), moves the lag of
// the windows after it. The stretches after a press of
// PLAY are left out (the master fades a starting deck in; the recording takes it before).
class RecordingBusesOnJack : public ::testing::TestWithParam<int> {};

TEST_P(RecordingBusesOnJack, DeckBLoadingAndSeekingKeepsEveryDeckOneLagBehindTheMaster)
{
    const int rate = GetParam();
    constexpr int kPeriod = 128;
    constexpr double kTakeSeconds = 20;
    Bench s(rate, kPeriod);
    ASSERT_TRUE(s.start(kTakeSeconds + 10)) << s.why;
    ASSERT_TRUE(s.openEngine(GetParam() != 44100)) << s.why;
    Rig& rig = *s.rig;
    audiobase& e = *rig.engine;
    const sound::DeviceRef none{sound::DeviceApi::NoSound, 0};
    const QString fileA = noise(rig, "a.wav", 1, kTakeSeconds + 20);
    const QStringList bs{noise(rig, "b1.wav", 2, 30), noise(rig, "b2.wav", 3, 30), noise(rig, "b3.wav", 4, 30)};
    static std::vector<float> rendered;
    rendered.assign(size_t(rate) * size_t(kTakeSeconds + 60), 0.0f);
    static std::atomic<size_t> renderedFrames;
    renderedFrames = 0;
    ASSERT_NE(sound::setDsp(
                  e.Master,
                  [](sound::Handle, sound::Handle, float* f, int k) {
                      size_t n = renderedFrames.load(std::memory_order_relaxed);
                      for (int i = 0; i < k && n < rendered.size(); ++i) rendered[n++] = f[2 * i];
                      renderedFrames.store(n, std::memory_order_release);
                  },
                  0),
              0u);
    ASSERT_TRUE(rig.load(1, fileA));
    carga& a = rig.deck(1);
    // what each deck's mixer gave the master, at the master's frames: tells an off window's
    // cause (a deck missing from the take, or taken at another lag)
    static std::vector<float> deckRendered[2];
    for (auto& d : deckRendered) d.assign(rendered.size(), 0.0f);
    const auto deckTap = [](int k) -> sound::DspCallback {
        return [k](sound::Handle, sound::Handle, float* f, int n) {
            std::vector<float>& to = deckRendered[k];
            for (size_t i = 0, at = renderedFrames.load(std::memory_order_relaxed); i < size_t(n) && at + i < to.size();
                 ++i)
                to[at + i] = f[2 * i];
        };
    };
    ASSERT_NE(sound::setDsp(a.Mixer, deckTap(0), 1), 0u);
    if (rate != 44100) {
        a.SetDmcSlider(-int(std::lround(a.freq * 1.02)));
        a.setkeylock(true);
    }
    a.Play();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    const QString file = rig.dir.filePath(QStringLiteral("take.wav"));
    sound::DeviceStats clock0, clock1;
    ASSERT_TRUE(sound::getDeviceStats(none, clock0));
    const size_t renderedFrom = renderedFrames.load();
    // the take may begin with frames rendered just before the call: the render is kept from
    // half a second before it
    const size_t renderedBase = renderedFrom - std::min<size_t>(renderedFrom, size_t(rate) / 2);
    e.graba(file, 1);
    ASSERT_TRUE(e.grabando);
    carga& b = rig.deck(2);
    // what was done to deck B, and where in the render
    std::vector<std::pair<size_t, std::string>> events;
    const auto mark = [&](const std::string& what) { events.emplace_back(renderedFrames.load() - renderedBase, what); };
    const auto elapsed = [&] { return double(renderedFrames.load() - renderedFrom) / rate; };
    std::vector<size_t> plays;
    int cycles = 0;
    while (elapsed() < kTakeSeconds && renderedFrames.load() < rendered.size() - size_t(rate) * 10) {
        mark("load");
        ASSERT_TRUE(rig.load(2, bs[cycles % bs.size()]));
        if (cycles == 0) {
            ASSERT_NE(sound::setDsp(b.Mixer, deckTap(1), 1), 0u);
        }
        mark("play");
        plays.push_back(events.back().first);
        b.Play();
        for (int k = 1; k <= 3; ++k) {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            mark("seek");
            b.SetPosition(int64_t(double(b.basseqfx->length) * k / 4) & ~int64_t(3));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        mark("unload");
        b.Unload();
        ++cycles;
    }
    e.graba(QString(), 0);
    ASSERT_TRUE(sound::getDeviceStats(none, clock1));
    const size_t renderedTo = renderedFrames.load();
    e.desinit();
    const std::uint64_t clockPeriods = clock1.callbacks - clock0.callbacks;

    const testsupport::Wav w = testsupport::readWav(file);
    ASSERT_EQ(w.channels, 2);
    ASSERT_EQ(w.rate, rate);
    const std::vector<float> take = leftOf(w);
    const std::vector<float> master(rendered.begin() + std::ptrdiff_t(renderedBase),
                                    rendered.begin() + std::ptrdiff_t(renderedTo));
    ASSERT_GT(take.size(), size_t(rate));

    // The lag of the take behind the render (the take's frame i is the render's i + lag),
    // found wide on the first 50 ms that hold sound, then looked for near it; every 50 ms clear
    // of a press of PLAY is judged. At 44.1 kHz each frame is also compared: none may differ by
    // more than the take's rounding to 16 bits.
    const size_t win = size_t(rate) / 20;
    // At 48 kHz the two rate converters' phases (the master's starts anew with each press of
    // PLAY) move a window's lag by fractions of a frame: measured over 7 takes, each take's
    // windows spread over 1.04 to 1.68 frames between their least and their greatest lag, the
    // take's first second highest (with deck A alone every window lay within 0.01 frame of
    // one lag); one full run spread them over more than two. So the windows' whole-frame lags
    // may lie over four frames in all.
    const int64_t allowed = rate == 44100 ? 0 : 3;
    const double least = rate == 44100 ? 0.9999 : 0.98;
    struct Window {
        size_t at;
        int64_t lag;
        double c;
    };
    std::vector<Window> windows;
    std::map<int64_t, int> lags;
    bool found = false;
    int64_t last = int64_t(renderedFrom - renderedBase);
    for (size_t at = 0; at + win <= take.size(); at += win) {
        const auto [lag, c] = bestLag(take, at, master, last, found ? 256 : rate, win);
        // the take's first periods may be silent: nothing to align on
        if (c < 0.5 && !found) continue;
        const int64_t from = int64_t(at) + lag;
        const bool afterPlay = std::any_of(plays.begin(), plays.end(), [&](size_t p) {
            return from + int64_t(win) > int64_t(p) && from < int64_t(p) + rate / 5;
        });
        found = true;
        last = lag;
        if (afterPlay) continue;
        windows.push_back({at, lag, c});
        ++lags[lag];
    }
    ASSERT_FALSE(lags.empty()) << "no 50 ms of the take matched the render within a second of the start; "
                               << double(take.size()) / rate << " s taken, " << double(master.size()) / rate
                               << " s rendered, no-sound clock periods " << clockPeriods;
    // the lag of most windows
    const int64_t span = lags.rbegin()->first - lags.begin()->first;
    const int64_t lag = std::max_element(lags.begin(), lags.end(), [](const auto& x, const auto& y) {
                            return x.second < y.second;
                        })->first;
    const int judged = int(windows.size());
    int off = 0, shown = 0;
    size_t framesOff = 0;
    double worst = 1;
    for (const Window& wd : windows) {
        worst = std::min(worst, wd.c);
        size_t differ = 0;
        if (rate == 44100)
            for (size_t i = 0; i < win; ++i) {
                const float m = std::clamp(master[size_t(int64_t(wd.at + i) + lag)], -1.0f, 32767.0f / 32768);
                if (std::abs(take[wd.at + i] - m) > 1.5f / 32768) ++differ;
            }
        framesOff += differ;
        if (wd.c >= least && differ == 0) continue;
        ++off;
        if (shown++ < 12) {
            const int64_t from = int64_t(wd.at) + wd.lag;
            std::string near;
            for (const auto& [f, what] : events)
                if (int64_t(f) <= from + int64_t(win) && int64_t(f) > from - rate / 2)
                    near += what + " at " + std::to_string(int64_t(f) - from) + "; ";
            std::printf(
                "  %.3f s of the take: correlation %.5f at lag %lld, %zu frames off; deck B's events from "
                "the window's start: %s\n",
                double(wd.at) / rate, wd.c, (long long)wd.lag, differ, near.c_str());
            // each period that differs, against the decks' own renders: the largest difference
            // of the take from the master, from deck A alone, from A and B, and from A with B a
            // period earlier or later
            for (size_t p0 = 0; p0 < win; p0 += size_t(kPeriod)) {
                float dm = 0, da = 0, dab = 0, dprev = 0, dnext = 0, bl = 0;
                for (size_t i = p0; i < std::min(win, p0 + size_t(kPeriod)); ++i) {
                    const size_t r = size_t(int64_t(renderedBase) + int64_t(wd.at + i) + lag);
                    const auto deckAt = [&](int k, int64_t shift) {
                        const int64_t at = int64_t(r) + shift;
                        return at >= 0 && size_t(at) < rendered.size() ? deckRendered[k][size_t(at)] : 0.0f;
                    };
                    const float t = take[wd.at + i], m = master[size_t(int64_t(wd.at + i) + lag)];
                    dm = std::max(dm, std::abs(t - m));
                    da = std::max(da, std::abs(t - deckAt(0, 0)));
                    dab = std::max(dab, std::abs(t - deckAt(0, 0) - deckAt(1, 0)));
                    dprev = std::max(dprev, std::abs(t - deckAt(0, 0) - deckAt(1, -kPeriod)));
                    dnext = std::max(dnext, std::abs(t - deckAt(0, 0) - deckAt(1, kPeriod)));
                    bl = std::max(bl, std::abs(deckAt(1, 0)));
                }
                if (dm > 1.5f / 32768)
                    std::printf(
                        "    frames %zu-%zu: off the master %.5f, A alone %.5f, A+B %.5f, A+B a period "
                        "earlier %.5f, later %.5f; B's loudest %.5f\n",
                        p0, p0 + size_t(kPeriod), dm, da, dab, dprev, dnext, bl);
            }
        }
    }
    std::string spread;
    for (const auto& [l, n] : lags) spread += std::to_string(l) + ":" + std::to_string(n) + " ";
    std::printf(
        "%d load cycles of deck B; %.2f s taken; %d windows judged, %d under %.4f or with frames off the lag "
        "%lld; %zu frames off; worst correlation %.5f; lags (lag:windows) %s; no-sound clock periods %llu\n",
        cycles, double(take.size()) / rate, judged, off, least, (long long)lag, framesOff, worst, spread.c_str(),
        (unsigned long long)clockPeriods);
    ASSERT_GT(judged, int(kTakeSeconds * 10));
    if (clockPeriods > 0 && (off > 0 || span > allowed))
        GTEST_SKIP() << "the callback went silent long enough for the no-sound clock to take the recorder ("
                     << clockPeriods << " periods): the lag may move there";
    EXPECT_EQ(off, 0) << "windows of the take under " << least << " or with frames off the lag of the most";
    EXPECT_LE(span, allowed) << "the lag moved: frames repeated or lost, or a deck restarted at another lag";
}

INSTANTIATE_TEST_SUITE_P(Rates, RecordingBusesOnJack, ::testing::Values(44100, 48000),
                         [](const auto& info) { return std::to_string(info.param); });
