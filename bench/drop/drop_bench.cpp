// Files dropped from the file manager on a long playlist while a deck plays: the main window as
// main builds it (offscreen unless a DISPLAY is set, in a private HOME) with its output on a
// JACK dummy server of its own, deck A playing a tone, the Playlists panel shown, and 400 small
// tagged mp3 files dropped on its grid when it lists 10,000 entries and when it lists 3,000,
// three drops each, each onto a playlist of its own. The peer: the same files dropped on an
// empty playlist in the same run, where nothing moves down.
//
// A drop's time runs from the drop event to the end of its run (every file in, the playlist
// listed again). Its visual gap is the longest time deck A's waveform went unpainted in that
// time. The machine's own gap is the longest time a bare thread sleeping 1 ms went without
// waking in the same spans: what the machine took from every thread.
//
// Per size: "drop ms (max)", "drop visual gap ms (max)" and "machine gap ms (max)"; the goals
// are a drop within 1,500 ms and a visual gap at most 50 ms beyond the machine's; the drop's
// ratio to the peer's is what the playlist's length costs. Beside them,
// the most CPU time the UI thread spent between two paints of the waveform: the program's own
// share of a gap on a machine that also takes time from busy threads.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <QDir>
#include <QDropEvent>
#include <QEvent>
#include <QMimeData>
#include <QUrl>

#include "engine/audiobase.h"
#include "engine/carga.h"
#include "library/playlistslogic.h"
#include "library/tmsql.h"
#include "mainwindow/songpanelviews.h"
#include "snkins/quor/tquorgrid.h"
#include "tests/engine/deck/deckrig.h"
#include "tests/library/mp3fixture.h"
#include "tests/mainwindow/support/playingdeck.h"
#include "tests/mainwindow/support/windowrig.h"
#include "tests/support/jackserver.h"
#include "tests/support/sleepergap.h"

namespace {
using Clock = PaintClock::Clock;
constexpr int kFiles = 400;
constexpr int kRuns = 3;
const int kSizes[] = {10000, 3000, 0};  // the last one, empty, is the peer

double ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

struct Library {
    double tones = 0;                        // the group that holds the tone
    std::vector<std::vector<double>> lists;  // per size, kRuns playlists of that many entries
    QStringList files;                       // the files to drop
};

// The stored JACK output, the Playlists panel shown alone; the tone in a group; the playlists
// (paths that do not exist, as on an unplugged drive); the files to drop, tagged mp3s.
void prepare(const QString& profile, const QString& tone, Library* lib)
{
    QDir().mkpath(profile);
    Tmsql sql(profile + QStringLiteral("korvanta.db"));
    sql.db().ExecSQL(
        QStringLiteral("UPDATE config SET wexp = 4, devicemode = 0, workmode = 1, asnum1 = 0, asname1 = 'system'"));
    lib->tones = sql.altadegrupo(0, QStringLiteral("A tone"), true, 0);
    Ttagsong t;
    t.alfichero = tone;
    t.Artist = QStringLiteral("Tone");
    t.Title = QStringLiteral("Playing");
    t.Bpm = QStringLiteral("120.000");
    sql.altadecancion(0, t, lib->tones, lib->tones);
    sql.beginBatch();
    for (const int size : kSizes) {
        std::vector<double> lists;
        for (int run = 0; run < kRuns; ++run) {
            const double p = sql.altadegrupo(1, QStringLiteral("%1 entries, drop %2").arg(size).arg(run + 1), true, 0);
            for (int i = 0; i < size; ++i) {
                QStringList r(gridcol::count);
                r[gridcol::path] = QStringLiteral("/music/%1/%2.mp3").arg(i % 97).arg(i);
                r[gridcol::artist] = QStringLiteral("Artist %1").arg(i % 3000);
                r[gridcol::title] = QStringLiteral("Title %1").arg(i);
                r[gridcol::bpm] = QStringLiteral("%1.000").arg(90 + i % 60);
                sql.altadesg(r, 1, i + 1, p, p);
            }
            lists.push_back(p);
        }
        lib->lists.push_back(lists);
    }
    sql.endBatch();
    const QString folder = QDir::cleanPath(profile + QStringLiteral("/../dropped/"));
    QDir().mkpath(folder);
    for (int i = 0; i < kFiles; ++i) {
        const QString f = QStringLiteral("%1/Artist %2 - Title %3.mp3").arg(folder).arg(i % 40).arg(i);
        mp3::write(f, mp3::frames(8) + mp3::id3v1(QByteArray("Title ") + QByteArray::number(i),
                                                  QByteArray("Artist ") + QByteArray::number(i % 40)));
        lib->files << f;
    }
}

struct Drop {
    double took = 0;     // ms from the drop to the end of the run
    double gap = 0;      // the longest span without a paint of the waveform
    double gapCpu = 0;   // the most CPU time the UI thread spent between two paints
    double machine = 0;  // the sleeper's longest gap in the same span
    int entries = 0;     // the playlist's entries after it
};

// The files dropped on the Playlists grid as the file manager drops them, listing playlist p.
Drop drop(Tform1& f, PaintClock& clock, SleeperGap& sleeper, double p, const QStringList& files)
{
    PlaylistsLogic& play = f.ep3->panel()->logic();
    play.nodeClicked(p);
    waitUntil([] { return false; }, 500);
    TquorGrid* sg = f.ep3->sg();
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& file : files) urls << QUrl::fromLocalFile(file);
    mime.setUrls(urls);
    const QPoint at(sg->width() / 2, sg->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(sg->viewport(), &enter);

    clock.clear();
    sleeper.reset();
    sleeper.begin();
    const Clock::time_point start = Clock::now();
    const double startCpu = PaintClock::threadCpuMs();
    QDropEvent dropped(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(sg->viewport(), &dropped);
    waitUntil([&] { return !play.addingRunning(); }, 60000);
    const Clock::time_point end = Clock::now();
    sleeper.end();

    Drop d;
    d.took = ms(start, end);
    d.machine = sleeper.worstMs();
    waitUntil([&] { return !clock.paints.empty() && clock.paints.back() > end; }, 5000);
    double lastCpu = startCpu;
    for (size_t i = 0; i < clock.paints.size() && clock.paints[i] <= end; ++i) {
        d.gapCpu = std::max(d.gapCpu, clock.cpu[i] - lastCpu);
        lastCpu = clock.cpu[i];
    }
    d.gap = clock.longestGap(start, end, true);
    d.entries = int(
        f.quorsql->db().GetTableValue(QStringLiteral("SELECT count(*) FROM songs WHERE tipo = 1 AND grupo = ?"), {p}));
    return d;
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
    Library lib;
    QString tone;
    WindowRig rig(
        [&](const QString& profile) {
            QDir().mkpath(profile);
            tone = QDir::cleanPath(profile + QStringLiteral("/../tone.wav"));
            if (!deckrig::tone(tone, 44100, 120, 330, 0.3)) std::fprintf(stderr, "the tone could not be written\n");
            prepare(profile, tone, &lib);
        },
        false);
    Tform1& f = *rig.form;
    if (!waitUntil([&] { return f.isVisible(); })) return 1;

    // deck A plays the tone, loaded from the Groups grid
    QWidget* box = playOnDeckA(f, lib.tones);
    if (!box) return 1;
    if (!f.ep3->sg()->isVisible()) {
        std::fprintf(stderr, "no Playlists grid shown\n");
        return 1;
    }
    PaintClock clock(box);
    SleeperGap sleeper;
    f.ep3->panel()->logic().buildTree();

    std::printf("%d files dropped on the Playlists grid, deck A playing, %d drops a size\n", kFiles, kRuns);
    std::vector<double> tooks;
    for (size_t s = 0; s < std::size(kSizes); ++s) {
        std::vector<Drop> drops;
        for (const double p : lib.lists[s]) drops.push_back(drop(f, clock, sleeper, p, lib.files));
        double took = 0, gap = 0, machine = 0, gapCpu = 0;
        bool whole = true;
        for (const Drop& d : drops) {
            took = std::max(took, d.took);
            gap = std::max(gap, d.gap);
            gapCpu = std::max(gapCpu, d.gapCpu);
            machine = std::max(machine, d.machine);
            whole = whole && d.entries == kSizes[s] + kFiles;
        }
        const char* missing = whole ? "" : " (files missing from the playlist)";
        if (kSizes[s] > 0) std::printf("onto %d entries:%s\n", kSizes[s], missing);
        else std::printf("onto an empty playlist (the peer):%s\n", missing);
        std::printf("  drop ms (max): %.1f (goal <= 1500)\n", took);
        std::printf("  drop visual gap ms (max): %.1f (goal <= 50 beyond the machine's)\n", gap);
        std::printf("  machine gap ms (max): %.1f (a bare thread sleeping 1 ms, the same spans)\n", machine);
        std::printf("  drop visual gap beyond the machine's ms: %.1f\n", std::max(0.0, gap - machine));
        std::printf("  UI thread CPU ms between two paints (max): %.1f\n", gapCpu);
        tooks.push_back(took);
    }
    const double peer = tooks.back();
    for (size_t s = 0; s + 1 < tooks.size(); ++s)
        std::printf("drop ms onto %d entries / onto an empty playlist: %.2f\n", kSizes[s],
                    peer > 0 ? tooks[s] / peer : 0.0);
    return 0;
}
