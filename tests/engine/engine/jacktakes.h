// What the JACK recording tests share: a JACK dummy server of the test's own with the
// machine gauge beside it and a capture client, the engine on it (the master and the cue on
// one device, routing mode 3), files of sound no stretch of which matches another, and the
// lag of one run of samples against another.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/engine/engine/enginerig.h"
#include "tests/support/jackprobe.h"
#include "tests/support/jackserver.h"
#include "tests/support/machinegauge.h"
#include "tests/support/periodjudge.h"
#include "tests/support/probejudge.h"
#include "tests/support/wavreader.h"
#include "platform/sound/sound.h"

namespace jacktakes {

using namespace enginerig;

inline constexpr int kFileRate = 44100;

// A tone whose level wobbles slowly, never to silence: no two of its periods are alike.
inline QString wobble(Rig& rig, const QString& name, double hz, double wobbleHz, double seconds = 60)
{
    const QString path = rig.dir.filePath(name);
    deckrig::writeWav(path, kFileRate, int64_t(seconds * kFileRate), [&](int64_t i, int16_t& l, int16_t& r) {
        const double t = double(i) / kFileRate;
        l = r =
            int16_t(std::lround(12000 * (0.7 + 0.3 * std::sin(2 * M_PI * wobbleHz * t)) * std::sin(2 * M_PI * hz * t)));
    });
    return path;
}

// normalised correlation of a[from, from + n) with b[from + lag, ...)
inline double ncorr(const std::vector<float>& a, size_t from, const std::vector<float>& b, int64_t lag, size_t n)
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

// ncorr over every `stride`th frame
inline double ncorrEvery(const std::vector<float>& a, size_t from, const std::vector<float>& b, int64_t lag, size_t n,
                         size_t stride)
{
    if (int64_t(from) + lag < 0 || size_t(int64_t(from) + lag) + n > b.size() || from + n > a.size()) return 0;
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < n; i += stride) {
        const double x = a[from + i], y = b[size_t(int64_t(from + i) + lag)];
        ab += x * y;
        aa += x * x;
        bb += y * y;
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

// The lag within `reach` of `near` where a[from, from + n) matches b best, and its correlation.
// A wide reach is looked over coarsely first (every fourth lag, every fourth frame), then
// around its three best finely.
inline std::pair<int64_t, double> bestLag(const std::vector<float>& a, size_t from, const std::vector<float>& b,
                                          int64_t near, int64_t reach, size_t n)
{
    std::vector<int64_t> centres{near};
    int64_t fine = reach;
    if (reach > 256) {
        std::vector<std::pair<double, int64_t>> coarse;
        for (int64_t l = near - reach; l <= near + reach; l += 4)
            coarse.emplace_back(ncorrEvery(a, from, b, l, n, 4), l);
        const size_t top = std::min<size_t>(3, coarse.size());
        std::partial_sort(coarse.begin(), coarse.begin() + std::ptrdiff_t(top), coarse.end(),
                          [](const auto& x, const auto& y) { return x.first > y.first; });
        centres.clear();
        for (size_t i = 0; i < top; ++i) centres.push_back(coarse[i].second);
        fine = 4;
    }
    double best = -2;
    int64_t found = near;
    for (int64_t c : centres)
        for (int64_t l = c - fine; l <= c + fine; ++l) {
            const double v = ncorr(a, from, b, l, n);
            if (v > best) {
                best = v;
                found = l;
            }
        }
    return {found, best};
}

inline std::vector<float> leftOf(const testsupport::Wav& w)
{
    const size_t frames = w.samples.size() / 2;
    std::vector<float> left(frames);
    for (size_t i = 0; i < frames; ++i) left[i] = float(w.samples[2 * i]) / 32768.0f;
    return left;
}

// Low-passed noise whose level wobbles slowly: no stretch of it matches another at any lag, so
// a take matches the master at one lag only.
inline QString noise(Rig& rig, const QString& name, uint32_t seed, double seconds)
{
    const QString path = rig.dir.filePath(name);
    uint32_t x = seed * 2654435761u + 1;
    double p1 = 0, p2 = 0, p3 = 0;
    deckrig::writeWav(path, kFileRate, int64_t(seconds * kFileRate), [&](int64_t i, int16_t& l, int16_t& r) {
        x = x * 1664525u + 1013904223u;
        const double white = double(int32_t(x)) / 2147483648.0;
        p1 += 0.25 * (white - p1);
        p2 += 0.25 * (p1 - p2);
        p3 += 0.25 * (p2 - p3);
        const double level = 0.7 + 0.3 * std::sin(2 * M_PI * 0.9 * double(i) / kFileRate);
        l = r = int16_t(std::clamp(std::lround(40000 * level * p3), -16000L, 16000L));
    });
    return path;
}

// The master and deck A's cue on the server's ports (routing mode 3), both decks playing a
// wobbling tone each, the gauge beside it at the server's rate and period.
struct Bench {
    int rate = 44100, period = 256;
    MachineGauge gauge;
    std::unique_ptr<JackServer> server;
    std::unique_ptr<JackProbe> probe;
    std::unique_ptr<Rig> rig;
    std::string why;

    Bench(int r, int p) : rate(r), period(p) {}
    bool start(double captureSeconds = 40)
    {
        if (!gauge.start(MachineGauge::tempLog("recording"), &why, rate, period)) return false;
        server = std::make_unique<JackServer>(rate, period);
        if (!server->startWhenFree()) return (why = "the JACK server did not start"), false;
        std::printf("server at %d Hz, %d frames, %s\n", rate, period,
                    server->realTime() ? "real-time" : "not real-time");
        probe = JackProbe::open("devA", 4, size_t(double(rate) * captureSeconds));
        if (!probe) return (why = "the capture client did not open"), false;
        return true;
    }
    // the engine on the server, deck A's cue and the master on devA
    bool openEngine(bool keyLock = false)
    {
        rig = std::make_unique<Rig>(false, keyLock);
        audiobase& e = *rig->engine;
        if (!listed(e, {"devA"})) return (why = "devA is not listed"), false;
        useJack(e, 3, "devA", "devA", 0, 1);
        if (!e.initasio()) return (why = "the JACK outputs did not open"), false;
        return true;
    }
    bool playBoth()
    {
        if (!rig->load(1, wobble(*rig, "a.wav", kToneA, 0.7)) || !rig->load(2, wobble(*rig, "b.wav", kToneB, 1.3)))
            return (why = "the decks did not load"), false;
        rig->deck(1).Play();
        rig->deck(2).Play();
        return true;
    }
    bool startPlaying() { return start() && openEngine() && playBoth(); }
    ~Bench()
    {
        if (rig) rig->engine->desinit();
    }
};

// What the master mixer renders (its left side) and what each main deck's mixer gives it, at
// the master's frames, tapped in the callback (no allocation there), and when each of the
// master's blocks came (CLOCK_MONOTONIC ms).
struct Renders {
    // room for `frames` of the master, and as much of each deck's where `decks`
    explicit Renders(size_t frames, bool decks = true)
        : master(frames),
          deck{std::vector<float>(decks ? frames : 0), std::vector<float>(decks ? frames : 0)},
          blocks(frames / 16 + 1)
    {}
    std::vector<float> master, deck[2];
    std::vector<std::pair<int64_t, double>> blocks;
    std::atomic<size_t> frames{0}, blockCount{0};

    bool tapMaster(sound::Handle m)
    {
        return sound::setDsp(m, [this](sound::Handle, sound::Handle, float* f, int k) {
                   size_t n = frames.load(std::memory_order_relaxed);
                   if (const size_t c = blockCount.load(std::memory_order_relaxed); c < blocks.size()) {
                       timespec ts;
                       clock_gettime(CLOCK_MONOTONIC, &ts);
                       blocks[c] = {int64_t(n), double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6};
                       blockCount.store(c + 1, std::memory_order_release);
                   }
                   for (int i = 0; i < k && n < master.size(); ++i) master[n++] = f[2 * i];
                   frames.store(n, std::memory_order_release);
               }) != 0;
    }
    // the deck's mixer is rendered inside the master's block: its frames land at the master's
    bool tapDeck(sound::Handle mixer, int k)
    {
        return sound::setDsp(
                   mixer,
                   [this, k](sound::Handle, sound::Handle, float* f, int n) {
                       std::vector<float>& to = deck[k];
                       for (size_t i = 0, at = frames.load(std::memory_order_relaxed);
                            i < size_t(n) && at + i < to.size(); ++i)
                           to[at + i] = f[2 * i];
                   },
                   1) != 0;
    }
};

// The evidence of a tap on the master mixer that timed each block it saw (the render's frame,
// CLOCK_MONOTONIC ms), over the render's frames [base, to): a block after `lossMs` without one
// is a loss (the callback went silent; a recorder on the no-sound clock was pulled without
// the decks), the gauge's late spans that touch a loss are the machine's, and the program's
// own late periods map onto the render's frames through those times.
inline periodjudge::Evidence renderEvidence(const std::vector<std::pair<int64_t, double>>& blocks, size_t count,
                                            size_t base, size_t to, const MachineGauge& gauge, int period, int rate,
                                            double lossMs)
{
    periodjudge::Evidence ev;
    periodjudge::Clock c(rate);
    double lastMs = 0;
    for (size_t i = 0; i < count; ++i) {
        const auto [at, ms] = blocks[i];
        if (at < int64_t(base)) {
            lastMs = ms;
            continue;
        }
        const int64_t f = at - int64_t(base);
        c.add(f, ms);
        if (lastMs > 0 && ms - lastMs >= periodjudge::kLatePeriods * 1e3 * period / rate) ++ev.programLate;
        if (lastMs > 0 && ms - lastMs >= lossMs) ev.lost.push_back({f - 2 * period, f + 2 * period});
        lastMs = ms;
    }
    periodjudge::addGaugeAndOwn(ev, c, rate, gauge, to - base, period);
    std::vector<periodjudge::Span> nearLosses;
    for (const periodjudge::Span& g : ev.gauge)
        if (periodjudge::touches(ev.lost, g.from, g.to)) nearLosses.push_back(g);
    ev.gauge = std::move(nearLosses);
    return ev;
}

}  // namespace jacktakes
