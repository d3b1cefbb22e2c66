// Library speed: reading an mp3 whose ID3v2 tag is 255 MB of empty frames (by TAudioInfo, and
// by the wide-text reader against the frame-list one), adding 10,000
// tagged mp3 files to one group, then searching artist and title over 100,000 rows. Each
// figure is printed with a peer measured in the same run: the tag's file read whole, the
// same inserts in one bare transaction, the same search as one bare SQLite statement.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include <sqlite3.h>

#include <QFile>
#include <QTemporaryDir>

#include "library/songtags.h"
#include "library/taudioinfo.h"
#include "library/tid3v2.h"
#include "library/tid3v2tag.h"
#include "library/tmsql.h"
#include "tests/library/mp3fixture.h"

namespace {
using Clock = std::chrono::steady_clock;
// Returns the seconds elapsed since t as a double, for example 0.25 for a quarter of a second.
double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// The 30 words that random titles and search queries are built from, two at a time.
const char* const kWords[] = {"night", "love", "dance", "deep", "groove", "sun", "city", "dream", "fire",
                              "heart", "rain", "light", "soul", "funk", "house", "trance", "river", "stone",
                              "echo", "wave", "gold", "moon", "storm", "sky", "rhythm", "blue", "red", "wild",
                              "time", "space"};
constexpr int kWordCount = int(sizeof kWords / sizeof kWords[0]);

// three frames of silence and an ID3v1 tag
QByteArray mp3File(const QByteArray& title, const QByteArray& artist)
{
    return mp3::frames(3) + mp3::id3v1(title, artist);
}

// resident memory of this process, MB: now, and the peak since the last resetPeak()
double statusMb(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    // Lines look like "VmRSS:   204800 kB": the text after the key is trimmed, its first field
    // read as kB and divided by 1024, so 204800 gives 200 MB; a missing file or key gives 0.
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key)) return line.mid(int(std::strlen(key))).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}
void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    // Resets the peak that VmHWM reports, so the next VmHWM read is the peak since this call; if
    // the file cannot be opened, VmHWM stays the peak of the whole process.
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}

// seconds and peakMb are for TAudioInfo; the peer fields are for reading the same file whole with
// QFile.
struct TagFigures {
    double seconds = 0, peakMb = 0, peerSeconds = 0, peerPeakMb = 0;
    // the wide-text reader against the frame-list reader, on the same tag
    double wideSeconds = 0, widePeakMb = 0, listSeconds = 0, listPeakMb = 0;
};

// seconds and peak memory (MB above the resident size before) of one call
template <class F>
std::pair<double, double> measured(F&& f)
{
    // The peak is taken against the resident size before the call, so memory the process already
    // held is not counted.
    const double before = statusMb("VmRSS:");
    resetPeak();
    const auto t = Clock::now();
    f();
    return {since(t), statusMb("VmHWM:") - before};
}

// an mp3 whose ID3v2 tag is 255 MB of frame headers with no data
TagFigures emptyFrameTag(const QString& path)
{
    // 255,000,000 fits the ID3v2 size field, which keeps seven bits in each of its four bytes (at
    // most 268,435,455).
    const uint32_t size = 255000000;
    {
        // "ID3", then version 3, revision 0 and no flags; the size bytes follow, highest seven
        // bits first.
        QByteArray head = QByteArray("ID3\x03\x00\x00", 6);
        for (int shift : {21, 14, 7, 0}) head.append(char((size >> shift) & 0x7F));
        // Filled with 100,000 ten-byte TIT2 frame headers whose size fields are zero; since
        // 1,000,000 is a multiple of 10, each block ends on a frame boundary.
        QByteArray block(1000000, Qt::Uninitialized);  // whole frames
        for (qsizetype i = 0; i < block.size(); i += 10) std::memcpy(block.data() + i, "TIT2\0\0\0\0\0\0", 10);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) return {};
        f.write(head);
        // 255 full blocks, because the size is an exact multiple of the block, so the tag ends
        // exactly after a frame header.
        for (uint32_t left = size; left > 0;) {
            const uint32_t n = std::min<uint32_t>(left, uint32_t(block.size()));
            f.write(block.constData(), n);
            left -= n;
        }
        // A small ordinary mp3 follows the tag, so the file has audio after its 255 MB tag.
        f.write(mp3File("x", "y"));
    }
    TagFigures r;
    {
        const double before = statusMb("VmRSS:");
        resetPeak();
        const auto t = Clock::now();
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        // all stays alive until the end of the block, so the peak counts the whole file held in
        // memory.
        const QByteArray all = f.readAll();
        r.peerSeconds = since(t);
        r.peerPeakMb = statusMb("VmHWM:") - before;
    }
    {
        const double before = statusMb("VmRSS:");
        resetPeak();
        const auto t = Clock::now();
        TAudioInfo info;
        info.LoadFromFile(path);
        r.seconds = since(t);
        r.peakMb = statusMb("VmHWM:") - before;
        // The expected size is the tag body plus its 10-byte header.
        if (info.fID3v2.GetSize() != int64_t(size) + 10) std::printf("the tag was not read whole\n");
    }
    // each reader twice, the better run counted, so that neither pays for a cold cache alone
    for (int run = 0; run < 2; ++run) {
        TID3v2Tag list;
        const auto [ls, lm] = measured([&] { list.LoadFromFile(path); });
        TID3v2 wide;
        bool ok = false;
        const auto [ws, wm] = measured([&] { ok = wide.ReadFromFile(path); });
        if (!ok || wide.FSize != int64_t(size) + 10) std::printf("the wide-text reader did not read the tag\n");
        // Run 0 fills the fields; run 1 replaces them only when faster, and the comma keeps the
        // peak from the same run as the time.
        if (run == 0 || ls < r.listSeconds) r.listSeconds = ls, r.listPeakMb = lm;
        if (run == 0 || ws < r.wideSeconds) r.wideSeconds = ws, r.widePeakMb = wm;
    }
    QFile::remove(path);
    return r;
}

double percentile95(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    // Takes the sorted value at floor(n * 0.95), clamped to the last; for the 200 searches that is
    // index 190.
    return v[std::min(v.size() - 1, size_t(double(v.size()) * 0.95))];
}
}  // namespace

int main()
{
    QTemporaryDir dir;
    const TagFigures tag = emptyFrameTag(dir.filePath(QStringLiteral("emptyframes.mp3")));
    // A fixed seed gives the same titles and queries on every run.
    std::mt19937 rng(7);
    auto word = [&] { return QByteArray(kWords[rng() % kWordCount]); };

    // the files
    std::vector<QString> files;
    for (int i = 0; i < 10000; ++i) {
        const QString p = dir.filePath(QStringLiteral("f%1.mp3").arg(i));
        QFile f(p);
        if (!f.open(QIODevice::WriteOnly)) return 1;
        // Titles are unique through i; artists repeat every 1000 files, so each of the 1000
        // artists has 10 files.
        f.write(mp3File(word() + ' ' + word() + ' ' + QByteArray::number(i), "Artist " + QByteArray::number(i % 1000)));
        files.push_back(p);
    }

    Tmsql sql(dir.filePath("korvanta.db"));
    const double group = sql.altadegrupo(0, QStringLiteral("Bench"), true, 0);
    TAudioInfo info;
    std::vector<Ttagsong> tags(files.size());
    const auto t0 = Clock::now();
    // Tag reading is timed apart from the inserts, with one TAudioInfo reused for every file.
    for (size_t i = 0; i < files.size(); ++i) songtags::tagStep(files[i], false, tags[i], info);
    const double tagSeconds = since(t0);
    const auto t1 = Clock::now();
    sql.beginBatch();
    for (size_t i = 0; i < tags.size(); ++i) {
        sql.altadecancion(0, tags[i], group, group);
        // A commit after rows 250, 500 and so on: 40 commits for 10,000 rows, and endBatch then
        // finds no rows left over.
        if (i % 250 == 249) sql.commitBatch();
    }
    sql.endBatch();
    const double addSeconds = since(t1);
    // the same, one commit per track
    const double other = sql.altadegrupo(0, QStringLiteral("One by one"), true, 0);
    // The same 10,000 tags with no batch around them, into a second group.
    const auto t2 = Clock::now();
    for (const Ttagsong& t : tags) sql.altadecancion(0, t, other, other);
    const double singleSeconds = since(t2);
    sql.vaciagrupo(0, QString::number(other), true);

    // peer: the same rows through one bare transaction
    double peerAdd = 0;
    {
        sqlite3* db = nullptr;
        sqlite3_open(dir.filePath("peer.db").toUtf8().constData(), &db);
        sqlite3_exec(db, "CREATE TABLE songs (id FLOAT, grupo FLOAT, fichero VARCHAR, artista VARCHAR, cancion VARCHAR)",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        // One statement prepared before the clock starts, then bound, stepped and reset per row;
        // SQLITE_TRANSIENT makes SQLite copy the text, since f, a and c go out of scope each pass.
        sqlite3_prepare_v2(db, "INSERT INTO songs VALUES (?,?,?,?,?)", -1, &st, nullptr);
        const auto t = Clock::now();
        // The clock covers BEGIN and COMMIT, so the peer pays for its one transaction.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        int id = 0;
        for (const Ttagsong& s : tags) {
            const QByteArray f = s.alfichero.toUtf8(), a = s.Artist.toUtf8(), c = s.Title.toUtf8();
            sqlite3_bind_double(st, 1, ++id);
            sqlite3_bind_double(st, 2, group);
            sqlite3_bind_text(st, 3, f.constData(), int(f.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 4, a.constData(), int(a.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 5, c.constData(), int(c.size()), SQLITE_TRANSIENT);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        peerAdd = since(t);
        sqlite3_finalize(st);
        sqlite3_close(db);
    }

    // up to 100,000 rows
    sql.db().BeginTransaction();
    // Rows 10000 to 99999 in one transaction, to bring the songs table to about 100,000 rows.
    for (int i = 10000; i < 100000; ++i) {  // 100,000 rows with the first 10,000
        Ttagsong t;
        t.alfichero = QStringLiteral("/music/%1.mp3").arg(i);
        t.Artist = QStringLiteral("Artist %1").arg(i % 1000);
        t.Title = QString::fromLatin1(word() + ' ' + word() + ' ' + QByteArray::number(i));
        t.Bpm = QStringLiteral("000,000");
        sql.altadecancion(0, t, group, group);
    }
    sql.db().Commit();

    std::vector<QString> queries;
    for (int i = 0; i < 100; ++i) queries.push_back(QString::fromLatin1(word() + ' ' + word()));
    // Half the queries are two title words, half an artist; SQLite's LIKE ignores ASCII case, so
    // "artist 5" matches "Artist 5".
    for (int i = 0; i < 100; ++i) queries.push_back(QStringLiteral("artist %1").arg(rng() % 1000));
    std::vector<double> ours, peer;
    size_t found = 0;
    sqlite3* raw = sql.db().handle();
    sqlite3_stmt* st = nullptr;
    // The peer runs on the same database handle, so both searches see the same rows.
    sqlite3_prepare_v2(raw,
                       "SELECT * FROM songs WHERE (tipo = 0) and (artista LIKE ?1 or cancion LIKE ?1 or bpm LIKE ?1)",
                       -1, &st, nullptr);
    for (const QString& q : queries) {
        const auto a = Clock::now();
        auto t = sql.buscacanciones(q);
        ours.push_back(since(a) * 1000.0);
        // found counts only this program's results; the peer's rows are not counted.
        found += size_t(t->GetCount());
        // The query wrapped in % on both sides matches it anywhere in the text; ?1 is bound once
        // and used for all three columns.
        const QByteArray pat = ('%' + q + '%').toUtf8();
        const auto b = Clock::now();
        sqlite3_bind_text(st, 1, pat.constData(), int(pat.size()), SQLITE_TRANSIENT);
        // Rows are stepped through and discarded, so the peer time is the search alone, with no
        // rows built.
        while (sqlite3_step(st) == SQLITE_ROW) {
        }
        sqlite3_reset(st);
        peer.push_back(since(b) * 1000.0);
    }
    sqlite3_finalize(st);

    const double p95 = percentile95(ours), peerP95 = percentile95(peer);
    std::printf("id3v2 tag of 255 MB of empty frames: load %.3f s, peak memory +%.0f MB (file read whole %.3f s, "
                "+%.0f MB; ratio %.2f)\n",
                tag.seconds, tag.peakMb, tag.peerSeconds, tag.peerPeakMb, tag.seconds / std::max(tag.peerSeconds, 1e-9));
    std::printf("TID3v2::ReadFromFile on that tag: %.3f s, peak memory +%.1f MB (TID3v2Tag %.3f s, +%.1f MB; "
                "ratios %.2f and %.2f)\n",
                tag.wideSeconds, tag.widePeakMb, tag.listSeconds, tag.listPeakMb,
                tag.wideSeconds / std::max(tag.listSeconds, 1e-9), tag.widePeakMb / std::max(tag.listPeakMb, 0.1));
    std::printf("tag step of 10000 files: %.3f s\n", tagSeconds);
    std::printf("database add 10000 in batches of 250: %.3f s (bare single transaction %.3f s, ratio %.1f)\n",
                addSeconds, peerAdd, addSeconds / std::max(peerAdd, 1e-9));
    std::printf("database add 10000 one commit each: %.3f s\n", singleSeconds);
    std::printf("search over %lld rows, %zu searches, %zu rows found: p95 %.2f ms (bare statement %.2f ms, ratio %.2f)\n",
                sql.db().GetTableValue(QStringLiteral("SELECT count(*) FROM songs")), queries.size(), found, p95,
                peerP95, p95 / std::max(peerP95, 1e-9));
    // The summary line: batched add time, search p95 and the TAudioInfo figures for the large tag.
    std::printf("library add 10000: %.3f s, search p95: %.2f ms, id3v2 255 MB load s: %.3f, peak MB: %.0f\n",
                addSeconds, p95, tag.seconds, tag.peakMb);
    return 0;
}
