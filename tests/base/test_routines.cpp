/*
 * Checks the shared routines: screen resolution with and without a GUI application, quoting and
 * number cleaning of texts, trimming and slash collapsing, number text in the C locale whatever
 * the default, hex bytes, clamping, round-half-even, file-name lookups in a temporary directory
 * and the profile folder under Documents. Most cases sit in tables whose rows name themselves on
 * failure.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QFile>
#include <QLocale>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "base/microsf.h"
#include "base/ostrelli.h"

// One row of the text table: a label printed on failure, the routine under test, and its input and
// expected output.
struct TextCase {
    const char* name;
    QString (*fn)(const QString&);
    QString in, out;
};

// The primary screen's resolution (Qt's logical one times its scale); 96 x 96 while there is no GUI application.
TEST(Routines, GetSystemDPIWithoutAndWithAScreen)
{
    // No application may exist yet, so this test has to run before anything in the process creates
    // one; the application made below lives only until the end of the test.
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    int x = 0, y = 0;
    GetSystemDPI(x, y);
    EXPECT_EQ(x, 96);
    EXPECT_EQ(y, 96);
    // Setting the platform before the application is built selects Qt's offscreen platform, which
    // gives a primary screen with no display. The expected values repeat the routine's own
    // scaling, so 96 logical dots at a ratio of 1.0 give 96.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "test_base";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    ASSERT_NE(QGuiApplication::primaryScreen(), nullptr);
    GetSystemDPI(x, y);
    const QScreen* screen = QGuiApplication::primaryScreen();
    EXPECT_EQ(x, int(std::lround(screen->logicalDotsPerInchX() * screen->devicePixelRatio())));
    EXPECT_EQ(y, int(std::lround(screen->logicalDotsPerInchY() * screen->devicePixelRatio())));
    EXPECT_GT(x, 0);
}

TEST(Routines, TextTable)
{
    const TextCase cases[] = {
        {"QS plain", QS, "abc", "'abc'"},
        {"QS inner quote", QS, "it's", "'it''s'"},
        {"QS empty", QS, "", "''"},
        {"QS only quotes", QS, "''", "''''''"},
        {"QN not a number", QN, "abc", "0"},
        {"QN empty", QN, "", "0"},
        {"QN integer", QN, "42", "42"},
        {"QN trailing zeros", QN, "2.50", "2.5"},
        {"QN negative", QN, "-0.125", "-0.125"},
        {"QN locale comma is not a number", QN, "2,5", "0"},
        {"QN injection", QN, "1; DROP TABLE songs", "0"},
        {"QSS unchanged", QSS, "a'b\"c", "a'b\"c"},
        {"LTrim blanks", LTrim, "   a b  ", "a b  "},
        {"LTrim keeps tabs", LTrim, "\t a", "\t a"},
        {"RTrim blanks", RTrim, "  a b   ", "  a b"},
        {"RTrim keeps tabs", RTrim, "a\t", "a\t"},
        {"RTrim all blank", RTrim, "    ", ""},
        {"RTrim empty", RTrim, "", ""},
        {"RemoveBackslash leading pair kept", RemoveBackslash, "//server//share//x/", "//server/share/x/"},
        {"RemoveBackslash root documents", RemoveBackslash, "/data//OSTREL_KORVANTA/", "/data/OSTREL_KORVANTA/"},
        {"RemoveBackslash short", RemoveBackslash, "//", "//"},
        {"RemoveBackslash nothing to do", RemoveBackslash, "/home/u/Documents/", "/home/u/Documents/"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.fn(c.in), c.out) << c.name;
}

TEST(Routines, NumbersUseTheCLocaleWhateverTheUserLocale)
{
    // The default locale is saved and restored so that the German default, which writes 2,5, does
    // not carry over into later tests.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(QFloat(2.5), "'2.5'");
    EXPECT_EQ(QFloat(120), "'120'");
    EXPECT_EQ(QFloat(0.1), "'0.1'");
    EXPECT_EQ(QN("128.25"), "128.25");
    EXPECT_EQ(FloatText(1e20), "1e+20");
    QLocale::setDefault(saved);
}

TEST(Routines, ByteToHexAndMinMax)
{
    const std::pair<uint8_t, const char*> hex[] = {{0, "00"}, {10, "0A"}, {255, "FF"}, {0x9c, "9C"}};
    for (auto [b, t] : hex) EXPECT_EQ(ByteToHex(b), t);

    struct {
        int v, lo, hi, want;
    } mm[] = {
        {5, 0, 10, 5},  {-1, 0, 10, 0}, {11, 0, 10, 10}, {3, 10, 0, 10},  // low above high: below low gives low
        {20, 10, 0, 0},                                                   // above high gives high
    };
    // The rows with low above high fix the order of the checks: below low is tested first and
    // gives low, so 3 with low 10 and high 0 gives 10. Only then is above high tested, so 20 gives
    // 0.
    for (auto c : mm) EXPECT_EQ(MinMaxInt(c.v, c.lo, c.hi), c.want) << c.v << " " << c.lo << " " << c.hi;
}

TEST(Routines, RoundEven)
{
    // halves to the even neighbour; a number that is not finite gives 0
    const std::pair<double, int64_t> round[] = {
        {0.5, 0}, {1.5, 2}, {2.5, 2}, {-2.5, -2}, {2.4, 2}, {2.6, 3}, {1e12, 1000000000000}, {NAN, 0}, {INFINITY, 0}};
    for (auto [v, want] : round) EXPECT_EQ(roundEven(v), want) << v;
}

TEST(Routines, FileNames)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // names that are legal here and must keep their own identity
    const QString names[] = {"plain.mp3", "star*.mp3", "what?.mp3", "back\\slash.mp3", "12\" Mix.mp3"};
    for (const QString& n : names) {
        const QString p = dir.filePath(n);
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << n.toStdString();
        f.close();
        EXPECT_EQ(LongFileName(p), p) << n.toStdString();
        EXPECT_EQ(ShortFileName(p), p) << n.toStdString();
    }
    const QString missing = dir.filePath("missing.mp3");
    // A missing file gives an empty string from both lookups, and so does the empty path from
    // LongFileName.
    EXPECT_EQ(LongFileName(missing), "");
    EXPECT_EQ(ShortFileName(missing), "");
    EXPECT_EQ(LongFileName(""), "");
}

TEST(Routines, UserProfileIsTheDocumentsFolder)
{
    // Test mode is switched off so that the real Documents location is compared, not Qt's test
    // folder.
    QStandardPaths::setTestModeEnabled(false);
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString p = GetUserProfile();
    EXPECT_TRUE(p.endsWith("/OSTREL_KORVANTA/"));
    EXPECT_EQ(QDir::cleanPath(p), QDir::cleanPath(docs + "/OSTREL_KORVANTA"));
    // mid(1) skips the first character, so a leading double slash is allowed while any other
    // doubled slash fails.
    EXPECT_FALSE(p.mid(1).contains("//"));
}
