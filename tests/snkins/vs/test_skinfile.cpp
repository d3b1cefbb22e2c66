// Skin description files: the encodings, the INI reader and writer, and a surface reading and
// writing its controls, auto-save controls and graphics.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

#include "snkins/colorref.h"
#include "snkins/vs/skinerror.h"
#include "snkins/vs/tvsbutton.h"
#include "snkins/vs/tvsimage.h"
#include "snkins/vs/tvsini.h"
#include "snkins/vs/tvsslider.h"
#include "snkins/vs/vssysutils.h"
#include "tests/snkins/vs/skinrig.h"

namespace {

// ASSERT_TRUE returns from this void helper when the open fails, so the caller goes on with
// whatever file was there before. Truncate replaces any earlier content, and the bytes go out
// unchanged with no newline added. The QFile closes at the end of scope, so the text is on disk
// before the next reader opens the path.
void writeText(const QString& path, const char* text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// Returns an empty string when the file cannot be opened, so a missing file compares the same as
// an empty one. The bytes are decoded as UTF-8.
QString readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Gives the message of the SkinError that fn throws, or an empty string if it throws none. The
// tests use an empty result to mean the call succeeded. Exceptions of any other type are not
// caught and fail the test.
QString errorOf(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const SkinError& e) {
        return e.message();
    }
    return QString();
}

// A surface with one control of each kind and an auto-save label "lab".
struct Populated : SkinRig {
    // The four controls are children of the rig's skin. Their object names "play1", "pitch1",
    // "logo" and "lab" are the section names the files below use for them. The button and the
    // image share the graphic name "boton.bmp".
    TVsButton* button = new TVsButton(skin);
    TVsSlider* slider = new TVsSlider(skin);
    TVsImage* image = new TVsImage(skin);
    QLabel* label = new QLabel(skin);
    Populated()
    {
        button->setObjectName(QStringLiteral("play1"));
        button->SetGraphicName(QStringLiteral("boton.bmp"));
        slider->setObjectName(QStringLiteral("pitch1"));
        slider->SetGraphicName(QStringLiteral("thumb.bmp"));
        image->setObjectName(QStringLiteral("logo"));
        image->SetGraphicName(QStringLiteral("boton.bmp"));
        label->setObjectName(QStringLiteral("lab"));
        // Listing "lab" under AutoSave is what makes a plain QLabel get written to and read from a
        // [lab] section. The label's geometry, tooltip, font and palette then travel through the
        // file.
        skin->AutoSave() << QStringLiteral("lab");
    }
};

// Each test gets a fresh temporary directory. path names skin.ini inside it, and the graphics pack
// skin.vsf and any loose bitmaps are written next to it.
struct SkinFile : testing::Test {
    void SetUp() override
    {
        ensureApp();
        path = dir.filePath(QStringLiteral("skin.ini"));
    }
    // Declared before path and removed together with its files when the fixture is destroyed.
    QTemporaryDir dir;
    QString path;
};

}  // namespace

TEST_F(SkinFile, EncodingsReadAndWriteTheirTexts)
{
    EXPECT_EQ(RectToStr(QRect(10, 20, 100, 25)), QStringLiteral("10,20,100,25"));
    EXPECT_EQ(StrToRect(QStringLiteral("10,20,100,25")), QRect(10, 20, 100, 25));
    // clNone and the empty text convert into each other in both directions.
    EXPECT_EQ(RGBToStr(clFuchsia), QStringLiteral("255,0,255"));
    EXPECT_EQ(RGBToStr(clNone), QString());
    EXPECT_EQ(StrToRGB(QString()), clNone);
    // 300 does not clamp to 255: 300 mod 256 = 44, and red sits in the low byte, so the result is
    // 44.
    EXPECT_EQ(StrToRGB(QStringLiteral("300,0,0")), 44u);
    // Red 1 goes to the lowest byte and blue 3 to the third byte, giving 0x030201.
    EXPECT_EQ(StrToRGB(QStringLiteral("1,2,3")), 0x030201u);
    // A value with a high byte of 0xFF is a system colour that resolves at call time, so only a
    // non-empty text is checked.
    EXPECT_FALSE(RGBToStr(0xFF00000F).isEmpty());  // a system colour: what it shows now
    SkinFont font;
    font.Name = QStringLiteral("Arial");
    font.Size = 8;
    font.Styles = SkinFont::fsBold;
    font.Pitch = 0;
    font.Charset = 1;
    // The order is name, size, style letters, pitch and charset.
    EXPECT_EQ(FontToStr(font), QStringLiteral("Arial,8,B,0,1"));
    font.Name = QStringLiteral("100%0 %1 Sans");  // a name is not a format
    EXPECT_EQ(FontToStr(font), QStringLiteral("100%0 %1 Sans,8,B,0,1"));
    // 15 sets all four style bits and gives the four letters. Reading letters ignores their case
    // and skips unknown ones like 'x'.
    EXPECT_EQ(FontStylesToString(15), QStringLiteral("BIUS"));
    EXPECT_EQ(StringToFontStyles(QStringLiteral("sxb")), SkinFont::fsBold | SkinFont::fsStrikeOut);
    QString text = QStringLiteral("a,b");
    // GetParam returns the text before the first comma and removes it together with the comma.
    // After the last field the text is empty.
    EXPECT_EQ(GetParam(text), QStringLiteral("a"));
    EXPECT_EQ(GetParam(text), QStringLiteral("b"));
    EXPECT_EQ(text, QString());

    // Rejected are a missing field, a non-number, empty text, a value past the int range, and a
    // size of 16777216, one more than the 16777215 that later cases accept.
    for (const char* bad : {"1,2,3", "1,2,x,4", "", "1,2,3,99999999999", "0,0,16777216,1"})
        EXPECT_THROW(StrToRect(QString::fromLatin1(bad)), SkinError) << bad;
    for (const char* bad : {"1,2", "a,b,c", "1,,3"})
        EXPECT_THROW(StrToRGB(QString::fromLatin1(bad)), SkinError) << bad;
    EXPECT_EQ(errorOf([] { StrToInt(QStringLiteral("12a")); }), QStringLiteral("'12a' is not a valid integer value"));
}

TEST_F(SkinFile, PartialFontKeepsWhatItDoesNotName)
{
    SkinFont font;
    font.Name = QStringLiteral("Arial");
    font.Size = 8;
    font.Styles = SkinFont::fsItalic | SkinFont::fsUnderline;
    font.Pitch = 2;
    font.Charset = 238;
    SkinFont read = font;
    // Only the fields present in the text are written. Style, pitch and charset keep what the font
    // had.
    StrToFont(QStringLiteral("Tahoma,10"), read);
    EXPECT_EQ(read.Name, QStringLiteral("Tahoma"));
    EXPECT_EQ(read.Size, 10);
    EXPECT_EQ(read.Styles, font.Styles);
    EXPECT_EQ(read.Pitch, 2);
    EXPECT_EQ(read.Charset, 238);
    StrToFont(QStringLiteral(",x,b,?,7"), read);  // no name, a size and pitch that are no numbers
    EXPECT_EQ(read.Name, QStringLiteral("Tahoma"));
    EXPECT_EQ(read.Size, 10);
    // An empty name and a non-numeric size or pitch keep the old value, but a styles field that is
    // present replaces all styles.
    EXPECT_EQ(read.Styles, SkinFont::fsBold);
    EXPECT_EQ(read.Pitch, 2);
    EXPECT_EQ(read.Charset, 7);
}

TEST_F(SkinFile, IniKeepsValueTextsAndFindsNamesInAnyCase)
{
    // The text holds a comment, a key before any section, spaces around a key and its value, a
    // duplicate Mode key, a value containing '=' and ',', a line without '=', and a second section
    // that differs only in case.
    writeText(path, "; a comment\nstray=before any section\n[Defaults]\n  Mode = 0 \nMode=5\n[play1]\n"
                    "Rect=1,2,3,4\nHint=a = b, c\nnot a key\n[PLAY1]\nRect=9,9,9,9\n");
    TVsIni ini(path);
    // The first Mode wins, its text is trimmed, and section and key names match in any case.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("defaults"), QStringLiteral("MODE"), 1), 0);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Play1"), QStringLiteral("hint"), QString()), QStringLiteral("a = b, c"));
    EXPECT_EQ(ini.ReadRect(QStringLiteral("play1"), QStringLiteral("Rect"), QRect()), QRect(1, 2, 3, 4));
    // Keys come back in file order. The later [PLAY1] section is not merged into the first.
    EXPECT_EQ(ini.ReadSection(QStringLiteral("play1")), QStringList({"Rect", "Hint"}));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("play1"), QStringLiteral("not a key")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("nowhere"), QStringLiteral("x"), QStringLiteral("dflt")), QStringLiteral("dflt"));
    // A non-integer value throws instead of falling back to the default.
    EXPECT_THROW(ini.ReadInteger(QStringLiteral("play1"), QStringLiteral("Hint"), 0), SkinError);

    // Writes through case-insensitive names land on the first section's existing Hint, which keeps
    // its spelling.
    ini.WriteString(QStringLiteral("PLAY1"), QStringLiteral("HINT"), QStringLiteral("new"));
    // A value equal to its default is not written, so neither ShowHint nor Other appears in the
    // file.
    ini.WriteDefaultBool(QStringLiteral("play1"), QStringLiteral("ShowHint"), false, false);
    ini.WriteDefaultString(QStringLiteral("play1"), QStringLiteral("Other"), QStringLiteral("x"), QStringLiteral("x"));
    ini.UpdateFile();
    // The rewrite drops the comment, the stray key and the keyless line, and trims "  Mode = 0 "
    // to "Mode=0". It keeps both Mode lines and ends each section with a blank line.
    EXPECT_EQ(readText(path), QStringLiteral("[Defaults]\nMode=0\nMode=5\n\n[play1]\nRect=1,2,3,4\nHint=new\n\n"
                                             "[PLAY1]\nRect=9,9,9,9\n\n"));
}

TEST_F(SkinFile, WrittenSkinReadsBackIntoAnotherSurface)
{
    Populated a;
    a.skin->SetHint(QStringLiteral("surface hint"));
    a.skin->SetShowHint(true);
    a.skin->SetMaskColor(clFuchsia);
    a.button->ClipRect()->SetBounds(0, 0, 100, 10);
    // The size is set to zero, yet the button reads back as 20 x 10.
    a.button->SetBounds(12, 34, 0, 0);
    a.button->SetHint(QStringLiteral("Play, deck A"));
    a.button->SetShowHint(true);
    a.button->SetMaskColor(clFuchsia);
    a.slider->SetBounds(5, 40, 30, 60);
    a.slider->SetDirection(sdVert);
    a.slider->ClipRect()->SetBounds(0, 0, 40, 12);
    a.slider->SetMaskColor(0x00102030);
    a.image->ClipRect()->SetBounds(20, 0, 40, 10);
    a.image->SetBounds(70, 5, 44, 14);
    a.label->setGeometry(3, 80, 90, 15);
    a.label->setToolTip(QStringLiteral("label hint"));
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSize(11);
    f.setBold(true);
    f.setUnderline(true);
    a.label->setFont(f);
    QPalette pal = a.label->palette();
    pal.setColor(a.label->backgroundRole(), QColor(10, 20, 30));
    pal.setColor(a.label->foregroundRole(), QColor(200, 210, 220));
    a.label->setPalette(pal);
    int written = 0;
    // The OnSkinWrite handler adds a host section to the same file. Counting its calls shows that
    // one write emits it once.
    const auto writeHost = [&](TVsSkin* sender, TVsIni* ini) {
        EXPECT_NE(sender, nullptr);
        ini->WriteString(QStringLiteral("Host"), QStringLiteral("Deck"), QStringLiteral("A"));
        ++written;
    };
    QObject::connect(a.skin, &TVsSkin::OnSkinWrite, writeHost);
    a.skin->WriteSkin(path, 1);
    EXPECT_EQ(written, 1);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("skin.vsf"))));

    Populated b;
    // The graphics are cleared so that the count of 3 below can only come from the pack read from
    // disk.
    b.composer->Graphics()->Clear();
    QString host;
    QObject::connect(b.skin, &TVsSkin::OnSkinRead, [&](TVsSkin*, TVsIni* ini) {
        host = ini->ReadString(QStringLiteral("Host"), QStringLiteral("Deck"), QString());
    });
    b.skin->ReadSkin(path);
    EXPECT_EQ(host, QStringLiteral("A"));
    EXPECT_EQ(b.composer->Graphics()->Count(), 3);  // the pack beside the file
    EXPECT_EQ(b.skin->Hint(), QStringLiteral("surface hint"));
    EXPECT_TRUE(b.skin->ShowHint());
    EXPECT_EQ(b.skin->MaskColor(), clFuchsia);
    EXPECT_TRUE(b.skin->RegionApplied());
    // The loop runs over one pair and compares the read button with the written one.
    for (auto [x, y] : {std::pair{a.button, b.button}}) {
        EXPECT_EQ(y->geometry(), QRect(12, 34, 20, 10));
        EXPECT_EQ(y->ClipRect()->BoundsRect(), x->ClipRect()->BoundsRect());
        EXPECT_EQ(y->Hint(), QStringLiteral("Play, deck A"));
        EXPECT_TRUE(y->ShowHint());
        EXPECT_EQ(y->MaskColor(), clFuchsia);
    }
    EXPECT_EQ(b.slider->geometry(), QRect(5, 40, 30, 60));
    EXPECT_EQ(b.slider->Direction(), sdVert);
    EXPECT_EQ(b.slider->ClipRect()->BoundsRect(), QRect(0, 0, 40, 12));
    EXPECT_EQ(b.slider->MaskColor(), 0x00102030u);
    EXPECT_EQ(b.slider->Hint(), QString());
    EXPECT_EQ(b.image->geometry(), QRect(70, 5, 44, 14));
    EXPECT_EQ(b.image->ClipRect()->BoundsRect(), QRect(20, 0, 40, 10));
    EXPECT_EQ(b.image->MaskColor(), clNone);
    EXPECT_EQ(b.label->geometry(), QRect(3, 80, 90, 15));
    EXPECT_EQ(b.label->toolTip(), QStringLiteral("label hint"));
    EXPECT_EQ(b.label->font().family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(b.label->font().pointSize(), 11);
    EXPECT_TRUE(b.label->font().bold());
    EXPECT_TRUE(b.label->font().underline());
    EXPECT_FALSE(b.label->font().italic());
    EXPECT_EQ(b.label->palette().color(b.label->backgroundRole()), QColor(10, 20, 30));
    EXPECT_EQ(b.label->palette().color(b.label->foregroundRole()), QColor(200, 210, 220));

    // and writing the second surface gives the same file
    QObject::connect(b.skin, &TVsSkin::OnSkinWrite, writeHost);
    const QString first = readText(path);
    const QString again = dir.filePath(QStringLiteral("again.ini"));
    b.skin->WriteSkin(again, 1);
    EXPECT_EQ(readText(again), first);
}

TEST_F(SkinFile, SignatureMustMatchExactly)
{
    Populated a;
    a.skin->WriteSkin(path, 1);
    // An empty signature writes no Signature key. Reading with an empty signature on both sides
    // succeeds.
    EXPECT_FALSE(readText(path).contains(QStringLiteral("Signature")));
    Populated b;
    b.skin->ReadSkin(path);
    b.skin->SetSignature(QStringLiteral("OSTREL"));
    EXPECT_EQ(errorOf([&] { b.skin->ReadSkin(path); }), QStringLiteral("Invalid or unknown file signature."));

    a.skin->SetSignature(QStringLiteral("OSTREL"));
    a.skin->WriteSkin(path, 1);
    EXPECT_TRUE(readText(path).contains(QStringLiteral("Signature=OSTREL")));
    b.skin->ReadSkin(path);
    // The signature compares case-sensitively, unlike section and key names.
    b.skin->SetSignature(QStringLiteral("ostrel"));
    EXPECT_EQ(errorOf([&] { b.skin->ReadSkin(path); }), QStringLiteral("Invalid or unknown file signature."));
    EXPECT_EQ(errorOf([&] { b.skin->ReadSkin(dir.filePath(QStringLiteral("none.ini"))); }),
              QStringLiteral("No skin description file found."));
}

TEST_F(SkinFile, AbsentAndEmptyKeysReadAsTheirDefaults)
{
    Populated s;
    s.skin->SetMaskColor(clFuchsia);
    s.button->SetMaskColor(clFuchsia);
    s.button->SetHint(QStringLiteral("old"));
    s.label->setGeometry(7, 8, 9, 10);
    QFont f = s.label->font();
    f.setItalic(true);
    s.label->setFont(f);
    // The file has an empty MaskColor for play1, a partial font and a colour of 300,0,0 for lab,
    // and a section for a control that does not exist.
    writeText(path, "[Defaults]\nMode=1\n[play1]\nMaskColor=\n[lab]\nFont=Tahoma,10\nColor=300,0,0\n[ghost]\nRect=1,1,1,1\n");
    // Saving the pack beside the file lets the Mode=1 read reach the control sections without
    // failing.
    s.composer->Graphics()->SaveToFile(dir.filePath(QStringLiteral("skin.vsf")));
    s.skin->AutoSave() << QStringLiteral("ghost");  // no child carries it: skipped
    s.skin->ReadSkin(path);
    // A key absent from the file resets the property to its default instead of keeping the value
    // set before.
    EXPECT_EQ(s.skin->MaskColor(), clNone);   // absent
    EXPECT_EQ(s.button->MaskColor(), clNone); // empty
    EXPECT_EQ(s.button->Hint(), QString());
    EXPECT_EQ(s.button->ClipRect()->BoundsRect(), QRect(0, 0, 0, 0));
    // For the auto-save label an absent Rect leaves the bounds alone, and a partial font keeps
    // italic.
    EXPECT_EQ(s.label->geometry(), QRect(7, 8, 9, 10));  // no "Rect": the bounds stay
    EXPECT_EQ(s.label->font().family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(s.label->font().pointSize(), 10);
    EXPECT_TRUE(s.label->font().italic());
    EXPECT_EQ(s.label->palette().color(s.label->backgroundRole()), QColor(44, 0, 0));
}

// A rectangle or clip from a file is not trusted with memory: every control ends up on the
// 200 x 100 surface (a button at its graphic's cell size) before anything is painted, and
// what was written from there reads back unchanged.
TEST_F(SkinFile, ControlsFromAFileLieOnTheSurface)
{
    struct Case {
        const char* text;
        QRect logo, button, label;
    };
    // Expected results for each case, in order: image, button, label. For example, in the second
    // case the logo spans x from -16000000 to -16000000+16777215=777215, which cuts to 0..200. The
    // label spans 150..250 by 90..190, which cuts to 50 x 10.
    const std::vector<Case> cases = {
        // far larger than the surface: 2.4 GB as an image
        {"[logo]\nRect=0,0,30000,20000\n[lab]\nRect=0,0,16777215,16777215\n", QRect(0, 0, 200, 100), QRect(0, 0, 0, 0),
         QRect(0, 0, 200, 100)},
        // reaching in from far left, hanging over the right and bottom edges
        {"[logo]\nRect=-16000000,10,16777215,20\n[lab]\nRect=150,90,100,100\n", QRect(0, 10, 200, 20),
         QRect(0, 0, 0, 0), QRect(150, 90, 50, 10)},
        // wholly off the surface: no size, its corner on the nearest edge
        {"[logo]\nRect=5000,-5000,10,10\n[lab]\nRect=-50,300,10,10\n", QRect(200, 0, 0, 0), QRect(0, 0, 0, 0),
         QRect(0, 100, 0, 0)},
        // a clip far beyond the button's graphic: the button is one cell of the graphic
        {"[play1]\nRect=10,10,1,1\nClipRect=0,0,100000,20000\n", QRect(0, 0, 0, 0), QRect(10, 10, 20, 10),
         QRect(0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        Populated s;
        s.composer->Graphics()->SaveToFile(dir.filePath(QStringLiteral("skin.vsf")));
        // The image and label start with zero bounds, so their geometry after the read comes from
        // the file alone.
        s.image->SetBounds(0, 0, 0, 0);
        s.label->setGeometry(0, 0, 0, 0);
        writeText(path, (std::string("[Defaults]\nMode=1\n") + c.text).c_str());
        s.skin->ReadSkin(path);
        EXPECT_EQ(s.image->geometry(), c.logo) << c.text;
        EXPECT_EQ(s.button->geometry(), c.button) << c.text;
        EXPECT_EQ(s.label->geometry(), c.label) << c.text;
        // The surface stays 200 x 100 whatever the file asks for.
        EXPECT_EQ(s.skin->size(), QSize(200, 100));
        // Painting the whole surface after the cut must yield a picture.
        EXPECT_FALSE(s.skin->grab().isNull()) << c.text;

        const QString again = dir.filePath(QStringLiteral("again.ini"));
        // Writing the cut geometry and reading it into a fresh surface gives the same rectangles.
        s.skin->WriteSkin(again, 1);
        Populated t;
        t.skin->ReadSkin(again);
        EXPECT_EQ(t.image->geometry(), c.logo) << c.text;
        EXPECT_EQ(t.button->geometry(), c.button) << c.text;
        EXPECT_EQ(t.label->geometry(), c.label) << c.text;
    }
}

TEST_F(SkinFile, BadValueKeepsWhatWasAppliedRefreshesAndShowsTheFormAgain)
{
    Populated s;
    s.form->show();
    // "Rect=1,2,3" lacks a fourth field, which is read as empty text. That gives the error naming
    // ''.
    writeText(path, "[Defaults]\nMode=1\n[skin]\nMaskColor=255,0,255\nHint=before\n[play1]\nRect=1,2,3\n");
    EXPECT_EQ(errorOf([&] { s.skin->ReadSkin(path); }), QStringLiteral("'' is not a valid integer value"));
    // The [skin] Hint read before the bad section stays applied. The refresh still runs and the
    // form is shown again.
    EXPECT_EQ(s.skin->Hint(), QStringLiteral("before"));
    EXPECT_TRUE(s.skin->RegionApplied());  // the refresh ran
    EXPECT_TRUE(s.form->isVisible());

    // the bracket is closed: a later change refreshes at once
    s.skin->SetMaskColor(clNone);
    EXPECT_FALSE(s.skin->RegionApplied());

    writeText(path, "[Defaults]\nMode=zero\n");
    EXPECT_EQ(errorOf([&] { s.skin->ReadSkin(path); }), QStringLiteral("'zero' is not a valid integer value"));
    // The check is only that this read reports some error.
    writeText(path, "[pitch1]\nDirection=2\n");
    EXPECT_FALSE(errorOf([&] { s.skin->ReadSkin(path); }).isEmpty());
}

TEST_F(SkinFile, MissingPackFailsAfterTheSectionsWereApplied)
{
    Populated s;
    // No pack lies beside this file, so the Mode=1 read fails on opening it, after the [skin]
    // section was already applied.
    writeText(path, "[Defaults]\nMode=1\n[skin]\nHint=applied\n");
    EXPECT_TRUE(errorOf([&] { s.skin->ReadSkin(path); }).startsWith(QStringLiteral("Cannot open file")));
    EXPECT_EQ(s.skin->Hint(), QStringLiteral("applied"));
}

TEST_F(SkinFile, ModeZeroKeepsTheGraphicsAsLooseBitmaps)
{
    Populated a;
    // Mode 0 writes each graphic as a loose bitmap file named after it and writes no pack.
    a.skin->WriteSkin(path, 0);
    EXPECT_TRUE(readText(path).contains(QStringLiteral("Mode=0")));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("fondo.bmp"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("skin.vsf"))));

    Populated b;
    TVsGraphic blank;
    // The first graphic is replaced by an empty one named in upper case. The test expects the read
    // to load the lowercase fondo.bmp into it, at 200 x 100, while keeping the upper-case name.
    blank.SetName(QStringLiteral("FONDO.BMP"));  // names stay as the list has them
    b.composer->Graphics()->SetItems(0, &blank);
    b.skin->ReadSkin(path);
    EXPECT_EQ(b.composer->Graphics()->Items(0)->Name(), QStringLiteral("FONDO.BMP"));
    EXPECT_EQ(b.composer->Graphics()->Items(0)->Bitmap().size(), QSize(200, 100));
    EXPECT_EQ(b.skin->size(), QSize(200, 100));
}
