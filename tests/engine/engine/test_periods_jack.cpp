// The cue and the take at every period a JACK server may run at, and through changes of the
// period while they run: a JACK dummy server of our own (real-time where the machine allows
// it), the master on the device's first pair and the cue on its second (routing mode 3), the
// recorder pulled in the same callback, at 44.1 kHz (no rate converter between the file, the
// decks, the buses and the ports: every lag is whole frames). Judged by the machine gauge's
// rule (tests/support/periodjudge.h): only the windows the capture saw on time while the gauge
// was on time are judged.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/engine/engine/jacktakes.h"
#include "tests/support/overruntrace.h"
#include "platform/sound/sound.h"

using namespace jacktakes;

namespace {

constexpr int kRate = kFileRate;
constexpr size_t kWindow = kRate / 20;  // 50 ms

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The lag of a[from, from + n) against b: within 64 frames of `last`, or within `reach` of it
// when nothing there matches as well as `good`.
std::pair<int64_t, double> track(const std::vector<float>& a, size_t from, const std::vector<float>& b, int64_t last,
                                 int64_t reach, size_t n, double good)
{
    auto found = bestLag(a, from, b, last, 64, n);
    if (found.second < good) {
        const auto wide = bestLag(a, from, b, last, reach, n);
        if (wide.second > found.second) found = wide;
    }
    return found;
}

std::string listed(const std::map<int64_t, int>& m)
{
    std::string s;
    for (const auto& [v, n] : m) s += std::to_string(v) + ":" + std::to_string(n) + " ";
    return s;
}

// ---- one period

// A take of deck A, cued, against its file: each 50 ms of the capture, where the master and
// the cue are in the file, and the take where it holds what the master played there.
struct PeriodRun {
    periodjudge::Tally tally;
    double worstCue = 1, worstTake = 1;
    int takeWindows = 0;
    std::map<int64_t, int> cueBehind;  // frames the cue lags the master: windows
};

PeriodRun cueAndTake(Bench& s, const std::vector<float>& file, const QString& takeFile, double seconds)
{
    JackProbe& probe = *s.probe;
    audiobase& e = *s.rig->engine;
    carga& a = s.rig->deck(1);
    const int period = s.period;
    probe.restart();
    while (probe.frames() < size_t(kRate / 2)) sleepMs(10);
    // the file's frame at the capture's first, and at the take's, within a few periods
    const int64_t position = sound::getPosition(a.Channel) / 4;
    const int64_t masterNear = position - int64_t(probe.frames());
    e.graba(takeFile, 1);
    const size_t from = probe.frames();
    while (probe.frames() < from + size_t(seconds * kRate)) sleepMs(10);
    e.graba(QString(), 0);
    sleepMs(500);  // the gauge writes its log every 100 ms
    const size_t captured = probe.frames();
    const periodjudge::Evidence ev =
        periodjudge::probeEvidence(probe, s.gauge, captured, period, std::max<int64_t>(8192, 2 * int64_t(period)));
    const std::vector<float> take = leftOf(testsupport::readWav(takeFile));
    const std::vector<float> master(probe.channel(0).begin(), probe.channel(0).begin() + std::ptrdiff_t(captured));
    const std::vector<float> cue(probe.channel(2).begin(), probe.channel(2).begin() + std::ptrdiff_t(captured));
    const int64_t reach = std::max<int64_t>(kRate / 2, 4 * int64_t(period));

    PeriodRun run;
    run.tally.attempts = 1;
    run.tally.programLate = ev.programLate;
    run.tally.gaugeLate = ev.gaugeLate;
    // the file's frame at the take's first: found a second in, where the deck sounds however
    // the take began (the take begins with the deck's sound once a bus holds its cushion, as
    // long after the call as the start took)
    const auto [takeLag, found] = bestLag(take, size_t(kRate), file, position + kRate, 3 * kRate, kWindow);
    if (found < 0.99) std::printf("the take's place in the file not found: correlation %.4f\n", found);
    int64_t lm = masterNear, lc = masterNear;
    int shown = 0;
    // the windows of the take's time: the cue has run as long as the deck before it
    for (size_t at = from; at + kWindow <= captured; at += kWindow) {
        const auto [m, cm] = track(master, at, file, lm, reach, kWindow, 0.99);
        const auto [c, cc] = track(cue, at, file, lc, reach, kWindow, 0.99);
        if (cm >= 0.99) lm = m;
        if (cc >= 0.99) lc = c;
        const periodjudge::Seen seen = periodjudge::see(int64_t(at), int64_t(at + kWindow), ev);
        run.tally.count(seen);
        if (seen != periodjudge::Seen::clear) continue;
        run.worstCue = std::min(run.worstCue, cc);
        ++run.cueBehind[m - c];
        // the take where it holds the file's frames the master played here, at its one lag
        const int64_t t = int64_t(at) + m - takeLag;
        double ct = 1;
        if (t >= 0 && size_t(t) + kWindow <= take.size()) {
            ct = ncorr(take, size_t(t), file, takeLag, kWindow);
            ++run.takeWindows;
        }
        run.worstTake = std::min(run.worstTake, ct);
        if ((cc < 0.999 || ct < 0.999) && shown++ < 8)
            std::printf("  %.2f s of the capture: the cue %.5f at %lld behind the master, the take %.5f\n",
                        double(at) / kRate, cc, static_cast<long long>(m - c), ct);
    }
    return run;
}

}  // namespace

// Deck A played, cued and recorded on a server at each period from 16 to 8192 frames: the cue
// on the ports and the take hold the file sound for sound in every window the capture saw on
// time, the cue one lag behind the master, the take at one lag from its start.
class CueAndTakeAtAnyPeriod : public ::testing::TestWithParam<int> {};

TEST_P(CueAndTakeAtAnyPeriod, HoldTheFileInEveryWindowTheCaptureSawOnTime)
{
    const int period = GetParam();
    constexpr double kSeconds = 5;
    // what each callback that overran its period did, for the reader of a judge that rules an
    // overrun the program's (made first: it outlives the output whose callbacks it times)
    const auto overruns = std::make_unique<OverrunTrace>();
    Bench s(kRate, period);
    ASSERT_TRUE(s.start(kSeconds + 15)) << s.why;
    ASSERT_TRUE(s.openEngine()) << s.why;
    Rig& rig = *s.rig;
    const QString path = noise(rig, "a.wav", 5, 150);
    ASSERT_TRUE(rig.load(1, path));
    const std::vector<float> file = leftOf(testsupport::readWav(path));
    rig.engine->setheadphones(true, 1);
    rig.deck(1).Play();
    sleepMs(500);

    double worstCue = 1, worstTake = 1;
    int takeWindows = 0;
    std::map<int64_t, int> cueBehind;
    int attempt = 0;
    periodjudge::Tally all;
    const periodjudge::Ruling r = periodjudge::runJudged(
        [&] {
            const PeriodRun run =
                cueAndTake(s, file, rig.dir.filePath(QStringLiteral("take%1.wav").arg(attempt++)), kSeconds);
            worstCue = std::min(worstCue, run.worstCue);
            worstTake = std::min(worstTake, run.worstTake);
            takeWindows += run.takeWindows;
            for (const auto& [v, n] : run.cueBehind) cueBehind[v] += n;
            if (run.tally.own > 0) overruns->print();
            return run.tally;
        },
        int(kSeconds * 20 / 4), periodjudge::retrySeconds(60),
        "the cue and the take at " + std::to_string(period) + " frames", &all);
    std::printf(
        "%d frames: the cue %.5f at worst, the take %.5f over %d windows; the cue behind the master (frames: "
        "windows) %s; %s\n",
        period, worstCue, worstTake, takeWindows, listed(cueBehind).c_str(), all.figures().c_str());
    OSTREL_APPLY_RULING(r);
    EXPECT_GE(worstCue, 0.999) << all.figures();
    EXPECT_GE(worstTake, 0.999) << all.figures();
    EXPECT_GT(takeWindows, 0);
    EXPECT_EQ(cueBehind.size(), 1u) << "the cue's lag behind the master moved: " << listed(cueBehind);
}

INSTANTIATE_TEST_SUITE_P(Periods, CueAndTakeAtAnyPeriod, ::testing::Values(16, 64, 1024, 4096, 8192),
                         [](const auto& info) { return "Frames" + std::to_string(info.param); });

namespace {

// ---- the period changing

// whether a deck's render holds sound over [from, from + n)
bool sounds(const std::vector<float>& r, int64_t from, size_t n)
{
    if (from < 0 || size_t(from) + n > r.size()) return false;
    double e = 0;
    for (size_t i = 0; i < n; ++i) e += double(r[size_t(from) + i]) * r[size_t(from) + i];
    return e / double(n) > 1e-4;
}

// Where two decks lie in `mix` over [from, from + n), `mix` being the sum of their renders:
// the lags of deck A's and deck B's (the mix's frame i is their frame i + lag), and how well
// the two so placed make the mix. Both are sought at one lag first (within `reach` of `near`
// when none matches well near it), then each within a few frames of it against what the other
// leaves. Without deck B in the window, its lag is deck A's.
struct TwoLags {
    int64_t a = 0, b = 0;
    double fit = 0;
};

TwoLags twoLags(const std::vector<float>& mix, size_t from, const std::vector<float>& a, const std::vector<float>& b,
                const std::vector<float>& both, int64_t near, int64_t reach)
{
    constexpr size_t n = kWindow;
    TwoLags l;
    const auto [one, fit] = track(mix, from, both, near, reach, n, 0.9);
    l.a = l.b = one;
    l.fit = fit;
    if (!sounds(b, int64_t(from) + one, n)) return l;
    std::vector<float> rest(n);
    // what is left of the mix without the deck at `lag`
    const auto without = [&](const std::vector<float>& deck, int64_t lag) {
        for (size_t i = 0; i < n; ++i) {
            const int64_t at = int64_t(from + i) + lag;
            rest[i] = mix[from + i] - (at >= 0 && size_t(at) < deck.size() ? deck[size_t(at)] : 0.0f);
        }
    };
    const auto around = [&](const std::vector<float>& deck) {
        double best = -2;
        int64_t found = one;
        for (int64_t lag = one - 4; lag <= one + 4; ++lag) {
            const double c = ncorr(rest, 0, deck, int64_t(from) + lag, n);
            if (c > best) {
                best = c;
                found = lag;
            }
        }
        return found;
    };
    without(b, one);
    l.a = around(a);
    without(a, l.a);
    l.b = around(b);
    // the two placed where they were found, against the mix
    for (size_t i = 0; i < n; ++i) {
        const auto at = [&](const std::vector<float>& deck, int64_t lag) {
            const int64_t k = int64_t(from + i) + lag;
            return k >= 0 && size_t(k) < deck.size() ? deck[size_t(k)] : 0.0f;
        };
        rest[i] = at(a, l.a) + at(b, l.b);
    }
    l.fit = ncorr(mix, from, rest, -int64_t(from), n);
    return l;
}

// Per stretch between two changes of the period: the lags seen in its judged windows.
struct Stretches {
    std::vector<int64_t> bounds;  // frames of the render where the period changed
    std::vector<std::map<int64_t, int>> lags;
    explicit Stretches(std::vector<int64_t> b) : bounds(std::move(b)), lags(bounds.size() + 1) {}
    // the stretch of render frame f, -1 within `near` of a change
    int of(int64_t f, int64_t near) const
    {
        int k = 0;
        for (int64_t b : bounds) {
            if (std::abs(f - b) < near) return -1;
            if (f > b) ++k;
        }
        return k;
    }
    std::string figures() const
    {
        std::string s;
        for (size_t k = 0; k < lags.size(); ++k) s += "[" + listed(lags[k]) + "] ";
        return s;
    }
    // each stretch at one lag (within `spread` frames); from one to the next the lag moves by at
    // most what the cushion may move at that change
    bool steady(int64_t spread) const
    {
        for (const auto& m : lags)
            if (!m.empty() && m.rbegin()->first - m.begin()->first > spread) return false;
        return true;
    }
};

// The periods the server runs at through one run, from its first.
constexpr std::array<int, 5> kPeriods{128, 1024, 64, 4096, 128};

struct ChangeRun {
    periodjudge::Tally cue, take;
    int apart = 0, cueApart = 0;    // judged windows whose decks lay more than a frame apart
    int takeBoth = 0, cueBoth = 0;  // judged windows with both decks in them
    Stretches takeLags{{}}, cueBehind{{}};
    std::string why;
};

// One take through four changes of the period, deck B loaded anew and played 0.7 s after each.
ChangeRun throughChanges(Bench& s, Renders& r, const QStringList& bs, int attempt)
{
    ChangeRun run;
    JackProbe& probe = *s.probe;
    Rig& rig = *s.rig;
    audiobase& e = *rig.engine;
    carga& b = rig.deck(2);
    const auto fail = [&](const std::string& why) {
        run.why = why;
        run.cue.count(periodjudge::Seen::machine);
        return run;
    };
    if (r.frames.load() + size_t(20 * kRate) > r.master.size()) return fail("the render taps are full");
    const QString takeFile = rig.dir.filePath(QStringLiteral("changes%1.wav").arg(attempt));
    probe.restart();
    while (probe.frames() < size_t(kRate / 4)) sleepMs(10);
    const size_t base = r.frames.load();
    e.graba(takeFile, 1);
    const auto at = [&] { return int64_t(r.frames.load()) - int64_t(base); };
    std::vector<int64_t> changes;
    if (!rig.load(2, bs[0])) return fail("deck B did not load");
    b.Play();
    sleepMs(1500);
    for (size_t k = 1; k < kPeriods.size(); ++k) {
        const int64_t before = at();
        if (!probe.setPeriod(kPeriods[k])) return fail("the server did not change its period");
        changes.push_back((before + at()) / 2);
        sleepMs(700);
        b.Unload();
        if (!rig.load(2, bs[int(k) % bs.size()])) return fail("deck B did not load");
        b.Play();
        sleepMs(1500);
    }
    e.graba(QString(), 0);
    const size_t to = r.frames.load();
    sleepMs(500);  // the gauge writes its log every 100 ms
    const size_t captured = probe.frames();
    const int largest = *std::max_element(kPeriods.begin(), kPeriods.end());
    const periodjudge::Evidence ev = periodjudge::probeEvidence(probe, s.gauge, captured, largest, 2 * largest);
    const periodjudge::Evidence inEv = renderEvidence(r.blocks, r.blockCount.load(std::memory_order_acquire), base, to,
                                                      s.gauge, largest, kRate, std::max(100.0, 2e3 * largest / kRate));
    const std::vector<float> take = leftOf(testsupport::readWav(takeFile));
    const auto slice = [&](const std::vector<float>& v) {
        return std::vector<float>(v.begin() + std::ptrdiff_t(base), v.begin() + std::ptrdiff_t(to));
    };
    const std::vector<float> master = slice(r.master), deckA = slice(r.deck[0]), deckB = slice(r.deck[1]);
    const int64_t reach = std::max<int64_t>(kRate / 2, 4 * int64_t(largest));
    // around a change the lag moves within a window: those windows are not read for it
    const int64_t near = 2 * largest + int64_t(kWindow);
    run.takeLags = Stretches(changes);
    run.cueBehind = Stretches(changes);

    // The take (the sum of the decks' recording buses): each deck's lag behind its own render
    // (the take's frame i is the render's i + lag), in every window the render's evidence
    // clears. The take begins within half a second of `base`.
    std::vector<float> both(deckA.size());
    for (size_t i = 0; i < both.size(); ++i) both[i] = deckA[i] + deckB[i];
    int64_t lt = 0;
    for (size_t t = 0; t + kWindow <= take.size(); t += kWindow) {
        const TwoLags l = twoLags(take, t, deckA, deckB, both, lt, reach);
        if (l.fit < 0.5) continue;  // no match: the take's first periods, silent
        lt = l.a;
        const int64_t f = int64_t(t) + l.a;
        const periodjudge::Seen seen = periodjudge::see(f, f + int64_t(kWindow), inEv);
        run.take.count(seen);
        const int k = run.takeLags.of(f, near);
        if (seen != periodjudge::Seen::clear || k < 0) continue;
        ++run.takeLags.lags[size_t(k)][l.a];
        if (!sounds(deckB, f, kWindow)) continue;
        ++run.takeBoth;
        if (std::abs(l.a - l.b) > 1 && run.apart++ < 6)
            std::printf("  the take at %.2f s: deck A %lld frames behind its render, deck B %lld (fit %.4f)\n",
                        double(t) / kRate, static_cast<long long>(l.a), static_cast<long long>(l.b), l.fit);
    }

    // The cue on the ports (the sum of the decks' headphone buses): where each deck's cue lies
    // behind the master (their renders placed by the master's port), in every window the
    // capture saw on time.
    const std::vector<float> portM(probe.channel(0).begin(), probe.channel(0).begin() + std::ptrdiff_t(captured));
    const std::vector<float> portC(probe.channel(2).begin(), probe.channel(2).begin() + std::ptrdiff_t(captured));
    int64_t lm = -kRate / 4, lc = 0;
    bool cued = false;
    for (size_t c = 0; c + kWindow <= captured; c += kWindow) {
        const auto [m, cm] = track(portM, c, master, lm, reach, kWindow, 0.99);
        if (cm < 0.9) continue;  // before the render the taps hold
        lm = m;
        const periodjudge::Seen seen = periodjudge::see(int64_t(c), int64_t(c + kWindow), ev);
        run.cue.count(seen);
        const TwoLags l = twoLags(portC, c, deckA, deckB, both, cued ? lc : lm, reach);
        if (l.fit < 0.5) continue;
        cued = true;
        lc = l.a;
        const int k = run.cueBehind.of(int64_t(c) + lm, near);
        if (seen != periodjudge::Seen::clear || k < 0) continue;
        ++run.cueBehind.lags[size_t(k)][lm - l.a];
        if (!sounds(deckB, int64_t(c) + l.a, kWindow)) continue;
        ++run.cueBoth;
        if (std::abs(l.a - l.b) > 1 && run.cueApart++ < 6)
            std::printf(
                "  the cue at %.2f s of the capture: deck A %lld frames behind the master, deck B %lld (fit "
                "%.4f)\n",
                double(c) / kRate, static_cast<long long>(lm - l.a), static_cast<long long>(lm - l.b), l.fit);
    }
    run.cue.programLate = ev.programLate;
    run.cue.gaugeLate = ev.gaugeLate;
    run.take.programLate = inEv.programLate;
    run.take.gaugeLate = inEv.gaugeLate;
    return run;
}

}  // namespace

// The server's period changes during a take as a sound server changes its quantum when another
// client asks: 128, 1024, 64, 4096 and 128 frames again, deck A under key lock playing on, deck B
// cued too and loaded and played anew after each change. In the take both decks keep the
// master's alignment within a frame, each stretch between two changes at one lag; on the
// ports the cue lags the master by one lag for both decks, which moves only where the period
// changed (by no more than the change), never at a restart of deck B.
TEST(PeriodChangesOnJack, TheDecksStayTogetherInTheTakeAndTheCueMovesOnlyWithThePeriod)
{
    // made first: they outlive the output whose callbacks they time and write into
    const auto overruns = std::make_unique<OverrunTrace>();
    std::unique_ptr<Renders> taps;
    Bench s(kRate, kPeriods[0]);
    ASSERT_TRUE(s.start(40)) << s.why;
    ASSERT_TRUE(s.openEngine(true)) << s.why;
    // filled once the servers and the gauge run: a page written before a fork faults again at
    // its next write, in the callback
    taps = std::make_unique<Renders>(size_t(kRate) * 150);
    Renders& renders = *taps;
    Rig& rig = *s.rig;
    audiobase& e = *rig.engine;
    ASSERT_TRUE(renders.tapMaster(e.Master));
    ASSERT_TRUE(rig.load(1, noise(rig, "a.wav", 11, 150)));
    const QStringList bs{noise(rig, "b1.wav", 12, 20), noise(rig, "b2.wav", 13, 20), noise(rig, "b3.wav", 14, 20)};
    ASSERT_TRUE(rig.load(2, bs[0]));
    carga &a = rig.deck(1), &b = rig.deck(2);
    ASSERT_TRUE(renders.tapDeck(a.Mixer, 0));
    ASSERT_TRUE(renders.tapDeck(b.Mixer, 1));
    a.SetDmcSlider(-int(std::lround(a.freq * 1.02)));
    a.setkeylock(true);
    e.setheadphones(true, 1);
    e.setheadphones(true, 2);
    a.Play();
    sleepMs(300);

    ChangeRun all;
    all.cue.attempts = all.take.attempts = 0;
    int attempt = 0, apart = 0, cueApart = 0, takeBoth = 0, cueBoth = 0;
    bool steadyTake = true, steadyCue = true, cueMovesWithin = true;
    std::string lags;
    const periodjudge::Ruling r = periodjudge::runJudged(
        [&] {
            ChangeRun run = throughChanges(s, renders, bs, attempt++);
            if (!run.why.empty()) std::printf("%s\n", run.why.c_str());
            if (run.cue.own > 0 || run.take.own > 0) overruns->print();
            all.take.add(run.take);
            apart += run.apart;
            cueApart += run.cueApart;
            takeBoth += run.takeBoth;
            cueBoth += run.cueBoth;
            steadyTake = steadyTake && run.takeLags.steady(1);
            steadyCue = steadyCue && run.cueBehind.steady(1);
            // from one stretch to the next the cue moves by no more than the period did
            for (size_t k = 0; k + 1 < run.cueBehind.lags.size(); ++k) {
                const auto& x = run.cueBehind.lags[k];
                const auto& y = run.cueBehind.lags[k + 1];
                if (x.empty() || y.empty()) continue;
                const int64_t moved = std::abs(y.begin()->first - x.begin()->first);
                if (moved > std::abs(kPeriods[k + 1] - kPeriods[k]) + 1) cueMovesWithin = false;
            }
            lags += "take " + run.takeLags.figures() + "; cue " + run.cueBehind.figures() + "\n";
            // the take's windows are judged too: the attempt counts what both had clear
            periodjudge::Tally t = run.cue;
            t.clear = std::min(run.cue.clear, run.take.clear);
            return t;
        },
        40, periodjudge::retrySeconds(60), "the take and the cue through the period's changes", &all.cue);
    std::printf("lags per stretch (lag:windows), each attempt:\n%s", lags.c_str());
    std::printf("the take: %d judged windows with both decks, %d with them more than a frame apart; %s\n", takeBoth,
                apart, all.take.figures().c_str());
    std::printf("the cue: %d judged windows with both decks, %d with them more than a frame apart; %s\n", cueBoth,
                cueApart, all.cue.figures().c_str());
    OSTREL_APPLY_RULING(r);
    EXPECT_GT(takeBoth, 0);
    EXPECT_GT(cueBoth, 0);
    EXPECT_EQ(apart, 0) << "the decks parted in the take";
    EXPECT_TRUE(steadyTake) << "a deck's lag in the take moved between two changes of the period";
    EXPECT_EQ(cueApart, 0) << "the decks lag the master by different frames in the cue";
    EXPECT_TRUE(steadyCue) << "the cue's lag moved between two changes of the period (at a restart of deck B)";
    EXPECT_TRUE(cueMovesWithin) << "the cue's lag moved by more than the period's change";
}
