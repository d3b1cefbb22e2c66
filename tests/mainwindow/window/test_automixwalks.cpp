// Automix walks on the window as main builds it, on the engine's offline clock. Each walk lists
// a playlist of 12 entries (tones of 2 to 4 s, and at a random place a block of three bad files
// and a 0.2-s mp3), sets fades of 1 to 2 s, switches automix on and lets 20 s of sound go by in
// 5-ms ticks: the engine's tick every tick, the decks' every fifth, the status timer every tenth,
// the automix switch's continuations when their time comes. MIX NOW is pressed at random
// moments, and every result a song loader's worker hands to the window is held 0 to 500 ms of
// that clock at random (the clock stands still while a worker runs, so a walk is the same on any
// machine). Judged on the master as rendered and on the decks: no file on both decks at once, no
// file started twice in a row, no silence longer than 1 s while no load's result is held.
//
// The walks run in four quarters, each a test of its own (walk k in quarter k mod 4), so that
// the four share the machine's wait for the loads: a walk waits for each load's worker with its
// clock standing still. OSTREL_AUTOMIX_SEED=<n> repeats a run, OSTREL_AUTOMIX_WALK=<k> its walk k
// alone, OSTREL_AUTOMIX_WALKS=<n> sets how many walks run (200; 40 under the sanitizers, and a
// fifth of that when the quarters run one after another in one process).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cmath>
#include <cstdio>
#include <deque>
#include <mutex>
#include <random>
#include <thread>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include "base/precord.h"
#include "engine/audiobase.h"
#include "engine/carga.h"
#include "library/tmsql.h"
#include "library/ttagsong.h"
#include "mainwindow/logic/automixswitch.h"
#include "mainwindow/logic/labelview.h"
#include "mainwindow/logic/positionview.h"
#include "mainwindow/songpanelviews.h"
#include "snkins/dialogs/ttquormessage.h"
#include "tests/engine/deck/deckrig.h"
#include "tests/mainwindow/support/windowrig.h"

namespace {

constexpr int kTickFrames[2] = {220, 221};  // 5 ms at 44,100 Hz, alternately
constexpr long kTicksPerSecond = 200;
constexpr long kWalkTicks = 20 * kTicksPerSecond;     // past the block, and past the end
constexpr long kMaxHoldTicks = kTicksPerSecond / 2;   // a worker's result held 0 to 500 ms
constexpr long kSilenceLimitTicks = kTicksPerSecond;  // 1 s
constexpr double kSilentRms = 1e-3;
constexpr int kEntries = 12;
constexpr int kQuarters = 4;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kWalks = 40;  // the sanitizers run a walk several times slower
#else
constexpr int kWalks = 200;
#endif
constexpr int kTones = 12;

uint64_t envNumber(const char* name, uint64_t fallback)
{
    bool ok = false;
    const uint64_t v = qEnvironmentVariable(name).toULongLong(&ok);
    return ok ? v : fallback;
}

// the seed of walk k of a run
uint64_t walkSeed(uint64_t seed, int k)
{
    uint64_t x = seed + 0x9E3779B97F4A7C15ull * uint64_t(k + 1);
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

QString name(const QString& path) { return path.isEmpty() ? QStringLiteral("-") : QFileInfo(path).completeBaseName(); }

// The song loader's workers' results, held by the test.
struct HeldResults {
    struct Result {
        int deck = 0;
        long due = 0;
        std::function<void()> deliver;
    };
    std::mutex lock;
    std::vector<Result> incoming;  // handed over by a worker, no time given yet
    std::vector<Result> held;      // waiting for their time
    std::condition_variable handedOver;
};

struct Walker : HeldResults, WindowRig {
    struct Outcome {
        QString failure;                                 // the first fault seen, empty when none
        long silenceTicks = 0, longestSilenceTicks = 0;  // judged, and all silence
        int starts = 0, presses = 0, held = 0, boxes = 0;
        QStringList log;
    };

    Walker()
        : WindowRig(
              [](const QString& profile) {
                  // the decks mixed into the master (routing mode 3), which the test renders
                  QDir().mkpath(profile);
                  Tmsql sql(profile + QStringLiteral("korvanta.db"));
                  sql.db().ExecSQL(QStringLiteral("UPDATE config SET workmode = 3"));
              },
              true,
              [this](WindowRig& r) {
                  r.loadHandOver = [this](int deck, std::function<void()> deliver) {
                      const std::lock_guard<std::mutex> l(lock);
                      incoming.push_back({deck, 0, std::move(deliver)});
                  };
              })
    {
        Tform1& f = *form;
        // the window's timers are driven by the offline clock
        f.adj->fchangetimer->stop();
        for (int n = 1; n <= 4; ++n) f.adj->deck(n)->fchangetimer->stop();
        f.get<QTimer>(QStringLiteral("Timer1"))->stop();
        f.automix->after = [this](int ms, std::function<void()> fn) {
            later.push_back({now + (ms * kTicksPerSecond + 999) / 1000, seq++, std::move(fn)});
        };
        // a deck's message box is answered at once, as a DJ would
        for (Ttquormessage* box : f.findChildren<Ttquormessage*>())
            QObject::connect(
                box, &Ttquormessage::shownWaiting, box,
                [this, box] {
                    ++boxes;
                    box->bffd1Click();
                },
                Qt::DirectConnection);
        makePool();
    }

    Tform1& f() { return *form; }
    carga& deck(int n) { return *f().adj->deck(n); }

    // the pool of files the playlists are made of
    void makePool()
    {
        const QString folder = dir.filePath(QStringLiteral("pool"));
        QDir().mkpath(folder);
        for (int i = 0; i < kTones; ++i) {
            const QString path = folder + QStringLiteral("/tone%1.wav").arg(i + 1, 2, 10, QLatin1Char('0'));
            ASSERT_TRUE(deckrig::tone(path, 44100, 2.0 + 2.0 * i / (kTones - 1), 220 + 40 * i, 0.3));
            tones << path;
        }
        const QString wav = folder + QStringLiteral("/short.wav");
        shortMp3 = folder + QStringLiteral("/short.mp3");
        ASSERT_TRUE(deckrig::tone(wav, 44100, 0.2, 880, 0.3));
        ASSERT_TRUE(deckrig::convert(wav, shortMp3, {QStringLiteral("-b:a"), QStringLiteral("128k")}));
        QFile::remove(wav);
        // a missing file, noise named mp3, an empty wav, text named ogg
        bad << folder + QStringLiteral("/gone.mp3");
        const auto write = [&](const QString& file, const QByteArray& bytes) {
            QFile out(folder + QLatin1Char('/') + file);
            EXPECT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(bytes);
            bad << out.fileName();
        };
        std::mt19937 noise(7);
        QByteArray bytes(8192, 0);
        for (char& b : bytes) b = char(noise());
        write(QStringLiteral("noise.mp3"), bytes);
        write(QStringLiteral("empty.wav"), {});
        write(QStringLiteral("notes.ogg"), QByteArrayLiteral("not a sound at all\n"));
    }

    // a playlist of these files in this order, listed in the Playlists panel
    void list(const QStringList& files)
    {
        Tmsql& sql = *f().quorsql;
        if (lastPlaylist) sql.borragrupo(1, QString::number(lastPlaylist, 'f', 0), false);
        const double id = sql.altadegrupo(1, QStringLiteral("Walk %1").arg(++playlists), true, 0);
        for (const QString& p : files) {
            Ttagsong t;
            t.alfichero = p;
            t.Artist = QStringLiteral("Walk");
            t.Title = name(p);
            t.Bpm = QStringLiteral("120.000");
            EXPECT_GT(sql.altadecancion(1, t, id, id), 0) << p.toStdString();
        }
        auto& panel = f().ep3->panel()->logic();
        panel.buildTree();
        panel.nodeClicked(id);
        lastPlaylist = id;
    }

    // Until every deck whose load is under way has handed over its worker's result, which gets
    // its time then (in deck order, so the draws follow the clock, not the threads). The clock
    // stands still meanwhile; events are handled first when `events`, and while a worker runs.
    bool settle(std::mt19937_64& rng, bool events = true)
    {
        if (events) QCoreApplication::processEvents(QEventLoop::AllEvents);
        QElapsedTimer waited;
        waited.start();
        std::vector<HeldResults::Result> in;
        {
            std::unique_lock<std::mutex> l(lock);
            const auto quiet = [&] {
                for (int n = 1; n <= 2; ++n) {
                    const auto of = [n](auto& r) { return r.deck == n; };
                    const bool handed =
                        std::any_of(incoming.begin(), incoming.end(), of) || std::any_of(held.begin(), held.end(), of);
                    if (f().loader.loading(n) && !handed) return false;
                }
                return true;
            };
            while (!handedOver.wait_for(l, std::chrono::milliseconds(20), quiet)) {
                if (waited.elapsed() > 60000) return false;
                l.unlock();
                QCoreApplication::processEvents(QEventLoop::AllEvents);
                l.lock();
            }
            in.swap(incoming);
            workerWaitNs += waited.nsecsElapsed();
        }
        std::sort(in.begin(), in.end(), [](auto& a, auto& b) { return a.deck < b.deck; });
        const std::lock_guard<std::mutex> l(lock);
        for (auto& r : in) {
            r.due = now + long(rng() % uint64_t(kMaxHoldTicks + 1));
            held.push_back(std::move(r));
            ++heldCount;
        }
        return true;
    }

    // the results whose time has come, to the window; how many
    size_t deliverDue(bool all = false)
    {
        std::vector<HeldResults::Result> due;
        {
            const std::lock_guard<std::mutex> l(lock);
            std::stable_sort(held.begin(), held.end(), [](auto& a, auto& b) { return a.due < b.due; });
            auto it = std::find_if(held.begin(), held.end(), [&](auto& r) { return !all && r.due > now; });
            due.assign(std::make_move_iterator(held.begin()), std::make_move_iterator(it));
            held.erase(held.begin(), it);
        }
        for (auto& r : due) r.deliver();
        return due.size();
    }

    bool holding()
    {
        const std::lock_guard<std::mutex> l(lock);
        return !held.empty() || !incoming.empty();
    }

    // One 5-ms tick of the offline clock; the master's sound of it in `sound`.
    bool tick(std::mt19937_64& rng, std::vector<float>& sound)
    {
        sound.clear();
        f().adj->render(kTickFrames[now % 2], &sound);
        if (now % 5 == 0)
            for (int n = 1; n <= 4; ++n) deck(n).fchangetimerTimer();
        f().adj->OnChangeTimer();
        if (now % 10 == 0) f().Timer1Timer();
        std::vector<Later> run;
        std::stable_sort(later.begin(), later.end(),
                         [](auto& a, auto& b) { return a.due < b.due || (a.due == b.due && a.seq < b.seq); });
        while (!later.empty() && later.front().due <= now) {
            run.push_back(std::move(later.front()));
            later.pop_front();
        }
        for (auto& l : run) l.fn();
        // events when something may have queued one: a result delivered, a continuation, the
        // status timer, a press; and with the status timer's period anyway
        const bool events = deliverDue() > 0 || !run.empty() || now % 10 == 0 || pressed;
        pressed = false;
        const bool ok = settle(rng, events);
        ++now;
        return ok;
    }

    // Nothing of the walk before: automix off, every load ended, the decks empty.
    void reset(std::mt19937_64& rng)
    {
        Tform1& w = f();
        if (w.adj->autoenable) clickIn(w.get<QWidget>(QStringLiteral("auto_enable")));
        QCoreApplication::processEvents();
        for (int i = 0; i < 100 && (w.loader.loading(1) || w.loader.loading(2) || holding()); ++i) {
            deliverDue(true);
            settle(rng);
        }
        later.clear();
        for (int n = 1; n <= 2; ++n) {
            deck(n).Stop();
            deck(n).Unload();
            deck(n).dioerror = false;
            w.labelView(n == 1 ? QStringLiteral("track1") : QStringLiteral("track2"))
                ->setCaption(QStringLiteral("----"));
        }
        w.adj->mixnow = false;
        w.adj->mix1to2 = 0;
        w.adj->newdl = 0;
        w.adj->newdr = 0;
        w.walk.pasafinautomix = 0;
        w.hint().takeAll();
        QCoreApplication::processEvents();
    }

    Outcome walk(uint64_t seed)
    {
        Outcome out;
        std::mt19937_64 rng(seed);
        reset(rng);
        Tform1& w = f();
        // the playlist: 8 of the tones in a random order, a block of three bad files and the short
        // mp3 among them
        QStringList files = tones;
        std::shuffle(files.begin(), files.end(), rng);
        files = files.mid(0, kEntries - 4);
        QStringList block = bad;
        std::shuffle(block.begin(), block.end(), rng);
        block = block.mid(0, 3);
        block.insert(int(rng() % 4), shortMp3);
        const int at = 2 + int(rng() % 5);  // the block's first entry is entry 3 to 7
        for (int i = 0; i < block.size(); ++i) files.insert(at + i, block[i]);
        list(files);
        const int dr = 1 + int(rng() % 2), lr = 1 + int(rng() % uint64_t(dr));
        w.positionView(QStringLiteral("ffout"))->setPosition(dr);
        w.positionView(QStringLiteral("ffin"))->setPosition(lr);
        QStringList order;
        for (const QString& p : files) order << name(p);
        out.log << QStringLiteral("playlist: %1; fade %2 s, start %3 s")
                       .arg(order.join(QStringLiteral(", ")))
                       .arg(dr)
                       .arg(lr);

        const int boxesBefore = boxes;
        const long heldBefore = heldCount;
        const long start = now;
        auto at_ = [&] { return QStringLiteral("%1 s").arg(double(now - start) / kTicksPerSecond, 0, 'f', 3); };
        auto fail = [&](const QString& what) {
            if (out.failure.isEmpty()) out.failure = at_() + QStringLiteral(": ") + what;
        };
        clickIn(w.get<QWidget>(QStringLiteral("auto_enable")));
        pressed = true;
        if (!w.adj->autoenable) fail(QStringLiteral("automix did not switch on"));
        long press = now + kTicksPerSecond / 2 + long(rng() % uint64_t(kTicksPerSecond * 11 / 2));

        TBassStatus status[2] = {sStop, sStop};
        bool loaded[2] = {false, false}, pending[2] = {false, false};
        QString lastStarted;
        long silent = 0, judged = 0;
        std::vector<float> sound;
        while (now - start < kWalkTicks && out.failure.isEmpty()) {
            if (now >= press) {
                clickIn(w.get<QWidget>(QStringLiteral("mixnow")));
                pressed = true;
                ++out.presses;
                out.log << at_() + QStringLiteral(" MIX NOW");
                press = now + kTicksPerSecond / 2 + long(rng() % uint64_t(kTicksPerSecond * 11 / 2));
            }
            const bool excused = holding();
            if (!tick(rng, sound)) {
                fail(QStringLiteral("a load neither ended nor handed its result over in 60 s"));
                break;
            }
            double sum = 0;
            for (float s : sound) sum += double(s) * s;
            const bool quiet = sound.empty() || std::sqrt(sum / double(sound.size())) < kSilentRms;
            if (quiet) {
                ++silent;
                if (!excused) ++judged;
                out.longestSilenceTicks = std::max(out.longestSilenceTicks, silent);
                out.silenceTicks = std::max(out.silenceTicks, judged);
                if (judged > kSilenceLimitTicks)
                    fail(QStringLiteral("silence of %1 s with no load's result held (%2 s in all)")
                             .arg(double(judged) / kTicksPerSecond)
                             .arg(double(silent) / kTicksPerSecond));
            } else {
                if (silent > kTicksPerSecond / 10)
                    out.log << at_() + QStringLiteral(" sound again after %1 s of silence")
                                           .arg(double(silent) / kTicksPerSecond);
                silent = judged = 0;
            }
            for (int n = 1; n <= 2; ++n) {
                carga& d = deck(n);
                const char* D = n == 1 ? "A" : "B";
                const TBassStatus st = d.basseqfx->Fstatus;
                const bool ld = d.loaded, pd = w.loader.loading(n);
                const QString file = d.filename.get();
                if (pd != pending[n - 1])
                    out.log << at_() + QStringLiteral(" %1 %2")
                                           .arg(QLatin1String(D))
                                           .arg(pd ? QStringLiteral("load pressed") : QStringLiteral("load ended"));
                if (ld != loaded[n - 1])
                    out.log << at_() + QStringLiteral(" %1 %2 %3")
                                           .arg(QLatin1String(D))
                                           .arg(ld ? QStringLiteral("loaded") : QStringLiteral("unloaded"))
                                           .arg(name(file));
                if (st == sPlay && status[n - 1] != sPlay) {
                    ++out.starts;
                    out.log << at_() + QStringLiteral(" %1 plays %2 (labels %3 / %4)")
                                           .arg(QLatin1String(D), name(file),
                                                w.labelView(QStringLiteral("track1"))->caption(),
                                                w.labelView(QStringLiteral("track2"))->caption());
                    if (file == lastStarted)
                        fail(QStringLiteral("%1 started twice in a row (deck %2)").arg(name(file), QLatin1String(D)));
                    lastStarted = file;
                } else if (st != sPlay && status[n - 1] == sPlay) {
                    out.log << at_() + QStringLiteral(" %1 stops").arg(QLatin1String(D));
                }
                status[n - 1] = st;
                loaded[n - 1] = ld;
                pending[n - 1] = pd;
            }
            if (loaded[0] && loaded[1] && deck(1).filename.get() == deck(2).filename.get())
                fail(QStringLiteral("both decks hold %1").arg(name(deck(1).filename.get())));
        }
        out.boxes = boxes - boxesBefore;
        out.held = int(heldCount - heldBefore);
        if (!out.failure.isEmpty())
            out.log << QStringLiteral("then: A %1 %2 %3, B %4 %5 %6, automix %7, mix now %8")
                           .arg(name(deck(1).filename.get()))
                           .arg(int(deck(1).basseqfx->Fstatus.load()))
                           .arg(deck(1).loaded ? QStringLiteral("loaded") : QStringLiteral("not loaded"))
                           .arg(name(deck(2).filename.get()))
                           .arg(int(deck(2).basseqfx->Fstatus.load()))
                           .arg(deck(2).loaded ? QStringLiteral("loaded") : QStringLiteral("not loaded"))
                           .arg(w.adj->autoenable ? QStringLiteral("on") : QStringLiteral("off"))
                           .arg(w.adj->mixnow ? QStringLiteral("on") : QStringLiteral("off"));
        return out;
    }

    struct Later {
        long due;
        long seq;
        std::function<void()> fn;
    };
    std::deque<Later> later;  // the automix switch's continuations
    long now = 0, seq = 0, heldCount = 0;
    qint64 workerWaitNs = 0;  // wall time the clock stood still for the loads' workers
    bool pressed = false;     // a button pressed since the last tick
    int boxes = 0, playlists = 0;
    double lastPlaylist = 0;
    QStringList tones, bad;
    QString shortMp3;
};

// The walks in quarters, each a test of its own: walk k runs in quarter k mod 4.
class AutomixWalks : public ::testing::TestWithParam<int> {};

TEST_P(AutomixWalks, LateLoadsBadFilesAndMixNowNeitherStallNorRepeat)
{
    const int quarter = GetParam();
    const uint64_t seed = envNumber("OSTREL_AUTOMIX_SEED", std::random_device{}());
    // the quarters one after another in one process (the program run whole) walk a fifth as much:
    // that run is for one case not breaking the next, the quarters on their own walk them all
    const bool together = ::testing::UnitTest::GetInstance()->test_to_run_count() > 1;
    const int walks = int(envNumber("OSTREL_AUTOMIX_WALKS", together ? kWalks / 5 : kWalks));
    const int only = int(envNumber("OSTREL_AUTOMIX_WALK", uint64_t(-1)));
    std::vector<int> mine;
    for (int k = quarter; k < walks; k += kQuarters)
        if (only < 0 || k == only) mine.push_back(k);
    std::printf("automix walks, quarter %d: seed %llu (OSTREL_AUTOMIX_SEED=%llu repeats them)\n", quarter,
                (unsigned long long)seed, (unsigned long long)seed);
    if (mine.empty()) return;
    QElapsedTimer wall;
    wall.start();
    Walker rig;
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const double madeIn = wall.elapsed() / 1000.0;
    int failed = 0, shown = 0;
    long longestJudged = 0, longestSilence = 0, starts = 0, presses = 0, held = 0, boxes = 0;
    for (const int k : mine) {
        const Walker::Outcome o = rig.walk(walkSeed(seed, k));
        longestJudged = std::max(longestJudged, o.silenceTicks);
        longestSilence = std::max(longestSilence, o.longestSilenceTicks);
        starts += o.starts;
        presses += o.presses;
        held += o.held;
        boxes += o.boxes;
        if (o.failure.isEmpty()) continue;
        ++failed;
        ADD_FAILURE() << "walk " << k << " (OSTREL_AUTOMIX_SEED=" << seed << " OSTREL_AUTOMIX_WALK=" << k
                      << "): " << o.failure.toStdString();
        if (shown++ < 3) {
            const QStringList tail = o.log.mid(0, 1) + o.log.mid(std::max<qsizetype>(1, o.log.size() - 40));
            std::printf("walk %d:\n  %s\n", k, tail.join(QStringLiteral("\n  ")).toUtf8().constData());
        }
    }
    std::printf(
        "automix walks, quarter %d: %zu walks of %ld s in %.1f s of wall time (the window made in %.1f s, "
        "%.1f s waiting for the loads' workers), %d failed; %ld starts, %ld MIX NOW presses, %ld load "
        "results held, %ld deck messages answered; longest silence %.3f s judged, %.3f s in all\n",
        quarter, mine.size(), kWalkTicks / kTicksPerSecond, wall.elapsed() / 1000.0, madeIn, rig.workerWaitNs / 1e9,
        failed, starts, presses, held, boxes, double(longestJudged) / kTicksPerSecond,
        double(longestSilence) / kTicksPerSecond);
}

INSTANTIATE_TEST_SUITE_P(Quarter, AutomixWalks, ::testing::Range(0, kQuarters));

}  // namespace
