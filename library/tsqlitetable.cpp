/*
 * Runs a query once and copies every result row into memory. Each column's storage is fixed from
 * its declared type, or from the first row's value when there is none. Cells are variants stored
 * row by row in fResults. The Move and Next methods change fRow, and the FieldAs getters convert
 * the cell in the current row, throwing when that row is past the end.
 */
#include "library/tsqlitetable.h"

#include <cmath>

#include <sqlite3.h>

#include "base/microsf.h"
#include "library/sqliteexception.h"
#include "library/tsqlitedatabase.h"

namespace {
// Only these exact declared names are matched; for example, BIGINT or VARCHAR(20) give dtStr. A
// column with no declared type, such as an expression, takes the value type of the first row.
int storageOf(const char16_t* decl, int valueType)
{
    if (!decl) return valueType;
    const QString d = QString::fromUtf16(decl).toUpper();
    if (d == QLatin1String("INTEGER") || d == QLatin1String("BOOLEAN")) return TSQLiteTable::dtInt;
    if (d == QLatin1String("NUMERIC") || d == QLatin1String("FLOAT") || d == QLatin1String("DOUBLE") ||
        d == QLatin1String("REAL"))
        return TSQLiteTable::dtNumeric;
    if (d == QLatin1String("BLOB")) return TSQLiteTable::dtBlob;
    return TSQLiteTable::dtStr;
}
}  // namespace

TSQLiteTable::TSQLiteTable(TSQLiteDatabase& db, const QString& SQL, const QVariantList& binds)
{
    sqlite3_stmt* stmt = db.prepare(SQL);
    db.bind(stmt, SQL, binds);
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE) break;
        // A busy database is reported with the prepare message; the statement goes back to the
        // cache before each throw.
        if (rc == SQLITE_BUSY) {
            db.release(SQL, stmt);
            db.RaiseError(QStringLiteral("Could not prepare SQL statement"), SQL, rc);
        }
        if (rc != SQLITE_ROW) {
            db.release(SQL, stmt);
            db.RaiseError(QStringLiteral("Could not retrieve data"), SQL, rc);
        }
        // Names and types are taken from the first row only, so a result with no rows has no
        // columns and GetFieldIndex reports an empty dataset.
        if (fRowCount == 0) {
            fColCount = sqlite3_column_count(stmt);
            fColTypes.resize(fColCount);
            for (int c = 0; c < fColCount; ++c) {
                fCols << QString::fromUtf16(static_cast<const char16_t*>(sqlite3_column_name16(stmt, c))).toUpper();
                fColTypes[c] = storageOf(static_cast<const char16_t*>(sqlite3_column_decltype16(stmt, c)),
                                         sqlite3_column_type(stmt, c));
            }
        }
        for (int c = 0; c < fColCount; ++c) {
            const int vt = sqlite3_column_type(stmt, c);
            // NULL is stored as monostate whatever the column's declared type.
            if (vt == SQLITE_NULL) {
                fResults.emplace_back(std::monostate{});
                continue;
            }
            switch (fColTypes[c] == dtNull ? vt : fColTypes[c]) {
            case dtInt: fResults.emplace_back(static_cast<qint64>(sqlite3_column_int64(stmt, c))); break;
            case dtNumeric: fResults.emplace_back(sqlite3_column_double(stmt, c)); break;
            case dtBlob: {
                const void* p = sqlite3_column_blob(stmt, c);
                const int n = sqlite3_column_bytes(stmt, c);
                // SQLite returns a null pointer for a zero-length blob, which gives an empty
                // array.
                fResults.emplace_back(QByteArray(static_cast<const char*>(p), p ? n : 0));
                break;
            }
            default: {
                const void* p = sqlite3_column_text16(stmt, c);
                const int n = sqlite3_column_bytes16(stmt, c);
                // Length in bytes is halved to UTF-16 units.
                fResults.emplace_back(p ? QString::fromUtf16(static_cast<const char16_t*>(p), n / 2) : QString());
                break;
            }
            }
        }
        ++fRowCount;
    }
    db.release(SQL, stmt);
    fRow = 0;
}

bool TSQLiteTable::MoveFirst()
{
    if (fRowCount == 0) return false;
    fRow = 0;
    return true;
}

bool TSQLiteTable::MoveLast()
{
    if (fRowCount == 0) return false;
    fRow = fRowCount - 1;
    return true;
}

bool TSQLiteTable::MoveTo(int position)
{
    if (position < 0 || position >= fRowCount) return false;
    fRow = position;
    return true;
}

// Moving onto fRowCount is the end-of-file position; for example, with 2 rows, Next from row 1
// goes to 2 and returns false.
bool TSQLiteTable::Next()
{
    if (fRow >= fRowCount) return false;
    ++fRow;
    return fRow < fRowCount;
}

bool TSQLiteTable::Previous()
{
    if (fRow <= 0) return false;
    --fRow;
    return true;
}

int TSQLiteTable::GetFieldIndex(const QString& FieldName) const
{
    if (fCols.isEmpty())
        throw ESQLiteException(QStringLiteral("Field ") + FieldName + QStringLiteral(" Not found. Empty dataset"));
    // Names were uppercased when stored, so the lookup ignores case.
    const int i = static_cast<int>(fCols.indexOf(FieldName.toUpper()));
    if (i < 0) throw ESQLiteException(QStringLiteral("Field not found in dataset: ") + FieldName);
    return i;
}

const TSQLiteTable::Cell& TSQLiteTable::cell(int i) const
{
    if (GetEOF()) throw ESQLiteException(QStringLiteral("Table is at End of File"));
    if (i < 0 || i >= fColCount) throw ESQLiteException(QStringLiteral("Field index out of range: %1").arg(i));
    // Row-major index: with 3 columns, row 2 and column 1 give 7.
    return fResults[static_cast<size_t>(fRow) * fColCount + i];
}

bool TSQLiteTable::FieldIsNull(int i) const { return std::holds_alternative<std::monostate>(cell(i)); }

QString TSQLiteTable::FieldAsString(int i) const
{
    const Cell& c = cell(i);
    if (auto p = std::get_if<qint64>(&c)) return QString::number(*p);
    if (auto p = std::get_if<double>(&c)) return FloatText(*p);
    if (auto p = std::get_if<QString>(&c)) return *p;
    // Blob bytes are read as UTF-8.
    if (auto p = std::get_if<QByteArray>(&c)) return QString::fromUtf8(*p);
    return QString();
}

double TSQLiteTable::FieldAsDouble(int i) const
{
    const Cell& c = cell(i);
    if (auto p = std::get_if<qint64>(&c)) return static_cast<double>(*p);
    if (auto p = std::get_if<double>(&c)) return *p;
    // NULL reads as 0; text and blob cells throw.
    if (std::holds_alternative<std::monostate>(c)) return 0;
    throw ESQLiteException(QStringLiteral("Not an integer or numeric field"));
}

qint64 TSQLiteTable::FieldAsInteger(int i) const
{
    const Cell& c = cell(i);
    if (auto p = std::get_if<qint64>(&c)) return *p;
    if (auto p = std::get_if<double>(&c)) {
        // NaN, infinity and values beyond the int64 range give 0; others truncate toward zero, so
        // -2.7 gives -2.
        if (!std::isfinite(*p) || std::fabs(*p) >= 9.2e18) return 0;
        return static_cast<qint64>(std::trunc(*p));
    }
    if (std::holds_alternative<std::monostate>(c)) return 0;
    throw ESQLiteException(QStringLiteral("Not an integer or numeric field"));
}

QByteArray TSQLiteTable::FieldAsBlob(int i) const
{
    const Cell& c = cell(i);
    if (auto p = std::get_if<QByteArray>(&c)) return *p;
    if (std::holds_alternative<std::monostate>(c)) return QByteArray();
    throw ESQLiteException(QStringLiteral("Not a Blob field"));
}
