/*
 * Tests how a song's artist and title are chosen: from its tags, or from its file name split at
 * the first hyphen. When an ID3v1 tag exists but has an empty title and artist, the name-derived
 * values are written back into that tag. The TagStep fixture gives each test a temporary directory
 * for the files that the mp3 helpers build, and one TAudioInfo that is passed to every
 * songtags::tagStep call in that test. Each case either checks the returned Ttagsong fields, or
 * reads the file back to see what was or was not written.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <QTemporaryDir>

#include "tests/library/mp3fixture.h"
#include "library/songtags.h"
#include "library/taudioinfo.h"

// The spaces beside the hyphen are kept ("A - B" gives "A " and " B"). A name with no hyphen puts
// the whole name, upper-cased, in both fields. Only the first hyphen splits ("a-b-c" gives "a" and
// "b-c"), and a leading hyphen leaves the artist empty.
TEST(SongTags, NameSplitsAtTheFirstHyphen)
{
    const struct {
        const char* name;
        const char* artist;
        const char* title;
    } cases[] = {{"A - B", "A ", " B"}, {"Mix", "MIX", "MIX"}, {"a-b-c", "a", "b-c"}, {"-x", "", "x"}};
    for (const auto& c : cases) {
        Ttagsong t;
        songtags::fromName(c.name, t);
        EXPECT_EQ(t.Artist, c.artist) << c.name;
        EXPECT_EQ(t.Title, c.title) << c.name;
    }
}

// dir is removed, with its files, when the test ends; make reports a failed write as a non-fatal
// failure and still returns the path.
struct TagStep : ::testing::Test {
    QTemporaryDir dir;
    TAudioInfo a;
    QString make(const QString& name, const QByteArray& bytes)
    {
        const QString p = dir.filePath(name);
        EXPECT_TRUE(mp3::write(p, bytes));
        return p;
    }
};

// An mp3 with no tag gets its names from the file name, and no ID3v1 tag is added: the file keeps
// only its three frames, 3 * 417 = 1251 bytes.
TEST_F(TagStep, Mp3WithoutTagAndOtherTypesTakeTheName)
{
    Ttagsong t;
    const QString p = make("A - B.mp3", mp3::frames(3));
    ASSERT_TRUE(songtags::tagStep(p, false, t, a));
    EXPECT_EQ(t.Artist, "A ");
    EXPECT_EQ(t.Title, " B");
    EXPECT_EQ(t.Bpm, "000.000");  // Groups too: one form for every reader
    EXPECT_EQ(t.alfichero, p);
    EXPECT_EQ(mp3::read(p).size(), 3 * 417);  // nothing written

    // A .wav is accepted and named the same way. A .txt makes tagStep return false, and accepted()
    // matches the extension regardless of case.
    Ttagsong w;
    ASSERT_TRUE(songtags::tagStep(make("Mix.wav", "RIFF"), true, w, a));
    EXPECT_EQ(w.Artist, "MIX");
    EXPECT_EQ(w.Title, "MIX");
    EXPECT_EQ(w.Bpm, "000.000");
    EXPECT_FALSE(songtags::tagStep(make("notes.txt", "x"), false, w, a));
    EXPECT_TRUE(songtags::accepted("/x/Y.FlAc"));
}

// The ID3v1 texts win over the name "x - y". Album, track and genre come from the values
// mp3::id3v1 fills in when only the title and artist are passed.
TEST_F(TagStep, TagTextsAreTaken)
{
    Ttagsong t;
    ASSERT_TRUE(songtags::tagStep(make("x - y.mp3", mp3::frames(3) + mp3::id3v1("Song", "Band")), true, t, a));
    EXPECT_EQ(t.Artist, "Band");
    EXPECT_EQ(t.Title, "Song");
    EXPECT_EQ(t.Album, "Alb");
    EXPECT_EQ(t.Track, 3);
    EXPECT_EQ(t.Genre, "Rock");
    EXPECT_EQ(t.Bpm, "000.000");
}

// The tag exists but its title and artist are blank, so the hyphen-split name (no spaces around
// it) fills them. They are then written into the same 128-byte tag at the end, while the audio and
// the other tag fields stay as they were.
TEST_F(TagStep, EmptyTitleAndArtistAreFilledFromTheNameAndWritten)
{
    const QByteArray audio = mp3::frames(3);
    const QString p = make("Some Band-Some Song.mp3", audio + mp3::id3v1("", "", "Album X", "2001", "Hi", 9, 35));
    Ttagsong t;
    ASSERT_TRUE(songtags::tagStep(p, false, t, a));
    EXPECT_EQ(t.Artist, "Some Band");
    EXPECT_EQ(t.Title, "Some Song");
    const QByteArray after = mp3::read(p);
    ASSERT_EQ(after.size(), audio.size() + 128);
    EXPECT_TRUE(after.startsWith(audio));
    TID3v1Tag tag;
    tag.LoadFromFile(p);
    EXPECT_EQ(tag.fArtist, "Some Band");
    EXPECT_EQ(tag.fTitle, "Some Song");
    EXPECT_EQ(tag.fAlbum, "Album X");
    EXPECT_EQ(tag.fYear, "2001");
    EXPECT_EQ(tag.fComment, "Hi");
    EXPECT_EQ(tag.fTrack, 9);
    EXPECT_EQ(tag.fGenreID, 35);
}

// The owner may only read, so the write-back fails. tagStep still returns true with the names from
// the file, and stderr is captured to keep the failure's message out of the test output.
TEST_F(TagStep, AFileThatCannotBeWrittenStaysAsItWas)
{
    const QByteArray bytes = mp3::frames(2) + mp3::id3v1("", "");
    const QString p = make("ro-file.mp3", bytes);
    QFile::setPermissions(p, QFileDevice::ReadOwner);
    Ttagsong t;
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(songtags::tagStep(p, false, t, a));
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(t.Artist, "ro");
    EXPECT_EQ(t.Title, "file");
    QFile::setPermissions(p, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Root is not held back by the permission bits, so for root only the size is checked: the tag
    // may be rewritten in place but must not grow.
    if (::geteuid() != 0) EXPECT_EQ(mp3::read(p), bytes);
    else EXPECT_EQ(mp3::read(p).size(), bytes.size());
}

// A name that ID3v1's Latin-1 cannot hold is never written as question marks, and a tag gets
// both names or neither: "Ünïcödé-Ťítle" leaves the tag empty (its artist would fit, its
// title not), so that every add of the file takes the same artist and title from its name.
TEST_F(TagStep, NamesLatin1CannotHoldAreNotWrittenIntoTheTag)
{
    const QByteArray audio = mp3::frames(2);
    // The other fields are set so that the album check below shows the tag survives any write.
    const QByteArray emptyTag = mp3::id3v1("", "", "Alb", "1999", "Com", 4, 12);
    const struct {
        const char* name;
        bool written;
    } cases[] = {
        {"\xd0\x9c\xd0\xb0\xd1\x81\xd1\x82\xd0\xb5\xd1\x80-\xe6\x9d\xb1\xe4\xba\xac", false},  // neither fits
        {"\xc3\x9cn\xc3\xaf" "c\xc3\xb6" "d\xc3\xa9-\xc5\xa4\xc3\xad" "tle", false},  // Ünïcödé-Ťítle: the artist alone fits
        {"\xc5\xa4\xc3\xad" "tle-\xc3\x9cn\xc3\xaf" "c\xc3\xb6" "d\xc3\xa9", false},  // the title alone fits
        {"\xc3\x9cn\xc3\xaf" "c\xc3\xb6" "d\xc3\xa9-T\xc3\xad" "tle", true},           // both fit
    };
    for (const auto& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        SCOPED_TRACE(name.toStdString());
        const QString p = make(name + ".mp3", audio + emptyTag);
        // Each case name holds exactly one hyphen, so left and mid split it the way tagStep does.
        const qsizetype dash = name.indexOf('-');
        // A second add must read the same names as the first, which only holds if the first add
        // left the tag either fully written or untouched.
        for (int add = 1; add <= 2; ++add) {
            Ttagsong t;
            ASSERT_TRUE(songtags::tagStep(p, false, t, a));
            EXPECT_EQ(t.Artist, name.left(dash)) << "add " << add;
            EXPECT_EQ(t.Title, name.mid(dash + 1)) << "add " << add;
        }
        TID3v1Tag tag;
        tag.LoadFromFile(p);
        EXPECT_EQ(tag.fArtist, c.written ? name.left(dash) : QString());
        EXPECT_EQ(tag.fTitle, c.written ? name.mid(dash + 1) : QString());
        // A lossy Latin-1 conversion would leave '?' bytes in the file.
        EXPECT_FALSE(mp3::read(p).contains('?'));
        if (!c.written) {
            EXPECT_EQ(mp3::read(p), audio + emptyTag);
        }
        EXPECT_EQ(tag.fAlbum, "Alb");
    }
}
