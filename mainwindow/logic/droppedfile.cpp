/*
 * Turns a dropped or demo file into a row of the hidden grid, and maps a drop point to a deck.
 */
#include "mainwindow/logic/droppedfile.h"

#include <QFileInfo>

#include "base/microsf.h"
#include "base/precord.h"

namespace {
// Skips every character at or below a space, control characters as well as blanks.
QString trimLeft(const QString& s)
{
    qsizetype i = 0;
    while (i < s.size() && s.at(i) <= QLatin1Char(' ')) ++i;
    return s.mid(i);
}
}  // namespace

QStringList DroppedFile::blankRow()
{
    QStringList r;
    for (int c = 0; c < gridcol::count; ++c)
        r << (c <= gridcol::path ? QString() : c == gridcol::gain ? QStringLiteral("10") : QStringLiteral("0"));
    return r;
}

QStringList DroppedFile::row(const QString& path, bool demo)
{
    QStringList r = blankRow();
    const QString file = QFileInfo(path).fileName();
    const QString name = file.left(std::max<qsizetype>(0, file.size() - 4));
    const qsizetype dash = name.indexOf(QLatin1Char('-'));
    if (dash >= 0) {
        // "Artist - Song - Live.mp3" gives artist "Artist " and title "Song - Live", because only
        // leading blanks are removed.
        const QString artist = name.left(dash), title = name.mid(dash + 1);
        r[gridcol::artist] = demo ? artist : trimLeft(artist);
        r[gridcol::title] = demo ? title : trimLeft(title);
    } else {
        r[gridcol::artist] = r[gridcol::title] = trimLeft(name.toUpper());
    }
    r[gridcol::path] = ShortFileName(path);
    return r;
}

int DroppedFile::zone(QPoint at)
{
    // A drop at y 380 or more loads nowhere. Above that line, x from 500 to 560, between the
    // decks, also loads nowhere.
    if (at.y() >= 380) return 0;
    if (at.x() < 500) return 1;
    if (at.x() > 560) return 2;
    return 0;
}
