// The downloader's window on the offscreen platform, with the fake engine: its settings file,
// the folder choice, the buttons of a run, the title check, progress, update texts, cancel and
// close, and the address reaching the engine as one argument.
#include <QClipboard>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include <signal.h>

#include "snkins/quor/tquorswitch1.h"
#include "snkins/vr/tvrprogressbar.h"
#include "tests/support/inkedtext.h"
#include "tests/vidtool/vidtestsupport.h"
#include "vidtool/tdownload.h"
#include "vidtool/ytdlrunner.h"

using vidtest::PrivateRoot;

namespace {

// A window on a private profile whose "yt-dlp" is the fake engine.
struct Rig {
    // root is a private profile with its own Downloads folder, and fake is the path installFake
    // returns. positions records every bar value in the order OnChange reports it.
    PrivateRoot root;
    QString fake;
    std::unique_ptr<tdownload> w;
    QList<int> positions;

    // With inProfile false, the fake stands as the system's copy, which Check for Update refuses
    // to run.
    explicit Rig(const QStringList& scenario = {QStringLiteral("exit 0")}, bool inProfile = true)
    {
        vidtest::app();
        fake = root.installFake(scenario);
        make(VideoEngine{fake, inProfile});
    }
    // The new window is built before the old one is destroyed. A second call therefore acts like
    // starting the program again on the same profile. positions is not cleared.
    void make(const VideoEngine& engine)
    {
        w = std::make_unique<tdownload>(root.profile, engine);
        QObject::connect(w->mprogress, &TVrProgressBar::OnChange, [this] { positions << w->mprogress->Position(); });
    }
    // Waits for runFinished, 20 s by default, and returns false on a timeout.
    bool click(void (tdownload::*handler)(), int timeoutMs = 20000)
    {
        QSignalSpy done(w.get(), &tdownload::runFinished);
        (w.get()->*handler)();
        return done.wait(timeoutMs);
    }
    QString log() const { return w->Memo1->toPlainText(); }
};

}  // namespace

// With no cfg.txt, the Downloads folder is shown and written as the file's only line, ending in
// "\n".
TEST(VidWindow, FirstStartWritesCfgWithTheDownloadsFolder)
{
    Rig rig;
    EXPECT_EQ(rig.w->downloadto->text(), rig.root.downloads);
    EXPECT_EQ(vidtest::readAll(rig.w->cfgPath()), rig.root.downloads + "\n");
    EXPECT_EQ(rig.w->windowTitle(), "OSTREL Clipwell");
    EXPECT_EQ(rig.w->size(), QSize(1000, 422));
}

// A profile path that does not exist yet: the window makes it with its Downloads folder and writes
// cfg.txt, with no message box.
TEST(VidWindow, ProfileFolderIsMadeWhenMissing)
{
    vidtest::app();
    PrivateRoot root;
    const QString profile = root.path("home/Elsewhere/OSTREL_KORVANTA/");
    tdownload w(profile, VideoEngine{});
    EXPECT_TRUE(QDir(profile + "Downloads").exists());
    EXPECT_EQ(vidtest::readAll(profile + "cfg.txt"), profile + "Downloads/\n");
    EXPECT_EQ(w.openMessage(), nullptr);
}

// Only the first line counts, without its CR. An empty first line or an empty file falls back to
// Downloads, and in no case is the file rewritten. The folder has a blank in its name and ends in
// "/".
TEST(VidWindow, SettingsFileCases)
{
    const struct {
        const char* name;
        QByteArray cfg;           // "@D" = an existing folder of the test
        const char* shown;        // "@D" as above, "@S" the Downloads folder
        bool rewritten;
    } cases[] = {
        {"folder given", "@D\n", "@D", false},
        {"folder without line end", "@D", "@D", false},
        {"folder, CR LF", "@D\r\nignored\r\n", "@D", false},
        {"empty first line", "\nsecond\n", "@S", false},
        {"empty file", "", "@S", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vidtest::app();
        PrivateRoot root;
        const QString chosen = root.path("music folder/");
        QDir().mkpath(chosen);
        QByteArray cfg = c.cfg;
        cfg.replace("@D", chosen.toUtf8());
        vidtest::writeFile(root.profile + "cfg.txt", cfg);
        tdownload w(root.profile, VideoEngine{});
        QString shown = QString::fromUtf8(c.shown);
        shown.replace("@D", chosen).replace("@S", root.downloads);
        EXPECT_EQ(w.downloadto->text(), shown);
        EXPECT_EQ(vidtest::readAll(root.profile + "cfg.txt").toUtf8(), cfg);  // not rewritten
        // Gives the event loop a turn, so that a folder dialog the window would open after its
        // constructor has had its chance to be made.
        QTest::qWait(1);
        EXPECT_EQ(w.jsd, nullptr);  // no folder dialog
    }
}

TEST(VidWindow, UnwritableSettingsFileShowsAnError)
{
    vidtest::app();
    PrivateRoot root;
    // A folder named cfg.txt makes opening the file fail. The message names that path, and
    // Downloads is still shown.
    QDir().mkpath(root.profile + "cfg.txt");  // a folder in its place: neither read nor written
    tdownload w(root.profile, VideoEngine{});
    ASSERT_NE(w.openMessage(), nullptr);
    EXPECT_TRUE(w.openMessage()->text().startsWith("I/O error: " + root.profile + "cfg.txt"));
    EXPECT_EQ(w.downloadto->text(), root.downloads);
}

// Without an engine, Check Url, Download and Check for Update stay off. Paste, Select Dir and
// Close stay on. reinicia must not replace the "No video engine" text.
TEST(VidWindow, WithoutEngineItSaysSoAndItsButtonsStayOff)
{
    vidtest::app();
    PrivateRoot root;
    tdownload w(root.profile, VideoEngine{});
    EXPECT_TRUE(w.mstat->text().contains("No video engine")) << w.mstat->text().toStdString();
    EXPECT_FALSE(w.bffd1->isEnabled());
    EXPECT_FALSE(w.bffd3->isEnabled());
    EXPECT_FALSE(w.QuorSwitch12->isEnabled());
    EXPECT_TRUE(w.paste->isEnabled());
    EXPECT_TRUE(w.QuorSwitch11->isEnabled());
    EXPECT_TRUE(w.bffd4->isEnabled());
    w.reinicia();
    EXPECT_TRUE(w.mstat->text().contains("No video engine"));
}

// The longer status texts: without an engine, the folder the engine belongs in; with the
// system's copy, where Check for Update says its updates come from. Each shows whole, as many
// lines as the text painted with room to spare, no line cut at either side, the folder in it,
// between the quality list and the progress row and clear of both.
TEST(VidWindow, LongStatusTextsShowWhole)
{
    // The engine-less window and the system-copy Rig each have their own profile. The update click
    // puts the system copy's longer text into the label.
    vidtest::app();
    PrivateRoot root;
    tdownload none(root.profile, VideoEngine{});
    Rig system({QStringLiteral("exit 0")}, false);
    system.w->QuorSwitch12Click();
    const struct {
        const char* what;
        tdownload* w;
        QString says;
    } rows[] = {{"no engine", &none, root.profile},
                {"the system's copy", system.w.get(), "updates come with its packages"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        tdownload& w = *r.w;
        QLabel& l = *w.mstat;
        EXPECT_TRUE(l.text().contains(r.says)) << l.text().toStdString();
        // The whole window in RGB32, so that pixels can be read from it.
        const QImage shot = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect at(l.mapTo(&w, QPoint()), l.size());
        ASSERT_TRUE(w.rect().contains(at));
        // The label must overlap neither the quality list, Panel2 nor the folder field.
        for (QWidget* other : {static_cast<QWidget*>(w.ComboBox3), w.Panel2, static_cast<QWidget*>(w.downloadto)})
            EXPECT_FALSE(at.intersects(QRect(other->mapTo(&w, QPoint()), other->size())))
                << other->objectName().toStdString();
        // The painted lines inside the label must match those of the same text painted with room
        // to spare, so the label's height cuts no line off.
        const auto shown = inked::lines(shot, at);
        const QImage whole = inked::withRoom(l);
        const auto all = inked::lines(whole, whole.rect());
        ASSERT_FALSE(all.empty());
        EXPECT_EQ(shown.size(), all.size()) << "lines painted of the text's lines";
        // The ink must start and end strictly inside the label, and it must span the same width as
        // with room, so no line is clipped at either side.
        const auto [first, last] = inked::columns(shot, at);
        EXPECT_GT(first, at.left()) << "cut at the left";
        EXPECT_LT(last, at.right()) << "cut at the right";
        EXPECT_EQ(last - first, inked::columns(whole, whole.rect()).second - inked::columns(whole, whole.rect()).first);
    }
}

// Without a profile copy, find falls back to the PATH lookup, which may be empty, with inProfile
// false. Once the fake is installed, the profile's "yt-dlp" wins.
TEST(VidWindow, EngineFoundInProfileFirstThenOnPath)
{
    vidtest::app();
    PrivateRoot root;
    const VideoEngine none = VideoEngine::find(root.profile);
    EXPECT_FALSE(none.inProfile);
    EXPECT_EQ(none.program, QStandardPaths::findExecutable("yt-dlp"));
    root.installFake({});
    const VideoEngine own = VideoEngine::find(root.profile);
    EXPECT_TRUE(own.inProfile);
    EXPECT_EQ(own.program, root.profile + "yt-dlp");
}

// The fake prints a title, sleeps 400 and exits 0. During the run only Cancel (bffd2) and Close
// (bffd4) stay on. Afterwards Download is enabled because a title was found.
TEST(VidWindow, ButtonsDuringARun)
{
    Rig rig({QStringLiteral("say A title"), QStringLiteral("sleep 400"), QStringLiteral("exit 0")});
    auto* w = rig.w.get();
    EXPECT_TRUE(w->bffd1->isEnabled());
    EXPECT_FALSE(w->bffd2->isEnabled());
    EXPECT_FALSE(w->bffd3->isEnabled());
    w->txtLink->setText("https://v.example/watch?v=1");
    QSignalSpy done(w, &tdownload::runFinished);
    w->bffd1Click();
    ASSERT_TRUE(w->running());
    for (QWidget* off : {static_cast<QWidget*>(w->bffd1), static_cast<QWidget*>(w->bffd3),
                         static_cast<QWidget*>(w->paste), static_cast<QWidget*>(w->QuorSwitch11),
                         static_cast<QWidget*>(w->QuorSwitch12)})
        EXPECT_FALSE(off->isEnabled()) << off->metaObject()->className();
    EXPECT_TRUE(w->bffd2->isEnabled());
    EXPECT_TRUE(w->bffd4->isEnabled());
    // a second press during the run starts nothing
    w->bffd1Click();
    // Clicks on Check Url and Check for Update during the run start nothing, so done ends with
    // exactly one emission.
    w->QuorSwitch12Click();
    ASSERT_TRUE(done.wait(10000));
    EXPECT_EQ(done.size(), 1);
    EXPECT_TRUE(w->bffd1->isEnabled());
    EXPECT_TRUE(w->bffd3->isEnabled());  // a title was found
    EXPECT_FALSE(w->bffd2->isEnabled());
    EXPECT_TRUE(w->paste->isEnabled());
}

// Each case gets a fresh Rig whose fake replays fixtures or scripted lines. A failed thumbnail
// conversion with exit 1 still keeps a title that came and the Download button. Without a title it
// ends in "ERROR: Video not found". The fake never writes imagen.jpg, so no picture is shown in
// any case.
TEST(VidWindow, TitleCheckCases)
{
    const struct {
        const char* name;
        QStringList scenario;
        const char* title;
        bool download;
    } cases[] = {
        {"captured title", {"out " + vidtest::fixture("title.out"), "err " + vidtest::fixture("title.err")}, "tone", true},
        {"warnings go to the log", {"out " + vidtest::fixture("warning.out"), "err " + vidtest::fixture("warning.err")},
         "page", true},
        {"captured error", {"out " + vidtest::fixture("notfound.out"), "err " + vidtest::fixture("notfound.err"), "exit 1"},
         "ERROR: Video not found", false},
        {"a title containing error", {"say Terror Error (live)"}, "Terror Error (live)", true},
        {"first line is the title", {"say First", "say Second"}, "First", true},
        {"warning on standard output", {"say WARNING: odd", "say Real"}, "Real", true},
        {"error without a line", {"say Half", "exit 2"}, "ERROR: Video not found", false},
        {"nothing printed", {"exit 0"}, "ERROR: Video not found", false},
        {"error after the title", {"say A title", "warn ERROR: gone", "sleep 5000"}, "ERROR: Video not found", false},
        // a thumbnail that could not be converted: the title stays, no picture
        {"thumbnail not converted", {"say Clip", "write 12 imagen.png", "warn ERROR: Postprocessing: Conversion failed!",
                                     "exit 1"}, "Clip", true},
        {"thumbnail not converted before the download",
         {"say Clip", "warn ERROR: Preprocessing: Conversion failed!", "warn ERROR: Preprocessing: Conversion failed!",
          "exit 1"}, "Clip", true},
        {"no title and a failed conversion", {"warn ERROR: Postprocessing: Conversion failed!", "exit 1"},
         "ERROR: Video not found", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(c.scenario);
        rig.w->txtLink->setText("https://v.example/watch?v=1");
        ASSERT_TRUE(rig.click(&tdownload::bffd1Click));
        EXPECT_EQ(rig.w->txtVideoTitle->text(), QString::fromUtf8(c.title));
        EXPECT_EQ(rig.w->bffd3->isEnabled(), c.download);
        EXPECT_TRUE(rig.w->Image2->isHidden());
        // No process of the run's group may remain after any case.
        EXPECT_TRUE(ProcessGroup::members(rig.w->runner()->groupId()).isEmpty());
    }
    // A separate run, to check that the warning on standard error reaches the log in full.
    Rig warned({"out " + vidtest::fixture("warning.out"), "err " + vidtest::fixture("warning.err")});
    warned.w->txtLink->setText("https://v.example/x");
    ASSERT_TRUE(warned.click(&tdownload::bffd1Click));
    EXPECT_TRUE(warned.log().contains("WARNING: [generic] Falling back on generic information extractor"));
}

// A stale red imagen.jpg is there before the run.
TEST(VidWindow, ThumbnailWrittenByTheEngineIsShown)
{
    Rig rig({QStringLiteral("say Clip"), QStringLiteral("sleep 300")});
    QImage stale(8, 8, QImage::Format_RGB32);
    stale.fill(Qt::red);
    ASSERT_TRUE(stale.save(rig.root.profile + "imagen.jpg", "JPG"));
    rig.w->txtLink->setText("https://v.example/x");
    QSignalSpy done(rig.w.get(), &tdownload::runFinished);
    rig.w->bffd1Click();
    // The click itself deletes the old thumbnail, before the fake's 300 sleep ends.
    EXPECT_FALSE(QFile::exists(rig.root.profile + "imagen.jpg"));  // the last one goes first
    QImage thumb(160, 90, QImage::Format_RGB32);
    thumb.fill(Qt::blue);
    // A blue thumbnail written while the fake sleeps is the one shown once the run ends.
    ASSERT_TRUE(thumb.save(rig.root.profile + "imagen.jpg", "JPG"));
    ASSERT_TRUE(done.wait(10000));
    EXPECT_FALSE(rig.w->Image2->isHidden());
    EXPECT_FALSE(rig.w->Image2->pixmap().isNull());
}

TEST(VidWindow, InvalidAddressIsRefusedWithAMessage)
{
    // The refused texts: empty, one that starts with an option, one with no scheme, and a playlist
    // address with no video.
    for (const char* text : {"", "-o /tmp/x https://v.example/a", "v.example/a", "https://v.example/playlist?list=1"}) {
        SCOPED_TRACE(text);
        // If the engine ever ran, the fake would record its arguments. running() staying false is
        // the check.
        Rig rig({QStringLiteral("args %1").arg(PrivateRoot().path("never"))});
        rig.w->txtLink->setText(QString::fromUtf8(text));
        rig.w->bffd1Click();
        EXPECT_FALSE(rig.w->running());
        ASSERT_NE(rig.w->openMessage(), nullptr);
        EXPECT_EQ(rig.w->openMessage()->text(), "Not a valid URL");
        EXPECT_EQ(rig.w->openMessage()->windowTitle(), "WARNING");
        EXPECT_EQ(rig.w->openMessage()->icon(), QMessageBox::Warning);
        rig.w->openMessage()->close();
        // Download refuses the same address without starting a run.
        rig.w->bffd3Click();
        EXPECT_FALSE(rig.w->running());
    }
}

// The fake records its arguments. The address is full of shell characters, and the engine must get
// it trimmed as the single argument after "--", with no PWNED file made in the profile.
TEST(VidWindow, AddressReachesTheEngineAsOneArgument)
{
    PrivateRoot scratch;
    const QString argsFile = scratch.path("args");
    Rig rig({QStringLiteral("args %1").arg(argsFile), QStringLiteral("say T")});
    const QString url = QStringLiteral("https://v.example/a b;c'd\"$(touch PWNED)`touch PWNED2`&x=1 ");
    rig.w->txtLink->setText("  " + url);
    ASSERT_TRUE(rig.click(&tdownload::bffd1Click));
    const QString sent = url.trimmed();
    // The text box is rewritten with the trimmed address; the blanks at both ends are gone.
    EXPECT_EQ(rig.w->txtLink->text(), sent);
    EXPECT_EQ(rig.root.args(argsFile),
              (QStringList{"--ignore-config", "-e", "--no-simulate", "--skip-download", "--write-thumbnail",
                           "--convert-thumbnails", "jpg", "-o", rig.root.profile + "imagen.%(ext)s", "--", sent}));
    EXPECT_FALSE(QFile::exists(rig.root.profile + "PWNED"));
    EXPECT_FALSE(QFile::exists(rig.root.profile + "PWNED2"));

    // the download: quality from the list, a folder with blanks and "%" passed whole
    const QString folder = rig.root.path("my 100% music/");
    QDir().mkpath(folder);
    rig.w->downloadto->setText(folder);
    rig.w->ComboBox3->setCurrentIndex(1);
    rig.w->txtLink->setText("https://v.example/watch?v=1&list=PL&index=2");
    ASSERT_TRUE(rig.click(&tdownload::bffd3Click));
    EXPECT_EQ(rig.root.args(argsFile),
              (QStringList{"--ignore-config", "-x", "--audio-format", "mp3", "--audio-quality", "192k", "-o",
                           rig.root.path("my 100%% music/") + "%(title)s.%(ext)s", "--",
                           "https://v.example/watch?v=1"}));
}

// Indexes 0 to 3 map to 320k, 192k, 128k and 96k. With nothing selected (-1), 320k is used.
TEST(VidWindow, QualityTexts)
{
    Rig rig;
    const char* expected[] = {"320k", "192k", "128k", "96k"};
    for (int i = 0; i < 4; ++i) {
        rig.w->ComboBox3->setCurrentIndex(i);
        EXPECT_EQ(rig.w->quality(), expected[i]);
    }
    rig.w->ComboBox3->setCurrentIndex(-1);
    EXPECT_EQ(rig.w->quality(), "320k");
}

// Lines are fed straight to mycallback, with no run. For example, 45.3% sets the bar to 45 and the
// status to "45%". A "100% … in" summary line and a "[download] Destination" line leave both
// alone. An FFMPEG or ExtractAudio Destination line changes the status to "Saving audio" and keeps
// the bar.
TEST(VidWindow, ProgressLinesMoveTheBarAndTheStatus)
{
    Rig rig;
    auto* w = rig.w.get();
    const struct {
        const char* line;
        int bar;
        const char* status;
    } steps[] = {
        {"[download]  45.3% of 3.00MiB at 1.00MiB/s ETA 00:02", 45, "STATUS : 45% Downloading Temporary Video File..."},
        {"[download] 100% of 3.00MiB in 00:00:03", 45, "STATUS : 45% Downloading Temporary Video File..."},
        {"[download] Destination: /m/x.mp4", 45, "STATUS : 45% Downloading Temporary Video File..."},
        {"[FFMPEG] Destination: /m/x.mp3", 45, "STATUS : Saving audio.... Wait a moment ..."},
        {"[download]   7.0% of 1MiB", 7, "STATUS : 7% Downloading Temporary Video File..."},
        {"[ExtractAudio] Destination: /m/x.mp3", 7, "STATUS : Saving audio.... Wait a moment ..."},
    };
    for (const auto& s : steps) {
        w->mycallback("DOWNLOAD", QString::fromUtf8(s.line));
        EXPECT_EQ(w->mprogress->Position(), s.bar) << s.line;
        EXPECT_EQ(w->mstat->text(), QString::fromUtf8(s.status)) << s.line;
    }
    EXPECT_TRUE(rig.log().contains("[ExtractAudio] Destination: /m/x.mp3"));
}

// setScenario replaces the fake's script after the Rig is built. The bar passes 2, 5, 13, 29, 61
// and 100, then the end resets it to 0 and clears the link, the title and the buttons.
TEST(VidWindow, ReplayedDownloadFillsTheBarThenResets)
{
    Rig rig;
    rig.root.setScenario({QStringLiteral("dir %1").arg(rig.root.downloads),
                          QStringLiteral("out %1 64 10").arg(vidtest::fixture("download.out")),
                          QStringLiteral("write 900 %1tone.mp3").arg(rig.root.downloads)});
    rig.w->txtLink->setText("https://v.example/watch?v=1");
    rig.w->txtVideoTitle->setText("tone");
    ASSERT_TRUE(rig.click(&tdownload::bffd3Click));
    EXPECT_EQ(rig.positions.mid(0, 7), (QList<int>{2, 5, 13, 29, 61, 100, 0}));
    EXPECT_TRUE(rig.log().contains("[ExtractAudio] Destination: " + rig.root.downloads + "tone.mp3"));
    EXPECT_EQ(rig.w->mstat->text(), "STATUS:");
    EXPECT_TRUE(rig.w->txtLink->text().isEmpty());
    EXPECT_TRUE(rig.w->txtVideoTitle->text().isEmpty());
    EXPECT_FALSE(rig.w->bffd3->isEnabled());
    EXPECT_FALSE(rig.w->bffd2->isEnabled());
    EXPECT_EQ(rig.root.downloadFiles(), QStringList{"tone.mp3"});
}

// The status shows the engine's ERROR line. When there is none, it shows the exit code, here 9.
TEST(VidWindow, FailedDownloadSaysWhy)
{
    Rig rig({QStringLiteral("warn ERROR: Unable to download: HTTP Error 403"), QStringLiteral("exit 1")});
    rig.w->txtLink->setText("https://v.example/watch?v=1");
    ASSERT_TRUE(rig.click(&tdownload::bffd3Click));
    EXPECT_EQ(rig.w->mstat->text(), "STATUS : ERROR: Unable to download: HTTP Error 403");
    rig.root.setScenario({QStringLiteral("exit 9")});
    rig.w->txtLink->setText("https://v.example/watch?v=1");
    ASSERT_TRUE(rig.click(&tdownload::bffd3Click));
    EXPECT_EQ(rig.w->mstat->text(), "STATUS : ERROR: the video engine ended with code 9");
}

// After reinicia, "Current version" leaves "STATUS:". "up to date" and "up-to-date" both read as
// UPDATED. An "Updating to" line is shown as it is, and an "Updated" line reads "has been
// UPDATED".
TEST(VidWindow, UpdateTextsOfBothPrograms)
{
    Rig rig;
    const struct {
        const char* line;
        const char* status;
    } steps[] = {
        {"Current version: stable@2023.03.04", "STATUS:"},
        {"yt-dlp is up to date (stable@2023.03.04)", "Video Engine is UPDATED.."},
        {"youtube-dl is up-to-date (2021.12.17)", "Video Engine is UPDATED.."},
        {"Updating to version 2021.12.17 ...", "Updating to version 2021.12.17 ..."},
        {"Updated youtube-dl. Restart youtube-dl to use the new version.", "Video Engine has been UPDATED.."},
        {"Updating to stable@2023.07.06 ...", "Updating to stable@2023.07.06 ..."},
        {"Updated yt-dlp to stable@2023.07.06", "Video Engine has been UPDATED.."},
    };
    rig.w->reinicia();
    for (const auto& s : steps) {
        rig.w->mycallback("UPDATE", QString::fromUtf8(s.line));
        EXPECT_EQ(rig.w->mstat->text(), QString::fromUtf8(s.status)) << s.line;
    }
}

// Check for Update runs the profile copy with only "--ignore-config -U".
TEST(VidWindow, UpdateRunsOnlyTheProfileCopy)
{
    PrivateRoot scratch;
    const QString argsFile = scratch.path("args");
    Rig rig({QStringLiteral("args %1").arg(argsFile), QStringLiteral("say Updating to stable@2099.01.01 ..."),
             QStringLiteral("sleep 200"), QStringLiteral("say Updated yt-dlp to stable@2099.01.01")});
    QStringList seen;
    // Records the status as it stands each time the runner's line signal reaches this slot.
    QObject::connect(rig.w->runner(), &YtdlRunner::line, [&] { seen << rig.w->mstat->text(); });
    ASSERT_TRUE(rig.click(&tdownload::QuorSwitch12Click));
    EXPECT_EQ(rig.root.args(argsFile), (QStringList{"--ignore-config", "-U"}));
    EXPECT_EQ(seen, (QStringList{"Updating to stable@2099.01.01 ...", "Video Engine has been UPDATED.."}));
    EXPECT_EQ(rig.w->mstat->text(), "STATUS:");  // the run ended: reset

    // The system's copy: nothing runs and no args file appears, only the text saying its updates
    // come with its packages.
    Rig system({QStringLiteral("args %1").arg(argsFile + "2")}, false);
    system.w->QuorSwitch12Click();
    EXPECT_FALSE(system.w->running());
    EXPECT_FALSE(QFile::exists(argsFile + "2"));
    EXPECT_TRUE(system.w->mstat->text().contains("updates come with its packages"));
}

// kept.mp3 predates the run. The fake announces clip.webm, writes a .part file, prints 12.5 % (bar
// 12), starts a child and sleeps 30 s.
TEST(VidWindow, CancelMidwayDeletesOnlyThisRunsUnfinishedFiles)
{
    Rig rig;
    vidtest::writeFile(rig.root.downloads + "kept.mp3", "an earlier download");
    rig.root.setScenario({QStringLiteral("say [download] Destination: %1clip.webm").arg(rig.root.downloads),
                          QStringLiteral("write 4096 %1clip.webm.part").arg(rig.root.downloads),
                          QStringLiteral("say [download]  12.5% of 32.00KiB"), QStringLiteral("child 30000"),
                          QStringLiteral("sleep 30000")});
    rig.w->txtLink->setText("https://v.example/watch?v=1");
    QSignalSpy done(rig.w.get(), &tdownload::runFinished);
    rig.w->bffd3Click();
    QTRY_COMPARE_WITH_TIMEOUT(rig.w->mprogress->Position(), 12, 10000);
    const qint64 group = rig.w->runner()->groupId();
    rig.w->bffd2Click();
    // The cancel flag is set and the bar reset at once, before the run has ended.
    EXPECT_TRUE(rig.w->cancelFlag());
    EXPECT_EQ(rig.w->mprogress->Position(), 0);
    ASSERT_TRUE(done.wait(5000));
    EXPECT_TRUE(ProcessGroup::members(group).isEmpty());
    // Only this run's unfinished file is removed. The earlier download stays, and the child is
    // gone with the group.
    EXPECT_EQ(rig.root.downloadFiles(), QStringList{"kept.mp3"});
    EXPECT_EQ(rig.w->mstat->text(), "STATUS:");
    EXPECT_TRUE(rig.w->bffd1->isEnabled());
}

TEST(VidWindow, CloseDuringARunEndsItFirst)
{
    Rig rig({QStringLiteral("say T"), QStringLiteral("child 30000"), QStringLiteral("sleep 30000")});
    rig.w->show();
    rig.w->txtLink->setText("https://v.example/watch?v=1");
    QSignalSpy done(rig.w.get(), &tdownload::runFinished);
    rig.w->bffd1Click();
    QTRY_COMPARE_WITH_TIMEOUT(rig.w->txtVideoTitle->text(), QString("T"), 10000);
    const qint64 group = rig.w->runner()->groupId();
    rig.w->bffd4Click();
    // Close waits until the run's process group is gone; only then does the window hide, within 2
    // s.
    EXPECT_TRUE(rig.w->isVisible());  // until the run's group is gone
    ASSERT_TRUE(done.wait(5000));
    EXPECT_TRUE(ProcessGroup::members(group).isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!rig.w->isVisible(), 2000);
}

// Paste takes the clipboard into the link, and it clears a title and disables Download left from
// before.
TEST(VidWindow, PasteUrlTakesTheClipboard)
{
    Rig rig;
    QGuiApplication::clipboard()->setText("https://v.example/watch?v=9");
    rig.w->txtVideoTitle->setText("old");
    rig.w->bffd3->setEnabled(true);
    rig.w->pasteClick();
    EXPECT_EQ(rig.w->txtLink->text(), "https://v.example/watch?v=9");
    EXPECT_TRUE(rig.w->txtVideoTitle->text().isEmpty());
    EXPECT_FALSE(rig.w->bffd3->isEnabled());
    EXPECT_EQ(rig.w->mstat->text(), "STATUS:");
}

// Draws the window at 45 % without a run and saves the picture to screenshots/.
TEST(VidWindow, PictureDuringADownload)
{
    Rig rig;
    rig.w->txtLink->setText("https://v.example/watch?v=1");
    rig.w->txtVideoTitle->setText("Tone at 440 Hz (live)");
    rig.w->mycallback("DOWNLOAD", "[download]  45.3% of 3.00MiB at 1.00MiB/s ETA 00:02");
    const QImage shot = rig.w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QDir().mkpath(OSTREL_TEST_BIN_DIR "/../../screenshots");
    shot.save(OSTREL_TEST_BIN_DIR "/../../screenshots/ostrelvid-progress.png");
    // the bar is filled to 45 % in the progress colours, the rest of its well is not
    const QRect bar = rig.w->mprogress->geometry().translated(rig.w->mprogress->parentWidget()->mapTo(rig.w.get(), QPoint()));
    // Samples one fifth in from each end. For a 500-pixel bar, x + 100 (20 %) lies in the filled
    // 45 % and x + 400 (80 %) lies in the empty well.
    const QRgb filled = shot.pixel(bar.left() + bar.width() / 5, bar.center().y());
    const QRgb empty = shot.pixel(bar.right() - bar.width() / 5, bar.center().y());
    EXPECT_GT(qRed(filled), 150) << std::hex << filled;
    EXPECT_LT(qBlue(filled), 80) << std::hex << filled;
    EXPECT_LT(qRed(empty), 80) << std::hex << empty;
}

namespace {

// The fake engine run as an earlier copy left it when it crashed: in a session of its own, its
// parent gone. Its group id, once the engine has started its "converter".
qint64 strayEngine(const QString& program)
{
    // sh starts the fake under setsid in the background and prints $!, the background job's pid,
    // which is taken as the group id.
    QProcess p;
    p.start("/bin/sh", {"-c", "setsid \"$0\" </dev/null >/dev/null 2>&1 & echo $!", program});
    p.waitForFinished(5000);
    const qint64 id = p.readAllStandardOutput().trimmed().toLongLong();
    // The run's "converter" is a member of the group whose /proc comm is "sleep".
    const auto converterRuns = [id] {
        for (const qint64 pid : ProcessGroup::members(id))
            if (vidtest::readAll(QStringLiteral("/proc/%1/comm").arg(pid)).trimmed() == "sleep") return true;
        return false;
    };
    QElapsedTimer t;
    t.start();
    while (!converterRuns() && t.elapsed() < 10000) QThread::msleep(10);
    return id;
}

}  // namespace

// A run is recorded in the profile folder while it goes and the record goes with its normal end;
// a copy started after a crash ends the run the record names, and no other engine of the user.
TEST(VidWindow, TheRunAnEarlierCopyLeftIsEndedAndNoOther)
{
    // The fake prints a title, starts a child and sleeps, so the run stays alive until it is
    // cancelled.
    Rig rig({QStringLiteral("say Clip"), QStringLiteral("child 30000"), QStringLiteral("sleep 30000")});
    const QString record = rig.w->runRecordPath();
    EXPECT_EQ(record, rig.root.profile + "ostrelvid.run");
    rig.w->txtLink->setText("https://v.example/x");
    QSignalSpy done(rig.w.get(), &tdownload::runFinished);
    rig.w->bffd1Click();
    QTRY_VERIFY_WITH_TIMEOUT(rig.w->txtVideoTitle->text() == "Clip", 10000);
    // While the run goes, the record's first line is the run's group id.
    EXPECT_EQ(vidtest::readAll(record).section(u'\n', 0, 0).toLongLong(), rig.w->runner()->groupId());
    rig.w->bffd2Click();
    ASSERT_TRUE(done.wait(10000));
    EXPECT_FALSE(QFile::exists(record));

    // the engine of a copy that crashed, and another one of the user's nobody recorded
    const qint64 stray = strayEngine(rig.fake);
    const qint64 other = strayEngine(rig.fake);
    ASSERT_GE(ProcessGroup::members(stray).size(), 2);
    ASSERT_GE(ProcessGroup::members(other).size(), 2);
    ASSERT_TRUE(ProcessGroup::writeRecord(record, stray, rig.fake));
    // Building a new window on the same profile is what ends the recorded group and removes the
    // record; no click is needed.
    rig.make(VideoEngine{rig.fake, true});
    QTRY_VERIFY_WITH_TIMEOUT(ProcessGroup::members(stray).isEmpty(), 5000);
    EXPECT_FALSE(QFile::exists(record));
    // The group nobody recorded still runs. The next line ends it with SIGKILL sent to the whole
    // group, which is what the negative pid means.
    EXPECT_TRUE(ProcessGroup::members(other).contains(other)) << "the other engine runs on";
    ::kill(-pid_t(other), SIGKILL);
}
