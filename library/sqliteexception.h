// The one error type of the SQLite access layer: a message, SQLite's result code (0 when the
// error is the layer's own) and the system's error number; and the library file's own, which
// says what the user can do.
#pragma once

#include <stdexcept>

#include <QString>

class ESQLiteException : public std::runtime_error {
public:
    explicit ESQLiteException(const QString& message, int code = 0, int systemErrno = 0)
        : std::runtime_error(message.toStdString()), msg_(message), code_(code), errno_(systemErrno)
    {}
    const QString& message() const { return msg_; }
    int code() const { return code_; }  // the primary result code
    // the operating system's error number behind an I/O or open failure (ENOSPC, EROFS, ...), 0 when none
    int systemErrno() const { return errno_; }
    // SQLite found the file damaged: its pages (SQLITE_CORRUPT) or its header (SQLITE_NOTADB)
    bool damaged() const { return code_ == 11 || code_ == 26; }

private:
    QString msg_;
    int code_;
    int errno_;
};

// Why the library file could not be used or written: what the user can do differs.
enum class LibraryFault {
    Damaged,      // its pages or header are damaged, or it is cut short
    DiskFull,     // the disk it is on is full
    CannotWrite,  // the file or its folder cannot be written
    InUse,        // another program holds its lock
    Other,        // anything else SQLite reports
};

// The fault behind an SQLite result code (primary or extended) and the system's error number.
LibraryFault libraryFault(int code, int systemErrno);
// The fault in a few words for a box ("the disk is full"), empty for Other.
QString libraryFaultText(LibraryFault fault);

// The library file cannot be used: message() is the text for the user, naming the file, the
// cause and what to do about it; `untouched` says that nothing was written into the file. Only
// a damaged file is sent to a copy.
class ELibraryFile : public ESQLiteException {
public:
    ELibraryFile(const QString& path, const QString& reason, bool untouched = true)
        : ELibraryFile(path, LibraryFault::Damaged, reason, untouched)
    {}
    ELibraryFile(const QString& path, LibraryFault fault, const QString& reason, bool untouched = true);
    const QString& path() const { return path_; }
    const QString& reason() const { return reason_; }
    LibraryFault fault() const { return fault_; }

private:
    QString path_;
    QString reason_;
    LibraryFault fault_;
};

// The text of an SQLite result code: "Successful result", "SQL error or missing database", ...
QString SQLiteErrorStr(int code);
