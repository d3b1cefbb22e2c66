/*
 * Builds the text rows of the song grids: blank and header rows sized to gridcol::count, number
 * formats for positions and BPM, and deck marks. It also provides listing, which walks a songs
 * query once from MoveFirst to EOF and copies each named field into its column.
 */
#include "library/songgridrow.h"

#include <cmath>
#include <iterator>

#include <QFileInfo>
#include <QLocale>

#include "base/microsf.h"
#include "base/precord.h"
#include "library/tsqlitetable.h"
#include "library/visualpacer.h"

namespace songgridrow {

QStringList blank()
{
    QStringList r;
    r.reserve(gridcol::count);
    // Every row has exactly gridcol::count cells, so later code can index any column without a
    // size check.
    for (int i = 0; i < gridcol::count; ++i) r << QString();
    return r;
}

QStringList headers(Kind kind)
{
    QStringList h = blank();
    h[gridcol::deck] = QStringLiteral("   T");
    h[gridcol::order] = kind == Kind::Playlists ? QStringLiteral("   O") : QStringLiteral("   V");
    h[gridcol::bpm] = QStringLiteral("   BPM");
    h[gridcol::artist] = QStringLiteral("   Artist");
    h[gridcol::title] = QStringLiteral("   Title");
    h[gridcol::time] = QStringLiteral("   Time");
    return h;
}

QString order(qint64 position)
{
    // The sign goes before the padding: -3 gives "-0003", while 12345 keeps all five digits
    // because rightJustified does not truncate here.
    const QString d = QString::number(position < 0 ? -position : position).rightJustified(4, QLatin1Char('0'));
    return position < 0 ? QLatin1Char('-') + d : d;
}

QString bpm(double value) { return formatFixed(value, 3, 3); }

double bpmValue(const QString& text)
{
    bool ok = false;
    // A comma is turned into a point before a C-locale parse, so "128,5" reads as 128.5; text that
    // fails to parse, or that gives infinity or NaN, comes back as 0.
    const double v = QLocale::c().toDouble(QString(text.trimmed()).replace(QLatin1Char(','), QLatin1Char('.')), &ok);
    return ok && std::isfinite(v) ? v : 0;
}

QString deckMarks(Kind kind, const QString& path, const QString& loada, const QString& loadb)
{
    // Playlists rows start with three spaces, Groups with one and Explorer with none; a path
    // loaded on both decks gets both letters, e.g. "   AB".
    QString m = kind == Kind::Groups ? QStringLiteral(" ") : kind == Kind::Playlists ? QStringLiteral("   ") : QString();
    // An empty deck path never matches, even when path is empty too.
    if (!loada.isEmpty() && loada == path) m += QLatin1Char('A');
    if (!loadb.isEmpty() && loadb == path) m += QLatin1Char('B');
    return m;
}

QList<QStringList> listing(TSQLiteTable& songs, bool withOrder, VisualPacer* pacer)
{
    QList<QStringList> rows;
    if (songs.GetCount() == 0) return rows;
    rows.reserve(songs.GetCount());
    // the grid column each field fills, looked up once
    struct Field {
        int column;
        const char* name;
    };
    static const Field fields[] = {
        {gridcol::bpm, "bpm"},       {gridcol::artist, "artista"}, {gridcol::title, "cancion"},
        {gridcol::time, "genero"},   {gridcol::path, "fichero"},   {7, "cue1"},
        {8, "cue2"},                 {9, "cue3"},                  {10, "cue4"},
        {11, "cue5"},                {12, "cue6"},                 {13, "cue7"},
        {14, "cue8"},                {15, "cue9"},                 {gridcol::cue0, "cue0"},
        {gridcol::bass, "bass"},     {gridcol::treble, "treble"},  {gridcol::mid, "mid"},
        {gridcol::gain, "gain"},     {gridcol::id, "id"},          {gridcol::veces, "album"},
        {gridcol::cue10, "cue10"},   {gridcol::cue11, "cue11"},
    };
    int at[std::size(fields)];
    // Field positions are looked up once before the loop rather than once per row and field.
    for (size_t i = 0; i < std::size(fields); ++i) at[i] = songs.GetFieldIndex(QLatin1String(fields[i].name));
    const int orden = withOrder ? songs.GetFieldIndex(QStringLiteral("orden")) : -1;
    for (songs.MoveFirst(); !songs.GetEOF(); songs.Next()) {
        if (pacer) pacer->tick();
        QStringList r = blank();
        for (size_t i = 0; i < std::size(fields); ++i) r[fields[i].column] = songs.FieldAsString(at[i]);
        // This runs after the copy because it reads the path column that the copy just filled.
        if (!QFileInfo::exists(r[gridcol::path])) r[gridcol::deck] = QStringLiteral(" ");
        if (orden >= 0) r[gridcol::order] = order(songs.FieldAsInteger(orden));
        rows.push_back(std::move(r));
    }
    return rows;
}

}  // namespace songgridrow
