/*
 * Describes every test track (path, tags, groove) from its loop index alone, so each run derives
 * the same set. Files are made only when the stamp file is missing: both folders are wiped, then
 * each track is synthesized to a scratch WAV and encoded to its path. makeTracks always returns
 * the full description; callers read `error` to learn whether the files are there. The stamp is
 * written last, after every track succeeded, so a run that fails or stops part-way makes the whole
 * set again next time.
 */
#include "tests/e2e/tracks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace e2e {

namespace {

// bumped whenever the synthesis or the set changes, so an old set is made again
const char* const kStamp = ".made-v2";
// The decks' tracks play through the mix and every part the judges run again while the machine
// was late (up to 120 s more by default): they must not end before the mix does.
const double kDeckSeconds = 300;

// Returns true at once for a file that already exists; otherwise writes the groove to the scratch
// WAV and encodes that to the track's path, setting `error` if either step fails. Every track goes
// through the same scratch path.
bool make(const Track& t, const QString& scratch, QString* error)
{
    if (QFileInfo::exists(t.path)) return true;
    const QString wav = scratch + QStringLiteral("/groove.wav");
    if (!writeWav(wav, synthGroove(t.groove)) || !encode(wav, t.path)) {
        *error = QStringLiteral("could not make ") + t.path;
        return false;
    }
    return true;
}

}  // namespace

TrackSet makeTracks(const QString& root, QString* error)
{
    error->clear();
    TrackSet s;
    s.groupsDir = root + QStringLiteral("/groups");
    s.automixDir = root + QStringLiteral("/automix");
    const char* const formats[] = {"mp3", "mp2", "wav", "aiff", "flac", "ogg", "wma"};
    for (int i = 1; i <= 30; ++i) {
        Track t;
        t.artist = QStringLiteral("Artist %1").arg(i, 2, 10, QLatin1Char('0'));
        t.title = QStringLiteral("Groove %1").arg(i, 2, 10, QLatin1Char('0'));
        // Tempos other than the first fall in 100–140: i = 2 gives 100 + 26 % 41 = 126, i = 4
        // gives 100 + 52 % 41 = 111.
        t.groove.bpm = i == 1 ? 126 : 100 + (i * 13) % 41;
        t.groove.high = i == 1 || i % 2 == 0;
        // Only track 1 is long enough to play through the mix; the rest are 30 s.
        t.groove.seconds = i == 1 ? kDeckSeconds : 30;
        t.groove.seed = uint32_t(i);
        t.path = s.groupsDir + QLatin1Char('/') + t.artist + QStringLiteral(" - ") + t.title + QLatin1Char('.') +
                 QLatin1String(formats[(i - 1) % 7]);
        s.accepted.push_back(t);
    }
    for (int i = 1; i <= 3; ++i) {
        Track t;
        t.artist = QStringLiteral("Deck A %1").arg(i);
        t.title = QStringLiteral("Low Groove");
        t.groove = Groove{120, false, i == 1 ? kDeckSeconds : 30.0, uint32_t(100 + i)};
        t.path = s.groupsDir + QLatin1Char('/') + t.artist + QStringLiteral(" - ") + t.title + QStringLiteral(".m4a");
        s.m4a.push_back(t);
    }
    for (int i = 1; i <= 4; ++i) {
        Track t;
        t.artist = QStringLiteral("Automix %1").arg(i);
        t.title = QStringLiteral("Part %1").arg(i);
        t.groove = Groove{double(110 + 5 * i), i % 2 == 0, 15, uint32_t(200 + i)};
        t.path = s.automixDir + QLatin1Char('/') + t.artist + QStringLiteral(" - ") + t.title + QStringLiteral(".mp3");
        s.automix.push_back(t);
    }
    const QString stamp = root + QLatin1Char('/') + QLatin1String(kStamp);
    // With the stamp present nothing is checked or made, and the set is returned as derived.
    if (QFileInfo::exists(stamp)) return s;
    // an older set goes whole
    QDir(s.groupsDir).removeRecursively();
    QDir(s.automixDir).removeRecursively();
    QDir().mkpath(s.groupsDir);
    QDir().mkpath(s.automixDir);
    const QString scratch = root + QStringLiteral("/scratch");
    QDir().mkpath(scratch);
    for (const auto* list : {&s.accepted, &s.m4a, &s.automix})
        for (const Track& t : *list)
            if (!make(t, scratch, error)) return s;
    QDir(scratch).removeRecursively();
    QFile f(stamp);
    // If the stamp cannot be written, the next run rebuilds everything.
    if (f.open(QIODevice::WriteOnly)) f.write("grooves of known tempo\n");
    return s;
}

}  // namespace e2e
