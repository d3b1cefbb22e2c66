/*
 * Turns SQLite result codes into readable text and into a LibraryFault, and builds the message an
 * ELibraryFile carries. SQLiteErrorStr covers the primary codes 0 to 26 through a table, plus the
 * two step codes 100 and 101. libraryFault reduces any code to its primary byte and, for I/O and
 * open failures, lets the system error number decide. libraryFileText joins the path, the cause,
 * the advice for that fault and the reason into one message for the ESQLiteException base.
 */
#include "library/sqliteexception.h"

#include <cerrno>

#include <QFileInfo>

QString SQLiteErrorStr(int code)
{
    // Indexed by the code itself: 27 entries for 0 to 26, which is exactly the range the check
    // below admits.
    static const char* const texts[] = {
        "Successful result",
        "SQL error or missing database",
        "An internal logic error in SQLite",
        "Access permission denied",
        "Callback routine requested an abort",
        "The database file is locked",
        "A table in the database is locked",
        "A malloc() failed",
        "Attempt to write a readonly database",
        "Operation terminated by sqlite3_interrupt()",
        "Some kind of disk I/O error occurred",
        "The database disk image is malformed",
        "(Internal Only) Table or record not found",
        "Insertion failed because database is full",
        "Unable to open the database file",
        "Database lock protocol error",
        "Database is empty",
        "The database schema changed",
        "Too much data for one row of a table",
        "Abort due to contraint violation",
        "Data type mismatch",
        "Library used incorrectly",
        "Uses OS features not supported on host",
        "Authorization denied",
        "Auxiliary database format error",
        "2nd parameter to sqlite3_bind out of range",
        "File opened that is not a database file",
    };
    if (code >= 0 && code <= 26) return QString::fromLatin1(texts[code]);
    if (code == 100) return QStringLiteral("sqlite3_step() has another row ready");
    if (code == 101) return QStringLiteral("sqlite3_step() has finished executing");
    // Any other code gets a generic text, e.g. -1 gives "Unknown SQLite Error Code \"-1\"".
    return QStringLiteral("Unknown SQLite Error Code \"%1\"").arg(code);
}

LibraryFault libraryFault(int code, int systemErrno)
{
    // Extended codes keep the primary code in the low byte, e.g. 266 & 0xff = 10, which lands in
    // the I/O branch.
    switch (code & 0xff) {
    case 11:  // SQLITE_CORRUPT
    case 26:  // SQLITE_NOTADB
        return LibraryFault::Damaged;
    case 5:  // SQLITE_BUSY
    case 6:  // SQLITE_LOCKED
        return LibraryFault::InUse;
    case 13:  // SQLITE_FULL
        return LibraryFault::DiskFull;
    case 8:  // SQLITE_READONLY
        return LibraryFault::CannotWrite;
    case 10:  // SQLITE_IOERR
    case 14:  // SQLITE_CANTOPEN
        // An I/O or open failure alone does not say why, so errno decides: ENOSPC or EDQUOT means
        // a full disk, EROFS, EACCES or EPERM means no write access, and 0 or anything else is
        // Other.
        if (systemErrno == ENOSPC || systemErrno == EDQUOT) return LibraryFault::DiskFull;
        if (systemErrno == EROFS || systemErrno == EACCES || systemErrno == EPERM) return LibraryFault::CannotWrite;
        return LibraryFault::Other;
    default: return LibraryFault::Other;
    }
}

QString libraryFaultText(LibraryFault fault)
{
    switch (fault) {
    case LibraryFault::Damaged: return QStringLiteral("the library file is damaged");
    case LibraryFault::DiskFull: return QStringLiteral("the disk the library file is on is full");
    case LibraryFault::CannotWrite: return QStringLiteral("the library file cannot be written");
    case LibraryFault::InUse: return QStringLiteral("another program is using the library file");
    case LibraryFault::Other: break;
    }
    // Reached by Other and by any value outside the enum, since the switch has no default.
    return QString();
}

namespace {
// Multi-argument arg() fills %1, %2, … in one pass, so a reason that itself contains "%2" is not
// expanded again. Worked example with DiskFull, reason "disk I/O error", untouched: "…cannot be
// used: the disk it is on is full (disk I/O error).\nMake room on that disk, then start again. The
// file was left as it is."
QString libraryFileText(const QString& path, LibraryFault fault, const QString& reason, bool untouched)
{
    const QString left = untouched ? QStringLiteral(" The file was left as it is.") : QString();
    const QString head = QStringLiteral("The library file \"%1\" cannot be used: ").arg(path);
    switch (fault) {
    case LibraryFault::Damaged:
        return head + QStringLiteral("%1.\n%2Restore it from a copy, or move it away to start with an empty library.")
                          .arg(reason, untouched ? QStringLiteral("It was left as it is. ") : QString());
    case LibraryFault::DiskFull:
        return head + QStringLiteral("the disk it is on is full (%1).\nMake room on that disk, then start again.%2")
                          .arg(reason, left);
    case LibraryFault::CannotWrite:
        return head + QStringLiteral(
                          "the folder \"%1\" or the file cannot be written (%2).\nAllow writing to the "
                          "folder and the file, or move the folder to a disk that can be written, then "
                          "start again.%3")
                          .arg(QFileInfo(path).absolutePath(), reason, left);
    case LibraryFault::InUse:
        return head + QStringLiteral(
                          "another program is using it (%1).\nClose that program, or the other copy of "
                          "ostrelkorvanta, then start again.%2")
                          .arg(reason, left);
    case LibraryFault::Other: break;
    }
    return head + QStringLiteral("%1.\nCheck the disk and the folder it is on, then start again.%2").arg(reason, left);
}
}  // namespace

// Only the message reaches the base, so code() and systemErrno() of an ELibraryFile stay at their
// default 0.
ELibraryFile::ELibraryFile(const QString& path, LibraryFault fault, const QString& reason, bool untouched)
    : ESQLiteException(libraryFileText(path, fault, reason, untouched)), path_(path), reason_(reason), fault_(fault)
{}
