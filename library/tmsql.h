// The library database: songs, groups, playlists and the configuration row in one SQLite
// file of the user profile folder. Every value goes in through a bound parameter.
// Methods may be called from the UI thread and the song-loading threads: each one holds
// the object's lock for its whole run.
//
// Other copies of the program (or outside tools) may write the same file: a write that
// finds it busy waits up to kBusyTimeoutMs, every write transaction takes the write lock
// when it begins, and a new id is the largest stored id + 1, read inside the inserting
// transaction (`id` is not the row key).
//
// Failures: writers swallow SQL errors (each one is written to standard error) and say
// whether their change reached the file (failureCause() tells why not); queries made for a
// caller (dametabla, the searches, the repairs' full reads, asignoconfig) throw
// ESQLiteException; the look-ups answer their "not found" value.
//
// Opening: a file that cannot be used throws ELibraryFile, which names the cause (damaged or
// cut short, the disk full, the file or folder not to be written, another program holding
// it). A file that can be read but not written opens read-only (readOnly()): every change is
// refused, nothing is written at the start.
//
// Entries go only into a group, subgroup or playlist that is stored: an insert whose node is
// gone (deleted meanwhile, here or by another copy) does not go in.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <QString>
#include <QStringList>
#include <QVariantList>

#include "library/tsqlitedatabase.h"
#include "library/tsqlitetable.h"
#include "library/ttagsong.h"

class PRecord;
class ESQLiteException;
class ELibraryFile;
class PSoundConfig;
class WalCheckpointer;
struct sqlite3;

class Tmsql {
public:
    // When the quick check that reads the whole file runs: in the constructor (which throws what
    // it finds), or later, on a thread of its own beside the caller's work: the constructor then
    // answers once the file is open, the caller reads meanwhile, and nothing is written into the
    // file before the check has passed (checked()). A file that needs setting up is checked at
    // the open whatever is asked.
    enum class Check { AtOpen, Later };

    Tmsql();  // GetUserProfile() + "korvanta.db"
    explicit Tmsql(const QString& dbPath, Check check = Check::AtOpen);
    ~Tmsql();  // a check still running is stopped
    Tmsql(const Tmsql&) = delete;
    Tmsql& operator=(const Tmsql&) = delete;

    static constexpr int kBusyTimeoutMs = 5000;

    // groups, subgroups and playlists; tipo 0 group, 1 playlist. Creating answers the new
    // id, 0 when the row did not go in; renaming answers id, 0 when the name was not stored.
    double altadegrupo(int tipo, const QString& Egrupo, bool alta, double id);
    double altadesubgrupo(int tipo, const QString& Egrupo, bool alta, double id);
    // false when nothing was deleted from the file (its entries and its row go together)
    bool borragrupo(int tipo, const QString& id, bool buscaroot);
    bool vaciagrupo(int tipo, const QString& id, bool buscaroot);
    bool pongocurrent(double myid);

    // entries; a grid row is gridcol::count cells (missing cells read as empty). The
    // inserting calls answer whether the row went in and give its new id in *newId.
    bool altadesg(const QStringList& row, int tipo, int orden, double r_id, double m_id, double* newId = nullptr);
    // Moves the playlist's entries at orden or later down one, then inserts the row at
    // orden; when the insert fails the shift is rolled back too.
    bool altadesg2(const QStringList& row, int tipo, int orden, double r_id, double m_id, double* newId = nullptr);
    // A track of the tag step. For a playlist (tipo 1), orden 1 first moves every entry down
    // one (rolled back with a failed insert) and an orden of 0 or less appends after the
    // playlist's last stored entry. Answers the new id, 0 when the row did not go in.
    double altadecancion(int tipo, const Ttagsong& mconfig, double r_id, double m_id);
    // Tracks dropped on playlist r_id, in drop order: the same as altadecancion at position 1
    // for each in turn (the last one ends at 1), with the playlist's entries moved down once
    // for all of them. Answers each track's new id, 0 for one that did not go in (the
    // positions stay 1..n); all 0 when the transaction failed. `step` runs now and then while
    // SQLite works and after each row (the deck displays keep moving).
    std::vector<double> altadecancionesarriba(const std::vector<Ttagsong>& tracks, double r_id,
                                              const std::function<void()>& step);
    bool modificacancion(const Ttagsong& mconfig);  // false when it was not stored
    // A playlist entry's later entries move up one from its stored position (orden is used
    // only when the row is not found); then the row with that id is deleted. False when the
    // file was not changed.
    bool borracancion(int tipo, int orden, double grupo, const QString& id);
    // Moves entry mfileid of playlist m_id to position nume2, from its stored position
    // (nume stands only for a row that is not found: then nothing moves). Answers the
    // position it moved from, 0 when nothing had to move, -1 when the move failed.
    int muevecancion(int nume, int nume2, double m_id, double mfileid);

    // The automatic history of a deck: when the playlist holds the row's file, its first
    // position ("0000" form) and nothing changes; otherwise every entry moves down one and
    // the row is inserted at 1, answering "0000". Look-up, shift and insert are one
    // transaction, committed only when the insert went in: two decks at once never share a
    // position, and a failed insert leaves every position as it was. *inserted tells
    // whether a row went in; *newId its id.
    QString altaencurrent(const QStringList& row, double current, bool* inserted = nullptr,
                          double* newId = nullptr);

    // A bulk add: the statements between beginBatch and endBatch share one transaction, and
    // commitBatch makes what was added so far durable. A crash loses only the uncommitted
    // part. endBatch (and commitBatch) answer false when the commit failed: everything since
    // the last commit was rolled back.
    void beginBatch();
    bool commitBatch();
    bool endBatch();

    // queries; the caller owns the table
    std::unique_ptr<TSQLiteTable> dametabla(const QString& sqlstring, const QVariantList& binds = {});
    // the entries whose artist, title or BPM holds cadena, letters in any case (searchfold.h)
    std::unique_ptr<TSQLiteTable> buscacanciones(const QString& cadena);   // library entries
    std::unique_ptr<TSQLiteTable> buscacanciones1(const QString& cadena);  // playlist entries
    QString dametrack(double grupo, int tipo, double ntrack, const QString& fichero);
    QString dametrack2(double grupo, int tipo, const QString& fichero);  // fichero: the plain path
    bool damecancion(int tipo, PRecord& mconfig, const QString& fichero);
    // Runs `query` (a query of this object) with `step` called now and then while SQLite works
    // on it, on the calling thread (a long listing keeps the deck displays moving). Throws as
    // the query does.
    std::unique_ptr<TSQLiteTable> paced(const std::function<void()>& step,
                                        const std::function<std::unique_ptr<TSQLiteTable>()>& query);

    void salvatag(const PRecord& mconfig, const QString& filename);
    void reparasongs();
    void reparaplaylist();

    // the configuration row
    void graboconfig(const PSoundConfig& mconfig);
    void graboconfigdef(const PSoundConfig& mconfig);
    void graboconfigdefnb(const PSoundConfig& mconfig);
    void asignoconfig(PSoundConfig& mconfig);
    // Replaces the configuration row by the default row (a row that cannot be read).
    void restoreconfig();

    // Waits for a check left to later and throws the ELibraryFile it found; once it has passed,
    // the writes the open held back run (the play counts' reset, the log's checkpoints). Every
    // writer waits for it first, and refuses when it failed.
    void checked();

    // The file could be opened only for reading: every change is refused.
    bool readOnly() const { return readOnly_; }
    // What the user is told once when the file opened read-only.
    QString readOnlyNotice() const;
    // Why the last change did not reach the file, in a few words ("the disk the library file
    // is on is full"); empty when the cause is not one of those a user can act on.
    QString failureCause();
    // Findings of the quick check that were let pass: pages nothing uses (after checked()).
    int unusedPages() const { return unusedPages_; }

    QString slDBpath;
    double songid = 0;   // last id this object gave to a songs row
    double grupoid = 0;  // last id this object gave to a grupos row

    TSQLiteDatabase& db() { return *sldb; }

private:
    // Opens the file; ELibraryFile when it cannot be used (nothing written when that shows
    // before the set-up begins: cut short, not a database, not to be opened).
    void open(Check check);
    void openFile(bool checkLater);  // the set-up after the checks
    void refuseCutFile() const;
    // the quick check through db; unusedPages_ from its findings
    void refuseDamagedPages(TSQLiteDatabase& db);
    // true when the file needs a write at the open: its journal mode, tables, indexes, search
    // index or configuration table
    bool setUpNeeded();
    bool searchIndexReady();
    bool configReady();
    // every play count back to 0 through db; ELibraryFile when the file takes no write for a
    // cause the user can act on
    void resetPlayCounts(TSQLiteDatabase& db);
    void startCheck();
    void runCheck();  // the check's thread
    void startCheckpointer();
    // checked() without the throw: false (the reason on standard error) when the check failed
    bool writable();
    // ELibraryFile for an error of the open: its cause from SQLite's code and the system's
    // error number (of handle, the connection that failed, when the error carries none)
    ELibraryFile openFailure(const ESQLiteException& e, bool untouched) const;
    ELibraryFile openFailure(const ESQLiteException& e, bool untouched, sqlite3* handle) const;
    // Inside a write transaction: true when group, subgroup or playlist id (tipo 0 or 1) is
    // stored; otherwise the reason goes to standard error.
    bool nodeStored(int tipo, double id, const char* where);
    // Throws ELibraryFile (the file touched) for an error by which SQLite found the file
    // damaged; any other error is left to the caller. Met while the check left to later runs,
    // the check's own finding is thrown (nothing was written yet).
    void damageFound(const ESQLiteException& e);
    QString reasonOf(const ESQLiteException& e) const;
    static QString reasonOf(const ESQLiteException& e, sqlite3* handle);
    void startConfig();
    void insertDefaultConfig();
    void insertEntry(double n, const QStringList& row, int tipo, int orden, double r_id, double m_id);
    bool schemaReady();  // tables, indexes and seed rows are there
    // inside a write transaction: the next free id of songs or grupos
    double nextSongId();
    double nextGroupId();
    void saveConfig(const PSoundConfig& c, int variant);
    // runs a writer statement; an error is written to standard error and dropped
    bool tryExec(const QString& sql, const QVariantList& binds = {});
    std::unique_ptr<TSQLiteTable> search(int tipo, const QString& cadena);
    std::unique_ptr<TSQLiteTable> searchTable(int tipo, const QString& cadena);

    void openSearchIndex();

    std::unique_ptr<TSQLiteDatabase> sldb;
    std::unique_ptr<WalCheckpointer> checkpointer_;  // off the committing thread
    std::recursive_mutex lock_;
    bool searchIndex_ = false;  // songsearch keeps artista, cancion and bpm in trigrams
    bool readOnly_ = false;
    bool wal_ = false;  // the journal is a write-ahead log
    int unusedPages_ = 0;
    // the check left to later: its thread, its connection (to stop it), what it found
    std::thread checker_;
    std::mutex checkerLock_;
    sqlite3* checkerHandle_ = nullptr;
    std::unique_ptr<ELibraryFile> checkFailure_;
};
