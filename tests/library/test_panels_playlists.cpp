// The Playlists panel's logic: CURRENT, the automatic history, positions, drops, moves,
// deletion, shuffle and search, over a real library file.
#include <algorithm>
#include <thread>
#include <vector>

#include <QSet>

#include "library/queuedcaller.h"
#include "tests/library/panelfixture.h"

namespace {
// Fixture for the Playlists panel: it records every track-label change and feeds fake deck states
// to the logic.
struct LibraryPlaylistsPanel : PanelRig {
    double current = 2;  // the first playlist of a new library
    QStringList labels;  // every label change, "A:0005"
    PlaylistsLogic::DeckTrack decks[2];

    void SetUp() override
    {
        PanelRig::SetUp();
        // Deck 1 labels are prefixed "A:" and any other deck "B:", so one list records both decks
        // in order.
        play->onTrackLabel = [this](int deck, const QString& t) { labels << QString(deck == 1 ? "A:" : "B:") + t; };
        // deckTrack answers from decks, indexed by deck number minus one.
        play->deckTrack = [this](int deck) { return decks[deck - 1]; };
        play->init();
    }
    // n entries /m/1.mp3 .. /m/n.mp3 at positions 1..n of playlist p
    void fillPlaylist(double p, int n)
    {
        // Entry i of playlist p is stored at position i, with p as both its group and its root.
        for (int i = 1; i <= n; ++i) ASSERT_TRUE(sql->altadesg(row(QString("/m/%1.mp3").arg(i)), 1, i, p, p));
    }
    void loadOnDeck(int deck, const QString& path)
    {
        // The deck is marked loaded with the path, the matching load field is set, and the row is
        // handed to altadeplaylist as a deck's loader would.
        decks[deck - 1] = {true, path, 0};
        (deck == 1 ? play->loada : play->loadb) = path;
        play->altadeplaylist(deck, row(path));
    }
    void refuseInserts(const QString& path)
    {
        // A trigger that aborts inserts of this one path, so a single insert can be made to fail.
        sql->db().ExecSQL(QString("CREATE TRIGGER refuse BEFORE INSERT ON songs WHEN new.fichero = '%1' "
                                  "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                              .arg(path));
    }
};
}  // namespace

TEST_F(LibraryPlaylistsPanel, AFileAlreadyInCurrentShowsItsPositionAndAddsNothing)
{
    fillPlaylist(current, 6);
    play->listSelected();
    labels.clear();
    loadOnDeck(1, "/m/5.mp3");
    // /m/5.mp3 already sits at position 5, so only the label moves.
    EXPECT_EQ(labels, QStringList({"A:0005"}));
    EXPECT_EQ(play->track1, "0005");
    EXPECT_EQ(positions(current), oneTo(6));
    // Seven rows: the title row plus the six unchanged entries.
    EXPECT_EQ(playGrid.rowCount(), 7);
}

TEST_F(LibraryPlaylistsPanel, ANewFileBecomesEntryOneAndTheLabelGoesNewThenOne)
{
    fillPlaylist(current, 3);
    play->listSelected();
    labels.clear();
    loadOnDeck(1, "/m/new.mp3");
    // A new file first labels the deck New, then the label moves to 0001 once the file is stored
    // at the top.
    EXPECT_EQ(labels.mid(0, 2), QStringList({"A:New", "A:0001"}));
    EXPECT_EQ(entries(current), QStringList({"/m/new.mp3", "/m/1.mp3", "/m/2.mp3", "/m/3.mp3"}));
    expectGridMirrors(current);
    EXPECT_EQ(playGrid.cell(gridcol::id, 1), sql->db().GetTableString("SELECT id FROM songs WHERE fichero = '/m/new.mp3'"));
    // The new top row carries the deck A mark.
    EXPECT_EQ(playGrid.cell(gridcol::deck, 1), "   A");

    // with another playlist listed, CURRENT still takes the track, the grid does not
    const double other = sql->altadegrupo(1, "Other", true, 0);
    play->buildTree();
    play->nodeClicked(other);
    play->mygcurrent = current;  // as while a drop goes on: CURRENT is not the listed one
    const int rows = playGrid.rowCount();
    // Deck 2's track still goes to the top of CURRENT, while the listed grid keeps its row count
    // and Other stays empty.
    loadOnDeck(2, "/m/other.mp3");
    EXPECT_EQ(entries(current).value(0), "/m/other.mp3");
    EXPECT_EQ(playGrid.rowCount(), rows);
    EXPECT_TRUE(entries(other).isEmpty());
}

TEST_F(LibraryPlaylistsPanel, AFailedHistoryInsertChangesNothing)
{
    fillPlaylist(current, 3);
    play->listSelected();
    // The label is set first, so the test can show that the failed load leaves it at 0002.
    play->setTrackLabel(1, "0002");
    refuseInserts("/m/refused.mp3");
    const QStringList before = column(playGrid, gridcol::path);
    labels.clear();
    ::testing::internal::CaptureStderr();
    loadOnDeck(1, "/m/refused.mp3");
    const std::string err = ::testing::internal::GetCapturedStderr();
    // The failure is reported on stderr with the file's path.
    EXPECT_NE(err.find("/m/refused.mp3"), std::string::npos) << err;
    EXPECT_EQ(positions(current), oneTo(3));
    EXPECT_EQ(column(playGrid, gridcol::path), before);
    EXPECT_TRUE(labels.isEmpty());
    EXPECT_EQ(play->track1, "0002");
    // A load reports failures without opening a box.
    EXPECT_TRUE(prompts.warned.isEmpty()) << "no box during a load";
}

// Both decks' loaders hand their rows to the UI thread by queued calls; however they
// interleave, CURRENT ends with positions 1..n+2 per pair, none shared, none missing.
TEST_F(LibraryPlaylistsPanel, LoadsFromBothDecksThroughQueuedCallsKeepPositionsContiguous)
{
    fillPlaylist(current, 5);
    play->listSelected();
    QueuedCaller ui;
    const int each = 40;
    // Rows are built up front, and each posted call indexes into them when the UI queue runs it.
    std::vector<QStringList> rows[2];  // the rows each loader copied when its load began
    for (int deck = 1; deck <= 2; ++deck)
        for (int i = 0; i < each; ++i) rows[deck - 1].push_back(row(QString("/m/deck%1-%2.mp3").arg(deck).arg(i)));
    auto loader = [&](int deck) {
        for (int i = 0; i < each; ++i) ui.post([this, &rows, deck, i] { play->altadeplaylist(deck, rows[deck - 1][size_t(i)]); });
    };
    std::thread a(loader, 1), b(loader, 2);
    a.join();
    b.join();
    // runUntil drives the queue until all 5 + 2 × 40 = 85 entries exist.
    ASSERT_TRUE(runUntil([&] { return entries(current).size() == 5 + 2 * each; }));
    // Contiguous 1..85 means no two inserts took the same position and none was skipped.
    EXPECT_EQ(positions(current), oneTo(5 + 2 * each));
    expectGridMirrors(current);
}

TEST_F(LibraryPlaylistsPanel, AHistoryInsertWhileTheDeleteBoxIsOpenDeletesTheEntryConfirmed)
{
    fillPlaylist(current, 5);
    play->listSelected();
    playGrid.setCurrentRow(3);
    // Row 3 holds /m/3.mp3; its id is kept to check what the later yes removes.
    const QString confirmedId = playGrid.cell(gridcol::id, 3);
    prompts.autoAnswer.reset();
    play->deleteEntry();
    ASSERT_EQ(prompts.waiting.size(), 1u);
    // Row 3 now holds /m/2.mp3.
    loadOnDeck(1, "/m/loaded.mp3");  // every entry moves down; row 3 now holds entry 2
    prompts.answer(true);
    // The yes deletes the entry confirmed (/m/3.mp3), not whatever row 3 holds when the answer
    // comes.
    EXPECT_EQ(sql->db().GetTableValue("SELECT count(*) FROM songs WHERE id = ?", {confirmedId.toDouble()}), 0);
    EXPECT_EQ(entries(current), QStringList({"/m/loaded.mp3", "/m/1.mp3", "/m/2.mp3", "/m/4.mp3", "/m/5.mp3"}));
    EXPECT_EQ(positions(current), oneTo(5));
    expectGridMirrors(current);
    // The main services are running again once the box has been answered.
    EXPECT_TRUE(main.mainRunning());
}

TEST_F(LibraryPlaylistsPanel, DeletingAnEntryRenumbersGridAndDatabase)
{
    fillPlaylist(current, 5);
    play->listSelected();
    playGrid.setCurrentRow(3);
    play->deleteEntry();
    // The automatic yes removes /m/3.mp3, and positions close up to 1..4 in both the grid and the
    // table.
    EXPECT_EQ(prompts.asked.last(), "Are you sure to delete this song from playlist ?");
    EXPECT_EQ(entries(current), QStringList({"/m/1.mp3", "/m/2.mp3", "/m/4.mp3", "/m/5.mp3"}));
    EXPECT_EQ(positions(current), oneTo(4));
    expectGridMirrors(current);
    // No leaves everything
    prompts.autoAnswer = false;
    // With a no, positions stay 1..4, and the last recorded call to the main services passed true.
    play->deleteEntry();
    EXPECT_EQ(positions(current), oneTo(4));
    EXPECT_EQ(main.calls.back(), true);
}

TEST_F(LibraryPlaylistsPanel, MovingAnEntryInsideTheGrid)
{
    fillPlaylist(current, 5);
    play->listSelected();
    play->pressRow(2);
    play->moveDrop(5);  // entry 0002 onto the row of entry 0005
    // Entry 2 moves to the place of entry 5, giving 1,3,4,5,2, and the current row follows it to
    // row 5.
    EXPECT_EQ(entries(current), QStringList({"/m/1.mp3", "/m/3.mp3", "/m/4.mp3", "/m/5.mp3", "/m/2.mp3"}));
    expectGridMirrors(current);
    EXPECT_EQ(playGrid.currentRow(), 5);
    play->pressRow(4);
    // Row 4 now holds /m/5.mp3, and dropping it on the title row moves it to the top: 5,1,3,4,2.
    play->moveDrop(0);  // onto the title row: to the top
    EXPECT_EQ(entries(current).value(0), "/m/5.mp3");
    expectGridMirrors(current);

    // a track loaded during the drag moves the pressed row down; the stored position counts
    play->pressRow(3);  // /m/3.mp3, stored at 3
    loadOnDeck(1, "/m/loaded.mp3");
    // The load makes the list loaded,5,1,3,4,2, so /m/3.mp3 is now on row 4. The move uses its
    // stored position, and dropping it on position 6 (/m/2.mp3) gives loaded,5,1,4,2,3.
    play->moveDrop(6);  // the row of position 6
    EXPECT_EQ(entries(current), QStringList({"/m/loaded.mp3", "/m/5.mp3", "/m/1.mp3", "/m/4.mp3", "/m/2.mp3",
                                             "/m/3.mp3"}));
    EXPECT_EQ(positions(current), oneTo(6));
    expectGridMirrors(current);
}

TEST_F(LibraryPlaylistsPanel, RowsDroppedFromAnotherGridGoWhereTheyAreDropped)
{
    fillPlaylist(current, 4);
    play->listSelected();
    // A drop on the last row appends, so the file becomes entry 5.
    play->dropRow(row("/g/last.mp3"), 4);  // on the last row: appended
    EXPECT_EQ(entries(current).value(4), "/g/last.mp3");
    // A drop on row 2 takes position 2 and shifts the rest down.
    play->dropRow(row("/g/second.mp3"), 2);
    EXPECT_EQ(entries(current).value(1), "/g/second.mp3");
    play->dropRow(row("/g/top.mp3"), 0);  // not on a row: the top
    EXPECT_EQ(entries(current).value(0), "/g/top.mp3");
    EXPECT_EQ(positions(current), oneTo(7));
    expectGridMirrors(current);
    // Dropped rows get CURRENT as their root.
    EXPECT_EQ(sql->db().GetTableValue("SELECT rootid FROM songs WHERE fichero = '/g/top.mp3'"), current);

    // a drop whose insert fails adds no row, names the file once, and CURRENT stays
    refuseInserts("/g/refused.mp3");
    const double other = sql->altadegrupo(1, "Other", true, 0);
    play->mygcurrent = other;
    ::testing::internal::CaptureStderr();
    play->dropRow(row("/g/refused.mp3"), 2);
    ::testing::internal::GetCapturedStderr();
    // Eight rows: the title row plus the seven entries, with no row added for the refused file.
    EXPECT_EQ(playGrid.rowCount(), 8);
    EXPECT_EQ(positions(current), oneTo(7));
    ASSERT_EQ(prompts.warned.size(), 1);
    EXPECT_TRUE(prompts.warned[0].contains("/g/refused.mp3"));
    EXPECT_EQ(play->mygcurrent, other);
}

TEST_F(LibraryPlaylistsPanel, CurrentIsTheFirstPlaylistAfterARestart)
{
    prompts.typed = "Friday";
    play->newPlaylist();
    const double friday = play->myid;
    EXPECT_NE(friday, current);
    // Listing a new playlist makes it CURRENT.
    EXPECT_EQ(play->mygcurrent, friday);  // listed, so CURRENT
    // Friday is stored as current before the logic is rebuilt on the same library file.
    sql->pongocurrent(friday);
    play.reset();
    sql = std::make_unique<Tmsql>(dir.filePath("korvanta.db"));
    play = std::make_unique<PlaylistsLogic>(*sql, playGrid, main, &prompts);
    play->init();
    // After the rebuild, CURRENT and the selection go back to playlist 2, despite pongocurrent.
    EXPECT_EQ(play->mygcurrent, current);
    EXPECT_EQ(play->myid, current);
    EXPECT_EQ(play->tree().top().size(), 2u);
    EXPECT_EQ(play->tree().top()[1].caption, "Friday");
}

TEST_F(LibraryPlaylistsPanel, WhichPlaylistsCanBeDeleted)
{
    play->deletePlaylist();
    // With a single playlist there is nothing to delete, so only a warning appears.
    EXPECT_EQ(prompts.warned, QStringList({"Cannot empty Playlists !"}));

    prompts.typed = "CURRENT MIX";
    play->newPlaylist();
    const double mix = play->myid;
    play->deletePlaylist();
    // The newly made playlist is listed, and therefore CURRENT, so its deletion is refused and it
    // stays in the tree.
    EXPECT_EQ(prompts.warned.last(), "Cannot delete Current Playlist !");
    EXPECT_TRUE(play->tree().find(mix));

    prompts.typed = "Friday";
    play->newPlaylist();
    const double friday = play->myid;
    fillPlaylist(friday, 2);
    prompts.autoAnswer = false;
    // A no keeps Friday.
    play->deletePlaylist();
    EXPECT_TRUE(play->tree().find(friday));
    EXPECT_TRUE(main.mainRunning());
    prompts.autoAnswer = true;
    // A yes removes Friday and its entries, and the selection falls to CURRENT MIX, which becomes
    // CURRENT.
    play->deletePlaylist();
    EXPECT_EQ(prompts.asked.last(), "Are you sure to delete this Playlist  ?");
    EXPECT_FALSE(play->tree().find(friday));
    EXPECT_EQ(sql->db().GetTableValue("SELECT count(*) FROM songs WHERE grupo = ?", {friday}), 0);
    EXPECT_EQ(play->mygcurrent, play->tree().selectedId());  // the playlist selected now is CURRENT
    EXPECT_EQ(play->mygcurrent, mix);
    EXPECT_TRUE(main.mainRunning());
}

TEST_F(LibraryPlaylistsPanel, ShuffleIsAPermutationAndOffRestoresTheOrder)
{
    fillPlaylist(current, 30);
    play->listSelected();
    const QStringList stored = column(playGrid, gridcol::path);
    // A fixed seed makes the shuffle repeatable from run to run.
    play->random.seed(11);
    play->shuttlepress(true);
    EXPECT_TRUE(play->busqueda);
    EXPECT_TRUE(play->shuttle);
    QStringList shown = column(playGrid, gridcol::order);
    QStringList sorted = shown;
    std::sort(sorted.begin(), sorted.end());
    QStringList want;
    for (int i = 1; i <= 30; ++i) want << songgridrow::order(i);
    // The shuffled rows are renumbered 0001..0030 and shown in that order.
    EXPECT_EQ(shown, want);  // sorted by the new numbers
    QStringList paths = column(playGrid, gridcol::path);
    EXPECT_NE(paths, stored);
    std::sort(paths.begin(), paths.end());
    QStringList storedSorted = stored;
    std::sort(storedSorted.begin(), storedSorted.end());
    // The paths are in a new order, but as a sorted list they equal the stored paths, so the
    // shuffle is a permutation.
    EXPECT_EQ(paths, storedSorted);
    // nothing is added while the shuffle view shows
    play->dropRow(row("/g/x.mp3"), 1);
    EXPECT_EQ(positions(current), oneTo(30));
    play->shuttlepress(false);
    EXPECT_FALSE(play->busqueda);
    // Turning the shuffle off lists the stored order again, and the table's positions were never
    // touched.
    EXPECT_EQ(column(playGrid, gridcol::path), stored);
    EXPECT_EQ(positions(current), oneTo(30));
}

TEST_F(LibraryPlaylistsPanel, SearchShowsEveryPlaylistsEntriesWithTheirOwnPositions)
{
    fillPlaylist(current, 3);
    const double other = sql->altadegrupo(1, "Other", true, 0);
    // The entry sits at position 7 of Other, with an artist holding an apostrophe, %, _ and a
    // backslash.
    sql->altadesg(row("/x/a.mp3", "Quote's 100%_\\", "t"), 1, 7, other, other);
    play->search("'s 100%_\\");
    EXPECT_TRUE(play->busqueda);
    ASSERT_EQ(playGrid.rowCount(), 2);
    // Search results keep the position the entry has in its own playlist.
    EXPECT_EQ(playGrid.cell(gridcol::order, 1), "0007");
    EXPECT_EQ(playGrid.cell(gridcol::artist, 1), "Quote's 100%_\\");
    play->search("%");
    // % matches literally; as a wildcard it would have listed all four entries.
    EXPECT_EQ(playGrid.rowCount(), 2);
    play->setselected();
    EXPECT_FALSE(play->busqueda);
    // setselected leaves search mode and lists CURRENT again: the title row plus three entries.
    EXPECT_EQ(playGrid.rowCount(), 4);
}

TEST_F(LibraryPlaylistsPanel, DeckValuesAreStoredAndShown)
{
    fillPlaylist(current, 2);
    play->listSelected();
    PRecord deck;
    deck.tag[tagslot::bpm] = 128.5;
    deck.tag[tagslot::cue1] = 4410;
    deck.duration = "00:03:00";
    // Passing true shows only the play count; the stored bpm still becomes 128.500 and deck.veces
    // receives 3.
    play->salvatag("/m/2.mp3", deck, 3, true);
    EXPECT_EQ(playGrid.cell(gridcol::veces, 2), "3");
    EXPECT_EQ(playGrid.cell(gridcol::bpm, 2), "120.000");  // only the play count is shown
    EXPECT_EQ(sql->db().GetTableString("SELECT bpm FROM songs WHERE fichero = '/m/2.mp3'"), "128.500");
    EXPECT_EQ(deck.veces.load(), 3);
    play->salvatag("/m/2.mp3", deck, 4, false);
    // Passing false shows the stored bpm, cue1 in column 7 and the duration, but leaves the shown
    // play count at 3 instead of 4.
    EXPECT_EQ(playGrid.cell(gridcol::bpm, 2), "128.500");
    EXPECT_EQ(playGrid.cell(7, 2), "4410");
    EXPECT_EQ(playGrid.cell(gridcol::time, 2), "00:03:00");
    EXPECT_EQ(playGrid.cell(gridcol::veces, 2), "3");
}

TEST_F(LibraryPlaylistsPanel, TheLabelsFollowTheDecks)
{
    fillPlaylist(current, 4);
    play->listSelected();
    decks[0] = {true, "/m/3.mp3", 0};
    decks[1] = {false, "", 0};
    play->loada = "/m/3.mp3";
    play->setTrackLabel(2, "0004");
    play->actualizotracks();
    EXPECT_EQ(play->track1, "0003");
    // Deck B has no file, so its label becomes 0001 instead of keeping 0004.
    EXPECT_EQ(play->track2, "0001");  // no file on deck B
    EXPECT_EQ(playGrid.cell(gridcol::deck, 3), "   A");
    // Only the row whose file is on deck A, row 3, carries the A mark.
    EXPECT_EQ(playGrid.cell(gridcol::deck, 2), "   ");
}

// Start-up demo tracks join CURRENT while its grid holds at most one row.
TEST_F(LibraryPlaylistsPanel, DemoTracksFillAnAlmostEmptyCurrent)
{
    play->altademosong(row("/demo/1.mp3"));
    play->altademosong(row("/demo/1.mp3"));  // already there
    play->altademosong(row("/demo/2.mp3"));
    play->altademosong(row("/demo/3.mp3"));  // two rows now: not taken
    // Each accepted demo track goes to the top, a duplicate is skipped, and once two entries exist
    // further demos are refused.
    EXPECT_EQ(entries(current), QStringList({"/demo/2.mp3", "/demo/1.mp3"}));
    expectGridMirrors(current);
}
