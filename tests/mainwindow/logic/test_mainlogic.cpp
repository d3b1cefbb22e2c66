// The display-free pieces of the main window: the panel arrangement, the stored panel layout,
// the text size, dropped file names and drop zones, stored devices found by name, the
// configuration row's fallback, the profile folder and the main loop's pause.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "base/psoundconfig.h"
#include "library/tmsql.h"
#include "mainwindow/logic/configrow.h"
#include "mainwindow/logic/droppedfile.h"
#include "mainwindow/logic/loadsource.h"
#include "mainwindow/logic/mainloop.h"
#include "mainwindow/logic/panelarrangement.h"
#include "mainwindow/logic/profilefolder.h"
#include "mainwindow/logic/storeddevices.h"
#include "tests/mainwindow/logic/loadrig.h"
#include "tests/mainwindow/support/fakeviews.h"

namespace {

// The browser area of a given height with its three hosts, buttons and panels.
struct Browser {
    // Builds a 1012-wide browser area whose top edge sits at y 441, then hands each fake host,
    // button and panel to the arrangement under its own field. Every test makes a fresh Browser,
    // so no state carries over between cases.
    explicit Browser(int height)
    {
        todo.bounds_ = QRect(0, 441, 1012, height);
        arrange.todo = &todo;
        arrange.playlist = &playlist;
        arrange.grupos = &grupos;
        arrange.explorer = &explorer;
        arrange.bpplaylist = &bpplaylist;
        arrange.bggrupos = &bggrupos;
        arrange.bpexplorer = &bpexplorer;
        // The panel fields do not follow the host order: ep3 is the Playlists panel, ep the Groups
        // panel and ep2 the Explorer panel.
        arrange.ep3 = &pl;
        arrange.ep = &gr;
        arrange.ep2 = &ex;
        // Counts each fallback to the window, so the focus tests can check whether the window
        // itself was asked to take focus.
        arrange.focusWindow = [this] { ++windowFocus; };
        // Points every fake grid at the Browser's shared list of all three grids. The member
        // `grids` is initialised before this body runs, so the pointer is already valid.
        for (FakePanel* p : {&pl, &gr, &ex}) p->grid_.focusedGrids = &grids;
    }
    // the side button as the user presses it: it flips, then its click handler runs
    void press(FakeButton& b, void (PanelArrangement::*click)())
    {
        b.down_ = !b.down_;
        (arrange.*click)();
    }
    // Builds a string from the three visibility flags in the fixed order P, G, E, so a check does
    // not depend on the order in which flags changed. For example, vpl and vex set gives "PE".
    QString shown() const
    {
        QString s;
        if (arrange.vpl) s += 'P';
        if (arrange.vgr) s += 'G';
        if (arrange.vex) s += 'E';
        return s;
    }

    // Declared before `arrange`, because members are built in declaration order and the
    // arrangement is constructed with a reference to this source.
    LoadSource source;
    PanelArrangement arrange{source};
    FakeControl todo, playlist, grupos, explorer;
    FakeButton bpplaylist, bggrupos, bpexplorer;
    FakePanel pl{QStringLiteral("sg")}, gr{QStringLiteral("sggroups")}, ex{QStringLiteral("sgexplorer")};
    std::vector<FakeSongGrid*> grids{&pl.grid_, &gr.grid_, &ex.grid_};
    int windowFocus = 0;
};

}  // namespace

// Each height allows a fixed number of panels: 300 fits one, 400 two and 500 three. The case
// starts with Playlists and Explorer shown, then presses Groups.
TEST(PanelArrangement, PanelsFitByTheBrowserHeight)
{
    const struct {
        int height;
        int fit;
        QString afterGroups;  // Playlists and Explorer shown, then Groups pressed
    } table[] = {{300, 1, "G"}, {400, 2, "PE"}, {500, 3, "PGE"}};
    for (const auto& c : table) {
        SCOPED_TRACE(c.height);
        Browser b(c.height);
        b.arrange.vpl = b.arrange.vex = true;
        b.arrange.vgr = false;
        // Aligning first puts the buttons into their down state for the shown panels before Groups
        // is pressed.
        b.arrange.alineopanels();
        b.press(b.bggrupos, &PanelArrangement::bggruposClick);
        EXPECT_EQ(b.arrange.muestropanel, c.fit);
        EXPECT_EQ(b.shown(), c.afterGroups);
        // The Groups button stays down only where Groups ended up shown. At 400 only two panels
        // fit, so the press is undone and the button springs back up.
        EXPECT_EQ(b.bggrupos.down(), c.afterGroups.contains('G'));
    }
}

// The rectangles are relative to the browser area, so the top panel starts at y 0, not 441. The
// expected width is 1007 out of the area's 1012.
TEST(PanelArrangement, TheShownPanelsShareTheAreaTopToBottom)
{
    Browser b(600);
    b.arrange.vpl = b.arrange.vgr = b.arrange.vex = true;
    b.arrange.alineopanels();
    // 600 split between three shown panels gives 200 each, stacked at y 0, 200 and 400.
    EXPECT_EQ(b.playlist.bounds(), QRect(0, 0, 1007, 200));
    EXPECT_EQ(b.grupos.bounds(), QRect(0, 200, 1007, 200));
    EXPECT_EQ(b.explorer.bounds(), QRect(0, 400, 1007, 200));
    // lastcontrol is the grid of the topmost shown panel: Playlists here, and Groups once
    // Playlists is hidden.
    EXPECT_EQ(b.arrange.lastcontrol, b.pl.grid());

    b.arrange.vpl = false;
    b.arrange.alineopanels();
    // A hidden panel's host gets an empty rectangle and its button is released. The two panels
    // left each take 600/2 = 300.
    EXPECT_EQ(b.playlist.bounds(), QRect(0, 0, 0, 0));
    EXPECT_FALSE(b.bpplaylist.down());
    EXPECT_EQ(b.grupos.bounds(), QRect(0, 0, 1007, 300));
    EXPECT_EQ(b.explorer.bounds(), QRect(0, 300, 1007, 300));
    EXPECT_EQ(b.arrange.lastcontrol, b.gr.grid());
}

// Only Playlists is shown at height 300. Pressing its button would hide the last panel, so the
// panel stays and the button goes back down.
TEST(PanelArrangement, OnePanelAlwaysStaysShown)
{
    Browser b(300);
    b.arrange.vpl = true;
    b.arrange.vgr = b.arrange.vex = false;
    b.arrange.alineopanels();
    ASSERT_TRUE(b.bpplaylist.down());
    b.press(b.bpplaylist, &PanelArrangement::bpplaylistClick);
    EXPECT_EQ(b.shown(), "P");
    EXPECT_TRUE(b.bpplaylist.down());
    EXPECT_EQ(b.arrange.lastexplorer, 2);
}

// Each stored layout code selects a set of shown panels. Codes 0 and 1 both give Explorer alone.
// Codes 2, 7 and 42 change no flag, so the preset Groups flag is what they show.
TEST(PanelArrangement, TheStoredLayoutNamesThePanels)
{
    const struct {
        int wexp;
        QString shown;
    } table[] = {{0, "E"}, {1, "E"}, {2, "G"}, {3, "P"}, {4, "PE"}, {5, "G"}, {6, "GE"}, {7, "G"}, {8, "PG"}, {9, "PGE"}, {42, "G"}};
    for (const auto& c : table) {
        SCOPED_TRACE(c.wexp);
        Browser b(500);
        b.arrange.vex = b.arrange.vpl = false;
        b.arrange.vgr = true;  // 2, 7 and others leave the flags as they are
        b.arrange.applyWexp(c.wexp);
        EXPECT_EQ(b.shown(), c.shown);
        // wexpOf maps the flags back to a code. Explorer alone comes back as 1, so code 0 does not
        // survive the round trip. Code 5 also shows Groups alone, but it is checked because wexpOf
        // returns 5 for that set.
        if (c.wexp != 2 && c.wexp != 7 && c.wexp != 42) {
            EXPECT_EQ(PanelArrangement::wexpOf(b.arrange.vex, b.arrange.vpl, b.arrange.vgr), c.wexp == 0 ? 1 : c.wexp);
        }
    }
}

// setzoom(2) first sizes only the Groups panel. Moving the slider to 6 then resizes all three
// panels.
TEST(PanelArrangement, TextSizeOfThePanels)
{
    Browser b(500);
    b.arrange.setzoom(2);
    EXPECT_EQ(b.gr.size.font, 10);
    EXPECT_EQ(b.gr.size.rowHeight, 19);
    EXPECT_EQ(b.gr.size.titleHeight, 24);
    EXPECT_EQ(b.gr.size.titleFont, 12);
    EXPECT_EQ(b.gr.size.statusHeight, 28);
    EXPECT_EQ(b.gr.size.searchFont, 10);
    FakePosition nzoom(0, 6, 0);
    b.arrange.nzoom = &nzoom;
    nzoom.setPosition(6);
    // nzoomchange reads the slider's position rather than taking the step as an argument, which is
    // why nzoom is attached and positioned first.
    b.arrange.nzoomchange();
    for (FakePanel* p : {&b.pl, &b.gr, &b.ex}) {
        // From step 2 to step 6 the fonts grow one point per step (10 to 14, 12 to 16), and the
        // row, title and status heights grow two per step (19 to 27, 24 to 32, 28 to 36).
        EXPECT_EQ(p->size.font, 14);
        EXPECT_EQ(p->size.rowHeight, 27);
        EXPECT_EQ(p->size.titleHeight, 32);
        EXPECT_EQ(p->size.titleFont, 16);
        EXPECT_EQ(p->size.statusHeight, 36);
        EXPECT_EQ(p->size.searchFont, 14);
    }
}

// Entering a panel makes its grid both the current and the previous sender and names it in
// loadfrom. The tienefoco flag moves to that grid alone.
TEST(PanelArrangement, TheEnteredPanelIsTheLoadSource)
{
    Browser b(500);
    b.arrange.gruposEnter();
    EXPECT_EQ(b.source.msender, b.gr.grid());
    EXPECT_EQ(b.source.msenderold, b.gr.grid());
    EXPECT_EQ(b.source.loadfrom, "Grupos");
    EXPECT_TRUE(b.gr.grid_.tienefoco());
    EXPECT_FALSE(b.pl.grid_.tienefoco());
    b.arrange.PlaylistEnter();
    EXPECT_EQ(b.source.loadfrom, "Playlist");
    EXPECT_FALSE(b.gr.grid_.tienefoco());
    b.arrange.explorerEnter();
    EXPECT_EQ(b.source.loadfrom, "Explorer");
    // devuelvofoco hands real focus to the grid of the panel entered last, Explorer here.
    b.arrange.devuelvofoco();
    EXPECT_TRUE(b.ex.grid_.focused());
}

// Entering the mouse area focuses the Groups grid and sets its nfocus text to "False". On leaving,
// that text decides whether Groups keeps the focus or hands it back.
TEST(PanelArrangement, TheMouseAcrossAGridGivesTheFocusBack)
{
    Browser b(500);
    b.pl.grid_.takeFocus();
    b.arrange.epMouseEnter();
    EXPECT_TRUE(b.gr.grid_.focused());
    EXPECT_EQ(b.gr.grid_.nfocus(), "False");
    b.arrange.epMouseleave();
    EXPECT_TRUE(b.pl.grid_.focused()) << "no cell chosen: the grid that had the focus gets it back";

    b.arrange.epMouseEnter();
    // nfocus is compared as the text "True" or "False", not as a boolean.
    b.gr.grid_.setnfocus(QStringLiteral("True"));  // a cell was selected
    b.arrange.epMouseleave();
    EXPECT_TRUE(b.gr.grid_.focused());
}

// focusea falls back to the window only when a focusable control refuses focus. A null control, or
// a grid that cannot take focus, leaves the window count at 1 and focuses nothing.
TEST(PanelArrangement, FocusGoesToTheWindowWhenAControlRefusesIt)
{
    Browser b(500);
    b.ex.grid_.canFocus_ = true;
    struct Refusing : Focusable {
        bool canFocus() const override { return true; }
        bool takeFocus() override { return false; }
        bool focused() const override { return false; }
    } refusing;
    b.arrange.focusea(&refusing);
    EXPECT_EQ(b.windowFocus, 1);
    b.arrange.focusea(nullptr);
    b.ex.grid_.canFocus_ = false;
    b.arrange.focusea(b.ex.grid());
    EXPECT_EQ(b.windowFocus, 1);
    EXPECT_FALSE(b.ex.grid_.focused());
}

// DroppedFile::row reads an existing file. Each case creates the file empty in a temporary folder,
// and a missing file yields an empty path column.
TEST(DroppedFile, NamesOfADroppedFile)
{
    QTemporaryDir dir;
    auto make = [&](const QString& name) {
        const QString p = dir.filePath(name);
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        return p;
    };
    // With a dash, the text splits at the first dash and its spaces and case are kept. The demo
    // flag also keeps the title's leading space. Without a dash, the name is trimmed and
    // uppercased. Dropping the last four characters gives "SONG" from "song.mp3" but "SONG." from
    // "song.flac".
    const struct {
        QString name;
        bool demo;
        QString artist, title;
    } table[] = {
        {QStringLiteral("Artist - Title.mp3"), false, QStringLiteral("Artist "), QStringLiteral("Title")},
        {QStringLiteral("Artist - Title.mp3"), true, QStringLiteral("Artist "), QStringLiteral(" Title")},
        {QStringLiteral("song.mp3"), false, QStringLiteral("SONG"), QStringLiteral("SONG")},
        {QStringLiteral("song.flac"), false, QStringLiteral("SONG."), QStringLiteral("SONG.")},
        {QStringLiteral("  lead.wav"), false, QStringLiteral("LEAD"), QStringLiteral("LEAD")},
        {QStringLiteral("a-b-c.ogg"), false, QStringLiteral("a"), QStringLiteral("b-c")},
        {QStringLiteral(".mp3"), false, QString(), QString()},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.name.toStdString());
        const QString path = make(c.name);
        const QStringList row = DroppedFile::row(path, c.demo);
        ASSERT_EQ(row.size(), gridcol::count);
        EXPECT_EQ(row[gridcol::artist], c.artist);
        EXPECT_EQ(row[gridcol::title], c.title);
        EXPECT_EQ(row[gridcol::path], path);
        // Every row gets gain "10", both cue columns "0" and no deck, whatever the name.
        EXPECT_EQ(row[gridcol::gain], "10");
        EXPECT_EQ(row[gridcol::cue1], "0");
        EXPECT_EQ(row[gridcol::cue11], "0");
        EXPECT_TRUE(row[gridcol::deck].isEmpty());
    }
    EXPECT_TRUE(DroppedFile::row(dir.filePath(QStringLiteral("gone.mp3")))[gridcol::path].isEmpty());
}

// Points left of x 500 and above y 380 go to deck 1, and points right of 560 to deck 2. The strip
// 500 to 560 and everything from y 380 down go to 0. The boundaries are 499/500 and 560/561.
TEST(DroppedFile, DropZones)
{
    const struct {
        QPoint at;
        int deck;
    } table[] = {{{100, 100}, 1}, {{499, 379}, 1}, {{500, 100}, 0}, {{530, 100}, 0}, {{560, 100}, 0},
                 {{561, 100}, 2}, {{700, 100}, 2}, {{100, 380}, 0}, {{700, 380}, 0}};
    for (const auto& c : table) EXPECT_EQ(DroppedFile::zone(c.at), c.deck) << c.at.x() << "," << c.at.y();
}

TEST(StoredDevices, DevicesAreFoundAgainByName)
{
    // ALSA names by device number (entry 0 unused); JACK by index
    const std::vector<QString> alsa{QString(), "default", "USB Audio", "HDA Intel", "HDA Intel (2)"};
    const std::vector<QString> jack{"system", "firewire"};
    PSoundConfig c;
    auto set = [&](size_t row, int num, const QString& name, int asnum, const QString& asname) {
        c.dsnum[row] = num;
        c.dsname[row] = name;
        c.asnum[row] = asnum;
        c.asname[row] = asname;
    };
    set(0, 0, "HDA Intel", 1, "firewire");  // moved: now at position 2, JACK unchanged
    set(1, 3, "HDA Intel (2)", 0, "gone");  // unchanged; JACK device gone
    set(2, -1, "USB Audio", 7, "-");        // -1 and "-" are not looked up; 7 is past the JACK list
    // The last-index arguments are 4 and 1. "HDA Intel" sits at vector entry 3 and is expected
    // back as 2, so ALSA numbers come out one below their vector position. JACK's "firewire" at
    // entry 1 stays 1.
    StoredDevices::Outcome out = StoredDevices::resolve(c, alsa, 4, jack, 1);
    EXPECT_EQ(c.dsnum[0].load(), 2);
    EXPECT_EQ(c.dsnum[1].load(), 3);
    EXPECT_EQ(c.dsnum[2].load(), -1);
    EXPECT_EQ(c.asnum[0].load(), 1);
    EXPECT_EQ(c.asnum[1].load(), 0);
    EXPECT_EQ(c.asnum[2].load(), 0);
    // No ALSA row is gone: the -1 row is skipped and both named cards were found. The unnamed JACK
    // "gone" of row 1 sets jackGone, and rows pointing past or missing from the JACK list are
    // reset to 0.
    EXPECT_FALSE(out.alsaGone);
    EXPECT_TRUE(out.jackGone);

    PSoundConfig d;
    d.dsnum[0] = 3;
    d.dsname[0] = "Unplugged Card";
    d.dsnum[1] = 9;
    d.dsname[1] = "-";  // not named: only past the list's end
    out = StoredDevices::resolve(d, alsa, 4, jack, 1);
    // A number past the list is reset to 0 whether or not it has a name. Only the named "Unplugged
    // Card" makes alsaGone true.
    EXPECT_EQ(d.dsnum[0].load(), 0);
    EXPECT_EQ(d.dsnum[1].load(), 0);
    EXPECT_TRUE(out.alsaGone);
    EXPECT_FALSE(out.jackGone);
}

// The first activation's device check: a named device of rows 0..2 is looked up by its whole
// name in its own driver's list; only one that is not listed any more counts as gone.
TEST(StoredDevices, TheFirstActivationsCheckFindsEachDeviceByItsWholeName)
{
    const std::vector<QString> alsa{QString(), "default", "USB Audio", "USB Audio (2)"};  // by device number
    const std::vector<QString> jack{"system", "devA", "devB"};
    struct Case {
        const char* name;
        std::function<void(PSoundConfig&)> set;
        bool alsaGone, jackGone;
        int dsnum0, asnum0;  // row 0's indexes afterwards
    };
    const Case cases[] = {
        {"first run: nothing named", [](PSoundConfig&) {}, false, false, 0, 0},
        {"ALSA name at its position", [](PSoundConfig& c) { c.dsnum[0] = 1; c.dsname[0] = "USB Audio"; }, false, false, 1, 0},
        {"ALSA card moved to another position",
         [](PSoundConfig& c) { c.dsnum[0] = 1; c.dsname[0] = "USB Audio (2)"; }, false, false, 2, 0},
        {"ALSA card gone, its position past the list",
         [](PSoundConfig& c) { c.dsnum[1] = 5; c.dsname[1] = "Gone"; }, true, false, 0, 0},
        {"the \" (n)\" suffix is part of the name",
         [](PSoundConfig& c) { c.dsnum[0] = 2; c.dsname[0] = "USB Audio (3)"; }, true, false, 0, 0},
        {"a position of -1 is not looked up", [](PSoundConfig& c) { c.dsnum[0] = -1; c.dsname[0] = "Gone"; }, false, false, -1, 0},
        {"JACK unchanged", [](PSoundConfig& c) { c.asnum[0] = 1; c.asname[0] = "devA"; }, false, false, 0, 1},
        {"JACK client renamed", [](PSoundConfig& c) { c.asnum[0] = 1; c.asname[0] = "devA-old"; }, false, true, 0, 0},
        {"JACK device gone", [](PSoundConfig& c) { c.asnum[1] = 3; c.asname[1] = "devC"; }, false, true, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        PSoundConfig c;
        // Every row starts at 0 and "-", so only the case's own change names a device.
        for (size_t row = 0; row < 3; ++row) {
            c.dsnum[row] = 0;
            c.dsname[row] = "-";
            c.asnum[row] = 0;
            c.asname[row] = "-";
        }
        k.set(c);
        // The matching is by the exact whole name. "USB Audio (3)" does not fall back to "USB
        // Audio", and "devA-old" does not match "devA"; each counts as gone and its number is
        // reset to 0.
        const StoredDevices::Outcome out = StoredDevices::resolve(c, alsa, 3, jack, 2);
        EXPECT_EQ(out.alsaGone, k.alsaGone);
        EXPECT_EQ(out.jackGone, k.jackGone);
        EXPECT_EQ(c.dsnum[0].load(), k.dsnum0);
        EXPECT_EQ(c.asnum[0].load(), k.asnum0);
    }
}

// A row with a non-numeric com, or no row at all, makes read return false. The whole row is then
// replaced, so the stored wexp 9 and pitch 8 give way to the defaults 4 and 12.
TEST(ConfigRow, ARowThatCannotBeReadIsReplacedByTheDefaultRow)
{
    const struct {
        const char* name;
        QString sql;
        bool readable;
    } table[] = {
        {"good", QString(), true},
        {"com not a number", QStringLiteral("UPDATE config SET com = 'x', wexp = 9"), false},
        {"no row", QStringLiteral("DELETE FROM config"), false},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        Tmsql sql(dir.filePath(QStringLiteral("k.db")));
        sql.db().ExecSQL(QStringLiteral("UPDATE config SET wexp = 9, pitch = 8"));
        if (!c.sql.isEmpty()) sql.db().ExecSQL(c.sql);
        PSoundConfig cfg;
        EXPECT_EQ(ConfigRow::read(sql, cfg), c.readable);
        EXPECT_EQ(cfg.wexp.load(), c.readable ? 9 : 4);
        EXPECT_EQ(cfg.pitch.load(), c.readable ? 8 : 12);
        EXPECT_EQ(cfg.com.load(), 0);
        EXPECT_EQ(cfg.devicemode.load(), 1);
        // the stored row is the default one now and reads
        PSoundConfig again;
        // A second read succeeds with the same wexp, so the default row was written back to the
        // database.
        EXPECT_TRUE(ConfigRow::read(sql, again));
        EXPECT_EQ(again.wexp.load(), cfg.wexp.load());
    }
}

// The profile path ends in a slash, so appending a subfolder name forms a path inside it.
TEST(ProfileFolder, TheFirstRunMakesTheFolderAndItsSubfolders)
{
    QTemporaryDir dir;
    const QString profile = dir.filePath(QStringLiteral("Documents/OSTREL_KORVANTA/"));
    EXPECT_TRUE(ProfileFolder::prepare(profile));
    for (const char* sub : {"Downloads", "Samples", "Devices", "Devices/hid", "Skin"})
        EXPECT_TRUE(QDir(profile + QLatin1String(sub)).exists()) << sub;
    EXPECT_FALSE(QDir(profile + QStringLiteral("Peaks")).exists());

    QDir(profile + QStringLiteral("Skin")).removeRecursively();
    // When the profile folder already exists, prepare returns false and recreates none of its
    // subfolders.
    EXPECT_FALSE(ProfileFolder::prepare(profile));
    EXPECT_FALSE(QDir(profile + QStringLiteral("Skin")).exists()) << "a missing subfolder alone is not made";
}

namespace {
// The main loop's host: counts the jog wheel steps.
struct CountingSteps : MainLoop::Host {
    int steps = 0;
    // Each call of the loop's step adds one, so the test can count how often the step ran.
    void doPlaying() override { ++steps; }
};
}  // namespace

// pass runs the step only while the loop is switched on. One pass before pausing and one after
// switching back on give 2; the two passes while paused add nothing.
TEST(MainLoop, RunsItsStepOnlyWhileRunning)
{
    loadrig::app();
    CountingSteps host;
    MainLoop loop{host};
    int& steps = host.steps;
    EXPECT_TRUE(loop.MainRunning());
    loop.pass();
    EXPECT_TRUE(loop.mmain(false));
    loop.pass();
    loop.pass();
    EXPECT_TRUE(loop.mmain(true));
    EXPECT_TRUE(loop.mmain(true)) << "switching on a running loop changes nothing";
    loop.pass();
    EXPECT_EQ(steps, 2);

    loop.start();
    // The timer's steps are counted during this wait, so waitUntil lets the timer run. The later
    // 60 ms wait with a never-true condition therefore shows that a paused loop does not step.
    EXPECT_TRUE(loadrig::waitUntil([&] { return steps >= 5; }, 5000)) << "the loop's timer runs the step";
    loop.mmain(false);
    const int paused = steps;
    loadrig::waitUntil([] { return false; }, 60);
    EXPECT_EQ(steps, paused);
    loop.stop();
}

// Each TscratchTimer call flips both phases together: the first call leaves both true, the second
// leaves both false.
TEST(MainLoop, TheBlinkPhaseToggles)
{
    CountingSteps host;
    MainLoop loop{host};
    loop.TscratchTimer();
    EXPECT_TRUE(loop.blinka);
    EXPECT_TRUE(loop.blinkb);
    loop.TscratchTimer();
    EXPECT_FALSE(loop.blinka);
    EXPECT_EQ(loop.blinkb, loop.blinka);
}
