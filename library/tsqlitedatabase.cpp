/*
 * Wraps one SQLite connection, opened in serialized mode with extended result codes off. Text
 * queries go through prepare, bind and release. prepare takes a cached statement for the same text
 * or compiles a new one. bind fills named parameters from fParams and positional ones from the
 * binds list. release resets the statement and keeps it in cache_ for the next use of that text.
 * Errors go through RaiseError and Fail, which throw ESQLiteException and record the primary code
 * and system errno. The PrepareSQL family instead hands statements to the caller, outside the
 * cache.
 */
#include "library/tsqlitedatabase.h"

#include <algorithm>

#include <QCollator>

#include <sqlite3.h>

#include "library/sqliteexception.h"
#include "library/tsqlitetable.h"

namespace {
// When the cache holds this many statements, release finalizes all of them rather than evicting
// one.
constexpr int kCacheMax = 96;

// SQLite pairs a lone surrogate with whatever follows it; it goes in as U+FFFD instead, so
// the stored text and a search for it stay alike
QString wellFormed(QString s)
{
    // A high surrogate followed by a low one is kept, and the index skips the low one; a high
    // surrogate at the end, or a lone low one, becomes U+FFFD.
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (!c.isSurrogate()) continue;
        if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        s[i] = QChar::ReplacementCharacter;
    }
    return s;
}

// The SQLite result goes to *rc instead of being returned, and bind checks it after each
// parameter; an invalid or null QVariant binds NULL.
void bindValue(sqlite3_stmt* stmt, int index, const QVariant& v, int* rc)
{
    if (!v.isValid() || v.isNull()) {
        *rc = sqlite3_bind_null(stmt, index);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::UShort:
        *rc = sqlite3_bind_int64(stmt, index, v.toLongLong());
        return;
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        *rc = sqlite3_bind_int64(stmt, index, static_cast<sqlite3_int64>(v.toULongLong()));
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        *rc = sqlite3_bind_double(stmt, index, v.toDouble());
        return;
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        *rc = sqlite3_bind_blob64(stmt, index, b.constData(), static_cast<sqlite3_uint64>(b.size()),
                                  SQLITE_TRANSIENT);
        return;
    }
    default: {
        const QString s = wellFormed(v.toString());
        *rc = sqlite3_bind_text16(stmt, index, s.utf16(), static_cast<int>(s.size() * 2), SQLITE_TRANSIENT);
        return;
    }
    }
}
}  // namespace

TSQLiteDatabase::TSQLiteDatabase(const QString& FileName)
{
    const QByteArray name = FileName.toUtf8();
    const int rc = sqlite3_open_v2(name.constData(), &fDB,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    // A failed open may still leave a handle, which holds the message and must be closed; without
    // one, only a generic message is thrown. rc & 0xff keeps the primary code.
    if (rc != SQLITE_OK) {
        QString msg;
        if (fDB) {
            msg = QStringLiteral("Failed to open database \"%1\" : %2")
                      .arg(FileName, QString::fromUtf8(sqlite3_errmsg(fDB)));
            const int systemErrno = sqlite3_system_errno(fDB);
            sqlite3_close(fDB);
            fDB = nullptr;
            throw ESQLiteException(msg, rc & 0xff, systemErrno);
        }
        msg = QStringLiteral("Failed to open database \"%1\" : unknown error").arg(FileName);
        throw ESQLiteException(msg, rc & 0xff);
    }
    sqlite3_extended_result_codes(fDB, 0);
}

TSQLiteDatabase::~TSQLiteDatabase()
{
    // Cached statements are finalized before the close, and an open transaction is rolled back
    // first.
    for (sqlite3_stmt* s : std::as_const(cache_)) sqlite3_finalize(s);
    cache_.clear();
    if (fDB) {
        if (fInTrans) sqlite3_exec(fDB, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close_v2(fDB);
    }
}

void TSQLiteDatabase::RaiseError(const QString& base, const QString& SQL, int code) const
{
    // A code of -1 means the connection's current error code. With a nonzero code and a message,
    // Fail throws the full text and records it; otherwise only base is thrown and nothing is
    // recorded.
    if (code < 0) code = sqlite3_errcode(fDB);
    const char* m = sqlite3_errmsg(fDB);
    if (code != 0 && m)
        Fail(base + QStringLiteral(".\rError [%1]: %2.\r\"%3\": %4")
                        .arg(code)
                        .arg(SQLiteErrorStr(code), SQL, QString::fromUtf8(m)),
             code);
    throw ESQLiteException(base);
}

void TSQLiteDatabase::Fail(const QString& text, int code) const
{
    // The fields are mutable so that const methods can record the failure; only the low eight
    // bits, the primary code, are kept.
    lastCode_ = code & 0xff;
    lastErrno_ = sqlite3_system_errno(fDB);
    throw ESQLiteException(text, lastCode_, lastErrno_);
}

sqlite3_stmt* TSQLiteDatabase::prepare(const QString& SQL)
{
    // take removes the statement, so while one caller holds it, a second use of the same text
    // prepares its own statement instead of sharing it.
    if (sqlite3_stmt* s = cache_.take(SQL)) return s;
    sqlite3_stmt* stmt = nullptr;
    const void* tail = nullptr;
    // SQLite compiles only the first statement of the text; the tail is ignored.
    const int rc = sqlite3_prepare16_v2(fDB, SQL.utf16(), static_cast<int>(SQL.size() * 2), &stmt, &tail);
    if (rc != SQLITE_OK) RaiseError(QStringLiteral("Error executing SQL"), SQL, rc);
    // A text that is empty or holds only comments prepares with SQLITE_OK but no statement, and
    // that is treated as an error here.
    if (!stmt) RaiseError(QStringLiteral("Could not prepare SQL statement"), SQL);
    return stmt;
}

void TSQLiteDatabase::release(const QString& SQL, sqlite3_stmt* stmt)
{
    if (!stmt) return;
    // Reset and cleared bindings let the next user start from NULL parameters.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (cache_.size() >= kCacheMax) {
        for (sqlite3_stmt* s : std::as_const(cache_)) sqlite3_finalize(s);
        cache_.clear();
    }
    // If two statements for one text were out at once, the older cached one is finalized so only
    // one is kept.
    if (sqlite3_stmt* old = cache_.value(SQL)) sqlite3_finalize(old);
    cache_.insert(SQL, stmt);
}

void TSQLiteDatabase::bind(sqlite3_stmt* stmt, const QString& SQL, const QVariantList& binds, bool cached)
{
    if (OnQuery) OnQuery(SQL);
    const int n = sqlite3_bind_parameter_count(stmt);
    int rc = SQLITE_OK;
    int positional = 0;
    // Named parameters look up fParams by the name as given or with ':' added, so
    // AddParamInt("id", 5) fills :id. Plain and numbered '?' parameters take binds in order, and
    // any left without a value stay NULL.
    for (int i = 1; i <= n; ++i) {
        const char* pname = sqlite3_bind_parameter_name(stmt, i);
        if (pname && pname[0] != '?') {
            const QString name = QString::fromUtf8(pname);
            for (const TSQliteParam& p : fParams) {
                if (p.name == name || QLatin1Char(':') + p.name == name) {
                    bindValue(stmt, i, p.value, &rc);
                    break;
                }
            }
        } else if (positional < binds.size()) {
            bindValue(stmt, i, binds[positional++], &rc);
        }
        // fParams is cleared so the failed values do not reach the next statement; a cached
        // statement goes back to the cache before the throw.
        if (rc != SQLITE_OK) {
            fParams.clear();
            if (cached) release(SQL, stmt);
            RaiseError(QStringLiteral("Could not bind parameter to SQL statement"), SQL, rc);
        }
    }
    // Clearing after each bind makes AddParam values apply to exactly one statement.
    fParams.clear();
}

void TSQLiteDatabase::ExecSQL(const QString& SQL, const QVariantList& binds)
{
    sqlite3_stmt* stmt = prepare(SQL);
    bind(stmt, SQL, binds);
    const int rc = sqlite3_step(stmt);
    // A statement that yields a row also counts as a failure here; the code then comes from the
    // connection, and if it is 0 a plain exception is thrown.
    if (rc != SQLITE_DONE) {
        const int code = rc == SQLITE_ROW ? sqlite3_errcode(fDB) : rc;
        const QString m = QString::fromUtf8(sqlite3_errmsg(fDB));
        // The statement is released before Fail, because Fail does not return.
        release(SQL, stmt);
        if (code != 0 && !m.isEmpty())
            Fail(QStringLiteral("Error executing SQL statement.\rError [%1]: %2.\r\"%3\": %4")
                     .arg(code)
                     .arg(SQLiteErrorStr(code), SQL, m),
                 code);
        throw ESQLiteException(QStringLiteral("Error executing SQL statement"));
    }
    release(SQL, stmt);
}

std::unique_ptr<TSQLiteTable> TSQLiteDatabase::GetTable(const QString& SQL, const QVariantList& binds)
{
    return std::make_unique<TSQLiteTable>(*this, SQL, binds);
}

bool TSQLiteDatabase::TableExists(const QString& TableName)
{
    // Both sides are lowercased, so the match ignores case.
    auto t = GetTable(QStringLiteral("select [sql] from sqlite_master where [type] = 'table' and lower(name) = ? "),
                      {TableName.toLower()});
    return t->GetCount() > 0;
}

qint64 TSQLiteDatabase::GetTableValue(const QString& SQL, const QVariantList& binds)
{
    auto t = GetTable(SQL, binds);
    // First column of the first row, or 0 when there are no rows.
    return t->GetCount() > 0 ? t->FieldAsInteger(0) : 0;
}

QString TSQLiteDatabase::GetTableString(const QString& SQL, const QVariantList& binds)
{
    auto t = GetTable(SQL, binds);
    return t->GetCount() > 0 ? t->FieldAsString(0) : QString();
}

QStringList TSQLiteDatabase::GetTableStrings(const QString& SQL, const QVariantList& binds)
{
    QStringList out;
    auto t = GetTable(SQL, binds);
    for (; !t->GetEOF(); t->Next()) out << t->FieldAsString(0);
    return out;
}

void TSQLiteDatabase::BeginTransaction()
{
    if (fInTrans) throw ESQLiteException(QStringLiteral("Transaction already open"));
    ExecSQL(QStringLiteral("BEGIN TRANSACTION"));
    fInTrans = true;
}

void TSQLiteDatabase::BeginWriteTransaction()
{
    if (fInTrans) throw ESQLiteException(QStringLiteral("Transaction already open"));
    if (WriteGate && !WriteGate()) throw ESQLiteException(QStringLiteral("Writing is refused"));
    ExecSQL(QStringLiteral("BEGIN IMMEDIATE"));
    fInTrans = true;
}

void TSQLiteDatabase::Commit()
{
    // If COMMIT throws, fInTrans stays true, so a later Rollback is still needed.
    ExecSQL(QStringLiteral("COMMIT"));
    fInTrans = false;
}

void TSQLiteDatabase::Rollback()
{
    // The flag is cleared first; ROLLBACK is sent only when SQLite reports an open transaction.
    fInTrans = false;
    if (!sqlite3_get_autocommit(fDB)) ExecSQL(QStringLiteral("ROLLBACK"));
}

void TSQLiteDatabase::SetSynchronised(bool on)
{
    // fSync starts true, so a first call with true runs nothing.
    if (on == fSync) return;
    ExecSQL(on ? QStringLiteral("PRAGMA synchronous = ON;") : QStringLiteral("PRAGMA synchronous = OFF;"));
    fSync = on;
}

void TSQLiteDatabase::AddParamInt(const QString& name, qint64 value) { fParams.push_back({name, value}); }
void TSQLiteDatabase::AddParamFloat(const QString& name, double value) { fParams.push_back({name, value}); }
void TSQLiteDatabase::AddParamText(const QString& name, const QString& value) { fParams.push_back({name, value}); }
void TSQLiteDatabase::AddParamNull(const QString& name) { fParams.push_back({name, QVariant()}); }

qint64 TSQLiteDatabase::GetLastInsertRowID() const { return sqlite3_last_insert_rowid(fDB); }
int TSQLiteDatabase::GetLastChangedRows() const { return sqlite3_total_changes(fDB); }
int TSQLiteDatabase::GetRowsChanged() const { return sqlite3_changes(fDB); }
void TSQLiteDatabase::SetTimeout(int milliseconds) { sqlite3_busy_timeout(fDB, milliseconds); }

void TSQLiteDatabase::SetProgress(std::function<void()> step, int instructions)
{
    progress_ = std::move(step);
    progressThread_ = std::this_thread::get_id();
    if (!progress_) {
        sqlite3_progress_handler(fDB, 0, nullptr, nullptr);
        return;
    }
    // The period is kept at least 1, because SQLite disables the handler for values below 1; the
    // handler returns 0, so it never interrupts a statement.
    sqlite3_progress_handler(
        fDB, std::max(1, instructions),
        [](void* self) {
            auto* db = static_cast<TSQLiteDatabase*>(self);
            if (db->progress_ && std::this_thread::get_id() == db->progressThread_) db->progress_();
            return 0;  // go on
        },
        this);
}
QString TSQLiteDatabase::Version() { return QString::fromLatin1(sqlite3_libversion()); }

TSQLiteQuery TSQLiteDatabase::PrepareSQL(const QString& SQL)
{
    sqlite3_stmt* stmt = nullptr;
    // Statements from here are not cached, and fParams is not applied; the caller must free each
    // one with ReleaseSQL.
    const int rc = sqlite3_prepare16_v2(fDB, SQL.utf16(), static_cast<int>(SQL.size() * 2), &stmt, nullptr);
    if (rc != SQLITE_OK) RaiseError(QStringLiteral("Error executing SQL"), SQL, rc);
    if (!stmt) RaiseError(QStringLiteral("Could not prepare SQL statement"), SQL);
    if (OnQuery) OnQuery(SQL);
    return TSQLiteQuery{SQL, stmt};
}

void TSQLiteDatabase::BindSQL(const TSQLiteQuery& query, int index, qint64 value)
{
    if (sqlite3_bind_int64(query.Statement, index, value) != SQLITE_OK)
        RaiseError(QStringLiteral("Could not bind integer to prepared SQL statement"), query.SQL);
}

void TSQLiteDatabase::BindSQL(const TSQLiteQuery& query, int index, const QString& value)
{
    if (sqlite3_bind_text16(query.Statement, index, value.utf16(), static_cast<int>(value.size() * 2),
                            SQLITE_TRANSIENT) != SQLITE_OK)
        RaiseError(QStringLiteral("Could not bind string to prepared SQL statement"), query.SQL);
}

void TSQLiteDatabase::ExecSQL(const TSQLiteQuery& query)
{
    const int rc = sqlite3_step(query.Statement);
    if (rc != SQLITE_DONE) {
        // A returned row gives code 0, which makes RaiseError throw only the base text. The reset
        // happens first so the statement can be reused.
        const int code = rc == SQLITE_ROW ? 0 : rc;
        sqlite3_reset(query.Statement);
        RaiseError(QStringLiteral("Error executing prepared SQL statement"), query.SQL, code);
    }
    sqlite3_reset(query.Statement);
}

void TSQLiteDatabase::ReleaseSQL(TSQLiteQuery& query)
{
    if (sqlite3_finalize(query.Statement) != SQLITE_OK) {
        // sqlite3_finalize frees the statement even when it fails, so the pointer is cleared
        // before raising.
        query.Statement = nullptr;
        RaiseError(QStringLiteral("Could not release prepared SQL statement"), query.SQL);
    }
    query.Statement = nullptr;
}

void TSQLiteDatabase::UpdateBlob(const QString& SQL, const QByteArray& data)
{
    // Only the presence of a '?' character is checked; the bytes go to parameter 1.
    if (!SQL.contains(QLatin1Char('?'))) throw ESQLiteException(QStringLiteral("SQL must include a ? parameter"));
    TSQLiteQuery q = PrepareSQL(SQL);
    if (sqlite3_bind_blob64(q.Statement, 1, data.constData(), static_cast<sqlite3_uint64>(data.size()),
                            SQLITE_TRANSIENT) != SQLITE_OK) {
        sqlite3_finalize(q.Statement);
        throw ESQLiteException(QStringLiteral("Error binding blob to database"));
    }
    // The statement is finalized on every path, since UpdateBlob owns it.
    try {
        ExecSQL(q);
    } catch (...) {
        sqlite3_finalize(q.Statement);
        throw;
    }
    sqlite3_finalize(q.Statement);
}

void TSQLiteDatabase::Backup(TSQLiteDatabase& target)
{
    sqlite3_backup* b = sqlite3_backup_init(target.fDB, "main", fDB, "main");
    if (!b) throw ESQLiteException(QStringLiteral("Could not initialize backup"));
    // A step of -1 copies all pages at once; its result is not checked, and failure is read from
    // the finish call, which reports the target's error.
    sqlite3_backup_step(b, -1);
    if (sqlite3_backup_finish(b) != SQLITE_OK) target.RaiseError(QStringLiteral("Backup failed"), QString());
}

namespace {
// fn arrives through SQLite's user-data pointer; lengths are in bytes and are halved to UTF-16
// units.
int collate(void* fn, int n1, const void* s1, int n2, const void* s2)
{
    const QString a = QString::fromUtf16(static_cast<const char16_t*>(s1), n1 / 2);
    const QString b = QString::fromUtf16(static_cast<const char16_t*>(s2), n2 / 2);
    return reinterpret_cast<TSQLiteDatabase::Collation>(fn)(a, b);
}

int systemCompare(const QString& a, const QString& b)
{
    // One collator per thread, created on its first use there.
    thread_local const QCollator collator;  // the user's locale
    return collator.compare(a, b);
}
}  // namespace

void TSQLiteDatabase::AddCustomCollate(const QString& name, Collation fn)
{
    // SQLITE_UTF16_ALIGNED has SQLite pass native-order UTF-16 at aligned addresses, as collate
    // reads it.
    if (sqlite3_create_collation16(fDB, name.utf16(), SQLITE_UTF16_ALIGNED, reinterpret_cast<void*>(fn), collate) !=
        SQLITE_OK)
        RaiseError(QStringLiteral("Could not add collation"), name);
}

void TSQLiteDatabase::AddSystemCollate() { AddCustomCollate(QStringLiteral("SYSTEM"), systemCompare); }
