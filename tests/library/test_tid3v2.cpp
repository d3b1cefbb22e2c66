// The wide-text ID3v2 reader and writer: every mapped field through the three versions, the
// text encodings, the fall-back frames, and files it must refuse to touch.
#include <csignal>

#include <sys/resource.h>

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "library/id3v1genres.h"
#include "library/taudioinfo.h"
#include "library/tid3v1tag.h"
#include "library/tid3v2.h"
#include "library/tid3v2tag.h"
#include "library/ttextframe.h"
#include "tests/library/mp3fixture.h"

namespace {

// every field set, none of them ISO-8859-1 only, so that the wide encodings are exercised
TID3v2 filled(int version)
{
    TID3v2 t;
    t.FVersionID = version;
    t.FTitle = QStringLiteral("Пісня ночі");
    t.FArtist = QStringLiteral("東京 Ensemble");
    t.FAlbum = QStringLiteral("Ἀλβούμ");
    t.FTrackString = QStringLiteral("7/12");
    t.FYear = QStringLiteral("2011");
    t.FGenre = QStringLiteral("Électro ☂");
    t.FComment = QStringLiteral("коментар 🎧");
    t.FComposer = QStringLiteral("작곡가");
    t.FEncoder = QStringLiteral("Кодер 1.0");
    t.FCopyright = QStringLiteral("© Łódź");
    t.FLanguage = QStringLiteral("ukr");
    t.FLink = QStringLiteral("http://example.org/ñ");
    t.FOrigArtist = QStringLiteral("Ωριγκ");
    t.FLyrics = QStringLiteral("рядок один\nрядок два");
    t.FTSIZ = QStringLiteral("123456");
    return t;
}

// Compares every text field that filled() sets; FTrack, FVersionID and FSize are checked by the
// callers themselves.
void expectSameFields(const TID3v2& a, const TID3v2& b)
{
    EXPECT_EQ(a.FTitle, b.FTitle);
    EXPECT_EQ(a.FArtist, b.FArtist);
    EXPECT_EQ(a.FAlbum, b.FAlbum);
    EXPECT_EQ(a.FTrackString, b.FTrackString);
    EXPECT_EQ(a.FYear, b.FYear);
    EXPECT_EQ(a.FGenre, b.FGenre);
    EXPECT_EQ(a.FComment, b.FComment);
    EXPECT_EQ(a.FComposer, b.FComposer);
    EXPECT_EQ(a.FEncoder, b.FEncoder);
    EXPECT_EQ(a.FCopyright, b.FCopyright);
    EXPECT_EQ(a.FLanguage, b.FLanguage);
    EXPECT_EQ(a.FLink, b.FLink);
    EXPECT_EQ(a.FOrigArtist, b.FOrigArtist);
    EXPECT_EQ(a.FLyrics, b.FLyrics);
    EXPECT_EQ(a.FTSIZ, b.FTSIZ);
}

// The copy gives QBuffer a non-const array to wrap, and the whole copy is passed as the stream
// length. The tag is returned whatever ReadFromStream reports, and that result goes to *ok when
// asked for.
TID3v2 readBytes(const QByteArray& bytes, bool* ok = nullptr)
{
    QByteArray copy = bytes;
    QBuffer b(&copy);
    b.open(QIODevice::ReadOnly);
    TID3v2 t;
    const bool r = t.ReadFromStream(&b, copy.size());
    if (ok) *ok = r;
    return t;
}

// a frame of this version with raw data
QByteArray frame(int version, const char* id, const QByteArray& data, uint8_t flags = 0)
{
    // A 2.2 frame has a three-character id and a three-byte big-endian size (the low three bytes
    // of be32), with no flags: five data bytes give "TT2" 00 00 05. Versions 3 and 4 use a
    // four-byte size, plain or synchsafe, then a zero status byte and the format-flags byte.
    if (version == 2) return QByteArray(id, 3) + mp3::be32(uint32_t(data.size())).mid(1) + data;
    const QByteArray size = version == 4 ? mp3::synchsafe(uint32_t(data.size())) : mp3::be32(uint32_t(data.size()));
    return QByteArray(id, 4) + size + char(0) + char(flags) + data;
}

QByteArray tag(int version, const QByteArray& body, uint8_t flags = 0)
{
    // The ten-byte header is "ID3", the major version, revision 0, the flags, and the synchsafe
    // size of the body, which excludes the header itself.
    return QByteArray("ID3", 3) + char(version) + char(0) + char(flags) + mp3::synchsafe(uint32_t(body.size())) + body;
}

// Each QChar is one UTF-16 code unit, so characters outside the BMP come out as their two
// surrogates. The bytes go low then high, after an optional FF FE mark.
QByteArray utf16le(const QString& s, bool bom = true)
{
    QByteArray b = bom ? QByteArray("\xFF\xFE", 2) : QByteArray();
    for (QChar c : s) b += char(c.unicode() & 0xFF), b += char(c.unicode() >> 8);
    return b;
}

// Same as utf16le but with the high byte first and an FE FF mark.
QByteArray utf16be(const QString& s, bool bom)
{
    QByteArray b = bom ? QByteArray("\xFE\xFF", 2) : QByteArray();
    for (QChar c : s) b += char(c.unicode() >> 8), b += char(c.unicode() & 0xFF);
    return b;
}

class TID3v2File : public ::testing::Test {
protected:
    // With the default name, a second call in one test overwrites the first file.
    QString file(const QByteArray& bytes, const QString& name = QStringLiteral("song.mp3"))
    {
        const QString p = dir.filePath(name);
        EXPECT_TRUE(mp3::write(p, bytes));
        return p;
    }
    QTemporaryDir dir;
    const QByteArray audio = mp3::frames(6);
};

// The parameter is the major version, 2, 3 or 4.
class TID3v2Versions : public TID3v2File, public ::testing::WithParamInterface<int> {};

}  // namespace

// After saving, the audio must sit untouched at the end, byte 3 must carry the version, and FSize
// must equal the bytes put in front of the audio. The frame ids are searched only within that tag
// prefix. FTrack is read back as 7 from "7/12", and a second save must give the same bytes.
TEST_P(TID3v2Versions, EveryMappedFieldRoundTripsWithNonLatinText)
{
    const int v = GetParam();
    const QString p = file(audio);
    TID3v2 out = filled(v);
    ASSERT_TRUE(out.SaveToFile(p));
    EXPECT_TRUE(out.FExists);

    const QByteArray bytes = mp3::read(p);
    EXPECT_TRUE(bytes.endsWith(audio));
    EXPECT_EQ(uint8_t(bytes[3]), v);
    EXPECT_EQ(bytes.size() - audio.size(), out.FSize);
    // the frames go by the version's own identifiers
    const QList<QByteArray> ids = v == 2 ? QList<QByteArray>{"TT2", "TP1", "TAL", "TRK", "TYE", "TCO", "COM", "TCM",
                                                             "TEN", "TCR", "TLA", "WXX", "TOA", "TSI", "ULT"}
                                         : QList<QByteArray>{"TIT2", "TPE1", "TALB", "TRCK", v == 4 ? "TDRC" : "TYER",
                                                             "TCON", "COMM", "TCOM", "TENC", "TCOP", "TLAN", "WXXX",
                                                             "TOPE", "TSIZ", "USLT"};
    for (const QByteArray& id : ids) EXPECT_TRUE(bytes.left(int(out.FSize)).contains(id)) << id.constData();

    TID3v2 in;
    ASSERT_TRUE(in.ReadFromFile(p));
    EXPECT_TRUE(in.FExists);
    EXPECT_EQ(in.FVersionID, v);
    EXPECT_EQ(in.FSize, out.FSize);
    EXPECT_EQ(in.FTrack, 7);
    expectSameFields(in, filled(v));

    // a second save over the first leaves the same file
    ASSERT_TRUE(in.SaveToFile(p));
    EXPECT_EQ(mp3::read(p), bytes);
}

// The suite names come out as v2_2, v2_3 and v2_4.
INSTANTIATE_TEST_SUITE_P(Versions, TID3v2Versions, ::testing::Values(2, 3, 4),
                         [](const auto& info) { return "v2_" + std::to_string(info.param); });

// The first data byte picks the encoding: 0 Latin-1, 1 UTF-16 with an optional mark, 2 UTF-16BE, 3
// UTF-8. A NUL ends the text, UTF-16 without a mark reads as little-endian, and a trailing odd
// byte is dropped.
TEST(TID3v2, TextEncodingsAsTheyAreStored)
{
    const QString word = QStringLiteral("Ünïcødé 音");
    const struct {
        const char* name;
        QByteArray data;
        QString expected;
    } cases[] = {
        {"ISO-8859-1", QByteArray(1, '\0') + QByteArray("Caf\xE9", 4), QStringLiteral("Café")},
        {"ISO-8859-1 with terminator", QByteArray(1, '\0') + QByteArray("Abc\0junk", 8), QStringLiteral("Abc")},
        {"UTF-16 little-endian mark", QByteArray(1, '\1') + utf16le(word) + QByteArray(2, '\0'), word},
        {"UTF-16 big-endian mark", QByteArray(1, '\1') + utf16be(word, true), word},
        {"UTF-16 without mark", QByteArray(1, '\1') + utf16le(word, false), word},
        {"UTF-16BE", QByteArray(1, '\2') + utf16be(word, false), word},
        {"UTF-8", QByteArray(1, '\3') + word.toUtf8() + QByteArray(1, '\0'), word},
        {"UTF-16 odd byte at the end", QByteArray(1, '\1') + utf16le(QStringLiteral("ab")) + "x", QStringLiteral("ab")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TID3v2 t = readBytes(tag(4, frame(4, "TIT2", c.data)));
        EXPECT_EQ(t.FTitle, c.expected);
    }
}

TEST(TID3v2, FallBackFramesStandInForMissingOnes)
{
    // TIT1, TOAL and TDRC (TT1, TOT, TOR) stand in for title, album and year
    const TID3v2 v3 = readBytes(tag(3, frame(3, "TIT1", QByteArray("\0Group", 6)) +
                                           frame(3, "TOAL", QByteArray("\0Original", 9)) +
                                           frame(3, "TDRC", QByteArray("\0" "1999-05-01", 11))));
    EXPECT_EQ(v3.FTitle, "Group");
    EXPECT_EQ(v3.FAlbum, "Original");
    EXPECT_EQ(v3.FYear, "1999-05-01");
    // The 2.2 fall-backs are the three-character equivalents of the 2.3 ones.
    const TID3v2 v2 = readBytes(tag(2, frame(2, "TT1", QByteArray("\0G2", 3)) + frame(2, "TOT", QByteArray("\0O2", 3)) +
                                           frame(2, "TOR", QByteArray("\0" "1987", 5))));
    EXPECT_EQ(v2.FTitle, "G2");
    EXPECT_EQ(v2.FAlbum, "O2");
    EXPECT_EQ(v2.FYear, "1987");
    // the main frame wins whatever the order
    const TID3v2 both = readBytes(tag(3, frame(3, "TIT1", QByteArray("\0Group", 6)) +
                                             frame(3, "TIT2", QByteArray("\0Title", 6))));
    EXPECT_EQ(both.FTitle, "Title");
}

// In 2.3, "(n)" names an ID3v1 genre; only the first of several references counts, and text after
// a reference replaces it. "(RX)" reads as Remix, a number with no entry stays literal, "(("
// stands for one "(", and a bare number is kept as text. In 2.4, a bare number maps to its name.
TEST(TID3v2, GenreReferencesTrackNumbersAndComments)
{
    const struct {
        int version;
        QByteArray genre;
        QString expected;
    } genres[] = {
        {3, "(17)", QStringLiteral("Rock")},
        {3, "(67)", QStringLiteral("Psychadelic")},  // the wide-text unit's own spellings
        {3, "(17)(18)", QStringLiteral("Rock")},
        {3, "(17)My Rock", QStringLiteral("My Rock")},
        {3, "(RX)", QStringLiteral("Remix")},
        {3, "(999)", QStringLiteral("(999)")},
        {3, "((Brackets)", QStringLiteral("(Brackets)")},
        {3, "17", QStringLiteral("17")},
        {4, "17", QStringLiteral("Rock")},
        {4, "Trance", QStringLiteral("Trance")},
    };
    for (const auto& g : genres) {
        SCOPED_TRACE(g.genre.constData());
        const TID3v2 t = readBytes(tag(g.version, frame(g.version, "TCON", '\0' + g.genre)));
        EXPECT_EQ(t.FGenre, g.expected);
    }
    // The two genre tables spell entry 123 differently, and 148 lies past the shared table, which
    // gives an empty name.
    EXPECT_EQ(id3v1genres::GenreName(123), "A capella");
    EXPECT_EQ(TID3v1Tag::GenreName(123), "Acapella");
    EXPECT_EQ(id3v1genres::GenreName(148), "");

    // FTrack takes the leading number of "04/10", while FTrackString keeps the text as stored.
    const TID3v2 track = readBytes(tag(3, frame(3, "TRCK", QByteArray("\0" "04/10", 6))));
    EXPECT_EQ(track.FTrack, 4);
    EXPECT_EQ(track.FTrackString, "04/10");

    // a comment without description is preferred to one a player left behind
    const QByteArray player = QByteArray("\0eng", 4) + QByteArray("iTunNORM\0 0000", 14);
    const QByteArray own = QByteArray("\0eng", 4) + QByteArray("\0Great mix", 10);
    const TID3v2 c = readBytes(tag(3, frame(3, "COMM", player) + frame(3, "COMM", own)));
    EXPECT_EQ(c.FComment, "Great mix");
    const TID3v2 only = readBytes(tag(3, frame(3, "COMM", player)));
    EXPECT_EQ(only.FComment, " 0000");
}

TEST(TID3v2, StoredTransformsAreUndone)
{
    // whole-tag unsynchronisation (2.3): 0xFF 0x00 stands for 0xFF
    const QByteArray plainText = QByteArray("\0A\xFF" "B", 4);
    QByteArray stored = frame(3, "TIT2", plainText);
    stored.replace(QByteArray("\xFF", 1), QByteArray("\xFF\x00", 2));
    // Header flag 0x80 marks the whole tag as unsynchronised.
    const TID3v2 u3 = readBytes(tag(3, stored, 0x80));
    EXPECT_EQ(u3.FTitle, QString::fromLatin1("A\xFF" "B"));
    // 2.4 frame with its own unsynchronisation and a data length indicator
    const QByteArray data = mp3::synchsafe(4) + QByteArray("\0A\xFF\x00" "B", 5);
    // In 2.4 frame flags, 0x02 marks the frame as unsynchronised and 0x01 adds a synchsafe data
    // length (here 4, the length after undoing) before the data.
    const TID3v2 u4 = readBytes(tag(4, frame(4, "TIT2", data, 0x03)));
    EXPECT_EQ(u4.FTitle, QString::fromLatin1("A\xFF" "B"));
    // extended headers are stepped over
    const QByteArray ext3 = mp3::be32(6) + QByteArray(6, '\0');
    EXPECT_EQ(readBytes(tag(3, ext3 + frame(3, "TIT2", QByteArray("\0X", 2)), 0x40)).FTitle, "X");
    // A 2.4 extended header gives its size including itself: six bytes are four size bytes, a
    // flag-byte count of 1 and a zero flag byte.
    const QByteArray ext4 = mp3::synchsafe(6) + QByteArray("\x01\x00", 2);
    EXPECT_EQ(readBytes(tag(4, ext4 + frame(4, "TIT2", QByteArray("\0Y", 2)), 0x40)).FTitle, "Y");
    // compressed and encrypted frames are passed over, the frames after them read
    const QByteArray hidden = frame(3, "TPE1", QByteArray(12, 'z'), 0x80) + frame(3, "TIT2", QByteArray("\0T", 2));
    const TID3v2 h = readBytes(tag(3, hidden));
    EXPECT_TRUE(h.FArtist.isEmpty());
    EXPECT_EQ(h.FTitle, "T");
    // a 2.4 tag written with plain sizes still reads
    const QByteArray plain = QByteArray("TIT2") + mp3::be32(201) + QByteArray(2, '\0') + '\0' + QByteArray(200, 'p');
    EXPECT_EQ(readBytes(tag(4, plain)).FTitle, QString(200, QLatin1Char('p')));
}

// Whole-tag unsynchronisation is undone across the blocks the tag is read in: a 0xFF ending
// one megabyte and its 0x00 beginning the next stand for one 0xFF.
TEST(TID3v2, UnsynchronisationAcrossTheReadingBlocks)
{
    // The loop tries forty padding lengths until the stored 0xFF after X is the last byte of the
    // body's first megabyte, so its 0x00 starts the second; indexOf finds the X, hence the + 1.
    const qsizetype block = 1 << 20;
    for (qsizetype fill = block - 40; fill < block; ++fill) {
        QByteArray stored = frame(3, "PRIV", QByteArray(fill, 'a')) + frame(3, "TIT2", QByteArray("\0X\xFFY", 4));
        stored.replace(QByteArray("\xFF", 1), QByteArray("\xFF\x00", 2));
        if (stored.indexOf(QByteArray("X\xFF", 2)) + 1 != block - 1) continue;
        const TID3v2 t = readBytes(tag(3, stored, 0x80));
        EXPECT_EQ(t.FTitle, QString::fromLatin1("X\xFFY"));
        return;
    }
    FAIL() << "no layout puts the pair across the blocks";
}

TEST(TID3v2, LyingSizesReadNothingPastTheData)
{
    bool ok = false;
    // a frame claiming more than the tag holds ends the frames; what came before stays
    const QByteArray liar = QByteArray("TPE1") + mp3::be32(0x7FFFFFF0) + QByteArray(2, '\0') + "\0Band";
    const TID3v2 t = readBytes(tag(3, frame(3, "TIT2", QByteArray("\0Ok", 3)) + liar), &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(t.FTitle, "Ok");
    EXPECT_TRUE(t.FArtist.isEmpty());
    // an extended header longer than the tag leaves no frame
    const TID3v2 e = readBytes(tag(3, mp3::be32(1000) + frame(3, "TIT2", QByteArray("\0X", 2)), 0x40), &ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(e.FExists);
    EXPECT_TRUE(e.FTitle.isEmpty());
    // a tag longer than the data is refused
    const TID3v2 cut = readBytes(tag(3, frame(3, "TIT2", QByteArray("\0Ok", 3))).chopped(1), &ok);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(cut.FExists);
    EXPECT_TRUE(cut.FTitle.isEmpty());
}

namespace {
// A file of `hole` bytes of frame data between a head and a tail, made up as it is read, that
// counts the bytes read from it (a skip is a seek).
class HoleDevice : public QIODevice {
public:
    // Unbuffered, so each read reaches readData and bytesRead counts only what the reader asked
    // for. Seeks just move pos() without calling readData.
    HoleDevice(QByteArray head, int64_t hole, QByteArray tail) : head_(std::move(head)), hole_(hole), tail_(std::move(tail))
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    qint64 size() const override { return head_.size() + hole_ + tail_.size(); }
    bool isSequential() const override { return false; }
    int64_t bytesRead = 0;

protected:
    qint64 readData(char* data, qint64 max) override
    {
        // n is clipped to the bytes left after pos(); the max keeps a negative n out of the count.
        const qint64 at = pos(), n = std::min(max, size() - at);
        for (qint64 i = 0; i < n; ++i) {
            const qint64 p = at + i;
            // Bytes before the hole come from head_, bytes inside it are 'z', and the rest come
            // from tail_.
            data[i] = p < head_.size() ? head_[p] : p < head_.size() + hole_ ? 'z' : tail_[p - head_.size() - hole_];
        }
        bytesRead += std::max<qint64>(n, 0);
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray head_;
    int64_t hole_;
    QByteArray tail_;
};
}  // namespace

// A frame of 200 MB (16 MB in 2.2, the most its sizes say) that no field maps, a picture say,
// is passed over without being read, in every version; the fields after it are read.
TEST(TID3v2, FramesNoFieldMapsArePassedOverUnread)
{
    for (int version : {2, 3, 4}) {
        SCOPED_TRACE(version);
        // 16,000,000 fits in 2.2's three-byte size (at most 16,777,215), and 200,000,000 fits in a
        // synchsafe 28-bit size (at most 268,435,455).
        const int64_t hole = version == 2 ? 16 * 1000 * 1000 : 200 * 1000 * 1000;
        const char* pic = version == 2 ? "PIC" : "APIC";
        // The frame is built empty, then its size field, at offset 3 in 2.2 and 4 otherwise, is
        // overwritten to claim the hole.
        QByteArray big = frame(version, pic, QByteArray());
        // the frame's size field says `hole` bytes
        const QByteArray size = version == 2   ? mp3::be32(uint32_t(hole)).mid(1)
                                : version == 4 ? mp3::synchsafe(uint32_t(hole))
                                               : mp3::be32(uint32_t(hole));
        big.replace(version == 2 ? 3 : 4, size.size(), size);
        // The 64 zero bytes are padding after the last frame, and one audio frame follows the tag.
        const QByteArray after = frame(version, version == 2 ? "TT2" : "TIT2", QByteArray("\0After", 6)) +
                                 frame(version, version == 2 ? "TP1" : "TPE1", QByteArray("\0Band", 5)) +
                                 QByteArray(64, '\0');
        const int64_t body = big.size() + hole + after.size();
        const QByteArray head = QByteArray("ID3", 3) + char(version) + char(0) + char(0) +
                                mp3::synchsafe(uint32_t(body)) + big;
        HoleDevice dev(head, hole, after + mp3::frames(1));
        TID3v2 t;
        ASSERT_TRUE(t.ReadFromStream(&dev, dev.size()));
        EXPECT_EQ(t.FTitle, "After");
        EXPECT_EQ(t.FArtist, "Band");
        // FSize counts the ten header bytes as well as the body.
        EXPECT_EQ(t.FSize, 10 + body);
        EXPECT_EQ(dev.pos(), 10 + body);  // the stream stands after the tag
        EXPECT_LT(dev.bytesRead, 4 * 1024 * 1024) << "the picture's bytes were read";
    }
}

// TID3v2Tag is the existing writer; each TTextFrame is moved into its frame list, and UpdateSize
// runs before the save.
TEST_F(TID3v2File, ExistingWriterAndThisOneReadEachOther)
{
    // the existing writer's Latin-1 frames read here
    const QString a = file(audio, QStringLiteral("a.mp3"));
    TID3v2Tag old;
    for (const auto& [id, text] : {std::pair{"TIT2", "Old title"}, std::pair{"TPE1", "Old artist"},
                                   std::pair{"TALB", "Old album"}}) {
        auto f = std::make_unique<TTextFrame>();
        f->SetId(id);
        f->SetText(QString::fromLatin1(text));
        old.FFramelist.Add(std::move(f));
    }
    old.UpdateSize();
    old.SaveToFile(a);
    TID3v2 wide;
    ASSERT_TRUE(wide.ReadFromFile(a));
    EXPECT_EQ(wide.FVersionID, 3);
    EXPECT_EQ(wide.FTitle, "Old title");
    EXPECT_EQ(wide.FArtist, "Old artist");
    EXPECT_EQ(wide.FAlbum, "Old album");
    // The existing reader's header size excludes the ten header bytes, which FSize includes.
    EXPECT_EQ(wide.FSize, int64_t(old.FHeader.FSize) + 10);

    // and this writer's tag reads there: the frames, and the audio found right after the tag
    const QString b = file(audio, QStringLiteral("b.mp3"));
    TAudioInfo before;
    before.LoadFromFile(b);
    TID3v2 mine;
    mine.FTitle = QStringLiteral("Latin title");
    mine.FArtist = QStringLiteral("Артист");
    ASSERT_TRUE(mine.SaveToFile(b));
    TID3v2Tag back;
    back.LoadFromFile(b);
    ASSERT_TRUE(back.fOk);
    ASSERT_EQ(back.FFramelist.GetCount(), 2);
    auto* title = dynamic_cast<TTextFrame*>(back.FFramelist.GetID3Frame(0));
    auto* artist = dynamic_cast<TTextFrame*>(back.FFramelist.GetID3Frame(1));
    ASSERT_TRUE(title && artist);
    EXPECT_EQ(QByteArray(title->FId, 4), "TIT2");
    // The Latin-1 title keeps encoding 0, while the Cyrillic artist needs UTF-16.
    EXPECT_EQ(title->FEncode, 0);
    EXPECT_EQ(title->FText, "Latin title");
    EXPECT_EQ(QByteArray(artist->FId, 4), "TPE1");
    EXPECT_EQ(artist->FEncode, 1);  // UTF-16, whose bytes that reader keeps as they are
    EXPECT_EQ(back.GetSize(), mine.FSize);
    TAudioInfo after;
    after.LoadFromFile(b);
    // TAudioInfo must find the first MPEG frame right where the tag ends, with the same duration
    // and bit rate as before.
    EXPECT_EQ(after.fFirstMpegFramePos, mine.FSize);
    EXPECT_EQ(after.fDuration, before.fDuration);
    EXPECT_EQ(after.fBitRate, before.fBitRate);
}

// APIC and PRIV map to no field, so they must come back byte for byte after a same-version save.
// The cleared artist drops TPE1, and "Old" also matches "Old artist", so both old texts must be
// gone.
TEST_F(TID3v2File, FramesNoFieldMapsAreKeptInTheSameVersion)
{
    const QByteArray apic = frame(3, "APIC", QByteArray("\0image/png\0\3\0", 13) + QByteArray(300, '\x89'));
    const QByteArray priv = frame(3, "PRIV", QByteArray("owner\0data", 10));
    const QString p = file(tag(3, frame(3, "TIT2", QByteArray("\0Old", 4)) + apic +
                                      frame(3, "TPE1", QByteArray("\0Old artist", 11)) + priv) + audio);
    TID3v2 t;
    ASSERT_TRUE(t.ReadFromFile(p));
    t.FTitle = QStringLiteral("New");
    t.FArtist.clear();
    ASSERT_TRUE(t.SaveToFile(p));
    const QByteArray bytes = mp3::read(p);
    EXPECT_TRUE(bytes.contains(apic));
    EXPECT_TRUE(bytes.contains(priv));
    EXPECT_FALSE(bytes.contains("Old"));
    EXPECT_TRUE(bytes.endsWith(audio));
    TID3v2 back;
    ASSERT_TRUE(back.ReadFromFile(p));
    EXPECT_EQ(back.FTitle, "New");
    EXPECT_TRUE(back.FArtist.isEmpty());

    // saved as another version the old frames cannot be carried over
    back.FVersionID = 4;
    ASSERT_TRUE(back.SaveToFile(p));
    EXPECT_FALSE(mp3::read(p).contains("APIC"));
    EXPECT_EQ(uint8_t(mp3::read(p)[3]), 4);
}

// The file is read-write for the owner and readable by the group, so that a changed mode would
// show in the last check.
TEST_F(TID3v2File, RemoveLeavesTheAudioAndAnEmptyTagRemoves)
{
    const QString p = file(tag(4, frame(4, "TIT2", QByteArray("\0x", 2))) + audio);
    const auto mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(p, mode));
    const QFileDevice::Permissions kept = QFile::permissions(p);
    TID3v2 t;
    ASSERT_TRUE(t.RemoveFromFile(p));
    EXPECT_EQ(mp3::read(p), audio);
    // Removing from a file that has no tag still succeeds and changes nothing.
    ASSERT_TRUE(t.RemoveFromFile(p));  // nothing left to remove
    EXPECT_EQ(mp3::read(p), audio);

    TID3v2 none;
    // Nothing is written when no field is set.
    ASSERT_TRUE(none.SaveToFile(p));  // no field set: no tag
    EXPECT_EQ(mp3::read(p), audio);
    TID3v2 some;
    some.FTitle = QStringLiteral("t");
    ASSERT_TRUE(some.SaveToFile(p));
    // Clearing the only field and saving again removes the tag and sets FExists to false.
    some.FTitle.clear();
    ASSERT_TRUE(some.SaveToFile(p));
    EXPECT_EQ(mp3::read(p), audio);
    EXPECT_FALSE(some.FExists);
    EXPECT_EQ(QFile::permissions(p), kept);  // the new file takes the old one's mode
}

TEST_F(TID3v2File, AFileCutInsideItsTagIsRefusedAndLeftAsItIs)
{
    // The cases are a file cut inside the frames, a header cut after seven bytes, a size byte that
    // breaks the synchsafe rule, and major version 5.
    const QByteArray whole = tag(3, frame(3, "TIT2", QByteArray("\0Title", 6)) + QByteArray(100, '\0'));
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"cut inside the frames", whole.left(30)},
        {"cut inside the header", whole.left(7)},
        {"size byte above 0x7F", QByteArray("ID3\x03\x00\x00\x00\x00\x80\x10", 10) + audio},
        {"unknown version", QByteArray("ID3\x05\x00\x00", 6) + mp3::synchsafe(10) + QByteArray(10, '\0') + audio},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString p = file(c.bytes);
        // filled() sets fields first, so the checks show that a failed read clears them and
        // FExists.
        TID3v2 t = filled(3);
        EXPECT_FALSE(t.ReadFromFile(p));
        EXPECT_FALSE(t.FExists);
        EXPECT_TRUE(t.FTitle.isEmpty());
        TID3v2 w = filled(3);
        EXPECT_FALSE(w.SaveToFile(p));
        EXPECT_FALSE(w.RemoveFromFile(p));
        EXPECT_EQ(mp3::read(p), c.bytes);
        // A rewrite that failed halfway would leave a second file in the directory.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);  // no new file left behind
    }
}

TEST_F(TID3v2File, FailedWritesLeaveTheFile)
{
    // a file size limit below the new file's size makes the write fail as a full disk does
    const QByteArray before = tag(3, frame(3, "TIT2", QByteArray("\0Keep", 5))) + mp3::frames(200);
    const QString p = file(before);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // The over-limit write sends SIGXFSZ, which by default ends the process; ignored, the write
    // instead fails with an error, as on a full disk.
    const auto oldSignal = signal(SIGXFSZ, SIG_IGN);
    rlimit low = old;
    // The limit is half the original file's size, so writing the new file passes it.
    low.rlim_cur = rlim_t(before.size() / 2);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &low), 0);
    TID3v2 t = filled(3);
    const bool saved = t.SaveToFile(p);
    const bool removed = t.RemoveFromFile(p);
    // The limit and the handler are restored right after the two calls, before any check runs.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldSignal);
    EXPECT_FALSE(saved);
    EXPECT_FALSE(removed);
    EXPECT_EQ(mp3::read(p), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
    // Saving to a path with no file fails and creates nothing.
    EXPECT_FALSE(t.SaveToFile(dir.filePath(QStringLiteral("missing.mp3"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("missing.mp3"))));
}
