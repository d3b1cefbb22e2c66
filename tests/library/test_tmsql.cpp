/*
 * Tests Tmsql, the library database wrapper, both through the LibraryDb fixture and by building it
 * directly on temporary files. The tests cover a new file's schema and seed rows, how the id
 * counters are rebuilt when the file is reopened, and how damaged files are refused with
 * ELibraryFile while their bytes stay untouched. They also cover editing groups and playlists,
 * playlist position arithmetic, deck values written back to every row of a file, search with case
 * folding, batching, and two threads adding at once. The fixture helpers value, text, tags, row,
 * positions, reopen and path query or reopen the database behind sql, and damagedlibrary builds
 * libraries and damages their bytes.
 */
#include <gtest/gtest.h>

#include <random>

#include <set>
#include <thread>

#include "tests/library/damagedlibrary.h"
#include "tests/library/libraryfixture.h"
#include "library/sqliteexception.h"

// The two seed rows are "Group" (tipo 0, id 1) and "Playlist" (tipo 1, id 2). The counters hold
// the largest stored ids, so grupoid starts at 2 and songid at 0. The next group therefore gets 3
// and the first song gets 1.
TEST_F(LibraryDb, NewFileHasTablesIndexesSeedsAndCounters)
{
    EXPECT_TRUE(QFile::exists(path()));
    for (const char* t : {"songs", "grupos", "config"}) EXPECT_TRUE(sql->db().TableExists(t)) << t;
    EXPECT_EQ(value("SELECT count(*) FROM sqlite_master WHERE type='index' AND name IN ('songsfichero','grupostipo')"), 2);
    // The column order fixes the field indexes read below: 0 is Tipo, 1 is id, 2 is grupo, 5 is
    // rootid, 7 is current.
    auto g = sql->dametabla("SELECT Tipo, id, grupo, descripcio, parentid, rootid, orden, current FROM grupos ORDER BY id");
    ASSERT_EQ(g->GetCount(), 2);
    EXPECT_EQ(g->FieldAsInteger(0), 0);
    EXPECT_EQ(g->FieldAsDouble(1), 1);
    EXPECT_EQ(g->FieldAsString(2), "Group");
    EXPECT_EQ(g->FieldAsString(3), "Group");
    EXPECT_EQ(g->FieldAsDouble(4), 0);
    EXPECT_EQ(g->FieldAsDouble(5), 1);
    EXPECT_EQ(g->FieldAsInteger(6), 1);
    EXPECT_EQ(g->FieldAsInteger(7), 0);
    g->Next();
    EXPECT_EQ(g->FieldAsInteger(0), 1);
    EXPECT_EQ(g->FieldAsDouble(1), 2);
    EXPECT_EQ(g->FieldAsString(2), "Playlist");
    EXPECT_EQ(g->FieldAsInteger(7), 0);
    EXPECT_EQ(value("SELECT count(*) FROM config"), 1);
    // The single config row has exactly 79 columns, so any change to the config schema must update
    // this count.
    EXPECT_EQ(sql->db().GetTable("SELECT * FROM config")->GetColCount(), 79);
    EXPECT_EQ(sql->grupoid, 2);
    EXPECT_EQ(sql->songid, 0);
    // The next id is grupoid + 1 = 3, which also shows the counter was read from the seeds.
    EXPECT_EQ(sql->altadegrupo(0, "Next", true, 0), 3);
    EXPECT_EQ(sql->altadecancion(0, tags("/m/a.mp3", "a", "b"), 1, 1), 1);
}

TEST_F(LibraryDb, ReopenKeepsEverythingAndResetsPlayCounts)
{
    // The new group gets id 3, after the two seeds.
    const double g = sql->altadegrupo(0, "House", true, 0);
    sql->altadecancion(0, tags("/m/a.mp3", "Art", "Tit"), g, g);
    PRecord r;
    r.veces = 4;
    r.duration = "00:03:10";
    // Judging by the checks that follow, salvatag stores veces in the album column and the
    // duration in genero.
    sql->salvatag(r, "/m/a.mp3");
    EXPECT_EQ(text("SELECT album FROM songs"), "4");
    // Reopening keeps every row but writes "0" into album, which resets the play counts.
    reopen();
    EXPECT_EQ(text("SELECT grupo FROM grupos WHERE id = ?", {g}), "House");
    EXPECT_EQ(text("SELECT artista FROM songs"), "Art");
    EXPECT_EQ(text("SELECT genero FROM songs"), "00:03:10");
    EXPECT_EQ(text("SELECT album FROM songs"), "0");
    // Three groups: the two seeds plus House, which puts grupoid at 3 and songid at 1.
    EXPECT_EQ(value("SELECT count(*) FROM grupos"), 3);
    EXPECT_EQ(sql->grupoid, 3);
    EXPECT_EQ(sql->songid, 1);
}

TEST_F(LibraryDb, CountersComeFromTheLargestStoredIds)
{
    // Moving the Playlist seed to id 9 leaves 9 as the largest group id, so the counter must
    // follow it after reopening.
    sql->db().ExecSQL("UPDATE grupos SET id = 9 WHERE tipo = 1");
    reopen();
    EXPECT_EQ(sql->grupoid, 9);
    EXPECT_EQ(sql->songid, 0);
}

TEST_F(LibraryDb, MissingSeedRowsComeBackWithTheNextIds)
{
    // After this add the largest group id is 3.
    sql->altadegrupo(0, "Other", true, 0);  // id 3
    sql->db().ExecSQL("DELETE FROM grupos WHERE tipo = 1");
    // The missing Playlist seed is recreated on open with the next id, 3 + 1 = 4.
    reopen();
    EXPECT_EQ(text("SELECT grupo FROM grupos WHERE tipo = 1"), "Playlist");
    EXPECT_EQ(value("SELECT id FROM grupos WHERE tipo = 1"), 4);
    sql->db().ExecSQL("DELETE FROM grupos WHERE tipo = 0");
    // The same happens for the Group seed, which is recreated with 4 + 1 = 5.
    reopen();
    EXPECT_EQ(text("SELECT grupo FROM grupos WHERE tipo = 0"), "Group");
    EXPECT_EQ(value("SELECT id FROM grupos WHERE tipo = 0"), 5);
}

TEST(LibraryOpen, TablesStoredUpperCaseAreFound)
{
    QTemporaryDir dir;
    const QString p = dir.filePath("korvanta.db");
    {
        TSQLiteDatabase d(p);
        // The table is created in upper case, as SONGS, with a stored id of 5.
        d.ExecSQL("CREATE TABLE SONGS ([MYID] INTEGER PRIMARY KEY,[Tipo] INTEGER, [id] FLOAT, [album] VARCHAR (100))");
        d.ExecSQL("INSERT INTO SONGS (Tipo, id, album) VALUES (0, 5, '7')");
    }
    // Tmsql must find SONGS even though its name is in upper case. It takes songid from the
    // largest id (5) and also resets album to "0" in this table.
    Tmsql sql(p);
    EXPECT_EQ(sql.songid, 5);
    EXPECT_EQ(sql.db().GetTableString("SELECT album FROM songs"), "0");
}

TEST(LibraryOpen, DefaultConstructorUsesTheProfileFolder)
{
    QTemporaryDir home;
    // Pointing HOME and XDG_CONFIG_HOME into the temporary folder makes the default profile path
    // resolve inside it rather than in the real home.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(".config").toUtf8());
    // The Documents subfolder is created beforehand, so the constructor only has to create the
    // database file inside it.
    QDir().mkpath(home.filePath("Documents/OSTREL_KORVANTA"));
    Tmsql sql;
    EXPECT_TRUE(sql.slDBpath.endsWith("/OSTREL_KORVANTA/korvanta.db")) << sql.slDBpath.toStdString();
    EXPECT_TRUE(QFile::exists(sql.slDBpath));
}

TEST(LibraryOpen, UnopenableFileThrows)
{
    QTemporaryDir dir;
    // A path whose folder does not exist fails with a plain ESQLiteException, not ELibraryFile.
    EXPECT_THROW(Tmsql(dir.filePath("no/such/folder/korvanta.db")), ESQLiteException);
}

// A library file of random bytes, or one cut at 20 kB, is refused with the file and the reason
// named, and nothing is written into it.
TEST(LibraryOpen, ADamagedFileIsRefusedAndLeftAsItIs)
{
    QTemporaryDir dir;
    const QString good = dir.filePath("good.db");
    {
        // Six hundred songs added in one batch make the file larger than 100 kB (asserted below).
        // A 20 kB prefix is therefore a real cut, not a whole file.
        Tmsql sql(good);
        sql.beginBatch();
        for (int i = 0; i < 600; ++i) {
            Ttagsong t;
            t.alfichero = QStringLiteral("/music/track %1.mp3").arg(i);
            t.Artist = QStringLiteral("Artist %1").arg(i);
            t.Title = QStringLiteral("Title %1").arg(i);
            sql.altadecancion(0, t, 1, 1);
        }
        sql.endBatch();
    }
    QFile g(good);
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    const QByteArray whole = g.readAll();
    ASSERT_GT(whole.size(), 100 * 1024);
    QByteArray noise(64 * 1024, Qt::Uninitialized);
    // The fixed seed makes the noise the same on every run.
    std::mt19937 rng(41);
    for (char& c : noise) c = char(rng());
    const struct {
        const char* name;
        QByteArray bytes;
        const char* reason;
    } cases[] = {
        {"random bytes", noise, "file is not a database"},
        {"cut at 20 kB", whole.left(20 * 1024), "cut short"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own file, so a failure in one case cannot leave a file that affects
        // the next.
        const QString p = dir.filePath(QStringLiteral("korvanta %1.db").arg(c.name));
        {
            QFile f(p);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.bytes);
        }
        // The constructor must throw. The catch checks that the path, the reason and the message
        // agree with one another, and that the message contains both the path and the reason.
        try {
            Tmsql sql(p);
            ADD_FAILURE() << "opened";
        } catch (const ELibraryFile& e) {
            EXPECT_EQ(e.path(), p);
            EXPECT_TRUE(e.reason().contains(QLatin1String(c.reason))) << e.reason().toStdString();
            EXPECT_TRUE(e.message().contains(p)) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(e.reason()));
        }
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Every byte must be unchanged. Missing -wal and -shm files show that SQLite left no
        // write-ahead log beside the file.
        EXPECT_EQ(f.readAll(), c.bytes);
        EXPECT_FALSE(QFile::exists(p + "-wal"));
        EXPECT_FALSE(QFile::exists(p + "-shm"));
    }
    // the whole file still opens
    Tmsql back(good);
    // Opening the intact file afterwards shows that the refusals did not affect other files.
    EXPECT_EQ(back.db().GetTableValue("SELECT count(*) FROM songs"), 600);
}

// Damage SQLite meets only when a statement reads the page: one page of the songs table
// overwritten, or one library entry's record that claims more than it holds (the playlists
// still read). The quick check at open finds both: the file is refused, named, and left as it
// was, before anything is written.
TEST(LibraryOpen, DamageFoundOnlyByReadingIsRefusedAtOpen)
{
    QTemporaryDir dir;
    const damagedlibrary::Library good = damagedlibrary::make(dir.filePath("good.db"), 600);
    // damages() picks its targets from songLeaves, and this assertion guarantees there are enough
    // leaf pages for it.
    ASSERT_GE(good.songLeaves.size(), 4);
    for (const damagedlibrary::Damage& c : damagedlibrary::damages(good)) {
        SCOPED_TRACE(c.name);
        // Every damage must actually change the bytes, or the refusal below would prove nothing.
        ASSERT_NE(c.bytes, good.bytes);
        const QString p = dir.filePath(QStringLiteral("korvanta %1.db").arg(c.name));
        ASSERT_TRUE(damagedlibrary::write(p, c.bytes));
        {
            // read as it is, a copy shows what the damage does: the library's listing fails
            // with SQLite's code 11; a playlist still lists
            const QString copy = dir.filePath("copy.db");
            ASSERT_TRUE(damagedlibrary::write(copy, c.bytes));
            // A raw TSQLiteDatabase skips Tmsql's check, so this shows what SQLite itself sees in
            // the damaged file.
            TSQLiteDatabase raw(copy);
            EXPECT_EQ(raw.GetTable("SELECT * FROM songs WHERE tipo = 1 AND grupo = 2 ORDER BY orden")->GetCount(), 600);
            try {
                raw.GetTable("SELECT * FROM songs WHERE tipo = 0 AND rootid = 1 ORDER BY artista");
                ADD_FAILURE() << "the library listed";
            } catch (const ESQLiteException& e) {
                // Code 11 is SQLITE_CORRUPT, which the exception reports through damaged().
                EXPECT_EQ(e.code(), 11) << e.message().toStdString();
                EXPECT_TRUE(e.damaged());
            }
        }
        try {
            // Tmsql must refuse at open, even though the damage would otherwise only surface on a
            // later read.
            Tmsql sql(p);
            ADD_FAILURE() << "opened";
        } catch (const ELibraryFile& e) {
            EXPECT_EQ(e.path(), p);
            EXPECT_TRUE(e.reason().contains(QLatin1String("damaged"))) << e.reason().toStdString();
            EXPECT_TRUE(e.message().contains(p));
            // The open refused before writing, so the message can say the file was left as it is.
            EXPECT_TRUE(e.message().contains(QLatin1String("It was left as it is.")));
            EXPECT_TRUE(e.message().contains(QLatin1String("Restore it from a copy"))) << e.message().toStdString();
        }
        EXPECT_EQ(damagedlibrary::read(p), c.bytes);
        EXPECT_FALSE(QFile::exists(p + "-wal"));
    }
    Tmsql back(dir.filePath("good.db"));
    // The total is 1200 rows: 600 library entries plus 600 playlist entries, matching the two
    // 600-row queries above.
    EXPECT_EQ(back.db().GetTableValue("SELECT count(*) FROM songs"), 1200);
}

// Pages that nothing uses (left out of every table and of the free list) harm no row: a file
// whose quick check finds only those opens with all its rows and takes new ones. Every finding
// is read, not only the first: the same pages beside a damaged entry are refused as damage.
TEST(LibraryOpen, PagesNothingUsesOpenWithAllTheirRows)
{
    QTemporaryDir dir;
    const damagedlibrary::Library good = damagedlibrary::make(dir.filePath("good.db"), 600);
    ASSERT_GE(good.songLeaves.size(), 2);
    // Three pages are made unreachable, belonging neither to any table nor to the free list.
    const QByteArray leaked = damagedlibrary::leakPages(good.bytes, 3);
    {
        const QString p = dir.filePath("leaked.db");
        ASSERT_TRUE(damagedlibrary::write(p, leaked));
        {
            TSQLiteDatabase raw(p);
            const QString found = raw.GetTableStrings("PRAGMA quick_check").join('\n');
            // The page numbered file size divided by page size is the last page. Its report shows
            // that the leaked pages reach the end of the file.
            EXPECT_TRUE(found.contains(
                QStringLiteral("Page %1 is never used").arg(leaked.size() / damagedlibrary::pageSize(leaked))))
                << found.toStdString();
        }
        ::testing::internal::CaptureStderr();
        std::unique_ptr<Tmsql> sql;
        EXPECT_NO_THROW(sql = std::make_unique<Tmsql>(p));
        ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(sql);
        // Tmsql counts the unused pages instead of treating them as damage.
        EXPECT_EQ(sql->unusedPages(), 3);
        EXPECT_EQ(sql->dametabla("SELECT * FROM songs WHERE tipo = 0 AND rootid = 1 ORDER BY artista")->GetCount(),
                  600);
        EXPECT_EQ(sql->dametabla("SELECT * FROM songs WHERE tipo = 1 AND grupo = 2 ORDER BY orden")->GetCount(), 600);
        Ttagsong t;
        t.alfichero = "/music/new.mp3";
        t.Artist = "New";
        // A positive id shows that the file still takes writes.
        EXPECT_GT(sql->altadecancion(0, t, 1, 1), 0);
    }
    const QString p = dir.filePath("leaked and damaged.db");
    // The same leaked pages, plus one damaged entry. The open must read past the "never used"
    // findings and refuse on the damage.
    ASSERT_TRUE(damagedlibrary::write(p, damagedlibrary::damageEntry(leaked, good.songLeaves.at(0))));
    try {
        Tmsql sql(p);
        ADD_FAILURE() << "opened";
    } catch (const ELibraryFile& e) {
        EXPECT_EQ(e.fault(), LibraryFault::Damaged);
        EXPECT_TRUE(e.reason().contains(QLatin1String("damaged"))) << e.reason().toStdString();
        EXPECT_FALSE(e.reason().contains(QLatin1String("never used"))) << e.reason().toStdString();
        EXPECT_TRUE(e.message().contains(QLatin1String("Restore it from a copy")));
    }
}

// The check left to later (the window's start): the open answers at once and reads go on, but
// nothing is written into the file before the check has passed. A damaged file refuses every
// write, checked() throws the damage, and the file keeps every byte; a sound one has its play
// counts reset once the check has passed, and takes writes.
TEST(LibraryOpen, ACheckLeftToLaterHoldsEveryWriteUntilItPasses)
{
    QTemporaryDir dir;
    const QString goodPath = dir.filePath("good.db");
    const damagedlibrary::Library good = damagedlibrary::make(goodPath, 600);
    {
        TSQLiteDatabase raw(goodPath);
        // Setting album to '7' everywhere makes the play-count reset visible once the deferred
        // check passes.
        raw.ExecSQL("UPDATE songs SET album = '7'");
    }
    {
        Tmsql sql(goodPath, Tmsql::Check::Later);
        EXPECT_NO_THROW(sql.checked());
        // After checked() returns, no row keeps a non-zero play count.
        EXPECT_EQ(sql.db().GetTableValue("SELECT count(*) FROM songs WHERE album IS NOT '0'"), 0);
        EXPECT_GT(sql.altadegrupo(0, "New", true, 0), 0);
    }
    for (const damagedlibrary::Damage& c : damagedlibrary::damages(good)) {
        SCOPED_TRACE(c.name);
        const QString p = dir.filePath(QStringLiteral("korvanta %1.db").arg(c.name));
        ASSERT_TRUE(damagedlibrary::write(p, c.bytes));
        {
            ::testing::internal::CaptureStderr();
            std::unique_ptr<Tmsql> sql;
            // With Check::Later the constructor does not throw even on a damaged file, and reads
            // keep working.
            ASSERT_NO_THROW(sql = std::make_unique<Tmsql>(p, Tmsql::Check::Later));
            EXPECT_EQ(sql->dametabla("SELECT * FROM songs WHERE tipo = 1 AND grupo = 2 ORDER BY orden")->GetCount(),
                      600);
            // Refused writes come back as 0 or false rather than as exceptions.
            EXPECT_EQ(sql->altadegrupo(0, "New", true, 0), 0);
            EXPECT_FALSE(sql->vaciagrupo(1, "2", false));
            Ttagsong t;
            t.alfichero = "/music/new.mp3";
            EXPECT_EQ(sql->altadecancion(1, t, 2, 2), 0);
            try {
                // checked() reports the damage that the deferred check found.
                sql->checked();
                ADD_FAILURE() << "the check passed";
            } catch (const ELibraryFile& e) {
                EXPECT_EQ(e.fault(), LibraryFault::Damaged);
                EXPECT_TRUE(e.message().contains(p));
                EXPECT_TRUE(e.message().contains(QLatin1String("It was left as it is."))) << e.message().toStdString();
            }
            ::testing::internal::GetCapturedStderr();
        }
        // Despite the write attempts above, the file keeps every byte.
        EXPECT_EQ(damagedlibrary::read(p), c.bytes);
        EXPECT_FALSE(QFile::exists(p + "-wal"));
    }
}

// Damage that appears while the file is open (here an index that another program pointed at a
// table's pages) makes the queries made for a caller throw ELibraryFile, which names the file
// and the way out; other errors stay plain ESQLiteExceptions.
TEST(LibraryOpen, DamageMetByAQueryIsTheLibraryFiles)
{
    QTemporaryDir dir;
    const QString p = dir.filePath("korvanta.db");
    damagedlibrary::make(p, 300);
    Tmsql sql(p);
    const QString listing = QStringLiteral("SELECT * FROM songs WHERE tipo = 0 AND rootid = ? ORDER BY artista");
    EXPECT_EQ(sql.dametabla(listing, {1})->GetCount(), 300);
    // The index is damaged after the open, while Tmsql still holds the file.
    ASSERT_TRUE(damagedlibrary::breakIndex(p, "songsrootartista"));
    try {
        sql.dametabla(listing, {1});
        ADD_FAILURE() << "listed";
    } catch (const ELibraryFile& e) {
        EXPECT_EQ(e.path(), p);
        EXPECT_TRUE(e.message().contains(QLatin1String("Restore it from a copy"))) << e.message().toStdString();
        // The open had already passed, so this message must not say the file was left as it is.
        EXPECT_FALSE(e.message().contains(QLatin1String("It was left as it is.")));
    }
    try {
        // A missing table is an ordinary error, not damage.
        sql.dametabla(QStringLiteral("SELECT * FROM no_such_table"));
        ADD_FAILURE() << "listed";
    } catch (const ELibraryFile&) {
        ADD_FAILURE() << "a plain error taken for damage";
    } catch (const ESQLiteException& e) {
        EXPECT_FALSE(e.damaged());
    }
}

TEST_F(LibraryDb, GroupsSubgroupsAndPlaylists)
{
    const double g = sql->altadegrupo(0, "Techno", true, 0);
    // A subgroup's parentid and rootid are both the group. Only the top group gets current = 1,
    // and the subgroup's current is NULL.
    const double sg = sql->altadesubgrupo(0, "Detroit", true, g);
    EXPECT_EQ(value("SELECT parentid FROM grupos WHERE id = ?", {sg}), g);
    EXPECT_EQ(value("SELECT rootid FROM grupos WHERE id = ?", {sg}), g);
    EXPECT_EQ(value("SELECT current IS NULL FROM grupos WHERE id = ?", {sg}), 1);
    EXPECT_EQ(value("SELECT current FROM grupos WHERE id = ?", {g}), 1);
    // With the flag false and an existing id, the call edits the description and returns the same
    // id instead of adding a row.
    EXPECT_EQ(sql->altadegrupo(0, "Tekno", false, g), g);
    EXPECT_EQ(text("SELECT descripcio FROM grupos WHERE id = ?", {g}), "Tekno");
    // For a subgroup the same edit renames the grupo column.
    EXPECT_EQ(sql->altadesubgrupo(0, "Berlin", false, sg), sg);
    EXPECT_EQ(text("SELECT grupo FROM grupos WHERE id = ?", {sg}), "Berlin");

    sql->altadecancion(0, tags("/a.mp3", "a", "a"), g, g);
    sql->altadecancion(0, tags("/b.mp3", "b", "b"), sg, g);
    // Emptying the subgroup removes only its song, which leaves the group's one song.
    sql->vaciagrupo(0, QString::number(sg), false);
    EXPECT_EQ(value("SELECT count(*) FROM songs"), 1);
    sql->altadecancion(0, tags("/b.mp3", "b", "b"), sg, g);
    // Deleting the subgroup removes it together with its re-added song, so one song remains.
    sql->borragrupo(0, QString::number(sg), false);
    EXPECT_EQ(value("SELECT count(*) FROM grupos WHERE id = ?", {sg}), 0);
    EXPECT_EQ(value("SELECT count(*) FROM songs"), 1);
    sql->borragrupo(0, QString::number(g), true);
    EXPECT_EQ(value("SELECT count(*) FROM songs"), 0);
    EXPECT_EQ(value("SELECT count(*) FROM grupos WHERE id = ?", {g}), 0);

    const double p = sql->altadegrupo(1, "Friday", true, 0);
    sql->altadecancion(1, tags("/c.mp3", "c", "c", 1), p, p);
    // Emptying a playlist removes its songs but keeps the playlist row.
    sql->vaciagrupo(1, QString::number(p), false);
    EXPECT_EQ(value("SELECT count(*) FROM songs"), 0);
    EXPECT_EQ(value("SELECT count(*) FROM grupos WHERE id = ?", {p}), 1);
    // Afterwards p is the only playlist with current = 0, and exactly one playlist, the seed, has
    // current = 1.
    EXPECT_TRUE(sql->pongocurrent(p));
    EXPECT_EQ(value("SELECT id FROM grupos WHERE tipo = 1 AND current = 0"), p);
    EXPECT_EQ(value("SELECT count(*) FROM grupos WHERE tipo = 1 AND current = 1"), 1);
    // an id that is no number deletes nothing
    sql->borragrupo(1, "2 OR 1=1", false);
    EXPECT_EQ(value("SELECT count(*) FROM grupos WHERE tipo = 1"), 2);
}

TEST_F(LibraryDb, PlaylistPositionsMoveDeleteAndLookUp)
{
    const double p = 2;
    // Rows are listed by positions() in insertion order, with each file added at its own position
    // in the seed playlist.
    for (int i = 1; i <= 5; ++i) sql->altadesg(row(QString("/m/%1.mp3").arg(i)), 1, i, p, p);
    EXPECT_EQ(positions(p), QList<qint64>({1, 2, 3, 4, 5}));
    // Moving from 5 to 2 gives the moved row 2 and pushes the rows at 2–4 down to 3–5, so the list
    // reads {1,3,4,5,2}.
    sql->muevecancion(5, 2, p, 5);
    EXPECT_EQ(positions(p), QList<qint64>({1, 3, 4, 5, 2}));
    sql->muevecancion(2, 5, p, 5);
    EXPECT_EQ(positions(p), QList<qint64>({1, 2, 3, 4, 5}));
    // Deleting position 3 closes the gap: the rows at 4 and 5 become 3 and 4.
    sql->borracancion(1, 3, p, "3");
    EXPECT_EQ(positions(p), QList<qint64>({1, 2, 3, 4}));

    // A file already present returns its position padded to four digits. /m/5.mp3 moved from 5 to
    // 4 when position 3 was deleted, so the result is "0004".
    EXPECT_EQ(sql->dametrack2(p, 1, "/m/5.mp3"), "0004");
    EXPECT_EQ(positions(p), QList<qint64>({1, 2, 3, 4}));
    // A file not present returns "0000". The four listed rows each move up one, which leaves
    // position 1 free.
    EXPECT_EQ(sql->dametrack2(p, 1, "/m/new.mp3"), "0000");
    EXPECT_EQ(positions(p), QList<qint64>({2, 3, 4, 5}));

    // A third argument of 0 finds the file at any position. A non-zero value must equal its
    // position, so 4 matches and 99 gives "0000".
    EXPECT_EQ(sql->dametrack(p, 1, 0, "/m/4.mp3"), "0004");
    EXPECT_EQ(sql->dametrack(p, 1, 4, "/m/4.mp3"), "0004");
    EXPECT_EQ(sql->dametrack(p, 1, 99, "/m/4.mp3"), "0000");
    EXPECT_EQ(sql->dametrack(p, 1, 0, "/m/none.mp3"), "0000");
}

TEST_F(LibraryDb, AddingAtPositionOneShiftsThePlaylist)
{
    const double p = sql->altadegrupo(1, "L", true, 0);
    sql->altadecancion(1, tags("/1.mp3", "a", "b", 1), p, p);
    sql->altadecancion(1, tags("/2.mp3", "a", "b", 1), p, p);
    // Each add at position 1 pushes the earlier rows down one. The first file ends at 3, the
    // second at 2 and the new one at 1.
    sql->altadesg2(row("/3.mp3"), 1, 1, p, p);
    EXPECT_EQ(positions(p), QList<qint64>({3, 2, 1}));
    // filename is the file's base name, taken from the path.
    EXPECT_EQ(text("SELECT filename FROM songs WHERE fichero = '/1.mp3'"), "1.mp3");
    // A new entry gets fixed equalizer values, and the test checks only their sum.
    EXPECT_EQ(value("SELECT bass + treble + mid + gain FROM songs WHERE fichero = '/1.mp3'"), 40);
}

TEST_F(LibraryDb, DeckValuesWriteBackToEveryRowOfTheFile)
{
    const QString f = "/music/track.mp3";
    sql->altadecancion(0, tags(f, "Art", "Tit"), 1, 1);
    // The same file is also put in the seed playlist, so two rows share it.
    sql->altadesg(row(f), 1, 1, 2, 2);
    PRecord r;
    // damecancion returns false until a play count has been saved during this run.
    EXPECT_FALSE(sql->damecancion(2, r, f));  // no play count yet in this run
    r.tag[tagslot::bpm] = 95.5;
    // Each cue slot s gets s × 1000.25, which keeps the values distinct and non-integer.
    for (int s = tagslot::cue1; s <= tagslot::cue11; ++s) r.tag[s] = s * 1000.25;
    r.bas = -3;
    r.tre = 4;
    r.mid = 5;
    r.gain = 12;
    r.veces = 2;
    r.duration = "00:04:05";
    sql->salvatag(r, f);
    // Both rows of the file get the values. bpm is padded to three integer digits and three
    // decimals, veces goes into album, and cue11 (slot 12) is 12 × 1000.25 = 12003.
    EXPECT_EQ(value("SELECT count(*) FROM songs WHERE bpm = '095.500' AND album = '2' AND cue11 = 12003"), 2);

    PRecord back;
    ASSERT_TRUE(sql->damecancion(0, back, f));
    EXPECT_EQ(back.songname.get(), f);
    EXPECT_EQ(back.title.get(), "Tit");
    EXPECT_EQ(back.artist.get(), "Art");
    EXPECT_EQ(back.bpm.get(), "095.500");
    for (int s = tagslot::cue1; s <= tagslot::cue11; ++s) EXPECT_EQ(back.tag[s].load(), s * 1000.25) << s;
    EXPECT_EQ(back.bas.load(), -3);
    EXPECT_EQ(back.tre.load(), 4);
    EXPECT_EQ(back.gain.load(), 12);
    EXPECT_EQ(back.veces.load(), 2);
    EXPECT_EQ(back.fduratotal.get(), "00:04:05");
    // id is the library row's id, 1, not the playlist row's.
    EXPECT_EQ(back.id.load(), 1);
    EXPECT_FALSE(sql->damecancion(1, back, "/music/other.mp3"));
}

TEST_F(LibraryDb, EditAndRepair)
{
    sql->altadecancion(0, tags(dir.filePath("here.mp3"), "a", "b"), 1, 1);
    // The file is created only after the add, so repair finds one path on disk and one gone.
    QFile(dir.filePath("here.mp3")).open(QIODevice::WriteOnly);
    sql->altadecancion(0, tags("/gone/away.mp3", "a", "b"), 1, 1);
    // modificacancion takes the row id from the file field, so "1" edits the first song. The
    // quotes check that text is passed through unchanged.
    Ttagsong t = tags("1", "New 'Artist'", "New \"Title\"");
    t.Bpm = "128.000";
    sql->modificacancion(t);
    EXPECT_EQ(text("SELECT artista FROM songs WHERE id = 1"), "New 'Artist'");
    EXPECT_EQ(text("SELECT cancion FROM songs WHERE id = 1"), "New \"Title\"");
    EXPECT_EQ(text("SELECT bpm FROM songs WHERE id = 1"), "128.000");
    // Repair writes the full path into filename for a file that exists and empties filename for a
    // missing one.
    sql->reparasongs();
    EXPECT_EQ(text("SELECT filename FROM songs WHERE id = 1"), dir.filePath("here.mp3"));
    EXPECT_EQ(text("SELECT filename FROM songs WHERE id = 2"), "");

    const double p = 2;
    // Positions 30, 20 and 10, in that order of insertion.
    for (int i = 0; i < 3; ++i) sql->altadesg(row(QString("/r%1").arg(i)), 1, 10 * (3 - i), p, p);
    // Renumbering keeps the order but makes the positions consecutive from 1: 10→1, 20→2, 30→3.
    sql->reparaplaylist();
    EXPECT_EQ(positions(p), QList<qint64>({3, 2, 1}));
}

TEST_F(LibraryDb, GridCellsInEitherDecimalFormStoreNumbers)
{
    QStringList r = row("/x.mp3");
    // Both a dot and a comma are read as the decimal mark.
    r[gridcol::cue1] = "12.5";
    r[gridcol::cue0] = "7,25";
    // An empty cell is stored as NULL, not 0.
    r[gridcol::cue11] = "";
    ASSERT_TRUE(sql->altadesg(r, 0, 0, 1, 1));
    auto t = sql->dametabla("SELECT cue1, cue0, cue11 FROM songs");
    EXPECT_EQ(t->FieldAsDouble(0), 12.5);
    EXPECT_EQ(t->FieldAsDouble(1), 7.25);
    EXPECT_TRUE(t->FieldIsNull(2));
}

TEST_F(LibraryDb, SwallowedErrorsAreWrittenToStandardError)
{
    // Dropping songs makes every later statement on it fail.
    sql->db().ExecSQL("DROP TABLE songs");
    ::testing::internal::CaptureStderr();
    // altadesg returns false and writes its own name and SQLite's message to standard error
    // instead of throwing.
    EXPECT_FALSE(sql->altadesg(row("/x.mp3"), 0, 0, 1, 1));
    sql->salvatag(PRecord(), "/x.mp3");
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("altadesg"), std::string::npos) << err;
    EXPECT_NE(err.find("no such table: songs"), std::string::npos) << err;
    // dametrack also swallows the error and answers "0000", while the search throws.
    EXPECT_EQ(sql->dametrack(2, 1, 0, "/x.mp3"), "0000");
    EXPECT_THROW(sql->buscacanciones("x"), ESQLiteException);
}

TEST_F(LibraryDb, TwoDecksAddingAtOnceGetPositionsOneAndTwo)
{
    // Twenty rounds give the race between the two threads repeated chances to show.
    for (int round = 0; round < 20; ++round) {
        const double p = sql->altadegrupo(1, QString("H%1").arg(round), true, 0);
        sql->altadesg(row("/old.mp3"), 1, 1, p, p);
        std::thread a([&] { sql->altaencurrent(row(QString("/a%1.mp3").arg(round)), p); });
        std::thread b([&] { sql->altaencurrent(row(QString("/b%1.mp3").arg(round)), p); });
        a.join();
        b.join();
        QList<qint64> pos = positions(p);
        std::sort(pos.begin(), pos.end());
        // After sorting, positions 1, 2 and 3 with no duplicates show that the two concurrent adds
        // never took the same position.
        ASSERT_EQ(pos, QList<qint64>({1, 2, 3})) << round;
    }
    const double q = sql->altadegrupo(1, "Q", true, 0);
    bool inserted = false;
    double id = 0;
    // Adding to an empty playlist reports "0000", sets inserted and returns the new row's id,
    // which sits at position 1.
    EXPECT_EQ(sql->altaencurrent(row("/old.mp3"), q, &inserted, &id), "0000");
    EXPECT_TRUE(inserted);
    EXPECT_EQ(value("SELECT orden FROM songs WHERE id = ?", {id}), 1);
    // The same file again is not inserted, and its existing position, "0001", is returned.
    EXPECT_EQ(sql->altaencurrent(row("/old.mp3"), q, &inserted), "0001");
    EXPECT_FALSE(inserted);
}

// Text hostile to SQL is stored and found back as it is.
TEST_F(LibraryDb, HostileTextRoundTrips)
{
    const QString cases[] = {
        "it's",
        "say \"hi\"",
        "12\" Mix.mp3",
        "100%",
        "a_b",
        "x'; DROP TABLE songs;--",
        "\"; DELETE FROM grupos; --",
        QString::fromUtf8("\x01\x02\x1f\x7f \xc3\xbf\xc2\x80\xef\xbf\xbd"),
        QString::fromUtf8("Мастер и Маргарита"),
        QString::fromUtf8("東京 ナイト"),
        "back\\slash %_\\",
    };
    // G holds every song added below.
    const double g = sql->altadegrupo(0, "G", true, 0);
    for (const QString& s : cases) {
        SCOPED_TRACE(s.toStdString());
        // Each string is used as a group name and then as a description, to check both the add
        // path and the edit path.
        const double id = sql->altadegrupo(0, s, true, 0);
        EXPECT_EQ(text("SELECT grupo FROM grupos WHERE id = ?", {id}), s);
        sql->altadegrupo(0, s + "2", false, id);
        EXPECT_EQ(text("SELECT descripcio FROM grupos WHERE id = ?", {id}), s + "2");

        const QString file = "/music/" + s + ".mp3";
        const double sid = sql->altadecancion(0, tags(file, s, "t " + s), g, g);
        // The file is also put in the seed playlist, which damecancion and dametrack2 search.
        sql->altadesg(row(file, s, s), 1, 1, 2, 2);
        EXPECT_EQ(text("SELECT fichero FROM songs WHERE id = ?", {sid}), file);
        EXPECT_EQ(text("SELECT artista FROM songs WHERE id = ?", {sid}), s);
        EXPECT_EQ(text("SELECT filename FROM songs WHERE id = ?", {sid}), s + ".mp3");

        PRecord r;
        r.veces = 1;
        // Saving veces = 1 is what lets damecancion find the file afterwards.
        sql->salvatag(r, file);
        PRecord back;
        ASSERT_TRUE(sql->damecancion(2, back, file));
        EXPECT_EQ(back.artist.get(), s);
        EXPECT_EQ(back.id.load(), int(sid));
        EXPECT_NE(sql->dametrack2(2, 1, file), "0000");
    }
    // The count is the two seeds, plus G, plus one group per case.
    EXPECT_EQ(value("SELECT count(*) FROM grupos"), 3 + std::size(cases));
    // each search finds exactly the entries whose text holds it
    for (const QString& s : cases) {
        SCOPED_TRACE(s.toStdString());
        int expected = 0;
        // The expected count is how many stored strings contain the query, ignoring case. Each
        // string was added to the library once.
        for (const QString& other : cases)
            if (other.contains(s, Qt::CaseInsensitive)) ++expected;
        auto t = sql->buscacanciones(s);
        EXPECT_EQ(t->GetCount(), expected);
        auto t1 = sql->buscacanciones1(s);
        EXPECT_EQ(t1->GetCount(), expected);
    }
    // % and _ are matched as plain characters. Each occurs in exactly two of the cases: "100%" and
    // the backslash string for %, "a_b" and the backslash string for _.
    EXPECT_EQ(sql->buscacanciones("%")->GetCount(), 2);
    EXPECT_EQ(sql->buscacanciones("_")->GetCount(), 2);
    // The case-insensitive match finds "it's" and nothing else.
    EXPECT_EQ(sql->buscacanciones("IT'S")->GetCount(), 1);
}

TEST_F(LibraryDb, SearchFollowsEditsAndDeletes)
{
    sql->altadecancion(0, tags("/1.mp3", "Daft Punk", "Around the World"), 1, 1);
    sql->altadecancion(0, tags("/2.mp3", "Air", "Sexy Boy"), 1, 1);
    EXPECT_EQ(sql->buscacanciones("punk")->GetCount(), 1);
    EXPECT_EQ(sql->buscacanciones("ai")->GetCount(), 1);  // shorter than the index's trigrams
    Ttagsong t = tags("1", "Justice", "Genesis");
    sql->modificacancion(t);
    EXPECT_EQ(sql->buscacanciones("punk")->GetCount(), 0);
    // After the edit the search index holds the new artist, not the old one.
    EXPECT_EQ(sql->buscacanciones("JUSTICE")->GetCount(), 1);
    PRecord r;
    r.tag[tagslot::bpm] = 123.25;
    sql->salvatag(r, "/2.mp3");
    // bpm 123.25 is stored as "123.250", so the prefix "123.2" finds it.
    EXPECT_EQ(sql->buscacanciones("123.2")->GetCount(), 1);
    // This deletes the song with id 2.
    sql->borracancion(0, 0, 1, "2");
    EXPECT_EQ(sql->buscacanciones("Sexy")->GetCount(), 0);
    // The search index, kept in step with the table by triggers, leaves the file consistent.
    EXPECT_EQ(sql->db().GetTableString("PRAGMA integrity_check"), "ok");
}

TEST_F(LibraryDb, ADatabaseWithoutTheSearchIndexGetsItBuilt)
{
    sql->altadecancion(0, tags("/1.mp3", "Röyksopp", "Eple"), 1, 1);
    // The search table and its three triggers are all dropped, as in a database that never had
    // them.
    sql->db().ExecSQL("DROP TABLE songsearch");
    for (const char* t : {"songsearch_ai", "songsearch_ad", "songsearch_au"})
        sql->db().ExecSQL(QString("DROP TRIGGER %1").arg(t));
    // Reopening rebuilds the index from the existing rows, so the song stored earlier is found.
    reopen();
    EXPECT_EQ(sql->buscacanciones("röyk")->GetCount(), 1);
    EXPECT_EQ(sql->buscacanciones("RÖYK")->GetCount(), 1);
}

// Letters outside ASCII match in any case, by simple case folding, whether the trigram index
// narrows the search (three characters and more) or not; the search box sends upper case.
TEST_F(LibraryDb, SearchFoldsTheCaseOfEveryLetter)
{
    const char* stored[] = {"Beyoncé", "Röyksopp", "Niño Bravo", "ÉLAN", "Straße", "ᲯᲐᲖᲘ"};  // the last: Georgian Mtavruli
    for (int i = 0; i < int(std::size(stored)); ++i)
        sql->altadecancion(0, tags("/" + QString::number(i) + ".mp3", QString::fromUtf8(stored[i]), "t"), 1, 1);
    const struct {
        const char* asked;
        QStringList found;
    } cases[] = {
        {"beyoncé", {"Beyoncé"}}, {"BEYONCÉ", {"Beyoncé"}}, {"É", {"Beyoncé", "ÉLAN"}}, {"é", {"Beyoncé", "ÉLAN"}},
        {"röy", {"Röyksopp"}},    {"RÖY", {"Röyksopp"}},    {"Ö", {"Röyksopp"}},         {"ñ", {"Niño Bravo"}},
        {"NIÑO", {"Niño Bravo"}}, {"élan", {"ÉLAN"}},       {"STRASSE", {}},             {"STRAßE", {"Straße"}},
        {"ჯაზი", {"ᲯᲐᲖᲘ"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        QStringList found;
        for (auto t = sql->buscacanciones(QString::fromUtf8(c.asked)); !t->GetEOF(); t->Next())
            found << t->FieldAsString(t->GetFieldIndex("artista"));
        found.sort();
        QStringList want;
        for (const QString& w : c.found) want << w;
        want.sort();
        EXPECT_EQ(found, want);
    }
}

TEST_F(LibraryDb, BatchesCommitWhatWasAdded)
{
    sql->beginBatch();
    sql->altadecancion(0, tags("/1.mp3", "a", "b"), 1, 1);
    // commitBatch makes the first add durable while the batch goes on.
    sql->commitBatch();
    sql->altadecancion(0, tags("/2.mp3", "a", "b"), 1, 1);
    {
        TSQLiteDatabase other(path());
        // A second connection sees only the committed row, not the one added after the commit.
        EXPECT_EQ(other.GetTableValue("SELECT count(*) FROM songs"), 1);
    }
    // endBatch commits the rest, so both rows become visible.
    sql->endBatch();
    TSQLiteDatabase other(path());
    EXPECT_EQ(other.GetTableValue("SELECT count(*) FROM songs"), 2);
}

TEST_F(LibraryDb, NumbersIgnoreTheUserLocale)
{
    // The German locale writes numbers with a comma as the decimal mark. Stored and returned
    // values must still use a dot.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    sql->altadecancion(0, tags("/x.mp3", "a", "b"), 1, 1);
    PRecord r;
    r.tag[tagslot::bpm] = 95.5;
    r.tag[tagslot::cue1] = 1234.5;
    r.veces = 1;
    sql->salvatag(r, "/x.mp3");
    EXPECT_EQ(text("SELECT bpm FROM songs"), "095.500");
    EXPECT_EQ(text("SELECT cue1 FROM songs"), "1234.5");
    EXPECT_EQ(sql->dametabla("SELECT cue1 FROM songs")->FieldAsString(0), "1234.5");
    // The default locale is restored so that later tests in the process parse numbers as before.
    QLocale::setDefault(QLocale::c());
}
