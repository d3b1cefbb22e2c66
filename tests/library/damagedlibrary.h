// Library files damaged where SQLite does not look when it opens them: a page of the songs
// table overwritten, or one library entry's record whose header claims more than the record
// holds. The file is made by Tmsql (group 1 holds `entries` library entries, playlist 2 as
// many playlist entries, the library's inserted first) and then damaged byte by byte.
#pragma once

#include <vector>

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include "library/sqliteexception.h"
#include "library/tmsql.h"
#include "library/tsqlitedatabase.h"
#include "library/ttagsong.h"

namespace damagedlibrary {

inline quint32 be(const QByteArray& b, qsizetype at, int n)
{
    quint32 v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | quint8(b[at + i]);
    return v;
}

inline int pageSize(const QByteArray& file)
{
    const quint32 s = be(file, 16, 2);
    return s == 1 ? 65536 : int(s);
}

// the byte where page n's b-tree header starts
inline qsizetype pageHeader(const QByteArray& file, int n)
{
    return qsizetype(n - 1) * pageSize(file) + (n == 1 ? 100 : 0);
}

// The leaf pages of the table b-tree rooted at `root`, in key order.
inline QList<int> leaves(const QByteArray& file, int root)
{
    const qsizetype h = pageHeader(file, root);
    const quint8 type = quint8(file[h]);
    if (type == 13) return {root};
    if (type != 5) return {};
    QList<int> out;
    const int cells = int(be(file, h + 3, 2));
    const qsizetype page = qsizetype(root - 1) * pageSize(file);
    for (int c = 0; c < cells; ++c) out += leaves(file, int(be(file, page + be(file, h + 12 + 2 * c, 2), 4)));
    out += leaves(file, int(be(file, h + 8, 4)));
    return out;
}

struct Library {
    QByteArray bytes;  // the whole file, undamaged
    QList<int> songLeaves;
};

// The file at `path`, made and closed; its bytes and the songs table's leaf pages.
inline Library make(const QString& path, int entries)
{
    int root = 0;
    {
        Tmsql sql(path);
        sql.beginBatch();
        for (int tipo : {0, 1})
            for (int i = 0; i < entries; ++i) {
                Ttagsong t;
                t.alfichero = QStringLiteral("/music/%1/track %2.mp3").arg(tipo).arg(i);
                t.Artist = QStringLiteral("Artist %1").arg(i);
                t.Title = QStringLiteral("Title %1").arg(i);
                t.orden = 0;
                sql.altadecancion(tipo, t, tipo == 0 ? 1 : 2, tipo == 0 ? 1 : 2);
            }
        sql.endBatch();
        root =
            int(sql.db().GetTableValue(QStringLiteral("SELECT rootpage + 0 FROM sqlite_master WHERE name = 'songs'")));
    }
    Library l;
    QFile f(path);
    if (f.open(QIODevice::ReadOnly)) l.bytes = f.readAll();
    l.songLeaves = leaves(l.bytes, root);
    return l;
}

// Page n's cells overwritten with a pattern.
inline QByteArray damagePage(QByteArray file, int n)
{
    const qsizetype page = qsizetype(n - 1) * pageSize(file);
    for (qsizetype i = page + 200; i < page + 1200; ++i) file[i] = char(0xA5);
    return file;
}

// The first record of leaf page n: its last column claims 57 bytes of text that the record
// does not hold. The b-tree is whole; only a read of that row's columns finds the damage.
inline QByteArray damageEntry(QByteArray file, int n)
{
    const qsizetype h = pageHeader(file, n);
    const qsizetype page = qsizetype(n - 1) * pageSize(file);
    qsizetype at = page + be(file, h + 8, 2);  // the first cell
    for (int v = 0; v < 2; ++v)                // payload size and row key
        while (quint8(file[at++]) & 0x80) {
        }
    const int headerSize = quint8(file[at]);
    file[at + headerSize - 1] = char(0x7F);
    return file;
}

// The two damages of a good file: one page of songs overwritten (its second leaf: library
// entries), and the first library entry's record.
struct Damage {
    const char* name;
    QByteArray bytes;
};
inline std::vector<Damage> damages(const Library& good)
{
    if (good.songLeaves.size() < 2) return {};
    return {{"a page of songs", damagePage(good.bytes, good.songLeaves.at(1))},
            {"a library entry", damageEntry(good.bytes, good.songLeaves.at(0))}};
}

// Through a connection of its own, as another program could: the index `name` is pointed at
// the first page of the grupos table, so that the next statement reading it meets a page of
// the wrong kind (SQLite's code 11). The file stays open in other connections.
inline bool breakIndex(const QString& path, const char* name)
{
    try {
        TSQLiteDatabase db(path);
        db.SetTimeout(5000);
        const qint64 version = db.GetTableValue(QStringLiteral("PRAGMA schema_version"));
        db.ExecSQL(QStringLiteral("PRAGMA writable_schema = ON"));
        db.ExecSQL(QStringLiteral("UPDATE sqlite_master SET rootpage = (SELECT rootpage FROM sqlite_master WHERE "
                                  "name = 'grupos') WHERE name = ?"),
                   {QString::fromLatin1(name)});
        db.ExecSQL(QStringLiteral("PRAGMA schema_version = %1").arg(version + 1));
        db.ExecSQL(QStringLiteral("PRAGMA writable_schema = OFF"));
        return true;
    } catch (const ESQLiteException&) {
        return false;
    }
}

// `n` pages of zeroes added at the end, the header's page count raised to take them in: pages
// that no table, index or free list holds (a crash, or another tool, can leave them so). Every
// row still reads; SQLite's quick check says "Page N is never used" for each.
inline QByteArray leakPages(QByteArray file, int n)
{
    const int size = pageSize(file);
    const quint32 pages = be(file, 28, 4) + quint32(n);
    for (int i = 0; i < 4; ++i) file[28 + i] = char(pages >> (24 - 8 * i));
    file.append(QByteArray(qsizetype(n) * size, '\0'));
    return file;
}

inline bool write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

inline QByteArray read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace damagedlibrary
