/*
 * Keeps the song library in one SQLite file with two tables: songs holds the entries of groups
 * (tipo 0) and playlists (tipo 1), with playlists ordered by orden, and grupos holds the groups
 * and playlists themselves. Opening refuses a cut or damaged file, switches to a write-ahead log,
 * creates the tables, indexes and one seed group and playlist, and builds a trigram search index.
 * It may leave the page check to a background thread, and until that check has passed, writable()
 * and checked() hold back every write. The entry points that use the connection take the recursive
 * lock_, so they can call one another. Most write failures are logged and returned as false, 0 or
 * "0000", while reads that meet damage are turned into ELibraryFile.
 */
#include "library/tmsql.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <sys/statvfs.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <sqlite3.h>

#include "base/microsf.h"
#include "base/ostrelli.h"
#include "base/precord.h"
#include "library/librarylog.h"
#include "library/searchfold.h"
#include "library/songgridrow.h"
#include "library/sqliteexception.h"
#include "library/walcheckpointer.h"
#include "library/writetransaction.h"
#include "platform/sys/threadrules.h"

namespace {
// MYID is the rowid that the search index follows; id is the entry's own number, which nextSongId
// counts. The album column holds the play count as text, and genero holds the duration (see
// resetPlayCounts, damecancion and salvatag).
const QString kCreateSongs = QStringLiteral(
    "CREATE TABLE songs ([MYID] INTEGER PRIMARY KEY,[Tipo] INTEGER ,"
    "[id] FLOAT, [grupo] FLOAT, [parentid] FLOAT, [rootid] FLOAT, [orden] INTEGER,"
    "[fichero] VARCHAR (512),[BPM] VARCHAR (7), [filename] VARCHAR (512) COLLATE NOCASE, [artista] VARCHAR (255) "
    "COLLATE NOCASE, [cancion] VARCHAR (255) COLLATE NOCASE,"
    "[genero] VARCHAR (25), [album] VARCHAR (100),"
    "[cue0] FLOAT,[cue1] FLOAT,[cue2] FLOAT,[cue3] FLOAT,"
    "[cue4] FLOAT,[cue5] FLOAT,[cue6] FLOAT,[cue7] FLOAT,"
    "[cue8] FLOAT,[cue9] FLOAT,[cue10] FLOAT,[cue11] FLOAT,"
    "[bass] FLOAT,[treble] FLOAT,[mid] FLOAT,[gain] FLOAT,"
    "[veces] FLOAT,[timage] INTEGER,[picture] BLOB COLLATE NOCASE);");
// Serves the lookups by file: damecancion, salvatag, dametrack and altaencurrent.
const QString kIndexSongs = QStringLiteral("CREATE INDEX songsfichero ON [songs]([fichero]);");
// Tipo 0 rows are groups and tipo 1 rows are playlists, as the seed rows in openFile and the
// message in nodeStored show. In playlists, pongocurrent marks the current one with current = 0.
const QString kCreateGrupos = QStringLiteral(
    "CREATE TABLE grupos ([MYID] INTEGER PRIMARY KEY,[Tipo] INTEGER ,"
    "[id] FLOAT, [grupo] VARCHAR(30), [parentid] FLOAT, [current] INTEGER, [rootid] FLOAT, [orden] INTEGER,"
    "[descripcio] VARCHAR (30));");
const QString kIndexGrupos = QStringLiteral("CREATE INDEX grupostipo ON [grupos]([tipo]);");

// Takes 27 binds in this order: id, grupo, parentid, rootid, fichero, tipo, bpm, filename,
// artista, cancion, cue1 to cue9, cue0, cue10, cue11, bass, treble, mid, gain, orden. insertEntry,
// altadecancion and altadecancionesarriba build their lists in exactly this order.
const QString kInsertSong = QStringLiteral(
    "INSERT INTO songs (ID, GRUPO, PARENTID, ROOTID, FICHERO, TIPO, BPM, FILENAME, ARTISTA, CANCION, "
    "CUE1,CUE2,CUE3,CUE4,CUE5,CUE6,CUE7,CUE8,CUE9,CUE0,CUE10,CUE11,BASS,TREBLE,MID,GAIN,orden) VALUES "
    "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);");
// Opens a gap in a playlist by moving every entry at position ?1 or later one place down. It binds
// (position, playlist id).
const QString kShiftDown = QStringLiteral("Update songs Set orden= orden + 1  Where tipo = 1 and orden >= ? and  grupo = ?");

// A value of a grid cell for a numeric column: a number (C locale, a decimal comma also
// taken), NULL for an empty cell, otherwise the text itself.
QVariant gridNumber(const QString& cell)
{
    // Spaces around the number are ignored, and a cell of spaces alone becomes NULL.
    const QString t = cell.trimmed();
    if (t.isEmpty()) return QVariant();
    bool ok = false;
    double v = QLocale::c().toDouble(t, &ok);
    // A cell such as "1,5" that the C locale does not read is tried again as "1.5".
    if (!ok) v = QLocale::c().toDouble(QString(t).replace(QLatin1Char(','), QLatin1Char('.')), &ok);
    // Infinite and NaN values are refused, so a cell reading "inf" is stored as its text.
    if (ok && std::isfinite(v)) return v;
    return cell;
}

// The id text a caller passes: a number, or nothing.
bool idNumber(const QString& text, double* v)
{
    // Ids are FLOAT columns, so the text is read as a double: "12" gives 12.0, while "" or "abc"
    // gives false.
    bool ok = false;
    *v = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok && std::isfinite(*v);
}

// What the place of the file says when SQLite's error does not (it opens the file's companions
// in the folder, and the error it keeps may be the last of several tries): a folder or file
// that cannot be written, a disk without a free byte.
LibraryFault placeFault(const QString& file)
{
    // SQLite needs to create its -wal and -shm companion files in the folder, so a folder that
    // cannot be written is checked first.
    const QByteArray path = QFile::encodeName(file);
    const QByteArray folder = QFile::encodeName(QFileInfo(file).absolutePath());
    // A file that does not exist yet is not a write fault; only an existing file without write
    // permission is.
    if (::access(folder.constData(), W_OK) != 0 ||
        (::access(path.constData(), F_OK) == 0 && ::access(path.constData(), W_OK) != 0))
        return LibraryFault::CannotWrite;
    struct statvfs vfs {};
    // When statvfs fails, the fault stays Other.
    if (::statvfs(folder.constData(), &vfs) == 0 && vfs.f_bavail == 0) return LibraryFault::DiskFull;
    return LibraryFault::Other;
}

QString fileNamePart(const QString& path)
{
    // For "/music/a.mp3" this gives "a.mp3". A path without '/' gives lastIndexOf -1, plus 1 is 0,
    // so the whole path is returned.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}


}  // namespace

Tmsql::Tmsql() : Tmsql(GetUserProfile() + QStringLiteral("korvanta.db")) {}

// open throws ELibraryFile on a file it refuses, so no Tmsql exists over such a file.
Tmsql::Tmsql(const QString& dbPath, Check check) : slDBpath(dbPath) { open(check); }

Tmsql::~Tmsql()
{
    {
        // The checker thread publishes and clears its handle under checkerLock_. Interrupting it
        // stops a long quick check, so the join below does not wait for it to finish.
        std::lock_guard<std::mutex> g(checkerLock_);
        if (checkerHandle_) sqlite3_interrupt(checkerHandle_);
    }
    if (checker_.joinable()) checker_.join();
    // The checkpointer works on sldb's handle, so it is reset here while that connection is still
    // open.
    checkpointer_.reset();  // before its connection closes
}

// Returns false without running when writes are refused. Because writable() joins a pending check,
// the first write after a deferred check waits for that check to end. SQLite errors are logged,
// not thrown.
bool Tmsql::tryExec(const QString& sql, const QVariantList& binds)
{
    if (!writable()) return false;
    try {
        sldb->ExecSQL(sql, binds);
        return true;
    } catch (const ESQLiteException& e) {
        logError("statement dropped", e.message());
        return false;
    }
}

// A file cut short (a copy that stopped, a full disk) is refused before SQLite reads it: its
// header says how many pages it holds. A write-ahead log beside it may hold pages the file
// does not have yet; then, and for a header that says nothing sure, SQLite's own checks decide.
void Tmsql::refuseCutFile() const
{
    // A file that cannot be opened here is left to SQLite to report.
    QFile f(slDBpath);
    if (!f.open(QIODevice::ReadOnly)) return;
    const QByteArray h = f.read(100);
    // Only a file that starts with the SQLite magic string is examined; anything else goes to
    // SQLite's own checks.
    if (h.size() < 100 || !h.startsWith(QByteArrayView("SQLite format 3\0", 16))) return;
    const QFileInfo wal(slDBpath + QStringLiteral("-wal"));
    if (wal.exists() && wal.size() > 0) return;
    const auto be = [&h](int at, int n) {
        quint32 v = 0;
        for (int i = 0; i < n; ++i) v = v << 8 | quint8(h[at + i]);
        return v;
    };
    // The page size is stored in two big-endian bytes at offset 16, and the value 1 stands for
    // 65536.
    const quint32 pageSize = be(16, 2) == 1 ? 65536 : be(16, 2);
    const quint32 pages = be(28, 4);
    // The page count at offset 28 counts only when the change counter at 24 equals the
    // version-valid-for number at 92. A page size outside 512 to 65536 or not a power of two is
    // not trusted either.
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) || pages == 0 || be(24, 4) != be(92, 4))
        return;
    // Example: 250 pages of 4096 bytes need 1,024,000 bytes, so a file of 800,000 bytes is
    // refused.
    const qint64 need = qint64(pages) * pageSize;
    if (f.size() < need)
        throw ELibraryFile(slDBpath, QStringLiteral("it is cut short, %1 of its %2 bytes are there").arg(f.size()).arg(need));
}

void Tmsql::open(Check check)
{
    // The check is deferred only when the caller asks for Check::Later and the file needs no
    // set-up, because set-up writes and damage must be found before any write.
    std::lock_guard<std::recursive_mutex> g(lock_);
    // a damaged file is refused before anything is written into it
    bool later = false;
    try {
        refuseCutFile();
        sldb = std::make_unique<TSQLiteDatabase>(slDBpath);
        sldb->SetTimeout(kBusyTimeoutMs);  // another copy writing is waited for, not taken for damage
        // Forces a first read of the file, so that a file SQLite cannot read fails inside this try
        // and is reported as untouched.
        sldb->GetTableValue(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        // SQLite opens a file it may not write (its mode, its owner, a read-only mount) for reading
        readOnly_ = sqlite3_db_readonly(sldb->handle(), "main") == 1;
        later = check == Check::Later && !setUpNeeded();
        if (!later) refuseDamagedPages(*sldb);
    } catch (const ELibraryFile&) {
        throw;
    } catch (const ESQLiteException& e) {
        // Nothing has been written yet, so the failure is reported as untouched.
        throw openFailure(e, true);
    }
    try {
        openFile(later);
    } catch (const ELibraryFile&) {
        throw;
    } catch (const ESQLiteException& e) {
        // openFile may already have written set-up, so this failure is not reported as untouched.
        throw openFailure(e, false);
    }
    // Started only after openFile, so the set-up writes on the main connection are done before the
    // checker opens its own connection.
    if (later) startCheck();
}

// The check left to later reads the file through a connection of its own while the caller
// reads through this one; this one writes nothing until the check has passed.
void Tmsql::startCheck()
{
    // sldb is handed writable() as its WriteGate.
    sldb->WriteGate = [this] { return writable(); };
    // The thread uses this object; the destructor joins it before any member goes away.
    checker_ = std::thread([this] {
        threads::setName("db-check");
        runCheck();
    });
}

void Tmsql::runCheck()
{
    // The check uses a connection of its own, so the caller's reads through sldb go on while it
    // runs.
    std::unique_ptr<TSQLiteDatabase> db;
    try {
        db = std::make_unique<TSQLiteDatabase>(slDBpath);
        db->SetTimeout(kBusyTimeoutMs);
        {
            std::lock_guard<std::mutex> g(checkerLock_);
            checkerHandle_ = db->handle();
        }
        refuseDamagedPages(*db);
        // The play-count reset moves to this thread when the check is deferred, and it runs only
        // on a file that can be written.
        if (!readOnly_) resetPlayCounts(*db);
    } catch (const ELibraryFile& e) {
        // The failure is stored and only thrown by checked() after the join, which makes it
        // visible to the joining thread.
        checkFailure_ = std::make_unique<ELibraryFile>(e);
    } catch (const ESQLiteException& e) {
        checkFailure_ = std::make_unique<ELibraryFile>(openFailure(e, true, db ? db->handle() : nullptr));
    }
    std::lock_guard<std::mutex> g(checkerLock_);
    // The handle is cleared under the lock while db is still open; db closes only after this guard
    // is released.
    checkerHandle_ = nullptr;
}

// The first call waits for a deferred check and starts the checkpointer only if the check passed.
// After the join the thread is no longer joinable, so every later call just rethrows a stored
// failure or returns.
void Tmsql::checked()
{
    std::lock_guard<std::recursive_mutex> g(lock_);
    if (checker_.joinable()) {
        checker_.join();
        if (!checkFailure_) startCheckpointer();
    }
    if (checkFailure_) throw *checkFailure_;
}

// Turns checked() into a bool and logs the reason when a write is refused.
bool Tmsql::writable()
{
    try {
        checked();
        return true;
    } catch (const ELibraryFile& e) {
        logError("write refused", e.reason());
        return false;
    }
}

void Tmsql::startCheckpointer()
{
    // Starts the checkpointer only with the WAL journal on, on a writable file, and only once.
    if (wal_ && !readOnly_ && !checkpointer_)
        checkpointer_ = std::make_unique<WalCheckpointer>(sldb->handle(), slDBpath);
}

bool Tmsql::setUpNeeded()
{
    // A set-up is needed when the journal is not WAL, or the schema, the search index or the
    // configuration is not ready.
    if (readOnly_) return false;  // nothing is set up in a file that cannot be written
    return sldb->GetTableString(QStringLiteral("PRAGMA journal_mode"))
                   .compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0 ||
           !schemaReady() || !searchIndexReady() || !configReady();
}

ELibraryFile Tmsql::openFailure(const ESQLiteException& e, bool untouched) const
{
    return openFailure(e, untouched, sldb ? sldb->handle() : nullptr);
}

ELibraryFile Tmsql::openFailure(const ESQLiteException& e, bool untouched, sqlite3* handle) const
{
    // Some exceptions carry no code; the connection's last error code and errno are used instead.
    int code = e.code();
    int systemErrno = e.systemErrno();
    if (code == 0 && handle) {
        code = sqlite3_errcode(handle);
        systemErrno = sqlite3_system_errno(handle);
    }
    LibraryFault fault = libraryFault(code, systemErrno);
    // When the SQLite code says nothing clear, the folder and disk are examined through
    // placeFault.
    if (fault == LibraryFault::Other) fault = placeFault(slDBpath);
    return ELibraryFile(slDBpath, fault, reasonOf(e, handle), untouched);
}

// SQLite reads a page only when a statement needs it: a damaged page of the songs table would
// show only at the first listing that reaches it, after the start has written into the file.
// Its quick check reads every page of every table and index now. Every finding is read: pages
// that nothing uses (a crash or another tool left them out of the free list) harm no row, and
// a file whose only findings they are opens; the first other finding refuses it. A page gives
// at most one finding, so a limit above the page count reads them all.
void Tmsql::refuseDamagedPages(TSQLiteDatabase& db)
{
    // Example: a file of 1000 pages gets quick_check(1100), so no list of findings can be cut off
    // before its end.
    const qint64 limit = db.GetTableValue(QStringLiteral("PRAGMA page_count")) + 100;
    const QStringList found = db.GetTableStrings(QStringLiteral("PRAGMA quick_check(%1)").arg(limit));
    if (found == QStringList{QStringLiteral("ok")}) return;
    static const QRegularExpression unused(QStringLiteral("^Page \\d+ is never used$"));
    QString first;
    int findings = 0, unusedPages = 0;
    for (const QString& row : found)
        for (const QString& line : row.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            // Section headers name the database and are not findings.
            if (line.startsWith(QLatin1String("*** "))) continue;  // "*** in database main ***"
            ++findings;
            if (unused.match(line).hasMatch()) ++unusedPages;
            else if (first.isEmpty()) first = line;
        }
    // The file opens only when every finding is an unused page and fewer findings came back than
    // the limit, which shows the list is whole.
    if (first.isEmpty() && unusedPages > 0 && findings < limit) {
        unusedPages_ = unusedPages;
        logError("quick check", QStringLiteral("%1 pages that nothing uses; every row reads").arg(unusedPages));
        return;
    }
    // "no answer" covers a result that is neither "ok" nor holds any finding line.
    throw ELibraryFile(slDBpath,
                       QStringLiteral("it is damaged (%1)").arg(first.isEmpty() ? QStringLiteral("no answer") : first));
}

void Tmsql::damageFound(const ESQLiteException& e)
{
    // Only errors that mean damage are turned into ELibraryFile; an ELibraryFile, which the cast
    // shows to be an ESQLiteException too, passes through untouched.
    if (!e.damaged() || dynamic_cast<const ELibraryFile*>(&e)) return;
    logError("damage", e.message());
    // A failed background check is thrown first, so its reason wins over this one.
    checked();
    throw ELibraryFile(slDBpath, reasonOf(e), false);
}

// SQLite's own words for the last failure on the file
QString Tmsql::reasonOf(const ESQLiteException& e) const { return reasonOf(e, sldb ? sldb->handle() : nullptr); }

// Prefers SQLite's message for the handle. Without one it keeps the text after the last " : ", so
// "open : disk I/O error" gives "disk I/O error".
QString Tmsql::reasonOf(const ESQLiteException& e, sqlite3* handle)
{
    if (handle) return QString::fromUtf8(sqlite3_errmsg(handle));
    const QString m = e.message();
    const qsizetype colon = m.lastIndexOf(QLatin1String(" : "));
    return colon < 0 ? m : m.mid(colon + 3);
}

void Tmsql::openFile(bool checkLater)
{
    // casefold() is the function searchTable's statements call.
    if (!searchfold::install(sldb->handle())) logError("search", QStringLiteral("casefold() could not be registered"));
    // A read-only file gets no set-up, so it must already hold both tables, or it is refused as
    // one that cannot be written.
    if (readOnly_) {
        // shown as it is: nothing is set up, nothing written
        if (!sldb->TableExists(QStringLiteral("songs")) || !sldb->TableExists(QStringLiteral("grupos")))
            throw ELibraryFile(slDBpath, LibraryFault::CannotWrite,
                               QStringLiteral("it holds no library yet and cannot be written"));
        searchIndex_ = searchIndexReady();
        // The id counters start at the largest ids stored.
        grupoid = sldb->GetTable(QStringLiteral("SELECT max(id) FROM grupos"))->FieldAsDouble(0);
        songid = sldb->GetTable(QStringLiteral("SELECT max(id) FROM songs"))->FieldAsDouble(0);
        return;
    }
    // A commit reaches the log before the call returns: a killed process loses nothing
    // it committed, and a commit costs no sync of the whole file.
    try {
        const QString mode = sldb->GetTableString(QStringLiteral("PRAGMA journal_mode=WAL"));
        sldb->ExecSQL(QStringLiteral("PRAGMA synchronous=NORMAL"));
        // what one write changes stays in memory until its commit: a playlist of 10,000 entries
        // moved down one place changes about 3 MB of pages, which SQLite's default 2 MB cache
        // would spill into the log in the middle of the statement
        sldb->ExecSQL(QStringLiteral("PRAGMA cache_size=-16384"));
        wal_ = mode.compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
        // With a deferred check, the checkpointer is started by checked() once the check has
        // passed.
        if (!checkLater) startCheckpointer();
    } catch (const ESQLiteException& e) {
        logError("journal", e.message());
    }

    // A file set up already needs no write: a start waits on the write lock (another copy
    // adding tracks, say) only when it has something to create. Two copies opening a new
    // file at once create it once, in one transaction.
    if (!schemaReady()) try {
        // All creation runs in one write transaction, so a second copy that opens the file at once
        // waits and then finds the tables there.
        WriteTransaction tx(*sldb);
        if (!sldb->TableExists(QStringLiteral("songs"))) {
            tryExec(kCreateSongs);
            sldb->ExecSQL(kIndexSongs);
        }
        if (!sldb->TableExists(QStringLiteral("grupos"))) {
            tryExec(kCreateGrupos);
            sldb->ExecSQL(kIndexGrupos);
        }
        // the next id is read at every insert; playlists and groups are read by grupo and rootid,
        // a group by artist and a playlist by position without a sort (SQLite's sort of a large
        // listing is one long step that nothing can interrupt)
        for (const char* index : {"CREATE INDEX IF NOT EXISTS songsid ON songs(id)",
                                  "CREATE INDEX IF NOT EXISTS songsgrupo ON songs(grupo)",
                                  "CREATE INDEX IF NOT EXISTS songsrootid ON songs(rootid)",
                                  "CREATE INDEX IF NOT EXISTS songsrootartista ON songs(rootid, artista)",
                                  "CREATE INDEX IF NOT EXISTS songsgrupoorden ON songs(grupo, orden)"})
            tryExec(QLatin1String(index));

        const QString seed = QStringLiteral(
            "INSERT INTO grupos(Tipo, id, parentid, rootid, orden, current, descripcio, grupo) VALUES (?,?,?,?,?,?,?,?)");
        // Seeds one group when none exists. Its id comes from nextGroupId and doubles as its
        // rootid and orden, with parentid 0.
        if (sldb->GetTable(QStringLiteral("SELECT id FROM grupos WHERE tipo = 0 LIMIT 1"))->GetCount() == 0) {
            const double n = nextGroupId();
            tryExec(seed, {0, n, 0.0, n, qint64(n), 0, QStringLiteral("Group"), QStringLiteral("Group")});
        }
        if (sldb->GetTable(QStringLiteral("SELECT id FROM grupos WHERE tipo = 1 LIMIT 1"))->GetCount() == 0) {
            const double n = nextGroupId();
            tryExec(seed, {1, n, 0.0, n, qint64(n), 0, QStringLiteral("Playlist"), QStringLiteral("Playlist")});
        }
        tx.commit();
    } catch (const ESQLiteException& e) {
        // A failure that leaves either table missing is rethrown, so open fails; with both tables
        // present, a failed index or seed is only logged.
        if (!sldb->TableExists(QStringLiteral("songs")) || !sldb->TableExists(QStringLiteral("grupos"))) throw;
        logError("set-up", e.message());
    }
    openSearchIndex();

    startConfig();

    // Keeps the larger value, because the seed inserts above may already have moved grupoid past
    // the table's max.
    grupoid = std::max(grupoid, sldb->GetTable(QStringLiteral("SELECT max(id) FROM grupos"))->FieldAsDouble(0));
    songid = sldb->GetTable(QStringLiteral("SELECT max(id) FROM songs"))->FieldAsDouble(0);
    // With a deferred check, runCheck does this on its own connection instead.
    if (!checkLater) resetPlayCounts(*sldb);
}

// The play counts start at 0: only the rows that hold another count are written. A file that
// takes no write (the disk full, a lock held) is told now, not at the user's first change.
void Tmsql::resetPlayCounts(TSQLiteDatabase& db)
{
    try {
        // Every play count, kept as text in album, goes back to "0". IS NOT also catches NULL rows
        // and leaves rows already at "0" unwritten.
        db.ExecSQL(QStringLiteral("UPDATE songs SET album = ?1 WHERE album IS NOT ?1"), {QStringLiteral("0")});
    } catch (const ESQLiteException& e) {
        logError("play counts", e.message());
        const LibraryFault fault = libraryFault(e.code(), e.systemErrno());
        // A known fault such as a full disk or a file that cannot be written fails the open now;
        // other errors are only logged.
        if (fault != LibraryFault::Other) throw ELibraryFile(slDBpath, fault, reasonOf(e, db.handle()));
    }
}

QString Tmsql::readOnlyNotice() const
{
    // short enough for the program's message box
    return QStringLiteral("The library file \"%1\" is read-only: changes and settings are not kept.").arg(slDBpath);
}

QString Tmsql::failureCause()
{
    std::lock_guard<std::recursive_mutex> g(lock_);
    // A read-only file always reports CannotWrite, whatever its last failure was.
    if (readOnly_) return libraryFaultText(LibraryFault::CannotWrite);
    return libraryFaultText(libraryFault(sldb->LastFailureCode(), sldb->LastFailureErrno()));
}

bool Tmsql::nodeStored(int tipo, double id, const char* where)
{
    // Entries are written only into a group or playlist that has a grupos row of the same tipo, so
    // none are left under a missing node.
    if (sldb->GetTableValue(QStringLiteral("SELECT count(*) FROM grupos WHERE tipo = ? AND id = ?"), {tipo, id}) > 0)
        return true;
    logError(where, QStringLiteral("no %1 %2 to file the entry under")
                        .arg(tipo == 1 ? QStringLiteral("playlist") : QStringLiteral("group"), FloatText(id)));
    return false;
}

bool Tmsql::schemaReady()
{
    // Only three of the five songs indexes that openFile creates are counted, plus one group and
    // one playlist row.
    return sldb->TableExists(QStringLiteral("songs")) && sldb->TableExists(QStringLiteral("grupos")) &&
           sldb->GetTableValue(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name IN "
                                              "('songsid', 'songsgrupo', 'songsrootid')")) == 3 &&
           sldb->GetTable(QStringLiteral("SELECT id FROM grupos WHERE tipo = 0 LIMIT 1"))->GetCount() > 0 &&
           sldb->GetTable(QStringLiteral("SELECT id FROM grupos WHERE tipo = 1 LIMIT 1"))->GetCount() > 0;
}

double Tmsql::nextSongId()
{
    // Takes the larger of the counter and the stored max, plus 1. Example: songid 41 and max(id)
    // 40 give 42; if another copy has stored 57, the result is 58. An id is not handed out twice
    // in one run even after its row is deleted.
    songid = std::max(songid, sldb->GetTable(QStringLiteral("SELECT max(id) FROM songs"))->FieldAsDouble(0)) + 1;
    return songid;
}

double Tmsql::nextGroupId()
{
    grupoid = std::max(grupoid, sldb->GetTable(QStringLiteral("SELECT max(id) FROM grupos"))->FieldAsDouble(0)) + 1;
    return grupoid;
}

// The searches look for the user's text anywhere in artist, title or BPM, in any letter case
// (searchfold.h). A trigram index of those three columns, kept by triggers, narrows the rows
// the comparison has to read.
bool Tmsql::searchIndexReady()
{
    // The index is ready only when all four objects exist: the table and its three triggers.
    return sldb->GetTableValue(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name IN "
                                              "('songsearch', 'songsearch_ai', 'songsearch_ad', 'songsearch_au')")) ==
           4;
}

void Tmsql::openSearchIndex()
{
    try {
        if (searchIndexReady()) {
            searchIndex_ = true;
            return;
        }
        WriteTransaction tx(*sldb);
        // A table that already exists keeps its contents, and only a newly created one is filled
        // from songs by 'rebuild'.
        const bool had = sldb->TableExists(QStringLiteral("songsearch"));
        sldb->ExecSQL(QStringLiteral(
            "CREATE VIRTUAL TABLE IF NOT EXISTS songsearch USING fts5(artista, cancion, bpm, content='songs', "
            "content_rowid='MYID', tokenize='trigram')"));
        sldb->ExecSQL(QStringLiteral(
            "CREATE TRIGGER IF NOT EXISTS songsearch_ai AFTER INSERT ON songs BEGIN "
            "INSERT INTO songsearch(rowid, artista, cancion, bpm) VALUES (new.MYID, new.artista, new.cancion, new.bpm); "
            "END"));
        sldb->ExecSQL(QStringLiteral(
            "CREATE TRIGGER IF NOT EXISTS songsearch_ad AFTER DELETE ON songs BEGIN "
            "INSERT INTO songsearch(songsearch, rowid, artista, cancion, bpm) "
            "VALUES ('delete', old.MYID, old.artista, old.cancion, old.bpm); END"));
        sldb->ExecSQL(QStringLiteral(
            "CREATE TRIGGER IF NOT EXISTS songsearch_au AFTER UPDATE OF artista, cancion, bpm ON songs BEGIN "
            "INSERT INTO songsearch(songsearch, rowid, artista, cancion, bpm) "
            "VALUES ('delete', old.MYID, old.artista, old.cancion, old.bpm); "
            "INSERT INTO songsearch(rowid, artista, cancion, bpm) VALUES (new.MYID, new.artista, new.cancion, new.bpm); "
            "END"));
        if (!had) sldb->ExecSQL(QStringLiteral("INSERT INTO songsearch(songsearch) VALUES ('rebuild')"));
        tx.commit();
        searchIndex_ = true;
    } catch (const ESQLiteException& e) {
        logError("search index", e.message());
        // Without the index, searchTable compares every row of the tipo.
        searchIndex_ = false;
    }
}

void Tmsql::beginBatch()
{
    std::lock_guard<std::recursive_mutex> g(lock_);
    // Does not nest: a batch already open is left as it is.
    if (sldb->InTransaction()) return;
    try {
        sldb->BeginWriteTransaction();
    } catch (const ESQLiteException& e) {
        // the statements then run one by one, each in its own transaction
        logError("batch", e.message());
    }
}

// Commits what the batch holds and opens the next batch even when the commit failed.
bool Tmsql::commitBatch()
{
    std::lock_guard<std::recursive_mutex> g(lock_);
    const bool ok = endBatch();
    beginBatch();
    return ok;
}

bool Tmsql::endBatch()
{
    std::lock_guard<std::recursive_mutex> g(lock_);
    if (!sldb->InTransaction()) return true;
    try {
        sldb->Commit();
        return true;
    } catch (const ESQLiteException& e) {
        // A commit that fails is rolled back, so the whole batch is lost, and the result is false.
        logError("batch", e.message());
        try {
            sldb->Rollback();
        } catch (const ESQLiteException& r) {
            logError("batch rollback", r.message());
        }
        return false;
    }
}

double Tmsql::altadegrupo(int tipo, const QString& Egrupo, bool alta, double id)
{
    std::lock_guard<std::recursive_mutex> g(lock_);
    // With alta false the row with this ID is renamed, both descripcio and grupo; the result is
    // id, or 0 on failure.
    if (!alta)
        return tryExec(QStringLiteral("UPDATE grupos SET descripcio = ?, grupo = ? WHERE ID = ?"), {Egrupo, Egrupo, id})
                   ? id
                   : 0;
    try {
        WriteTransaction tx(*sldb);
        const double n = nextGroupId();
        // A top-level node has parentid 0, rootid equal to its own id, orden equal to its id, and
        // current 1.
        if (!tryExec(QStringLiteral("INSERT INTO grupos(Tipo, id, grupo, orden, descripcio, parentid, rootid, current) "
                                    "VALUES (?,?,?,?,?,?,?,?);"),
                     {tipo, n, Egrupo, qint64(n), Egrupo, 0.0, n, 1}))
            return 0;
        // 0 is the failure result, since nextGroupId never returns 0.
        return tx.commit() ? n : 0;
    } catch (const ESQLiteException& e) {
        logError("altadegrupo", e.message());
        return 0;
    }
}

double Tmsql::altadesubgrupo(int tipo, const QString& Egrupo, bool alta, double id)
{
    std::lock_guard<std::recursive_mutex> g(lock_);
    if (!alta) return altadegrupo(tipo, Egrupo, false, id);
    try {
        WriteTransaction tx(*sldb);
        const double n = nextGroupId();
        // A sub-node has both parentid and rootid set to the parent id given, and current is left
        // unset.
        if (!tryExec(QStringLiteral(
                         "INSERT INTO grupos(Tipo, id, grupo, orden, descripcio, parentid, rootid) VALUES (?,?,?,?,?,?,?);"),
                     {tipo, n, Egrupo, qint64(n), Egrupo, id, id}))
            return 0;
        return tx.commit() ? n : 0;
    } catch (const ESQLiteException& e) {
        logError("altadesubgrupo", e.message());
        return 0;
    }
}

bool Tmsql::vaciagrupo(int tipo, const QString& id, bool buscaroot)
{
    std::lock_guard<std::recursive_mutex> g(lock_);
    double v = 0;
    if (!idNumber(id, &v)) {
        logError("vaciagrupo", QStringLiteral("not an id: ") + id);
        return false;
    }
    // Any tipo other than 1 counts as 0. With buscaroot the entries of every node under the root
    // are deleted, otherwise only those filed directly under the node.
    return tryExec(buscaroot ? QStringLiteral("delete FROM songs where Tipo = ? AND rootid = ?")
                             : QStringLiteral("delete FROM songs where Tipo = ? AND grupo = ?"),
                   {tipo == 1 ? 1 : 0, v});
}

bool Tmsql::borragrupo(int tipo, const QString& id, bool buscaroot)
{
    std::lock_guard<std::recursive_mutex> g(lock_);
    double v = 0;
    if (!idNumber(id, &v)) {
        logError("borragrupo", QStringLiteral("not an id: ") + id);
        return false;
    }
    try {
        WriteTransaction tx(*sldb);
        // vaciagrupo takes lock_ again, which the recursive mutex allows, and runs inside this
        // transaction, so entries and node go together.
        if (!vaciagrupo(tipo, id, buscaroot)) return false;
        if (!tryExec(QStringLiteral("delete FROM GRUPOS where Tipo = ? AND ID = ?"), {tipo == 1 ? 1 : 0, v}))
            return false;
        return tx.commit();
    } catch (const ESQLiteException& e) {
        logError("borragrupo", e.message());
        return false;
    }
}

bool Tmsql::pongocurrent(double myid)
{
    std::lock_guard<std::recursive_mutex> g(lock_);
    try {
        WriteTransaction tx(*sldb);
        // Every playlist is set to 1 and then the chosen id to 0, so 0 marks the current one. The
        // result is true whatever happened.
        tryExec(QStringLiteral("UPDATE grupos SET current  = 1  WHERE tipo = 1"));
        tryExec(QStringLiteral("UPDATE grupos SET current  = 0  WHERE id = ?"), {myid});
        tx.commit();
    } catch (const ESQLiteException& e) {
        logError("pongocurrent", e.message());
    }
    return true;
}

void Tmsql::insertEntry(double n, const QStringList& row, int tipo, int orden, double r_id, double m_id)
{
    // A column the row lacks reads as an empty string, which gridNumber turns into NULL.
    auto c = [&row](int i) { return row.value(i); };
    // The grid path fills both fichero and filename, and m_id fills both parentid and rootid.
    QVariantList v{n, r_id, m_id, m_id, c(gridcol::path), tipo, c(gridcol::bpm), c(gridcol::path),
                   c(gridcol::artist), c(gridcol::title)};
    for (int col = gridcol::cue1; col <= gridcol::cue0; ++col) v << gridNumber(c(col));
    v << gridNumber(c(gridcol::cue10)) << gridNumber(c(gridcol::cue11));
    for (int col = gridcol::bass; col <= gridcol::gain; ++col) v << gridNumber(c(col));
    v << orden;
    sldb->ExecSQL(kInsertSong, v);
}

bool Tmsql::altadesg(const QStringList& row, int tipo, int orden, double r_id, double m_id, double* newId)
{
    std::lock_guard<std::recursive_mutex> g(lock_);
    try {
        WriteTransaction tx(*sldb);
        // Appends at the position the caller gives, without moving other entries.
        if (!nodeStored(tipo, r_id, "altadesg")) return false;
        const double n = nextSongId();
        insertEntry(n, row, tipo, orden, r_id, m_id);
        if (!tx.commit()) return false;
        if (newId) *newId = n;
        return true;
    } catch (const ESQLiteException& e) {
        logError("altadesg", e.message());
        return false;
    }
}

bool Tmsql::altadesg2(const QStringList& row, int tipo, int orden, double r_id, double m_id, double* newId)
{
    std::lock_guard<std::recursive_mutex> g(lock_);
    try {
        WriteTransaction tx(*sldb);
        if (!nodeStored(tipo, r_id, "altadesg2")) return false;
        const double n = nextSongId();
        // Makes room first: the entries at orden and after move one place down before the new
        // entry takes orden.
        sldb->ExecSQL(kShiftDown, {orden, r_id});
        insertEntry(n, row, tipo, orden, r_id, m_id);
        if (!tx.commit()) return false;
        if (newId) *newId = n;
        return true;
    } catch (const ESQLiteException& e) {
        logError("altadesg2", e.message());
        return false;
    }
}

double Tmsql::altadecancion(int tipo, const Ttagsong& mconfig, double r_id, double m_id)
{
    std::lock_guard<std::recursive_mutex> g(lock_);
    try {
        WriteTransaction tx(*sldb);
        if (!nodeStored(tipo, r_id, "altadecancion")) return 0;
        const double n = nextSongId();
        qint64 orden = mconfig.orden;
        // An entry inserted at position 1 of a playlist moves the others down by one.
        if (tipo == 1 && orden == 1) sldb->ExecSQL(kShiftDown, {1, r_id});
        // A position of 0 or less appends. Example: a playlist whose highest orden is 5 gets the
        // entry at 6.
        if (tipo == 1 && orden <= 0)
            orden = sldb->GetTableValue(QStringLiteral("SELECT max(orden) FROM songs WHERE tipo = 1 AND grupo = ?"),
                                        {r_id}) + 1;
        QVariantList v{n, r_id, m_id, m_id, mconfig.alfichero, tipo, mconfig.Bpm, fileNamePart(mconfig.alfichero),
                       mconfig.Artist, mconfig.Title};
        // A new track starts with all twelve cues at 0 and bass, treble, mid and gain at 10.
        for (int i = 0; i < 12; ++i) v << 0.0;
        for (int i = 0; i < 4; ++i) v << 10.0;
        v << orden;
        sldb->ExecSQL(kInsertSong, v);
        return tx.commit() ? n : 0;
    } catch (const ESQLiteException& e) {
        logError("altadecancion", e.message());
        return 0;
    }
}

// Inserts tracks at the top of playlist r_id. ids[k] holds the new id of tracks[k], or 0 when that
// track did not go in; every id is 0 when the whole insert fails. step is both the progress
// handler and a call made after each track.
std::vector<double> Tmsql::altadecancionesarriba(const std::vector<Ttagsong>& tracks, double r_id,
                                                 const std::function<void()>& step)
{
    std::lock_guard<std::recursive_mutex> g(lock_);
    const qint64 n = qint64(tracks.size());
    std::vector<double> ids(tracks.size(), 0);
    if (n == 0) return ids;
    sldb->SetProgress(step);
    struct Clear {
        TSQLiteDatabase& db;
        ~Clear() { db.SetProgress({}); }
    } clear{*sldb};
    try {
        WriteTransaction tx(*sldb);
        if (!nodeStored(1, r_id, "altadecancionesarriba")) return ids;
        // Existing entries move down by the number of tracks before any track is inserted.
        sldb->ExecSQL(QStringLiteral("Update songs Set orden= orden + ? Where tipo = 1 and orden >= 1 and grupo = ?"),
                      {n, r_id});
        std::vector<qint64> gaps;  // the positions of the tracks that did not go in, highest first
        for (qint64 k = 0; k < n; ++k) {
            const Ttagsong& t = tracks[size_t(k)];
            // Track k takes position n - k, so with n = 3 the tracks take 3, 2 and 1 in that
            // order, and tracks[2] ends up first.
            const qint64 orden = n - k;
            const double id = nextSongId();
            QVariantList v{id, r_id, 0.0, 0.0, t.alfichero, 1, t.Bpm, fileNamePart(t.alfichero), t.Artist, t.Title};
            for (int i = 0; i < 12; ++i) v << 0.0;
            for (int i = 0; i < 4; ++i) v << 10.0;
            v << orden;
            try {
                // Each track has a transaction nested in the outer one, so one failing insert does
                // not undo the others.
                WriteTransaction one(*sldb);
                sldb->ExecSQL(kInsertSong, v);
                if (one.commit()) ids[size_t(k)] = id;
                else gaps.push_back(orden);
            } catch (const ESQLiteException& e) {
                logError("altadecancionesarriba", e.message());
                gaps.push_back(orden);
            }
            if (step) step();
        }
        // Gaps are closed highest first, so closing one never moves a gap still to be closed.
        // Example: n = 3 with the track at 2 failing moves 3 to 2 and the old first entry from 4
        // to 3.
        for (const qint64 gap : gaps)
            sldb->ExecSQL(
                QStringLiteral("Update songs Set orden= orden - 1 Where tipo = 1 and orden > ? and grupo = ?"),
                {gap, r_id});
        if (!tx.commit()) return std::vector<double>(tracks.size(), 0);
        return ids;
    } catch (const ESQLiteException& e) {
        logError("altadecancionesarriba", e.message());
        return std::vector<double>(tracks.size(), 0);
    }
}

bool Tmsql::modificacancion(const Ttagsong& mconfig)
{
    std::lock_guard<std::recursive_mutex> g(lock_);
    double id = 0;
    // Here alfichero holds the entry's id as text, not a path.
    if (!idNumber(mconfig.alfichero, &id)) {
        logError("modificacancion", QStringLiteral("not an id: ") + mconfig.alfichero);
        return false;
    }
    return tryExec(QStringLiteral("UPDATE songs SET bpm = ?, ARTISTA = ?, CANCION = ? WHERE ID = ?"),
                   {mconfig.Bpm, mconfig.Artist, mconfig.Title, id});
}

bool Tmsql::borracancion(int tipo, int orden, double grupo, const QString& id)
{
    std::lock_guard<std::recursive_mutex> g(lock_);
    double v = 0;
    if (!idNumber(id, &v)) {
        logError("borracancion", QStringLiteral("not an id: ") + id);
        return false;
    }
    try {
        WriteTransaction tx(*sldb);
        if (tipo == 1) {
            auto stored = sldb->GetTable(QStringLiteral("SELECT orden FROM songs WHERE tipo = 1 AND grupo = ? AND id = ?"),
                                         {grupo, v});
            // The stored position wins over the caller's orden, which is used only when the row is
            // not in the playlist.
            const qint64 from = stored->GetCount() > 0 ? stored->FieldAsInteger(0) : orden;
            sldb->ExecSQL(QStringLiteral("Update songs Set orden= orden - 1 Where tipo = 1 and orden > ? and  grupo = ?"),
                          {from, grupo});
        }
        // Deletes every row with this id, after the playlist's gap has been closed.
        sldb->ExecSQL(QStringLiteral("delete from songs where id = ?"), {v});
        return tx.commit();
    } catch (const ESQLiteException& e) {
        logError("borracancion", e.message());
        return false;
    }
}

// Moves entry mfileid of playlist m_id to position nume2. Returns the old position, 0 when the
// entry is missing or already there, and -1 on failure. nume only appears in the log.
int Tmsql::muevecancion(int nume, int nume2, double m_id, double mfileid)
{
    std::lock_guard<std::recursive_mutex> g(lock_);
    try {
        WriteTransaction tx(*sldb);
        auto stored = sldb->GetTable(QStringLiteral("SELECT orden FROM songs WHERE tipo = 1 AND grupo = ? AND id = ?"),
                                     {m_id, mfileid});
        if (stored->GetCount() == 0) {
            logError("muevecancion", QStringLiteral("no entry %1 at %2 in playlist %3")
                                         .arg(FloatText(mfileid)).arg(nume).arg(FloatText(m_id)));
            return 0;
        }
        const qint64 from = stored->FieldAsInteger(0);
        if (from == nume2) return 0;
        // Moving from 5 to 2 shifts 2 to 5 down to 3 to 6, the moving entry too, before it is set
        // to 2.
        if (from > nume2)
            sldb->ExecSQL(QStringLiteral("Update songs Set orden= orden + 1  Where tipo = 1 and orden >= ? and orden <= ? "
                                         "and  grupo = ?"),
                          {nume2, from, m_id});
        else
            sldb->ExecSQL(QStringLiteral("Update songs Set orden= orden - 1  Where tipo = 1 and orden <= ? and orden >= ? "
                                         "and  grupo = ?"),
                          {nume2, from, m_id});
        sldb->ExecSQL(QStringLiteral("Update songs Set orden= ? Where tipo = 1 and id = ?"), {nume2, mfileid});
        return tx.commit() ? int(from) : -1;
    } catch (const ESQLiteException& e) {
        logError("muevecancion", e.message());
        return -1;
    }
}

std::unique_ptr<TSQLiteTable> Tmsql::dametabla(const QString& sqlstring, const QVariantList& binds)
{
    std::lock_guard<std::recursive_mutex> g(lock_);
    try {
        // Errors are rethrown; damage first becomes ELibraryFile through damageFound.
        return sldb->GetTable(sqlstring, binds);
    } catch (const ESQLiteException& e) {
        damageFound(e);
        throw;
    }
}

std::unique_ptr<TSQLiteTable> Tmsql::search(int tipo, const QString& cadena)
{
    std::lock_guard<std::recursive_mutex> g(lock_);
    try {
        return searchTable(tipo, cadena);
    } catch (const ESQLiteException& e) {
        damageFound(e);
        throw;
    }
}

std::unique_ptr<TSQLiteTable> Tmsql::searchTable(int tipo, const QString& cadena)
{
    // every character compared, U+0000 too, with both sides case-folded
    const QString needle = searchfold::fold(cadena);
    const QString holds = QStringLiteral(
        "SELECT * FROM songs  WHERE (tipo = ?1) and (instr(casefold(artista), ?2) > 0 or instr(casefold(cancion), ?2) > 0 "
        "or instr(casefold(bpm), ?2) > 0)");
    // trigrams need three characters, and the index's query text ends at a U+0000; the index
    // only narrows, the folded comparison decides
    if (!searchIndex_ || needle.contains(QChar(0)) || needle.toUcs4().size() < 3 || !searchfold::indexAgrees(needle))
        return sldb->GetTable(holds, {tipo, needle});
    // FTS5 reads the needle as a single quoted phrase; an inner quote is doubled, so ab"c becomes
    // "ab""c".
    const QString phrase = QLatin1Char('"') + QString(needle).replace(QLatin1Char('"'), QLatin1String("\"\"")) +
                           QLatin1Char('"');
    // The index only limits the rows that instr() then checks, so the index cannot change which
    // rows match.
    return sldb->GetTable(holds + QStringLiteral(" and MYID IN (SELECT rowid FROM songsearch WHERE songsearch MATCH ?3)"),
                          {tipo, needle, phrase});
}

std::unique_ptr<TSQLiteTable> Tmsql::buscacanciones(const QString& cadena) { return search(0, cadena); }
std::unique_ptr<TSQLiteTable> Tmsql::buscacanciones1(const QString& cadena) { return search(1, cadena); }

QString Tmsql::dametrack(double grupo, int tipo, double ntrack, const QString& fichero)
{
    std::lock_guard<std::recursive_mutex> g(lock_);
    try {
        auto t = sldb->GetTable(QStringLiteral("SELECT id, orden FROM songs WHERE tipo = ? and grupo = ? and fichero = ?"),
                                {tipo, grupo, fichero});
        // "0000" is the answer for no matching entry.
        if (t->GetCount() == 0) return QStringLiteral("0000");
        // With ntrack > 0 only the row whose id is ntrack counts; a missing one gives "0000" too.
        if (ntrack > 0) {
            while (!t->GetEOF() && t->FieldAsDouble(0) != ntrack) t->Next();
            if (t->GetEOF()) return QStringLiteral("0000");
        }
        // Returns the position as songgridrow::order writes it.
        return songgridrow::order(t->FieldAsInteger(1));
    } catch (const ESQLiteException& e) {
        logError("dametrack", e.message());
        return QStringLiteral("0000");
    }
}

QString Tmsql::dametrack2(double grupo, int /*tipo*/, const QString& fichero)
{
    std::lock_guard<std::recursive_mutex> g(lock_);
    try {
        auto t = sldb->GetTable(
            QStringLiteral("select orden from songs  Where grupo = ? and fichero = ? Order by orden, grupo, id "),
            {grupo, fichero});
        // The lowest position of the file in the group, whatever its tipo.
        if (t->GetCount() > 0) return songgridrow::order(t->FieldAsInteger(0));
        tryExec(QStringLiteral("Update songs Set orden= orden + 1 Where orden >= ? and  grupo = ?"), {1, grupo});
    } catch (const ESQLiteException& e) {
        logError("dametrack2", e.message());
    }
    return QStringLiteral("0000");
}

QString Tmsql::altaencurrent(const QStringList& row, double current, bool* inserted, double* newId)
{
    std::lock_guard<std::recursive_mutex> g(lock_);
    if (inserted) *inserted = false;
    try {
        WriteTransaction tx(*sldb);
        auto t = sldb->GetTable(
            QStringLiteral("select orden from songs  Where grupo = ? and fichero = ? Order by orden, grupo, id "),
            {current, row.value(gridcol::path)});
        // A file already in the playlist gives its position and is not added again.
        if (t->GetCount() > 0) return songgridrow::order(t->FieldAsInteger(0));
        if (!nodeStored(1, current, "altaencurrent")) return QStringLiteral("0000");
        const double n = nextSongId();
        // The new entry takes position 1 and every other entry of current moves one place down.
        sldb->ExecSQL(QStringLiteral("Update songs Set orden= orden + 1 Where orden >= ? and  grupo = ?"), {1, current});
        insertEntry(n, row, 1, 1, current, current);
        if (!tx.commit()) return QStringLiteral("0000");
        if (inserted) *inserted = true;
        // Success shows through *inserted and *newId; the returned text is "0000" after an insert
        // as well.
        if (newId) *newId = n;
    } catch (const ESQLiteException& e) {
        logError("altaencurrent", e.message());
    }
    return QStringLiteral("0000");
}

bool Tmsql::damecancion(int tipo, PRecord& mconfig, const QString& fichero)
{
    std::lock_guard<std::recursive_mutex> g(lock_);
    try {
        // Tipo 0 or 1 limits the search to that tipo; any higher value takes the file from either.
        auto t = tipo < 2 ? sldb->GetTable(QStringLiteral("SELECT * FROM songs WHERE tipo = ? and  fichero = ?"),
                                           {tipo, fichero})
                          : sldb->GetTable(QStringLiteral("SELECT * FROM songs WHERE fichero = ?"), {fichero});
        // Only the first row found is read.
        if (t->GetCount() == 0) return false;
        auto num = [&t](const char* name) { return t->FieldAsDouble(t->GetFieldIndex(QLatin1String(name))); };
        auto txt = [&t](const char* name) { return t->FieldAsString(t->GetFieldIndex(QLatin1String(name))); };
        mconfig.songname = fichero;
        mconfig.title = txt("cancion");
        mconfig.artist = txt("artista");
        mconfig.bpm = txt("bpm");
        for (int k = 1; k <= 9; ++k)
            mconfig.tag[tagslot::cue1 + k - 1] = num(QStringLiteral("cue%1").arg(k).toLatin1().constData());
        mconfig.tag[tagslot::cue0] = num("cue0");
        mconfig.tag[tagslot::cue10] = num("cue10");
        mconfig.tag[tagslot::cue11] = num("cue11");
        mconfig.bas = static_cast<int>(std::nearbyint(num("bass")));
        mconfig.mid = static_cast<int>(std::nearbyint(num("mid")));
        mconfig.tre = static_cast<int>(std::nearbyint(num("treble")));
        mconfig.gain = static_cast<int>(std::nearbyint(num("gain")));
        mconfig.fduratotal = txt("genero");
        bool ok = false;
        // The play count is stored as text in album. A value that is not a number returns false,
        // although the fields above are already filled by then.
        const int veces = txt("album").trimmed().toInt(&ok);
        if (!ok) return false;
        mconfig.veces = veces;
        mconfig.id = static_cast<int>(std::nearbyint(num("id")));
        return true;
    } catch (const ESQLiteException& e) {
        logError("damecancion", e.message());
        return false;
    }
}

std::unique_ptr<TSQLiteTable> Tmsql::paced(const std::function<void()>& step,
                                           const std::function<std::unique_ptr<TSQLiteTable>()>& query)
{
    // under the lock: no other thread's statement meets the step
    std::lock_guard<std::recursive_mutex> g(lock_);
    // The handler is removed by Clear's destructor even when the query throws.
    sldb->SetProgress(step);
    struct Clear {
        TSQLiteDatabase& db;
        ~Clear() { db.SetProgress({}); }
    } clear{*sldb};
    return query();
}

void Tmsql::salvatag(const PRecord& mconfig, const QString& filename)
{
    std::lock_guard<std::recursive_mutex> g(lock_);
    // Binds in the statement's order. The play count goes into album as text and the duration into
    // genero.
    QVariantList v{songgridrow::bpm(mconfig.tag[tagslot::bpm].load())};
    for (int k = 1; k <= 9; ++k) v << mconfig.tag[tagslot::cue1 + k - 1].load();
    v << mconfig.tag[tagslot::cue0].load() << mconfig.tag[tagslot::cue10].load() << mconfig.tag[tagslot::cue11].load();
    v << double(mconfig.bas.load()) << double(mconfig.tre.load()) << double(mconfig.mid.load())
      << QString::number(mconfig.veces.load()) << double(mconfig.gain.load()) << mconfig.duration.get() << filename;
    // Updates every row for this file, in groups and playlists alike.
    tryExec(QStringLiteral("UPDATE songs SET   bpm = ?, cue1 = ?, cue2 = ?, cue3 = ?, cue4 = ?, cue5 = ?, cue6 = ?, "
                           "cue7 = ?, cue8 = ?, cue9 = ?, cue0 = ?, cue10 = ?, cue11 = ?, bass = ?, treble = ?, "
                           "mid = ?, album = ?, gain = ?, genero = ? WHERE fichero = ?"),
            v);
}

void Tmsql::reparasongs()
{
    std::lock_guard<std::recursive_mutex> g(lock_);
    // All rows are read first, before the write transaction begins.
    auto t = sldb->GetTable(QStringLiteral(" select MYID, fichero from songs "));
    try {
        WriteTransaction tx(*sldb);
        for (; !t->GetEOF(); t->Next())
            tryExec(QStringLiteral("Update songs Set filename=  ? Where MYID = ?"),
                    {LongFileName(t->FieldAsString(1)), t->FieldAsInteger(0)});
        tx.commit();
    } catch (const ESQLiteException& e) {
        logError("reparasongs", e.message());
    }
}

void Tmsql::reparaplaylist()
{
    std::lock_guard<std::recursive_mutex> g(lock_);
    auto lists = sldb->GetTable(QStringLiteral("SELECT id FROM grupos WHERE tipo = 1 "));
    try {
        WriteTransaction tx(*sldb);
        for (; !lists->GetEOF(); lists->Next()) {
            // Each playlist is renumbered 1 to n in its present order, which closes gaps and
            // splits duplicate positions. Example: 2, 5, 5, 9 become 1, 2, 3, 4.
            auto t = sldb->GetTable(QStringLiteral(" select MYID from songs  WHERE tipo= 1 and grupo = ? ORDER BY ORDEN "),
                                    {lists->FieldAsDouble(0)});
            for (int k = 1; !t->GetEOF(); t->Next(), ++k)
                tryExec(QStringLiteral("Update songs Set orden=  ? Where MYID = ?"), {k, t->FieldAsInteger(0)});
        }
        tx.commit();
    } catch (const ESQLiteException& e) {
        logError("reparaplaylist", e.message());
    }
}
