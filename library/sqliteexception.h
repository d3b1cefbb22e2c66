// The one error type of the SQLite access layer: a message and SQLite's result code (0 when
// the error is the layer's own); and the library file's own, which says what the user can do.
#pragma once

#include <stdexcept>

#include <QString>

class ESQLiteException : public std::runtime_error {
public:
    explicit ESQLiteException(const QString& message, int code = 0)
        : std::runtime_error(message.toStdString()), msg_(message), code_(code) {}
    const QString& message() const { return msg_; }
    int code() const { return code_; }  // the primary result code
    // SQLite found the file damaged: its pages (SQLITE_CORRUPT) or its header (SQLITE_NOTADB)
    bool damaged() const { return code_ == 11 || code_ == 26; }

private:
    QString msg_;
    int code_;
};

// The library file cannot be used (damaged, cut short, not a database, not to be opened):
// message() is the text for the user, naming the file and the reason; `untouched` says that
// nothing was written into the file.
class ELibraryFile : public ESQLiteException {
public:
    ELibraryFile(const QString& path, const QString& reason, bool untouched = true)
        : ESQLiteException(QStringLiteral("The library file \"%1\" cannot be used: %2.\n%3Restore it from a copy, "
                                          "or move it away to start with an empty library.")
                               .arg(path, reason,
                                    untouched ? QStringLiteral("It was left as it is. ") : QString())),
          path_(path), reason_(reason) {}
    const QString& path() const { return path_; }
    const QString& reason() const { return reason_; }

private:
    QString path_;
    QString reason_;
};

// The text of an SQLite result code: "Successful result", "SQL error or missing database", ...
QString SQLiteErrorStr(int code);
