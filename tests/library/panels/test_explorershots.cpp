// Pictures of the Explorer panel as the X server shows it (run by tests/support/xvfb.sh):
// a folder listed with files the library knows and the deck marks, and a search's
// results with the stop switch and the busy bar. Each picture is checked for the panel's
// colours and for no see-through key colour.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>

#include "base/precord.h"
#include "library/panels/tdirectorytree2.h"
#include "library/panels/tnskinexplore.h"
#include "library/tmsql.h"
#include "library/ttagsong.h"
#include "platform/shell/fakevolumesource.h"
#include "platform/shell/mounttable.h"
#include "platform/shell/mountwatcher.h"
#include "snkins/quor/korvantastyle.h"
#include "snkins/quor/tquorgrid.h"
#include "snkins/quor/tquorpanel.h"
#include "tests/support/fakemainservices.h"

namespace {

// Created once per process on the first call and styled before any widget exists; later calls
// return the same object. argc and argv are static so they outlive it.
QApplication& app()
{
    static int argc = 1;
    static char arg0[] = "explorer_shots";
    static char* argv[] = {arg0, nullptr};
    static QApplication* a = [] {
        auto* created = new QApplication(argc, argv);
        ApplyKorvantaStyle(*created);  // as the program does at start
        return created;
    }();
    return *a;
}

void settle(int ms)
{
    // Handles events in 10 ms slices until ms have passed, so paints and queued calls land; it
    // always takes the full time.
    QDeadlineTimer t(ms);
    while (!t.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

QString shotDir()
{
    // EXPLORER_SHOTS chooses the folder for the pictures; when it is unset or empty, the working
    // folder is used.
    const QByteArray d = qgetenv("EXPLORER_SHOTS");
    return d.isEmpty() ? QStringLiteral(".") : QString::fromLocal8Bit(d);
}

QImage photograph(QWidget* w)
{
    // 200 ms of events first so the window is painted. The grab takes the widget's rectangle in
    // screen coordinates from the whole screen, so anything the X server shows there is captured.
    settle(200);
    const QRect r(w->mapToGlobal(QPoint(0, 0)), w->size());
    return w->screen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage().convertToFormat(QImage::Format_RGB32);
}

int count(const QImage& img, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += (img.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return n;
}

// a dark window of 1000 x 420 at the screen's corner, filled by a host panel
TQuorPanel* hostIn(QWidget& window)
{
    // The window colour 21,21,21 is one of the two dark colours that save() counts.
    QPalette pal = window.palette();
    pal.setColor(QPalette::Window, QColor(21, 21, 21));
    window.setPalette(pal);
    window.setAutoFillBackground(true);
    window.move(0, 0);
    window.resize(1000, 420);
    auto* host = new TQuorPanel(&window);
    host->setGeometry(0, 0, 1000, 420);
    host->init();
    return host;
}

class ExplorerShots : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The files are all empty; the names mix audio files with the non-audio cover.jpg.
        const char* names[] = {"Daft Unit - Around The Clock.mp3", "Kasimir - Night Drive.mp3", "Lumen - Glass.flac",
                               "Moonwalk - Sunday Morning.wav", "Orbit - Polar Lights.mp3", "intro loop.mp3",
                               "Pulse - Deep Mix.ogg", "Zenith - Last Call.mp3", "cover.jpg"};
        for (const char* n : names) file(QString("stick/Sets/") + n);
        file("stick/Sets/deep/Club Mix - Extended.mp3");
        file("stick/Sets/deep/Mix Tape 1.mp3");
        QDir().mkpath(dir.filePath("stick/Tracks/House"));
        {
            // The song is added through a Tmsql that closes at the end of this block; the
            // fixture's own connection then opens the same file.
            Tmsql sql(dir.filePath("korvanta.db"));
            Ttagsong t;
            t.alfichero = dir.filePath("stick/Sets/Kasimir - Night Drive.mp3");
            t.Artist = "KASIMIR";
            t.Title = "Night Drive (Original)";
            t.Bpm = "124.000";
            sql.altadecancion(0, t, 1, 1);
        }
        sql = std::make_unique<Tmsql>(dir.filePath("korvanta.db"));
        PRecord r;
        // Play count, gain, bpm and duration are saved for the same file, so its listed row shows
        // library data.
        r.tag[tagslot::bpm] = 124;
        r.veces = 3;
        r.gain = 10;
        r.duration = "0:06:12";
        sql->salvatag(r, dir.filePath("stick/Sets/Kasimir - Night Drive.mp3"));

        // The STICK volume points into the temporary folder, so opening it in the drive tree lists
        // the files made above.
        source.set({FakeVolumeSource::volume("/"), FakeVolumeSource::volume(dir.filePath("stick"), "STICK", "vfat", true),
                    FakeVolumeSource::volume("/media/disc", "AUDIO CD", "iso9660", true)});
        window.setWindowTitle("Explorer");
        host = hostIn(window);
        // watchMounts is off, so the panel lists only the fake source's volumes.
        panel = new Tnskinexplore(
            host, source, LibraryPanelSetup{*sql, window, main, {}, {}, QColor(0, 0, 0), QColor(21, 21, 21), true, {}},
            Tnskinexplore::Options{.watchMounts = false});
        // The desktop path is redirected into the temporary folder, so the tree never shows the
        // real desktop.
        panel->dt->model().desktopPath = [this] { return dir.filePath("Desktop"); };
        window.show();
        settle(200);
    }
    void file(const QString& rel)
    {
        const QString p = dir.filePath(rel);
        QDir().mkpath(QFileInfo(p).path());
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QModelIndex child(const QModelIndex& parent, const QString& caption)
    {
        DriveTreeModel& m = panel->dt->model();
        for (int r = 0; r < m.rowCount(parent); ++r)
            if (m.index(r, 0, parent).data().toString() == caption) return m.index(r, 0, parent);
        return {};
    }
    void save(const QImage& img, const QString& name)
    {
        ASSERT_TRUE(img.save(shotDir() + QLatin1Char('/') + name + QStringLiteral(".png")));
        // Beyond having no magenta, at least a quarter of the pixels must be black or the window's
        // dark grey; for 1000 x 420 that is 105000.
        EXPECT_EQ(count(img, qRgb(255, 0, 255)), 0) << name.toStdString();
        EXPECT_GT(count(img, qRgb(0, 0, 0)) + count(img, qRgb(21, 21, 21)), img.width() * img.height() / 4);
        // the search box: black text on grey
        EXPECT_GT(count(img, qRgb(192, 192, 192)), 150 * 14) << name.toStdString();
    }

    // Declared first so the QApplication exists before the QWidget member is built; members are
    // constructed in declaration order.
    struct AppFirst {
        AppFirst() { app(); }
    } appFirst;
    QTemporaryDir dir;
    std::unique_ptr<Tmsql> sql;
    FakeMainServices main;
    FakeVolumeSource source;
    QWidget window;
    TQuorPanel* host = nullptr;
    Tnskinexplore* panel = nullptr;
};

TEST_F(ExplorerShots, AFolderAndASearch)
{
    DriveTreeModel& m = panel->dt->model();
    // Clicking STICK and then Sets must leave the logic's folder at stick/Sets/, with a trailing
    // slash.
    const QModelIndex stick = child(m.trinit(), "STICK");
    m.MouseDown(stick);
    m.MouseDown(child(stick, "Sets"));
    ASSERT_EQ(panel->logic().fl, dir.filePath("stick/Sets/"));
    // Decks 1 and 2 get two of the listed files, load refills the grid, and row 2 is selected
    // before the picture.
    panel->setDeckFile(1, dir.filePath("stick/Sets/Kasimir - Night Drive.mp3"));
    panel->setDeckFile(2, dir.filePath("stick/Sets/Orbit - Polar Lights.mp3"));
    panel->load();
    panel->sg->setRow(2);
    save(photograph(&window), "explorer-folder");

    panel->logic().buscar("MIX", dir.filePath("stick"));
    QDeadlineTimer t(10000);
    while (panel->logic().searching() && !t.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(panel->sg->RowCount(), 4);
    // Turns on the running-search display only for the picture and off again afterwards.
    panel->onmessage(true);  // as it shows while a search runs
    save(photograph(&window), "explorer-search");
    panel->onmessage(false);
}

// The panel on this machine's own mount table, its watcher running: "/" is chosen and
// listed after the fill.
TEST(ExplorerShotsOnThisMachine, TheRealMountTable)
{
    app();
    // The machine's real mount table; built without Options, the panel starts its own watcher.
    MountTable table;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Tmsql sql(dir.filePath("korvanta.db"));  // an empty library
    FakeMainServices main;
    QWidget window;
    TQuorPanel* host = hostIn(window);
    auto* panel = new Tnskinexplore(
        host, table, LibraryPanelSetup{sql, window, main, {}, {}, QColor(0, 0, 0), QColor(21, 21, 21), true, {}});
    window.show();
    ASSERT_NE(panel->watcher, nullptr);
    EXPECT_TRUE(panel->watcher->running());
    // With the real table, "/" is the chosen folder in both the tree and the logic.
    EXPECT_EQ(panel->dt->fDirectory(), "/");
    EXPECT_EQ(panel->logic().fl, "/");
    const QImage img = photograph(&window);
    ASSERT_TRUE(img.save(shotDir() + QStringLiteral("/explorer-this-machine.png")));
    EXPECT_EQ(count(img, qRgb(255, 0, 255)), 0);
}

}  // namespace
