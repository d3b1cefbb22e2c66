/*
 * Fills a Ttagsong for a library add. tagStep rejects files that audiotypes does not accept and
 * sets a default BPM. It takes artist and title from the ID3v1 tag of an MP3 through ReadTag, or
 * else from the file name through fromName. ReadTag may also write names derived from the file
 * name back into an empty tag.
 */
#include "library/songtags.h"

#include <cstdio>
#include <exception>

#include <QFileInfo>

#include "base/microsf.h"
#include "library/audiotypes.h"
#include "library/taudioinfo.h"

namespace songtags {

namespace {
QString extensionOf(const QString& path)
{
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // E.g. "/music/a.b.mp3" gives "MP3"; a name with no dot gives empty.
    return dot < 0 ? QString() : name.mid(dot + 1).toUpper();
}

QString fileNameOf(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }
}  // namespace

bool accepted(const QString& path) { return audiotypes::accepted(path); }

void fromName(const QString& name, Ttagsong& t)
{
    // Splits at the first dash: "Artist-Song-Mix" gives Artist "Artist" and Title "Song-Mix";
    // spaces around the dash are kept.
    const qsizetype dash = name.indexOf(QLatin1Char('-'));
    if (dash >= 0) {
        t.Artist = name.left(dash);
        t.Title = name.mid(dash + 1);
    } else {
        t.Artist = name.toUpper();
        t.Title = name.toUpper();
    }
}

bool ReadTag(const QString& alfichero, Ttagsong& t, TAudioInfo& a)
{
    const QString longName = LongFileName(alfichero);
    try {
        a.LoadFromFile(longName);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "korvanta library: cannot read tags of %s: %s\n", qPrintable(alfichero), e.what());
        return false;
    }
    // Drops the last four characters, the length of ".mp3": "Song.mp3" gives "Song".
    const QString base = fileNameOf(longName).chopped(std::min<qsizetype>(4, fileNameOf(longName).size()));
    if (!a.fID3v1.fOk) {
        fromName(base, t);
        return true;
    }
    const TID3v1Tag& tag = a.fID3v1;
    // A tag counts when it has a title or an artist; all of its fields then replace those of t.
    if (!tag.fTitle.isEmpty() || !tag.fArtist.isEmpty()) {
        t.Title = tag.fTitle;
        t.Artist = tag.fArtist;
        t.Album = tag.fAlbum;
        t.Track = tag.fTrack;
        t.Year = tag.fYear;
        t.Genre = tag.fGenre;
        t.Comment = tag.fComment;
        return true;
    }
    fromName(base, t);
    // both names or neither: a tag with one alone would give the next add that one and an
    // empty other
    if (!a.fID3v1.CanHold(1, t.Title) || !a.fID3v1.CanHold(2, t.Artist)) return true;
    a.fID3v1.SetField(1, t.Title);
    a.fID3v1.SetField(2, t.Artist);
    // Nothing is written when setting the fields changed nothing.
    if (!a.fID3v1.fModified) return true;
    try {
        a.fID3v1.SaveToFile(longName);
    } catch (const std::exception& e) {
        // A write failure is only logged; the names already in t are still used.
        std::fprintf(stderr, "korvanta library: cannot write the tag of %s: %s\n", qPrintable(alfichero), e.what());
    }
    return true;
}

bool tagStep(const QString& alfichero, bool /*playlists*/, Ttagsong& t, TAudioInfo& a)
{
    const QString ext = extensionOf(alfichero);
    if (!accepted(alfichero)) return false;
    QString name = fileNameOf(LongFileName(alfichero));
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) name.truncate(dot);
    // both panels store the C-locale form that the deck ticks write and every reader parses
    t.Bpm = QStringLiteral("000.000");
    if (ext != QLatin1String("MP3") || !ReadTag(alfichero, t, a)) fromName(name, t);
    // Falls back to the file name when neither name came out set.
    if (t.Artist.isEmpty() && t.Title.isEmpty()) fromName(name, t);
    t.alfichero = alfichero;
    return true;
}

}  // namespace songtags
