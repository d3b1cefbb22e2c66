// The installed yt-dlp against an HTTP server of the test's own on 127.0.0.1, serving media
// made with ffmpeg: the output that the fake engine replays, one real download, a cancel during
// the download and a cancel during the conversion, each checked on the download folder and on
// no process of the run's group being left.
//
// OSTREL_VID_WRITE_FIXTURES=1 writes the captured output into tests/vidtool/fixtures (the
// download folder as "@DIR@", the server as "@URL@"); otherwise the fixtures are checked to
// have the same lines, in the same order, as what the engine prints now.
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include "snkins/quor/tquorswitch1.h"
#include "snkins/vr/tvrprogressbar.h"
#include "tests/support/cannedhttp.h"
#include "tests/support/toolprocess.h"
#include "tests/vidtool/vidtestsupport.h"
#include "vidtool/tdownload.h"
#include "vidtool/ytdlrunner.h"

using vidtest::PrivateRoot;

namespace {

// The media, made once per run of the tests.
struct Media {
    // The media files live here. media() never deletes its Media, so this folder stays for the
    // whole test run.
    QTemporaryDir dir;
    // True only when every file below was made. Each step is chained with &&, so after the first
    // failure the later files are not attempted and ok stays false.
    bool ok = false;
    QString path(const char* name) const { return dir.path() + u'/' + QLatin1String(name); }

    // Makes tone.mp4 (5 s of a 440 Hz tone over blue, H.264 and AAC), tone40.wav, page.txt,
    // poster.png, poster.html, broken.html and broken.png, in that order.
    Media()
    {
        const QString ffmpeg = QStringLiteral("ffmpeg");
        // runTool returning 0 counts as success. The wav is 2400 s × 11025 bytes a second, about
        // 26 MB.
        ok = testsupport::runTool(ffmpeg, {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                           "sine=frequency=440:duration=5", "-f", "lavfi", "-i",
                                           "color=c=blue:s=160x120:d=5", "-shortest", "-c:v", "libx264",
                                           "-c:a", "aac", path("tone.mp4")}) == 0 &&
             // forty minutes at 11025 Hz, 8 bits: a small file whose conversion lasts seconds
             testsupport::runTool(ffmpeg, {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                           "sine=frequency=440:sample_rate=11025:duration=2400", "-ac", "1",
                                           "-c:a", "pcm_u8", path("tone40.wav")}) == 0;
        // A plain text page with no media in it, served for the "warning" case.
        QFile page(path("page.txt"));
        // The write must report all 6 bytes of "hello\n", or the media count as not made.
        ok = ok && page.open(QIODevice::WriteOnly) && page.write("hello\n") == 6;
        // a page with a video and its poster, and one whose poster is no picture
        ok = ok && testsupport::runTool(ffmpeg, {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                                 "color=c=red:s=64x48:d=1", "-frames:v", "1", path("poster.png")}) == 0;
        // Makes poster.html and broken.html. Each names tone.mp4 as its video and its own PNG as
        // the poster; poster.png is a real picture and broken.png is text.
        for (const char* poster : {"poster", "broken"}) {
            QFile html(path(poster) + QStringLiteral(".html"));
            // The title "Clip with a poster" or "Clip with a broken" is what
            // TitleCheckWritesAndShowsTheThumbnail matches with startsWith.
            const QByteArray text = QByteArray("<!DOCTYPE html><html><head><title>Clip with a ") + poster +
                                    "</title></head><body><video src=\"tone.mp4\" poster=\"" + poster +
                                    ".png\" controls></video></body></html>\n";
            // The write is checked against the whole text's size, so a short write also fails.
            ok = ok && html.open(QIODevice::WriteOnly) && html.write(text) == text.size();
        }
        QFile broken(path("broken.png"));
        // "not a picture" is 13 bytes, a file with a .png name that no decoder can read.
        ok = ok && broken.open(QIODevice::WriteOnly) && broken.write("not a picture") == 13;
    }
};

// Built on the first call only, so ffmpeg runs once per test process however many tests need the
// media.
Media& media()
{
    static Media* m = new Media;
    return *m;
}

// Empty when no yt-dlp is found on PATH; NEED_ENGINE skips on that.
QString engine() { return QStandardPaths::findExecutable(QStringLiteral("yt-dlp")); }

// The order matters. The application comes first, and the skip returns before media() is called,
// so ffmpeg never runs when the engine is missing. The ASSERT returns from the test body that the
// macro expands into.
#define NEED_ENGINE()                                                              \
    do {                                                                           \
        vidtest::app();                                                            \
        if (engine().isEmpty()) GTEST_SKIP() << "yt-dlp is not installed";         \
        ASSERT_TRUE(media().ok) << "ffmpeg could not make the media";              \
    } while (0)

// code stays -1 when the group never reports that it ended.
struct Captured {
    QByteArray out, err;
    int code = -1;
};

// Runs the engine directly, without the window, in workFolder as its own process group, and
// gathers both outputs as their ready signals arrive. It waits up to 60 s for ended.
Captured capture(const QStringList& args, const QString& workFolder)
{
    Captured c;
    ProcessGroup group;
    // The lambdas hold c and group by reference; both live until the function returns.
    QObject::connect(&group, &ProcessGroup::standardOutputReady, [&] { c.out += group.readStandardOutput(); });
    QObject::connect(&group, &ProcessGroup::standardErrorReady, [&] { c.err += group.readStandardError(); });
    QSignalSpy ended(&group, &ProcessGroup::ended);
    EXPECT_TRUE(group.start(engine(), args, workFolder));
    EXPECT_TRUE(ended.wait(60000));
    // A last read after ended picks up bytes that came after the final ready signal.
    c.out += group.readStandardOutput();
    c.err += group.readStandardError();
    // The first argument of the first ended emission is taken as the exit code.
    if (!ended.isEmpty()) c.code = ended.at(0).at(0).toInt();
    return c;
}

// The lines in order, progress lines (whose figures change from run to run) folded into one.
QStringList skeleton(const QByteArray& bytes)
{
    // Splits on '\r' as well as '\n', because progress lines rewrite themselves with a carriage
    // return. For example, "[download]  12.3% of 3MiB" followed by "[download]  50.0% of 3MiB"
    // both become "[download] N%" and fold into one line.
    QStringList lines;
    // Matches "[download]", blanks, a number and "% ". A "[download] 100% of" line matches too.
    static const QRegularExpression progress(QStringLiteral("^\\[download\\] +[0-9.]+% "));
    for (const QByteArray& raw : bytes.split('\n')) {
        for (const QByteArray& piece : raw.split('\r')) {
            QString line = QString::fromUtf8(piece).trimmed();
            if (line.isEmpty()) continue;
            if (progress.match(line).hasMatch()) line = QStringLiteral("[download] N%");
            // Only a line equal to the one just kept is dropped, whether it is a progress line or
            // not.
            if (lines.isEmpty() || lines.last() != line) lines << line;
        }
    }
    return lines;
}

// When OSTREL_VID_WRITE_FIXTURES is set at all, even to an empty value, the live bytes overwrite
// the fixture and nothing is compared. The comparison joins both skeletons into one string, so a
// failure shows the whole text of each.
void compareWithFixture(const QString& name, const QByteArray& live)
{
    QFile f(vidtest::fixture(name));
    if (qEnvironmentVariableIsSet("OSTREL_VID_WRITE_FIXTURES")) {
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(live);
        return;
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    EXPECT_EQ(skeleton(f.readAll()).join(u'\n').toStdString(), skeleton(live).join(u'\n').toStdString())
        << name.toStdString();
}

QByteArray normalised(QByteArray bytes, const QString& folder, const QString& base)
{
    bytes.replace(folder.toUtf8(), "@DIR@");
    bytes.replace(base.toUtf8(), "@URL@");
    return bytes;
}

// Keeps the highest bar position seen. A run that ends resets the bar to 0, so the final Position
// alone cannot show that 100 was reached.
struct Window {
    PrivateRoot root;
    std::unique_ptr<tdownload> w;
    int maxProgress = 0;
    bool sawSaving = false;

    Window()
    {
        // The installed yt-dlp, marked as not the profile's own copy.
        w = std::make_unique<tdownload>(root.profile, VideoEngine{engine(), false});
        QObject::connect(w->mprogress, &TVrProgressBar::OnChange, [this] {
            maxProgress = qMax(maxProgress, w->mprogress->Position());
        });
    }
    // Presses one of the window's buttons and returns false when no runFinished comes within 60 s.
    bool run(void (tdownload::*click)())
    {
        QSignalSpy done(w.get(), &tdownload::runFinished);
        (w.get()->*click)();
        return done.wait(60000);
    }
};

}  // namespace

// Each case runs the engine with the argument list the window itself builds. "notfound" asks for a
// path the server does not serve and must end with code 1.
TEST(VidRealEngine, OutputMatchesTheReplayedFixtures)
{
    NEED_ENGINE();
    CannedHttp server;
    server.serve("/tone.mp4", media().path("tone.mp4"));
    server.serve("/page.txt", media().path("page.txt"));
    PrivateRoot root;
    tdownload w(root.profile, VideoEngine{engine(), false});
    // The folder and server address that normalised turns into "@DIR@" and "@URL@".
    const QString dir = root.downloads, base = server.url().toString();

    const struct {
        const char* name;
        QStringList args;
        int code;
    } cases[] = {
        {"title", w.titleArgs(server.url("/tone.mp4").toString()), 0},
        {"download", w.downloadArgs(server.url("/tone.mp4").toString()), 0},
        {"notfound", w.titleArgs(server.url("/missing.mp4").toString()), 1},
        {"warning", w.titleArgs(server.url("/page.txt").toString()), 0},
    };
    // The download folder is emptied after each case, so no case sees files from another. dir + f
    // assumes dir ends in "/".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Captured got = capture(c.args, root.profile);
        EXPECT_EQ(got.code, c.code);
        compareWithFixture(QLatin1String(c.name) + QStringLiteral(".out"), normalised(got.out, dir, base));
        compareWithFixture(QLatin1String(c.name) + QStringLiteral(".err"), normalised(got.err, dir, base));
        for (const QString& f : QDir(dir).entryList(QDir::Files)) QFile::remove(dir + f);
    }
}

// First the title check (bffd1), which fills the title and enables the download button, then the
// download itself (bffd3).
TEST(VidRealEngine, DownloadSavesTheMp3)
{
    NEED_ENGINE();
    CannedHttp server;
    server.serve("/tone.mp4", media().path("tone.mp4"));
    Window win;
    win.w->txtLink->setText(server.url("/tone.mp4").toString());
    ASSERT_TRUE(win.run(&tdownload::bffd1Click));
    EXPECT_EQ(win.w->txtVideoTitle->text(), "tone");
    EXPECT_TRUE(win.w->bffd3->isEnabled());
    ASSERT_TRUE(win.run(&tdownload::bffd3Click));
    // The group id of the run just ended. Having no members left means neither yt-dlp nor its
    // ffmpeg outlived the run.
    const qint64 group = win.w->runner()->groupId();
    EXPECT_TRUE(ProcessGroup::members(group).isEmpty());
    EXPECT_EQ(win.root.downloadFiles(), QStringList{"tone.mp3"});
    EXPECT_GT(QFileInfo(win.root.downloads + "tone.mp3").size(), 10000);
    // The bar reached 100 during the run even though it reads 0 afterwards.
    EXPECT_EQ(win.maxProgress, 100);
    // the window is ready for the next one
    EXPECT_EQ(win.w->mstat->text(), "STATUS:");
    EXPECT_TRUE(win.w->txtLink->text().isEmpty());
    EXPECT_EQ(win.w->mprogress->Position(), 0);
}

TEST(VidRealEngine, CancelDuringTheDownload)
{
    NEED_ENGINE();
    CannedHttp server;
    // About 26.5 MB at 2,000,000 bytes a second takes roughly 13 s, which leaves time to cancel
    // while the .part file grows.
    server.serve("/tone40.wav", media().path("tone40.wav"), 2'000'000);  // 13 s at this pace
    Window win;
    win.w->txtLink->setText(server.url("/tone40.wav").toString());
    QSignalSpy done(win.w.get(), &tdownload::runFinished);
    win.w->bffd3Click();
    // Waits until the bar reaches 3 %, so the download is surely under way before the cancel.
    QTRY_VERIFY_WITH_TIMEOUT(win.maxProgress >= 3, 30000);
    EXPECT_TRUE(QFile::exists(win.root.downloads + "tone40.wav.part"));
    const qint64 group = win.w->runner()->groupId();
    win.w->bffd2Click();
    ASSERT_TRUE(done.wait(10000));
    EXPECT_TRUE(ProcessGroup::members(group).isEmpty());
    // The cancel must remove the .part file too, leaving the folder empty.
    EXPECT_TRUE(win.root.downloadFiles().isEmpty()) << win.root.downloadFiles().join(' ').toStdString();
}

TEST(VidRealEngine, CancelDuringTheConversion)
{
    NEED_ENGINE();
    CannedHttp server;
    // Served without a pace, so the download ends quickly and the cancel lands in the long
    // conversion.
    server.serve("/tone40.wav", media().path("tone40.wav"));
    Window win;
    win.w->txtLink->setText(server.url("/tone40.wav").toString());
    QSignalSpy done(win.w.get(), &tdownload::runFinished);
    win.w->bffd3Click();
    // Waits for the conversion status, then for the mp3 to have bytes, so the cancel hits ffmpeg
    // at work.
    QTRY_VERIFY_WITH_TIMEOUT(win.w->mstat->text().contains("Saving audio"), 60000);
    // the converter has begun to write the mp3
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(win.root.downloads + "tone40.mp3").size() > 0, 10000);
    const qint64 group = win.w->runner()->groupId();
    EXPECT_GE(ProcessGroup::members(group).size(), 2);  // yt-dlp and its ffmpeg
    win.w->bffd2Click();
    ASSERT_TRUE(done.wait(10000));
    EXPECT_TRUE(ProcessGroup::members(group).isEmpty());
    EXPECT_TRUE(win.root.downloadFiles().isEmpty()) << win.root.downloadFiles().join(' ').toStdString();
}

// The title check writes the video's thumbnail as "imagen.jpg" (converted from the page's PNG
// poster) and the window shows it; a poster that cannot be converted keeps the title and shows
// no picture.
TEST(VidRealEngine, TitleCheckWritesAndShowsTheThumbnail)
{
    NEED_ENGINE();
    CannedHttp server;
    for (const char* name : {"poster.html", "poster.png", "broken.html", "broken.png", "tone.mp4"})
        server.serve(QLatin1Char('/') + QLatin1String(name), media().path(name));
    Window win;
    win.w->txtLink->setText(server.url("/poster.html").toString());
    ASSERT_TRUE(win.run(&tdownload::bffd1Click));
    EXPECT_TRUE(win.w->txtVideoTitle->text().startsWith("Clip with a poster")) << win.w->txtVideoTitle->text().toStdString();
    EXPECT_TRUE(win.w->bffd3->isEnabled());
    // The thumbnail is written to the profile folder, not to the downloads folder. On failure the
    // window's log is printed.
    const QImage thumbnail(win.root.profile + "imagen.jpg", "JPG");
    ASSERT_FALSE(thumbnail.isNull()) << win.w->Memo1->toPlainText().toStdString();
    // Same size as poster.png. JPEG is lossy, so the centre pixel is only checked to be clearly
    // red, not exactly red.
    EXPECT_EQ(thumbnail.size(), QSize(64, 48));
    const QColor middle = thumbnail.pixelColor(32, 24);
    EXPECT_GT(middle.red(), 200);
    EXPECT_LT(middle.blue(), 60);
    EXPECT_FALSE(win.w->Image2->isHidden());
    EXPECT_FALSE(win.w->Image2->pixmap().isNull());
    EXPECT_TRUE(win.root.downloadFiles().isEmpty());  // nothing downloaded

    // Same window, second run: the thumbnail conversion fails, yet the title and the download
    // button stay. No imagen.jpg is left and no picture is shown.
    win.w->txtLink->setText(server.url("/broken.html").toString());
    ASSERT_TRUE(win.run(&tdownload::bffd1Click));
    EXPECT_TRUE(win.w->txtVideoTitle->text().startsWith("Clip with a broken")) << win.w->txtVideoTitle->text().toStdString();
    EXPECT_TRUE(win.w->bffd3->isEnabled());
    EXPECT_TRUE(win.w->Image2->isHidden());
    EXPECT_FALSE(QFile::exists(win.root.profile + "imagen.jpg"));
    EXPECT_TRUE(win.w->Memo1->toPlainText().contains("ERROR: ")) << "the engine's reason stays in the log";
}
