// Recording while the mix plays on JACK: a JACK dummy server of our own, master and deck A's
// cue on one device (routing mode 3), the recorder on the no-sound clock. Three takes in a row
// each hold the time they ran of the mix, sound for sound what reached the master ports. The
// sound is judged by the machine gauge's rule (tests/support/periodjudge.h), which the last two
// tests try: a stall of the program's own fails, a spoilt recording fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

#include <QDir>

#include "tests/engine/engine/enginerig.h"
#include "tests/support/jackprobe.h"
#include "tests/support/jackserver.h"
#include "tests/support/machinegauge.h"
#include "tests/support/periodjudge.h"
#include "tests/support/probejudge.h"
#include "platform/sound/sound.h"
#include "tests/support/wavreader.h"

using namespace enginerig;

namespace {

constexpr int kRate = 44100;
constexpr size_t kCapture = size_t(kRate) * 40;
constexpr double kTakeSeconds = 3;
constexpr size_t kPeriod = 256;  // the server's
constexpr int64_t kGapNews = 8192;  // how long after a glitch its gap may be marked

// A tone whose level wobbles slowly, never to silence: no two of its periods are alike.
QString wobble(Rig& rig, const QString& name, double hz, double wobbleHz)
{
    const QString path = rig.dir.filePath(name);
    deckrig::writeWav(path, kRate, int64_t(60 * kRate), [&](int64_t i, int16_t& l, int16_t& r) {
        const double t = double(i) / kRate;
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
// aligned on its own. Each half second is read by the machine gauge's rule (periodjudge.h):
// only those the capture saw on time while the gauge was on time are judged (the worst
// correlation); one with the program's own overruns, or lost while the gauge was on time,
// is the program's.
struct Match {
    double worst = 1;
    periodjudge::Tally tally;
};

Match match(const std::vector<float>& take, const std::vector<float>& capture, const periodjudge::Evidence& ev,
            int64_t near)
{
    Match m;
    m.tally.attempts = 0;
    const size_t w = size_t(kRate) / 2;
    std::vector<size_t> windows;
    for (size_t at = 0; at + w <= take.size(); at += w / 2) windows.push_back(at);
    if (take.size() > w) windows.push_back(take.size() - w);
    int64_t lag = near;
    for (size_t i = 0; i < windows.size(); ++i) {
        const size_t at = windows[i];
        const int64_t reach = i == 0 ? kRate / 2 : 2048;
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
        const periodjudge::Seen seen = periodjudge::see(from, to, ev);
        m.tally.count(seen);
        if (seen == periodjudge::Seen::clear) m.worst = std::min(m.worst, best);
    }
    return m;
}

// One attempt: three takes in a row while both decks play, each stopped once the master has
// played 3 s, then each take against the master. `spoil` may change a take's left channel
// before it is compared.
struct Attempt {
    periodjudge::Tally tally;
    double worst = 1;
};

Attempt threeTakes(Rig& rig, JackProbe& probe, const MachineGauge& gauge,
                   const std::function<void(std::vector<float>&)>& spoil = {})
{
    audiobase& e = *rig.engine;
    probe.restart();
    while (probe.frames() < size_t(kRate / 2)) std::this_thread::sleep_for(std::chrono::milliseconds(10));

    std::vector<Take> takes;
    for (int k = 0; k < 3; ++k) {
        Take t;
        t.file = rig.dir.filePath(QStringLiteral("take%1.wav").arg(k));
        t.from = probe.frames();
        e.graba(t.file, 1);
        t.fromAfter = probe.frames();
        EXPECT_TRUE(e.grabando);
        while (probe.frames() < t.from + size_t(kTakeSeconds * kRate))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        t.to = probe.frames();
        e.graba(QString(), 0);
        t.toAfter = probe.frames();
        EXPECT_FALSE(e.grabando);
        takes.push_back(t);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    // the gauge writes its log every 100 ms
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const size_t captured = probe.frames();
    const std::vector<size_t> gaps = probe.gaps();
    const periodjudge::Evidence ev = periodjudge::probeEvidence(probe, gauge, captured, int64_t(kPeriod), kGapNews);
    const std::vector<float> master(probe.channel(0).begin(), probe.channel(0).begin() + std::ptrdiff_t(captured));

    Attempt a;
    for (size_t k = 0; k < takes.size(); ++k) {
        const Take& t = takes[k];
        testsupport::Wav w = testsupport::readWav(t.file);
        EXPECT_EQ(w.channels, 2) << "take " << k;
        EXPECT_EQ(w.rate, kRate) << "take " << k;
        if (w.channels != 2 || w.rate != kRate) continue;
        const size_t frames = w.samples.size() / 2;
        // what the master played meanwhile; a cycle the server ran without the capture may or
        // may not have been one of ours, so each widens the bound by its length
        const auto missed = std::count_if(gaps.begin(), gaps.end(), [&](size_t g) { return g > t.from && g <= t.toAfter; });
        const double seconds = double(frames) / kRate;
        // played at least while both calls were done, at most from the first's call to the second's end
        const double playedLeast = double(t.to - t.fromAfter) / kRate, playedMost = double(t.toAfter - t.from) / kRate;
        const double bound = 0.020 + double(missed) * double(kPeriod) / kRate;

        // the longest run of frames with nothing on either side
        size_t run = 0, longest = 0;
        for (size_t i = 0; i < frames; ++i) {
            const bool quiet = std::abs(w.samples[2 * i]) <= 16 && std::abs(w.samples[2 * i + 1]) <= 16;
            run = quiet ? run + 1 : 0;
            longest = std::max(longest, run);
        }

        std::vector<float> left(frames);
        for (size_t i = 0; i < frames; ++i) left[i] = float(w.samples[2 * i]) / 32768.0f;
        if (spoil) spoil(left);
        const Match m = match(left, master, ev, int64_t(t.from));
        std::printf("take %zu: %.4f s recorded, %.4f to %.4f s played between start and stop; correlation %.4f at "
                    "worst over %d clear half seconds of %d; longest silent run %zu frames; %lld cycles the capture "
                    "missed\n",
                    k, seconds, playedLeast, playedMost, m.worst, m.tally.clear, m.tally.windows, longest,
                    static_cast<long long>(missed));
        EXPECT_GE(seconds, playedLeast - bound) << "take " << k;
        EXPECT_LE(seconds, playedMost + bound) << "take " << k;
        a.tally.add(m.tally);
        a.worst = std::min(a.worst, m.worst);
        EXPECT_LT(longest, 64u) << "take " << k;
    }
    a.tally.attempts = 1;
    a.tally.programLate = ev.programLate;
    a.tally.gaugeLate = ev.gaugeLate;
    return a;
}

// The master and deck A's cue on the server's ports (routing mode 3), both decks playing a
// wobbling tone each, the gauge beside it.
struct Bench {
    MachineGauge gauge;
    JackServer server;
    std::unique_ptr<JackProbe> probe;
    std::unique_ptr<Rig> rig;
    std::string why;

    bool start()
    {
        if (!gauge.start(QDir::temp().filePath(QStringLiteral("ostrel-gauge-%1.log").arg(getpid())).toStdString(), &why))
            return false;
        if (!server.startWhenFree()) return (why = "the JACK server did not start"), false;
        probe = JackProbe::open("devA", 4, kCapture);
        if (!probe) return (why = "the capture client did not open"), false;
        rig = std::make_unique<Rig>(false);
        audiobase& e = *rig->engine;
        if (!listed(e, {"devA"})) return (why = "devA is not listed"), false;
        useJack(e, 3, "devA", "devA", 0, 1);
        if (!e.initasio()) return (why = "the JACK outputs did not open"), false;
        if (!rig->load(1, wobble(*rig, "a.wav", kToneA, 0.7)) || !rig->load(2, wobble(*rig, "b.wav", kToneB, 1.3)))
            return (why = "the decks did not load"), false;
        rig->deck(1).Play();
        rig->deck(2).Play();
        return true;
    }
    ~Bench()
    {
        if (rig) rig->engine->desinit();
    }
};

// a quarter of the half seconds of an attempt's three takes
constexpr int kNeeded = 8;

// Three takes, run again while too few of their half seconds were clear of the machine's late
// periods (within the bound); the worst correlation of a clear half second goes to *worst.
periodjudge::Ruling judgedTakes(Bench& s, const std::function<void(std::vector<float>&)>& spoil, const std::string& what,
                                double* worst, periodjudge::Tally* all)
{
    return periodjudge::runJudged(
        [&] {
            const Attempt a = threeTakes(*s.rig, *s.probe, s.gauge, spoil);
            *worst = std::min(*worst, a.worst);
            return a.tally;
        },
        kNeeded, periodjudge::retrySeconds(60), what, all);
}

}  // namespace

TEST(RecordingOnJack, ThreeTakesInARowEachHoldWhatTheMasterPlayed)
{
    Bench s;
    ASSERT_TRUE(s.start()) << s.why;
    // the takes run again while too few half seconds were clear of the machine's late periods
    double worst = 1;
    periodjudge::Tally all;
    const periodjudge::Ruling r = judgedTakes(s, {}, "the takes against the master", &worst, &all);
    if (r.verdict == periodjudge::Verdict::fail) FAIL() << r.why;
    if (r.verdict == periodjudge::Verdict::skip) GTEST_SKIP() << r.why;
    EXPECT_GE(worst, 0.99) << "the worst correlation of a clear half second; " << all.figures();
}

// The rule on a stall of the program's own: one callback in every two seconds spins 50 ms
// (the sound layer's test seam). Its half seconds are the program's, whatever the machine
// did meanwhile: the judge fails, it does not skip.
TEST(RecordingOnJack, TheProgramsOwnStallFailsTheJudgeNotSkips)
{
    Bench s;
    ASSERT_TRUE(s.start()) << s.why;
    sound::stallCallbacksForTests(50, 2000);
    const Attempt a = threeTakes(*s.rig, *s.probe, s.gauge);
    sound::stallCallbacksForTests(0, 0);
    const periodjudge::Ruling r = periodjudge::rule(a.tally, kNeeded, true, "the takes against the master");
    std::printf("with the stalls: %s\n", a.tally.figures().c_str());
    EXPECT_EQ(r.verdict, periodjudge::Verdict::fail) << r.why;
    EXPECT_GE(a.tally.own, 3) << "half seconds with the program's own overruns; " << a.tally.figures();
}

// A recording that lost sound (5 ms gone every 0.7 s, as a recorder that drops a block), on
// a capture the gauge vouches for: the judge finds it.
TEST(RecordingOnJack, AWrongRecordingFailsOnACleanCapture)
{
    Bench s;
    ASSERT_TRUE(s.start()) << s.why;
    const auto spoil = [](std::vector<float>& x) {
        const size_t period = size_t(kRate) * 7 / 10, hole = size_t(kRate) / 200;
        for (size_t at = period; at + hole <= x.size(); at += period) {
            std::copy(x.begin() + std::ptrdiff_t(at + hole), x.end(), x.begin() + std::ptrdiff_t(at));
            x.resize(x.size() - hole);
        }
    };
    double worst = 1;
    periodjudge::Tally all;
    const periodjudge::Ruling r = judgedTakes(s, spoil, "the spoilt takes against the master", &worst, &all);
    if (r.verdict == periodjudge::Verdict::fail) FAIL() << r.why;
    if (r.verdict == periodjudge::Verdict::skip) GTEST_SKIP() << r.why;
    EXPECT_LT(worst, 0.99) << "a recording with holes in it matched the master; " << all.figures();
}
