// The library panels as the window binds them, tried on the window as main builds it on a
// 1024 x 768 screen (offscreen): a hot cue keeps the stored play count and refreshes every
// panel's rows of its file, SHUFFLE and NEW LIST deal the Playlists grid's order that automix
// walks, the grids have the focus after start, the fade sliders give it back, and every seam of
// the panels is bound.
#include <gtest/gtest.h>

#include <cstdio>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>

#include "engine/audiobase.h"
#include "engine/carga.h"
#include "base/microsf.h"
#include "base/precord.h"
#include "engine/visual/tvisuales.h"
#include "library/tmsql.h"
#include "library/ttagsong.h"
#include "mainwindow/explorerpanelview.h"
#include "mainwindow/logic/buttonview.h"
#include "mainwindow/songpanelviews.h"
#include "snkins/quor/tnslider.h"
#include "snkins/quor/tquorgrid.h"
#include "tests/engine/deck/deckrig.h"
#include "tests/mainwindow/support/windowrig.h"

namespace {

// a press and release in the middle of the named control, as the pointer gives them
void click(Tform1& f, const char* name) { ASSERT_TRUE(clickIn(f.get<QWidget>(QLatin1String(name)))) << name; }

// the pointer coming over a control
void enter(QWidget* w)
{
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QEnterEvent e(at, at, w->mapToGlobal(at));
    QCoreApplication::sendEvent(w, &e);
}

QString focusName()
{
    QWidget* w = QApplication::focusWidget();
    return w ? w->objectName() : QStringLiteral("<none>");
}

// the stored texts of a column of every songs row of a file, library row first, comma-joined
std::string stored(Tform1& f, const char* column, const QString& file)
{
    QStringList out;
    auto t = f.quorsql->dametabla(QStringLiteral("SELECT %1 FROM songs WHERE fichero = ? ORDER BY tipo")
                                      .arg(QLatin1String(column)),
                                  {file});
    for (; !t->GetEOF(); t->Next()) out << t->FieldAsString(0);
    return out.join(QLatin1Char(',')).toStdString();
}

// the rows of a grid that hold a file
std::vector<int> rowsOf(TquorGrid* sg, const QString& file)
{
    std::vector<int> rows;
    for (int r = 1; r < sg->RowCount(); ++r)
        if (sg->Cells(gridcol::path, r) == file) rows.push_back(r);
    return rows;
}

// the file names of a grid's rows, in their order
std::string order(TquorGrid* sg)
{
    QStringList out;
    for (int r = 1; r < sg->RowCount(); ++r) out << QFileInfo(sg->Cells(gridcol::path, r)).completeBaseName();
    return out.join(QStringLiteral(", ")).toStdString();
}

// The window with its three panels shown (wexp 9).
struct Rig : WindowRig {
    Rig()
        : WindowRig([](const QString& profile) {
              QDir().mkpath(profile);
              Tmsql sql(profile + QStringLiteral("korvanta.db"));
              sql.db().ExecSQL(QStringLiteral("UPDATE config SET wexp = 9"));
          })
    {
    }
    Tform1& f() { return *form; }
    Tmsql& sql() { return *form->quorsql; }

    // tone files `names` in the folder `sub` of the test's own, each `seconds` long
    QStringList tones(const QString& sub, const QStringList& names, double seconds)
    {
        QDir().mkpath(dir.filePath(sub));
        QStringList out;
        int k = 0;
        for (const QString& n : names) {
            const QString path = dir.filePath(sub + QLatin1Char('/') + n + QStringLiteral(".wav"));
            EXPECT_TRUE(deckrig::tone(path, 44100, seconds, 220 + 110 * k++, 0.3)) << path.toStdString();
            out << path;
        }
        return out;
    }
    Ttagsong tag(const QString& path, const QString& artist)
    {
        Ttagsong t;
        t.alfichero = path;
        t.Artist = artist;
        t.Title = QFileInfo(path).completeBaseName();
        t.Bpm = QStringLiteral("120.000");
        return t;
    }
    // a group (tipo 0) or a playlist (1) holding the files in this order, listed in its panel
    // (a playlist listed is CURRENT); its id
    template <class Logic>
    double listOf(int tipo, Logic& panel, const QStringList& files)
    {
        const double id = sql().altadegrupo(tipo, tipo ? QStringLiteral("Set") : QStringLiteral("Tones"), true, 0);
        for (const QString& p : files) EXPECT_GT(sql().altadecancion(tipo, tag(p, QStringLiteral("Artist")), id, id), 0);
        panel.buildTree();
        panel.nodeClicked(id);
        return id;
    }
    double groupOf(const QStringList& files) { return listOf(0, f().ep->panel()->logic(), files); }
    double playlistOf(const QStringList& files) { return listOf(1, f().ep3->panel()->logic(), files); }
};

}  // namespace

// A hot cue set and then deleted on a track freshly loaded with a stored play count of 7: every
// stored row of the file and every grid row of it keep 7, and the grids get the deck's BPM, time
// and cues (the Playlists grid its BPM, time and cues; its count is the play-count refresh's).
TEST(PanelSeams, AHotCueKeepsThePlayCountAndRefreshesEveryPanel)
{
    Rig rig;
    Tform1& f = rig.f();
    const QString folder = QStringLiteral("cues");
    const QString file = rig.tones(folder, {QStringLiteral("Cue Artist - Counted")}, 3).at(0);
    rig.groupOf({file});
    rig.playlistOf({file});
    // played 7 times before (the start-up set every count to 0); the stored time is not the file's
    rig.sql().db().ExecSQL(QStringLiteral("UPDATE songs SET album = '7', genero = '9:99:99:99' WHERE fichero = ?"),
                           {file});
    f.ep->panel()->logic().listSelected();
    f.ep3->panel()->logic().listSelected();
    f.ep2->panel()->logic().OndtChange(rig.dir.filePath(folder));
    TquorGrid* grids[] = {f.ep->sg(), f.ep3->sg(), f.ep2->sg()};
    const char* names[] = {"Groups", "Playlists", "Explorer"};
    for (int g = 0; g < 3; ++g) {
        ASSERT_EQ(rowsOf(grids[g], file).size(), 1u) << names[g];
        EXPECT_EQ(grids[g]->Cells(gridcol::veces, rowsOf(grids[g], file)[0]), "7") << names[g];
    }

    // loaded on deck A from the Groups grid
    TquorGrid* groups = f.ep->sg();
    groups->setRow(rowsOf(groups, file)[0]);
    f.gruposEnter();
    f.btnload1MouseDown(&f, Qt::LeftButton, Qt::NoModifier, 1, 1);
    carga* deck = f.adj->carga1;
    ASSERT_TRUE(waitUntil([&] { return deck->loaded && !f.loader.loading(1); }));
    ASSERT_EQ(f.adj->veces1.load(), 7);
    EXPECT_EQ(stored(f, "album", file), "7,7") << "the load wrote the file's time back";

    PRecord& r = *deck->basseqfx;
    const auto cueAt = [&](const char* button, int64_t at) {
        deck->SetPosition(at);
        deck->Getposition();
        // the cells a refresh must write, made wrong first
        for (TquorGrid* sg : grids)
            for (int row : rowsOf(sg, file))
                for (int col : {int(gridcol::bpm), int(gridcol::time), int(gridcol::veces), gridcol::cue1 + 1})
                    sg->setCells(col, row, QStringLiteral("x"));
        click(f, button);
        click(f, "cue12");
    };
    const struct {
        const char* mode;
        int64_t at;
        QString cue2;
    } presses[] = {{"memory1", 88200, QStringLiteral("88200")}, {"delete1", 44100, QStringLiteral("0")}};
    for (const auto& p : presses) {
        SCOPED_TRACE(p.mode);
        cueAt(p.mode, p.at);
        ASSERT_EQ(r.tag[2].load(), p.cue2.toDouble()) << "the press reached slot 2";
        EXPECT_EQ(stored(f, "album", file), "7,7") << "library and playlist rows";
        EXPECT_EQ(stored(f, "cue2", file), (p.cue2 + QLatin1Char(',') + p.cue2).toStdString());
        for (int g = 0; g < 3; ++g) {
            SCOPED_TRACE(names[g]);
            for (int row : rowsOf(grids[g], file)) {
                EXPECT_EQ(grids[g]->Cells(gridcol::bpm, row), formatFixed(r.tag[0], 3, 3));
                EXPECT_EQ(grids[g]->Cells(gridcol::time, row), r.duration.get());
                EXPECT_EQ(grids[g]->Cells(gridcol::cue1 + 1, row), p.cue2);
                // the Playlists grid's count is left to its play-count refresh
                EXPECT_EQ(grids[g]->Cells(gridcol::veces, row), g == 1 ? "x" : "7");
            }
        }
    }
    // the play-count refresh (the mailbox's SALVAPUE1): the Playlists grid's count alone
    for (int col : {int(gridcol::bpm), int(gridcol::veces)})
        f.ep3->sg()->setCells(col, rowsOf(f.ep3->sg(), file)[0], QStringLiteral("x"));
    f.salvatag(1, true);
    EXPECT_EQ(f.ep3->sg()->Cells(gridcol::veces, rowsOf(f.ep3->sg(), file)[0]), "7");
    EXPECT_EQ(f.ep3->sg()->Cells(gridcol::bpm, rowsOf(f.ep3->sg(), file)[0]), "x");
    EXPECT_EQ(stored(f, "album", file), "7,7");
}

// SHUFFLE deals the Playlists grid a new order, automix loads its first two rows on the decks,
// NEW LIST deals another order, SHUFFLE again lists the stored order.
TEST(PanelSeams, ShuffleDealsTheOrderAutomixWalks)
{
    Rig rig;
    Tform1& f = rig.f();
    QStringList names;
    for (int i = 1; i <= 8; ++i) names << QStringLiteral("Entry %1").arg(i);
    const QStringList files = rig.tones(QStringLiteral("set"), names, 20);
    rig.playlistOf(files);
    TquorGrid* sg = f.ep3->sg();
    const std::string stored = order(sg);
    ASSERT_EQ(stored, names.join(QStringLiteral(", ")).toStdString());
    f.ep3->panel()->logic().random.seed(38);
    // each row numbered 1 .. n in the order shown, every entry once
    const auto dealtOnce = [&] {
        QStringList shown;
        for (int r = 1; r < sg->RowCount(); ++r) {
            EXPECT_EQ(sg->Cells(gridcol::order, r).toInt(), r);
            shown << sg->Cells(gridcol::path, r);
        }
        shown.sort();
        QStringList all = files;
        all.sort();
        EXPECT_EQ(shown, all);
    };

    click(f, "random");
    const std::string shuffled = order(sg);
    EXPECT_TRUE(f.ep3->panel()->shuttle());
    EXPECT_TRUE(f.buttonView(QStringLiteral("random"))->down());
    ASSERT_NE(shuffled, stored) << "SHUFFLE changes the listed order";
    dealtOnce();

    // NEW LIST: another order
    click(f, "newlist");
    const std::string dealt = order(sg);
    EXPECT_NE(dealt, shuffled) << "NEW LIST deals a new order";
    ASSERT_NE(sg->Cells(gridcol::path, 1), files.first()) << "the seed gives another first entry: " << dealt;
    dealtOnce();

    // automix walks the listed order: its first entry on deck A, the second on deck B
    const QString first = sg->Cells(gridcol::path, 1), second = sg->Cells(gridcol::path, 2);
    click(f, "auto_enable");
    ASSERT_TRUE(waitUntil([&] {
        return f.adj->carga1->loaded && f.adj->carga2->loaded && !f.loader.loading(1) && !f.loader.loading(2);
    }, 20000));
    EXPECT_TRUE(f.adj->autoenable);
    waitUntil([] { return false; }, 1500);  // the decks hold what automix loaded
    EXPECT_EQ(f.adj->carga1->filename.get(), first);
    EXPECT_EQ(f.adj->carga2->filename.get(), second);
    click(f, "auto_enable");
    ASSERT_FALSE(f.adj->autoenable);

    // SHUFFLE again: the stored order
    click(f, "random");
    EXPECT_FALSE(f.ep3->panel()->shuttle());
    EXPECT_FALSE(f.buttonView(QStringLiteral("random"))->down());
    EXPECT_EQ(order(sg), stored);
    // NEW LIST with the shuffle view off changes nothing
    click(f, "newlist");
    EXPECT_EQ(order(sg), stored);
}

// AUTO, then a CUE click on deck A while its first track loads: automix goes off at the click
// and the start under way ends with it. Deck A loads but does not play, no message comes within
// 12 s, and the next AUTO starts automix (deck A plays the entry it holds).
TEST(PanelSeams, CueWhileAutomixStartsEndsTheStart)
{
    Rig rig;
    Tform1& f = rig.f();
    const QStringList files =
        rig.tones(QStringLiteral("auto"), {QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")}, 20);
    rig.playlistOf(files);
    ButtonView* automix = f.buttonView(QStringLiteral("auto_enable"));
    ASSERT_TRUE(automix);
    click(f, "auto_enable");
    ASSERT_TRUE(f.adj->autoenable);
    ASSERT_TRUE(f.loader.loading(1)) << "deck A's first track loads";
    click(f, "btncue1");
    EXPECT_FALSE(f.adj->autoenable);
    QCoreApplication::processEvents();
    EXPECT_FALSE(automix->down());
    bool played = false;
    waitUntil(
        [&] {
            played = played || f.adj->carga1->basseqfx->Fstatus.load() == sPlay ||
                     f.adj->carga2->basseqfx->Fstatus.load() == sPlay;
            return false;
        },
        12000);
    EXPECT_FALSE(played) << "a deck started by itself";
    EXPECT_TRUE(f.adj->carga1->loaded) << "deck A's load itself went on";
    EXPECT_FALSE(f.adj->carga2->loaded) << "deck B was not loaded for the ended start";
    EXPECT_TRUE(rig.told.isEmpty()) << rig.told.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(f.adj->autoenable);
    // the next AUTO starts automix
    click(f, "auto_enable");
    EXPECT_TRUE(f.adj->autoenable);
    EXPECT_TRUE(waitUntil([&] { return f.adj->carga1->basseqfx->Fstatus.load() == sPlay; }, 5000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(automix->down());
    EXPECT_TRUE(waitUntil([&] { return f.adj->carga2->loaded && !f.loader.loading(2); }, 20000));
    click(f, "auto_enable");
    EXPECT_FALSE(f.adj->autoenable);
}

// A listing holds the UI thread: the visual step it gives paints the deck displays meanwhile.
// The steps are counted (the window's own step, wrapped), so the test judges on any machine: a
// listing runs the step from its start on, and every step paints, the displays' frame always
// due (a step draws a deck only when its display frame is due).
TEST(PanelSeams, AListingPaintsTheDeckDisplaysWhileItRuns)
{
    Rig rig;
    Tform1& f = rig.f();
    QStringList files = rig.tones(QStringLiteral("list"), {QStringLiteral("On Deck A")}, 3);
    for (int i = 0; i < 3000; ++i) files << QStringLiteral("/nowhere/%1.mp3").arg(i);
    const double g = rig.groupOf(files);
    TquorGrid* groups = f.ep->sg();
    groups->setRow(rowsOf(groups, files.first()).at(0));
    f.gruposEnter();
    f.btnload1MouseDown(&f, Qt::LeftButton, Qt::NoModifier, 1, 1);
    ASSERT_TRUE(waitUntil([&] { return f.adj->carga1->loaded && !f.loader.loading(1); }));
    auto* host = f.get<QWidget>(QStringLiteral("display1grande"));
    ASSERT_TRUE(host && host->isVisible());
    QWidget* waveform = host->findChild<QWidget*>();
    ASSERT_TRUE(waveform);
    struct Paints : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint) ++count;
            return false;
        }
    } paints;
    waveform->installEventFilter(&paints);
    int steps = 0, painted = 0;  // the listing's steps, and those that painted deck A's waveform
    bool listing = false;
    f.ep->setVisualStep([&] {
        const int before = paints.count;
        f.listingStep();
        if (!listing) return;
        ++steps;
        if (paints.count > before) ++painted;
    });
    const double refresh = 1e9 / double(f.visual->frameNs());
    f.visual->setRefreshRate(1e6);
    waitUntil([] { return false; }, 50);  // the step's last run lies behind
    paints.count = 0;
    QElapsedTimer clock;
    clock.start();
    listing = true;
    f.ep->panel()->logic().nodeClicked(g);  // no event is handled until it returns
    listing = false;
    const qint64 took = clock.elapsed();
    ASSERT_EQ(groups->RowCount(), 3002);
    f.visual->setRefreshRate(refresh);
    EXPECT_GE(steps, 1) << "the listing did not run the visual step";
    EXPECT_EQ(painted, steps) << "steps that did not paint deck A's waveform";
    std::printf("a listing of %lld ms ran %d visual steps\n", static_cast<long long>(took), steps);
}

// After start a shown grid has the focus: Down moves its row and leaves the deck view alone.
// CTest runs it on a 1024 x 768 screen and, alone, on a 1366 x 768 one.
TEST(PanelSeams, TheGridHasTheFocusAfterStart)
{
    Rig rig;
    Tform1& f = rig.f();
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    ASSERT_TRUE(screen == QSize(1024, 768) || screen == QSize(1366, 768)) << screen.width() << " x " << screen.height();
    ASSERT_LE(f.width(), screen.width());
    ASSERT_TRUE(waitUntil([&] { return f.isActiveWindow(); }));
    QCoreApplication::processEvents();
    QWidget* focused = QApplication::focusWidget();
    const bool onGrid = focused == f.ep->sg() || focused == f.ep2->sg() || focused == f.ep3->sg();
    EXPECT_TRUE(onGrid) << "the focus is on " << focusName().toStdString();
    auto* combo = f.get<QComboBox>(QStringLiteral("ComboBoxEx1"));
    ASSERT_TRUE(combo);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    if (focused) QCoreApplication::sendEvent(focused, &down);
    EXPECT_EQ(combo->currentIndex(), 0) << "the deck view stays Extended";
}

// A fade time set, the arrow keys are the load source grid's: the pointer over ffin or ffout,
// or the focus given to it by a click, gives the focus back to the grid.
TEST(PanelSeams, TheFadeSlidersGiveTheFocusBackToTheLoadSource)
{
    Rig rig;
    Tform1& f = rig.f();
    ASSERT_TRUE(waitUntil([&] { return f.isActiveWindow(); }));
    // the Groups grid is the load source, the focus on a control outside the panels
    QWidget* combo = f.get<QWidget>(QStringLiteral("ComboBoxEx1"));
    ASSERT_TRUE(combo);
    f.ep->sg()->setFocus();
    ASSERT_EQ(f.source.msender, f.ep->grid());
    for (const char* name : {"ffin", "ffout"}) {
        SCOPED_TRACE(name);
        auto* slider = f.get<TnSlider>(QLatin1String(name));
        ASSERT_TRUE(slider);
        combo->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), combo);
        enter(slider);
        EXPECT_EQ(QApplication::focusWidget(), f.ep->sg()) << "after the pointer entered: " << focusName().toStdString();

        // a click takes the focus to the slider: it goes back, and Right moves the grid's
        // focus, not the fade time
        slider->setFocus(Qt::MouseFocusReason);
        EXPECT_EQ(QApplication::focusWidget(), f.ep->sg()) << "after a click: " << focusName().toStdString();
        const int before = slider->Position();
        QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        QCoreApplication::sendEvent(QApplication::focusWidget(), &right);
        EXPECT_EQ(slider->Position(), before);
    }
}

// The seams of the panels that the window binds: the visual step of each panel's listings, the
// refresh from a deck (the hot cues' and the mailbox's), SHUFFLE's reach into the Playlists
// panel, the grids' focus at start and the fade sliders' enter events.
TEST(Wiring, PanelSeamsAreBound)
{
    Rig rig;
    Tform1& f = rig.f();
    for (PanelView* v : f.panelViews()) {
        ASSERT_TRUE(v);
        EXPECT_TRUE(v->visualStepBound()) << v->sg()->objectName().toStdString();
    }
    EXPECT_TRUE(f.panels.focusWindow);
    f.randomMouseDown(&f, Qt::LeftButton, Qt::NoModifier, 1, 1);
    EXPECT_TRUE(f.ep3->panel()->shuttle()) << "SHUFFLE reaches the Playlists panel";
    ASSERT_TRUE(waitUntil([&] { return f.isActiveWindow(); }));
    f.ep->sg()->setFocus();
    f.get<QWidget>(QStringLiteral("ComboBoxEx1"))->setFocus();
    enter(f.get<QWidget>(QStringLiteral("ffin")));
    EXPECT_EQ(QApplication::focusWidget(), f.ep->sg()) << "ffin's enter event is bound";
}
