// The Groups panel's logic and what both panels share: the tree, listing order, sorting,
// node commands, drops from other grids, deck marks, keys and the visual step.
#include <QFileInfo>

#include "library/visualpacer.h"
#include "tests/library/panelfixture.h"

namespace {
// Fixture for the Groups panel tests; addEntry inserts one entry into a chosen group and root
// through the library, bypassing the panel's own commands.
struct LibraryGroupsPanel : PanelRig {
    void addEntry(double group, double root, const QString& path, const QString& artist, const QString& title)
    {
        Ttagsong t;
        t.alfichero = path;
        t.Artist = artist;
        t.Title = title;
        // Every entry starts with the zero bpm text, which the deck-values test later expects to
        // stay stored after salvatag.
        t.Bpm = "000.000";
        // A failed insert marks the test failed and returns from the helper only, so the test body
        // keeps running.
        ASSERT_GT(sql->altadecancion(0, t, group, root), 0);
    }
};
}  // namespace

// Subgroups show newest first; a subgroup whose group is gone sorts by its old root and
// stands at the top as a node of its own.
TEST_F(LibraryGroupsPanel, TheTreeIsBuiltFromTheTable)
{
    TSQLiteDatabase& db = sql->db();
    // Rows go straight into grupos so ids, parents and roots can be chosen freely. House and
    // Techno have parentid 0 and come out as top nodes; Deep and Acid hang under House (5).
    const QString ins = "INSERT INTO grupos(Tipo, id, grupo, descripcio, parentid, rootid, orden) VALUES (0,?,?,?,?,?,?)";
    db.ExecSQL(ins, {5.0, "House", "House", 0.0, 5.0, 5});
    db.ExecSQL(ins, {6.0, "Deep", "Deep", 5.0, 5.0, 6});
    db.ExecSQL(ins, {8.0, "Acid", "Acid", 5.0, 5.0, 8});
    db.ExecSQL(ins, {7.0, "Techno", "Techno", 0.0, 7.0, 7});
    db.ExecSQL(ins, {4.0, "Orphan", "Orphan", 3.0, 3.0, 4});  // its group 3 was deleted
    groups->init();
    const auto& top = groups->tree().top();
    // Four top nodes ordered by root: the built-in group (root 1), the orphan (its old root 3),
    // House (5) and Techno (7).
    ASSERT_EQ(top.size(), 4u);
    EXPECT_EQ(top[0].caption, "Group");  // rootid 1
    EXPECT_EQ(top[1].caption, "Orphan");
    // The orphan has no parent to show (-1) and takes orden 2, its place among the top nodes, not
    // the stored 4.
    EXPECT_EQ(top[1].data.mxsubgroup, -1);
    EXPECT_EQ(top[1].data.orden, 2);
    EXPECT_EQ(top[2].caption, "House");
    ASSERT_EQ(top[2].children.size(), 2u);
    // Acid (id 8) comes before Deep (id 6), so subgroups run newest first.
    EXPECT_EQ(top[2].children[0].caption, "Acid");
    EXPECT_EQ(top[2].children[1].caption, "Deep");
    // mxsubgroup carries the parent group's id 5, and mxgroup carries the node's own id 8.
    EXPECT_EQ(top[2].children[0].data.mxsubgroup, 5);
    EXPECT_EQ(top[2].children[0].data.mxgroup, 8);
    EXPECT_EQ(top[3].caption, "Techno");
    // After init the built-in group 1 is selected and listed as a root, which buscaroot marks.
    EXPECT_EQ(groups->tree().selectedId(), 1);
    EXPECT_EQ(groups->myid, 1);
    EXPECT_TRUE(groups->buscaroot);
}

TEST_F(LibraryGroupsPanel, HeaderClicksCycleTheSortAndTheListingOrder)
{
    addEntry(1, 1, "/b.mp3", "Beta", "Zulu");
    addEntry(1, 1, "/a.mp3", "alpha", "Yankee");
    addEntry(1, 1, "/c.mp3", "Charlie", "Xray");
    groups->init();
    EXPECT_EQ(groups->orderBy(), " ORDER BY ARTISTA ");
    // alpha lists before Beta, so the artist order ignores case; a plain binary order would put
    // the capitals first.
    EXPECT_EQ(column(groupsGrid, gridcol::artist), QStringList({"alpha", "Beta", "Charlie"}));
    // Artist is already the sort, so clicking its header again negates the tag to -3, meaning
    // descending, and the grid's indicator follows.
    groups->headerClicked(3);
    EXPECT_EQ(groups->sortTag, -3);
    EXPECT_EQ(groupsGrid.sortIndicator, -3);
    EXPECT_EQ(column(groupsGrid, gridcol::artist), QStringList({"Charlie", "Beta", "alpha"}));
    EXPECT_EQ(groups->orderBy(), " ORDER BY ARTISTA DESC ");
    // Listing the node again keeps the descending order because orderBy feeds the query.
    groups->listSelected();
    EXPECT_EQ(column(groupsGrid, gridcol::artist), QStringList({"Charlie", "Beta", "alpha"}));
    // A further click flips the sign back to ascending.
    groups->headerClicked(3);
    EXPECT_EQ(groups->sortTag, 3);
    // A different header switches to that column ascending, here the title.
    groups->headerClicked(4);
    EXPECT_EQ(column(groupsGrid, gridcol::title), QStringList({"Xray", "Yankee", "Zulu"}));
    EXPECT_EQ(groups->orderBy(), " ORDER BY CANCION ");
    groups->headerClicked(1);  // the "   V" header sorts by play count
    // Tag 22 gives an empty ORDER BY, so the query adds no order of its own.
    EXPECT_EQ(groups->sortTag, 22);
    EXPECT_EQ(groups->orderBy(), "");
    // Header 0 changes nothing: the tag stays at 22.
    groups->headerClicked(0);
    EXPECT_EQ(groups->sortTag, 22);
    groups->listSelected();  // stored order
    // Without ORDER BY the rows come back in insertion order: b, a, c.
    EXPECT_EQ(column(groupsGrid, gridcol::path), QStringList({"/b.mp3", "/a.mp3", "/c.mp3"}));
}

TEST_F(LibraryGroupsPanel, GroupsListTheirSubgroupsEntriesAndSubgroupsTheirOwn)
{
    groups->init();
    prompts.typed = "Detroit";
    // A new subgroup becomes the selected node, is listed as a non-root, and records group 1 as
    // its parent.
    groups->newSubGroup();
    const double sub = groups->myid;
    EXPECT_FALSE(groups->buscaroot);
    EXPECT_EQ(groups->myparentid, 1);
    addEntry(sub, 1, "/sub.mp3", "S", "S");
    addEntry(1, 1, "/own.mp3", "O", "O");
    // A subgroup lists only its own entries.
    groups->listSelected();
    EXPECT_EQ(column(groupsGrid, gridcol::path), QStringList({"/sub.mp3"}));
    groups->nodeClicked(1);
    // A group lists its own entries together with those of its subgroups.
    EXPECT_EQ(column(groupsGrid, gridcol::path), QStringList({"/own.mp3", "/sub.mp3"}));
    groups->nodeClicked(sub);
    prompts.typed = "x";
    groups->newSubGroup();
    // Subgroups cannot nest; asking from a subgroup only warns.
    EXPECT_EQ(prompts.warned.last(), "You must be in Group node..");
    // a group with a subgroup cannot go; clearing it keeps the subgroup's entries
    groups->nodeClicked(1);
    groups->deleteNode();
    EXPECT_EQ(prompts.warned.last(), "You must delete childs nodes....");
    // Clearing removes only the group's own entries. The grid is left holding just the blank row
    // until it is listed again.
    groups->clearNode();
    EXPECT_EQ(sql->db().GetTableStrings("SELECT fichero FROM songs"), QStringList({"/sub.mp3"}));
    EXPECT_TRUE(groupsGrid.blankRow(1));
    groups->listSelected();
    EXPECT_EQ(column(groupsGrid, gridcol::path), QStringList({"/sub.mp3"}));
}

TEST_F(LibraryGroupsPanel, NamesAreStoredAndFoundExactly)
{
    groups->init();
    // Each name holds a character that matters to SQL quoting or LIKE patterns: an apostrophe,
    // double quotes, %, _, a backslash, and a statement terminator with a comment mark.
    const QString names[] = {"it's", "say \"hi\"", "100%", "a_b", "back\\slash", "x'; DROP TABLE songs;--"};
    for (const QString& n : names) {
        prompts.typed = n;
        groups->newGroup();
        const double id = groups->myid;
        EXPECT_EQ(groups->tree().find(id)->caption, n);
        EXPECT_EQ(sql->db().GetTableString("SELECT grupo FROM grupos WHERE id = ?", {id}), n);
        addEntry(id, id, "/m/" + n + ".mp3", n, "t");
    }
    for (const QString& n : names) {
        groups->search(n);
        // rowCount 2 is the title row plus exactly one matching entry.
        ASSERT_EQ(groupsGrid.rowCount(), 2) << n.toStdString();
        EXPECT_EQ(groupsGrid.cell(gridcol::artist, 1), n);
    }
    groups->nodeClicked(1);
    // Clicking a node leaves search mode.
    EXPECT_FALSE(groups->busqueda);
    prompts.typed = "it's \"renamed\"";
    // gtext supplies the current name that the rename prompt shows.
    groups->gtext = "it's";
    // top()[1] is the first group made here, which sorts right after the built-in group 1.
    const double first = groups->tree().top()[1].data.mxid;
    groups->nodeClicked(first);
    groups->renameNode();
    // The prompt joins the title, the question and the current name with " / ".
    EXPECT_EQ(prompts.asked.last(), "Modify Group / Please type Group name / it's");
    EXPECT_EQ(sql->db().GetTableString("SELECT descripcio FROM grupos WHERE id = ?", {first}), "it's \"renamed\"");
    EXPECT_EQ(groups->tree().find(first)->caption, "it's \"renamed\"");
}

TEST_F(LibraryGroupsPanel, ADeletionActsOnTheNodeSelectedWhenItWasAsked)
{
    groups->init();
    prompts.typed = "One";
    groups->newGroup();
    const double one = groups->myid;
    prompts.typed = "Two";
    groups->newGroup();
    addEntry(one, one, "/one.mp3", "a", "b");
    groups->nodeClicked(one);
    // Without an automatic answer the confirmation box stays open until prompts.answer is called.
    prompts.autoAnswer.reset();
    groups->deleteNode();
    groups->dtabajo();  // a controller browses while the box is open
    EXPECT_NE(groups->tree().selectedId(), one);
    prompts.answer(true);
    // The yes still removes group one and its entry, even though the selection moved while the box
    // was open.
    EXPECT_FALSE(groups->tree().find(one));
    EXPECT_EQ(sql->db().GetTableValue("SELECT count(*) FROM grupos WHERE id = ?", {one}), 0);
    EXPECT_EQ(sql->db().GetTableValue("SELECT count(*) FROM songs"), 0);
    EXPECT_EQ(groups->tree().top().size(), 2u);
}

TEST_F(LibraryGroupsPanel, RowsDroppedFromOtherGrids)
{
    groups->init();
    QStringList r = row("/x/one.mp3", "Art", "Tit");
    r[gridcol::order] = "0004";
    r[gridcol::cue1] = "1234.5";
    groups->dropRow(r);
    ASSERT_EQ(groupsGrid.rowCount(), 2);  // the blank row took it
    EXPECT_EQ(groupsGrid.cell(gridcol::path, 1), "/x/one.mp3");
    // Groups keep no positions, so a dropped row's order text is blanked.
    EXPECT_EQ(groupsGrid.cell(gridcol::order, 1), "");
    // The id column receives the id of the newly inserted song.
    EXPECT_EQ(groupsGrid.cell(gridcol::id, 1), sql->db().GetTableString("SELECT id FROM songs"));
    // cue1 is compared times ten as an integer, avoiding a floating-point comparison of 1234.5.
    EXPECT_EQ(sql->db().GetTableValue("SELECT cue1 * 10 FROM songs"), 12345);
    groups->dropRow(r);  // already listed: nothing
    EXPECT_EQ(sql->db().GetTableValue("SELECT count(*) FROM songs"), 1);
    groups->dropRow(row("/x/two.mp3"));
    EXPECT_EQ(groupsGrid.rowCount(), 3);
    // A second new file is appended below and becomes the current row.
    EXPECT_EQ(groupsGrid.currentRow(), 2);

    // The trigger makes inserts of that one path fail, exercising the error path of dropRow.
    sql->db().ExecSQL("CREATE TRIGGER refuse BEFORE INSERT ON songs WHEN new.fichero = '/x/bad.mp3' "
                      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    ::testing::internal::CaptureStderr();
    groups->dropRow(row("/x/bad.mp3"));
    ::testing::internal::GetCapturedStderr();
    // A refused drop adds no row and raises exactly one warning that names the file.
    EXPECT_EQ(groupsGrid.rowCount(), 3);
    ASSERT_EQ(prompts.warned.size(), 1);
    EXPECT_TRUE(prompts.warned[0].contains("/x/bad.mp3"));
}

TEST_F(LibraryGroupsPanel, FileDeleteAndFileInfo)
{
    groups->init();
    // This file is never created in the temporary directory, so fileInfo falls back to the stored
    // path.
    addEntry(1, 1, dir.filePath("gone.mp3"), "a", "b");
    addEntry(1, 1, "/two.mp3", "c", "d");
    groups->listSelected();
    groupsGrid.setCurrentRow(1);
    auto info = groups->fileInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->file, dir.filePath("gone.mp3"));  // missing: the path itself
    info->bpm = "128.000";
    info->artist = "New 'A'";
    // Saving writes the edited fields to both the grid row and the songs table.
    groups->saveFileInfo(*info);
    EXPECT_EQ(groupsGrid.cell(gridcol::artist, 1), "New 'A'");
    EXPECT_EQ(sql->db().GetTableString("SELECT bpm FROM songs WHERE id = ?", {info->id.toDouble()}), "128.000");
    groups->deleteEntry();
    EXPECT_EQ(column(groupsGrid, gridcol::path), QStringList({"/two.mp3"}));
    groups->deleteEntry();
    // Deleting the last entry leaves only the blank row, and fileInfo then has no entry to report.
    EXPECT_TRUE(groupsGrid.blankRow(1));
    EXPECT_FALSE(groups->fileInfo());
    EXPECT_EQ(sql->db().GetTableValue("SELECT count(*) FROM songs"), 0);
}

TEST_F(LibraryGroupsPanel, BrowsingTheTreeSkipsHiddenSubgroups)
{
    groups->init();
    prompts.typed = "Sub";
    groups->newSubGroup();
    const double sub = groups->myid;
    prompts.typed = "Next";
    groups->newGroup();
    const double next = groups->myid;
    groups->nodeClicked(1);
    // Collapsing group 1 hides its subgroup, so browsing down goes straight to Next.
    groups->tree().find(1)->expanded = false;
    groups->dtabajo();
    EXPECT_EQ(groups->tree().selectedId(), next);
    groups->dtabajo();
    // At the last visible node, browsing down stays put.
    EXPECT_EQ(groups->tree().selectedId(), next);
    groups->dtarriba();
    EXPECT_EQ(groups->tree().selectedId(), 1);
    groups->setselected();  // expands and lists
    EXPECT_TRUE(groups->tree().find(1)->expanded);
    groups->dtabajo();
    // Once the group is expanded, the subgroup is the next node down.
    EXPECT_EQ(groups->tree().selectedId(), sub);
    groups->dtarriba();
    groups->setselected();
    // setselected toggles: a second call on the expanded group collapses it.
    EXPECT_FALSE(groups->tree().find(1)->expanded);
}

TEST_F(LibraryGroupsPanel, DeckMarksAndDeckValues)
{
    groups->init();
    addEntry(1, 1, "", "a", "b");
    addEntry(1, 1, "/both.mp3", "c", "d");
    groups->loadb = "/both.mp3";
    groups->loada = "/both.mp3";
    groups->listSelected();
    // An entry with an empty path gets no letters; a file loaded on both decks shows both letters
    // after a leading space.
    EXPECT_EQ(column(groupsGrid, gridcol::deck), QStringList({" ", " AB"}));
    groups->loada.clear();
    groups->load();
    // load refreshes the marks, so clearing deck A leaves only B.
    EXPECT_EQ(column(groupsGrid, gridcol::deck), QStringList({" ", " B"}));
    // Playlist marks are padded with three spaces, Explorer marks have no padding, and an empty
    // deck B path adds no B.
    EXPECT_EQ(songgridrow::deckMarks(songgridrow::Kind::Playlists, "/f", "/f", "/f"), "   AB");
    EXPECT_EQ(songgridrow::deckMarks(songgridrow::Kind::Explorer, "/f", "/f", ""), "A");

    PRecord deck;
    deck.tag[tagslot::bpm] = 95.5;
    deck.duration = "00:04:00";
    groups->salvatag("/both.mp3", deck, 2);
    // salvatag formats the deck bpm 95.5 as 095.500 and shows the play count 2 and the duration in
    // row 2, the row of /both.mp3.
    EXPECT_EQ(groupsGrid.cell(gridcol::bpm, 2), "095.500");
    EXPECT_EQ(groupsGrid.cell(gridcol::veces, 2), "2");
    EXPECT_EQ(groupsGrid.cell(gridcol::time, 2), "00:04:00");
    // This call changes only the grid; the stored bpm stays as addEntry wrote it.
    EXPECT_EQ(sql->db().GetTableString("SELECT bpm FROM songs WHERE fichero = '/both.mp3'"), "000.000");
}

TEST(LibraryPanelsText, KeysThatGoToTheSearchBox)
{
    QTemporaryDir dir;
    // This test builds its own library, grid and logic with no fixture.
    Tmsql sql(dir.filePath("k.db"));
    SongRowList grid(songgridrow::headers(songgridrow::Kind::Groups));
    FakeMainServices main;
    GroupsLogic g(sql, grid, main);
    const struct {
        const char* key;
        const char* box;  // nullptr: nothing goes to the box
    } cases[] = {{"a", "A"}, {"1", "1"}, {"0", nullptr}, {" ", nullptr}, {"", nullptr},
                 {"\xc3\xa9", "\xc3\x89"}, {"ab", nullptr}, {"\x1b", nullptr}, {"-", "-"}};
    for (const auto& c : cases) {
        const auto got = g.searchKey(QString::fromUtf8(c.key));
        if (c.box) {
            ASSERT_TRUE(got) << c.key;
            EXPECT_EQ(*got, QString::fromUtf8(c.box));
        } else {
            EXPECT_FALSE(got) << c.key;
        }
    }
    g.iskeyboard = true;
    // While iskeyboard is set, no key goes to the search box.
    EXPECT_FALSE(g.searchKey("a"));
}

TEST(LibraryPanelsText, BpmTextsAndPositions)
{
    // bpm text pads the integer part to three digits and always keeps three decimals; 1000.25
    // simply grows wider.
    EXPECT_EQ(songgridrow::bpm(95.5), "095.500");
    EXPECT_EQ(songgridrow::bpm(128), "128.000");
    EXPECT_EQ(songgridrow::bpm(1000.25), "1000.250");
    // bpmValue accepts a comma as the decimal mark, trims spaces, and returns 0 for text it cannot
    // read.
    EXPECT_EQ(songgridrow::bpmValue("128,500"), 128.5);
    EXPECT_EQ(songgridrow::bpmValue(" 095.500 "), 95.5);
    EXPECT_EQ(songgridrow::bpmValue("000,000"), 0);
    EXPECT_EQ(songgridrow::bpmValue("fast"), 0);
    // order pads to four digits and never cuts longer numbers.
    EXPECT_EQ(songgridrow::order(7), "0007");
    EXPECT_EQ(songgridrow::order(12345), "12345");
}

TEST(LibraryPanelsPacer, TheVisualStepRunsAtMostEveryFifteenMilliseconds)
{
    VisualPacer p;
    int calls = 0;
    p.tick();  // no step: nothing
    p.setStep([&] { ++calls; });
    const auto t0 = VisualPacer::Clock::now();
    for (int i = 0; i < 200000; ++i) p.tick();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(VisualPacer::Clock::now() - t0).count();
    EXPECT_GE(calls, 1);
    // The upper bound allows one call per 15 ms elapsed, plus one; a 30 ms loop would allow at
    // most 3 calls.
    EXPECT_LE(calls, ms / 15 + 1);
}
