// A large group listed while a deck plays: the main window as main builds it (offscreen unless
// a DISPLAY is set, in a private HOME) with its output on a JACK dummy server of its own, deck A
// playing a tone, and the Groups panel listing a group of 10,000 tracks, five times. The figure
// is the longest time deck A's waveform went unpainted from the start of a listing to its first
// paint after it, with the panels' visual step bound as the window binds it. The peer, in the
// same run, is the same listing with the Groups panel's visual step unbound. Beside it, the
// machine's own gap: the longest time a bare thread sleeping 1 ms went without waking during
// the same listings (what the machine took from every thread).
//
// Last lines: "listing visual gap ms (max): G" (the goal is G <= 50 beyond the machine's gap)
// with the machine's gap, and the peer's.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <QDir>
#include <QElapsedTimer>
#include <QEvent>

#include "engine/audiobase.h"
#include "engine/carga.h"
#include "library/tmsql.h"
#include "mainwindow/explorerpanelview.h"
#include "mainwindow/songpanelviews.h"
#include "snkins/quor/tquorgrid.h"
#include "tests/engine/deck/deckrig.h"
#include "tests/mainwindow/support/playingdeck.h"
#include "tests/mainwindow/support/windowrig.h"
#include "tests/support/jackserver.h"
#include "tests/support/sleepergap.h"

namespace {
using Clock = PaintClock::Clock;
constexpr int kTracks = 10000;
constexpr int kRuns = 5;

double ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// The library: the stored JACK output, Groups shown alone, a group of the tone and one of
// kTracks tracks (paths that do not exist, as on an unplugged drive).
void prepare(const QString& profile, const QString& tone, double* small, double* big)
{
    QDir().mkpath(profile);
    Tmsql sql(profile + QStringLiteral("korvanta.db"));
    sql.db().ExecSQL(QStringLiteral(
        "UPDATE config SET wexp = 5, devicemode = 0, workmode = 1, asnum1 = 0, asname1 = 'system'"));
    *small = sql.altadegrupo(0, QStringLiteral("A tone"), true, 0);
    *big = sql.altadegrupo(0, QStringLiteral("Everything"), true, 0);
    Ttagsong t;
    t.alfichero = tone;
    t.Artist = QStringLiteral("Tone");
    t.Title = QStringLiteral("Playing");
    t.Bpm = QStringLiteral("120.000");
    sql.altadecancion(0, t, *small, *small);
    sql.beginBatch();
    for (int i = 0; i < kTracks; ++i) {
        t.alfichero = QStringLiteral("/music/%1/%2.mp3").arg(i % 97).arg(i);
        t.Artist = QStringLiteral("Artist %1").arg(i % 3000);
        t.Title = QStringLiteral("Title %1").arg(i);
        t.Bpm = QStringLiteral("%1.000").arg(90 + i % 60);
        sql.altadecancion(0, t, *big, *big);
    }
    sql.endBatch();
}

struct Listing {
    double listed = 0;   // ms the listing held the UI thread
    double gap = 0;      // the longest span without a paint of the waveform
    double machine = 0;  // the sleeper's longest gap from the listing's start to the first paint after it
};

// One listing of the big group, its gaps judged from the waveform's paints.
Listing list(Tform1& f, PaintClock& clock, SleeperGap& sleeper, double small, double big)
{
    GroupsLogic& groups = f.ep->panel()->logic();
    groups.nodeClicked(small);
    waitUntil([] { return false; }, 300);
    clock.clear();
    sleeper.reset();
    sleeper.begin();
    const Clock::time_point start = Clock::now();
    groups.nodeClicked(big);
    const Clock::time_point end = Clock::now();
    waitUntil([&] { return !clock.paints.empty() && clock.paints.back() > end; }, 5000);
    sleeper.end();
    Listing l;
    l.listed = ms(start, end);
    l.machine = sleeper.worstMs();

    l.gap = clock.longestGap(start, end);
    return l;
}

}  // namespace

int main()
{
    windowApp();
    JackServer jack;
    if (!jack.startWhenFree()) {
        std::fprintf(stderr, "no JACK dummy server could start\n");
        return 1;
    }
    double small = 0, big = 0;
    QString tone;
    WindowRig rig(
        [&](const QString& profile) {
            QDir().mkpath(profile);
            tone = QDir::cleanPath(profile + QStringLiteral("/../tone.wav"));
            if (!deckrig::tone(tone, 44100, 60, 330, 0.3)) std::fprintf(stderr, "the tone could not be written\n");
            prepare(profile, tone, &small, &big);
        },
        false);
    Tform1& f = *rig.form;
    if (!waitUntil([&] { return f.isVisible(); })) return 1;

    // deck A plays the tone
    QWidget* box = playOnDeckA(f, small);
    if (!box) return 1;
    PaintClock clock(box);
    SleeperGap sleeper;
    PanelView& view = *f.ep;
    std::vector<Listing> bound, unbound;
    for (int k = 0; k < kRuns; ++k) {
        view.setVisualStep([&f] { f.listingStep(); });
        bound.push_back(list(f, clock, sleeper, small, big));
        view.setVisualStep({});
        unbound.push_back(list(f, clock, sleeper, small, big));
    }
    view.setVisualStep([&f] { f.listingStep(); });
    const int rows = f.ep->sg()->RowCount() - 1;

    const auto worst = [](const std::vector<Listing>& v, double Listing::*field) {
        double m = 0;
        for (const Listing& l : v) m = std::max(m, l.*field);
        return m;
    };
    std::printf("rows listed: %d (deck A playing, %d listings each)\n", rows, kRuns);
    std::printf("listing ms (max): %.1f with the visual step, %.1f without\n", worst(bound, &Listing::listed),
                worst(unbound, &Listing::listed));
    const auto median = [](const std::vector<Listing>& v) {
        std::vector<double> gaps;
        for (const Listing& l : v) gaps.push_back(l.gap);
        std::sort(gaps.begin(), gaps.end());
        return gaps[gaps.size() / 2];
    };
    std::printf("listing visual gap ms (median of the listings' longest): %.1f with the visual step, %.1f without\n",
                median(bound), median(unbound));
    const double g = worst(bound, &Listing::gap), peer = worst(unbound, &Listing::gap);
    const double machine = std::max(worst(bound, &Listing::machine), worst(unbound, &Listing::machine));
    std::printf("listing visual gap ms without the visual step (max, peer): %.1f\n", peer);
    std::printf("machine gap ms (max): %.1f (a bare thread sleeping 1 ms, during the same listings)\n", machine);
    std::printf(
        "listing visual gap ms (max): %.1f, machine gap ms (max): %.1f (goal <= 50 beyond the machine's; %.2f "
        "of the peer's)\n",
        g, machine, peer > 0 ? g / peer : 0.0);
    return 0;
}
