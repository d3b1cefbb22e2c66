// The window's outputs through their life, on real devices of the test's own (a JACK dummy
// server, ALSA file PCMs), offscreen: the configuration dialog's lists and its OK's rebuild run
// on the engine's device worker while the window answers; an output lost under the program (its
// server killed, its writes failing) pauses the decks and is told by name, and "Refresh Audio
// Device List" brings it back.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

#include "engine/audiobase.h"
#include "engine/carga.h"
#include "library/tmsql.h"
#include "mainwindow/config/configbridge.h"
#include "mainwindow/config/tfnewconfig.h"
#include "mainwindow/logic/buttonview.h"
#include "mainwindow/logic/positionview.h"
#include "mainwindow/logic/recordingcontrols.h"
#include "library/shell/filedialogs.h"
#include "tests/engine/deck/deckrig.h"
#include "tests/mainwindow/support/configdialogrig.h"
#include "tests/mainwindow/support/windowrig.h"
#include "tests/support/alsafilepcms.h"
#include "tests/support/jackprobe.h"
#include "tests/support/jackserver.h"
#include "tests/support/tonemeter.h"
#include "tests/support/wavreader.h"

namespace {

constexpr int kRate = 44100;

// The stored configuration: a JACK output on "system" (routing mode 1: deck A on the first
// channel, deck B on the second) or an ALSA one on the PCM `alsa` (mode 1, both decks on both
// channels); the three library panels shown.
std::function<void(const QString&)> stored(const QString& alsa = QString())
{
    return [alsa](const QString& profile) {
        QDir().mkpath(profile);
        Tmsql sql(profile + QStringLiteral("korvanta.db"));
        if (alsa.isEmpty())
            sql.db().ExecSQL(QStringLiteral("UPDATE config SET wexp = 9, devicemode = 0, workmode = 1, asnum1 = 0, "
                                            "asname1 = 'system', aschan1 = 0, aschan2 = 1"));
        else
            sql.db().ExecSQL(QStringLiteral("UPDATE config SET wexp = 9, devicemode = 1, workmode = 1, dsnum1 = 0, "
                                            "dsname1 = '%1', dschan1 = 2, dschan2 = 2")
                                 .arg(alsa));
    };
}

// Deck A loaded with a long tone of `hz` (a file dropped on it) and playing (its PLAY).
bool playTone(WindowRig& rig, double hz)
{
    Tform1& f = *rig.form;
    carga& d = *f.adj->carga1;
    if (!d.loaded) {
        const QString path = rig.dir.filePath(QStringLiteral("Tone - %1.wav").arg(hz));
        if (!deckrig::tone(path, kRate, 120, hz, 0.4)) return false;
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(path)});
        const QPoint at(100, 100);
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&f, &enter);
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&f, &dropped);
        if (!waitUntil([&] { return d.loaded && !f.loader.loading(1); })) return false;
    }
    if (d.basseqfx->Fstatus != sPlay) f.MouseDown(SurfaceButton::btnplay1);
    return d.basseqfx->Fstatus == sPlay;
}

// The dialog's "Yes" to its question (a window-modal box of the dialog's own), once it is up.
bool answerYes()
{
    QMessageBox* box = nullptr;
    if (!waitUntil([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) box = b;
            return box != nullptr;
        }))
        return false;
    box->button(QMessageBox::Yes)->click();
    return true;
}

// Up to a minute for a listing on the device worker: ALSA's plugins take it seconds under a
// sanitizer (each plugin library it opens has the sanitizer scan every module again).
constexpr int kListingMs = 60000;

// The configuration dialog opened by its button, with its device lists in.
Tfnewconfig* openDialog(Tform1& f)
{
    f.MouseDown(SurfaceButton::bconfig);
    Tfnewconfig* d = Tfnewconfig::fnewconfig();
    if (!d || !waitUntil([&] { return !d->model().audio.waiting; }, kListingMs)) return nullptr;
    return d;
}

// "Refresh Audio Device List" answered Yes, the lists in, then OK; true once the rebuild that
// follows has ended.
bool refreshAndOk(Tform1& f)
{
    Tfnewconfig* d = openDialog(f);
    if (!d) return false;
    d->model().audio.JvHTButton4Click();
    if (!answerYes() || !waitUntil([&] { return !d->model().audio.waiting; }, kListingMs)) return false;
    if (!d->model().ok()) return false;
    return waitUntil([&] { return !f.configBridge->open() && !f.adj->devicesbusy(); }, kListingMs);
}

// On ALSA: deck A plays into "ostrel_good", then the dialog opens with `device` chosen for its
// row; the dialog, or nullptr when a step failed.
Tfnewconfig* playThenChoose(WindowRig& rig, AlsaFilePcms& pcms, const QString& device)
{
    Tform1& f = *rig.form;
    EXPECT_FALSE(f.showpanel) << rig.told.join(QLatin1Char('|')).toStdString();
    if (f.showpanel || !playTone(rig, 700)) return nullptr;
    if (!waitUntil([&] { return pcms.size(QStringLiteral("ostrel_good")) > 1 << 20; })) return nullptr;
    Tfnewconfig* d = openDialog(f);
    const bool listed = chooseListedDevice(d, device);
    EXPECT_TRUE(listed) << device.toStdString() << " is not listed";
    return listed ? d : nullptr;
}

// A take of the mix started through the recording dialog into folder/name.wav; its file.
QString startTake(Tform1& f, const QString& folder, const QString& name)
{
    f.MouseDown(SurfaceButton::REC);
    if (!f.mrecsave || !f.mrecsave->isVisible()) return {};
    f.mrecsave->tffd->SetPath(folder);
    f.mrecsave->Edit1->setText(name);
    f.boffd1click();
    return f.adj->grabando ? folder + QLatin1Char('/') + name + QStringLiteral(".wav") : QString();
}

bool grows(const QString& file)
{
    const qint64 from = QFileInfo(file).size();
    return waitUntil([&] { return QFileInfo(file).size() > from + kRate; }, 5000);
}

bool told(const WindowRig& rig, const QString& what)
{
    return std::any_of(rig.told.begin(), rig.told.end(), [&](const QString& t) { return t.contains(what); });
}

}  // namespace

// The JACK server dies while deck A plays and a take of the mix runs: no crash, a box names the
// output and says that the recording stopped, naming its file as a take stopped by a rebuild
// is told; the file is whole, the deck reads paused; the server back and the list refreshed,
// the deck plays through JACK again.
TEST(DeviceLife, ALostJackServerPausesTheDecksAndARefreshPlaysThemAgain)
{
    JackServer server;
    ASSERT_TRUE(server.startWhenFree());
    WindowRig rig(stored(), false);
    Tform1& f = *rig.form;
    ASSERT_FALSE(f.showpanel) << rig.told.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(playTone(rig, 700));
    {
        JackProbe probe("lifeprobe", 2, size_t(kRate) * 4);
        ASSERT_TRUE(probe.ok());
        ASSERT_GE(probe.connectFrom("ostrelkorvanta"), 1);
        ASSERT_TRUE(waitUntil([&] { return probe.frames() >= size_t(kRate); }));
        EXPECT_GT(testsupport::toneAmplitude(probe.channel(0), 1, 0, 0, probe.frames(), 700, kRate), 0.05);
    }
    const QString folder = rig.dir.filePath(QStringLiteral("takes"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString take = startTake(f, folder, QStringLiteral("lost set"));
    ASSERT_FALSE(take.isEmpty());
    ASSERT_TRUE(grows(take));
    const qint64 grown = QFileInfo(take).size();

    server.stop();
    ASSERT_TRUE(waitUntil([&] { return told(rig, QStringLiteral("JACK \"system\"")); }, 15000))
        << rig.told.join(QLatin1Char('|')).toStdString();
    const QString box = *std::find_if(rig.told.begin(), rig.told.end(),
                                      [](const QString& t) { return t.contains(QStringLiteral("was lost")); });
    EXPECT_TRUE(
        box.endsWith(QStringLiteral("\nRecording stopped for the lost sound output.\nSaved as \"lost set.wav\"  ")))
        << box.toStdString();
    EXPECT_FALSE(f.adj->grabando);
    QString why;
    EXPECT_TRUE(testsupport::wavSizesMatch(take, &why)) << why.toStdString();
    EXPECT_GE(QFileInfo(take).size(), grown) << "what was written before the loss stays";
    EXPECT_EQ(f.adj->carga1->basseqfx->Fstatus, sPause);
    EXPECT_TRUE(waitUntil([&] { return f.deckA.btnpause && f.deckA.btnpause->down(); }));
    // told once
    const auto count = std::count_if(rig.told.begin(), rig.told.end(),
                                     [](const QString& t) { return t.contains(QStringLiteral("was lost")); });
    waitUntil([] { return false; }, 500);
    EXPECT_EQ(std::count_if(rig.told.begin(), rig.told.end(),
                            [](const QString& t) { return t.contains(QStringLiteral("was lost")); }),
              count);

    // a client of the new server opens before the program lets its dead one go
    ASSERT_TRUE(server.restart());
    JackProbe probe("lifeprobe2", 2, size_t(kRate) * 4);
    ASSERT_TRUE(probe.ok());
    ASSERT_TRUE(refreshAndOk(f));
    ASSERT_TRUE(playTone(rig, 700));
    ASSERT_TRUE(waitUntil([&] { return probe.connectFrom("ostrelkorvanta") >= 1; }));
    probe.restart();
    ASSERT_TRUE(waitUntil([&] { return probe.frames() >= size_t(kRate); }));
    EXPECT_GT(testsupport::toneAmplitude(probe.channel(0), 1, 0, 0, probe.frames(), 700, kRate), 0.05)
        << "deck A heard again";
}

// The ALSA output chosen in the dialog takes no sound (its writes fail) while deck A plays: a box
// names it and the deck reads paused; its folder made, the list refreshed, the deck plays into it.
TEST(DeviceLife, AnAlsaOutputWhoseWritesFailPausesTheDecksAndARefreshPlaysThemAgain)
{
    AlsaFilePcms pcms({"ostrel_good"});
    pcms.addTrials();
    WindowRig rig(stored(QStringLiteral("ostrel_good")), false);
    Tform1& f = *rig.form;
    Tfnewconfig* d = playThenChoose(rig, pcms, QStringLiteral("failing"));
    ASSERT_TRUE(d);
    ASSERT_TRUE(d->model().ok());
    ASSERT_TRUE(waitUntil([&] { return told(rig, QStringLiteral("ALSA \"failing\"")); }, 15000))
        << rig.told.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(f.adj->carga1->basseqfx->Fstatus, sPause);

    const QString folder = QFileInfo(pcms.filePath(QStringLiteral("failing"))).path() + QStringLiteral("/gone");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(refreshAndOk(f));
    // the PCM takes float stereo frames as fast as they come, so how much silence it takes
    // before the tone depends on how soon PLAY reaches the output: the tone is read over the
    // second from the first sound after PLAY, sought within a minute of frames
    QFile taken(folder + QStringLiteral("/failing.raw"));
    const qint64 from = taken.size();
    ASSERT_TRUE(playTone(rig, 700));
    ASSERT_TRUE(taken.open(QIODevice::ReadOnly));
    constexpr qint64 kFrame = 2 * qint64(sizeof(float)), kBlock = 4096 * kFrame;
    const qint64 second = qint64(kRate) * kFrame, limit = 60 * second;
    qint64 at = from - from % kFrame, sound = -1;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (; sound < 0 && at - from < limit && taken.size() >= at + kBlock; at += kBlock) {
                if (!taken.seek(at)) return false;
                const QByteArray block = taken.read(kBlock);
                const auto* x = reinterpret_cast<const float*>(block.constData());
                const auto n = size_t(block.size()) / sizeof(float);
                const auto* loud = std::find_if(x, x + n, [](float v) { return std::fabs(v) > 1e-3f; });
                if (loud != x + n) sound = at + (loud - x) / 2 * kFrame;
            }
            return sound >= 0 && taken.size() >= sound + second;
        },
        15000))
        << "no sound played into the PCM within " << (at - from) / second << " s of frames after PLAY";
    ASSERT_TRUE(taken.seek(sound));
    const QByteArray bytes = taken.read(second);
    std::vector<float> s(size_t(bytes.size()) / sizeof(float));
    std::memcpy(s.data(), bytes.constData(), s.size() * sizeof(float));
    double loudest = 0;
    for (size_t at = 0; (at + 4096) * 2 <= s.size(); at += 4096)
        loudest = std::max(loudest, testsupport::toneAmplitude(s, 2, 0, at, 4096, 700, kRate));
    EXPECT_GT(loudest, 0.05) << "deck A heard again";
}

// The output chosen in the dialog cannot open when OK rebuilds (the card went meanwhile): its
// message names it and its row, nothing plays anywhere, the playing deck reads paused and the
// program runs on, its decks answering.
TEST(DeviceLife, ADeviceThatCannotOpenAfterOkIsToldAndTheProgramRunsWithoutOutput)
{
    AlsaFilePcms pcms({"ostrel_good"});
    pcms.addTrials();
    WindowRig rig(stored(QStringLiteral("ostrel_good")), false);
    Tform1& f = *rig.form;
    Tfnewconfig* d = playThenChoose(rig, pcms, QStringLiteral("leaving"));
    ASSERT_TRUE(d);
    pcms.unplug();
    ASSERT_TRUE(d->model().ok());
    ASSERT_TRUE(waitUntil([&] { return told(rig, QStringLiteral("Can't start sound device leaving")); }, 15000))
        << rig.told.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(waitUntil([&] { return !f.configBridge->open() && !f.adj->devicesbusy(); }));
    // the card left is let go: it takes nothing more
    const qint64 taken = pcms.size(QStringLiteral("ostrel_good"));
    waitUntil([] { return false; }, 300);
    EXPECT_EQ(pcms.size(QStringLiteral("ostrel_good")), taken);
    EXPECT_TRUE(told(rig, QStringLiteral("for the output \"Device\"")));
    EXPECT_EQ(f.adj->carga1->basseqfx->Fstatus, sPause) << "paused, as when an output is lost";
    f.MouseDown(SurfaceButton::btnpause1);
    EXPECT_EQ(f.adj->carga1->basseqfx->Fstatus, sPlay) << "the deck's controls answer";
}

// A take of deck A playing on JACK, through three closings of the configuration dialog: CANCEL
// with nothing changed rebuilds nothing and the take goes on; OK with a new performance level
// rebuilds the outputs: the take stops, the window says so at once naming its file, and the
// file is a complete WAV; the driver switched to ALSA and CANCEL rebuilds on ALSA with no device
// chosen: the take is told the same way, the message names the output row, and deck A reads
// paused where it was playing without a sound.
TEST(DeviceLife, ARebuildAfterTheDialogTellsTheTakeItStoppedAndEveryRowThatDoesNotPlay)
{
    JackServer server;
    ASSERT_TRUE(server.startWhenFree());
    WindowRig rig(
        [](const QString& profile) {
            stored()(profile);
            Tmsql sql(profile + QStringLiteral("korvanta.db"));
            sql.db().ExecSQL(QStringLiteral("UPDATE config SET dsnum1 = -1, dsname1 = '-'"));
        },
        false);
    Tform1& f = *rig.form;
    ASSERT_FALSE(f.showpanel) << rig.told.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(playTone(rig, 700));
    const QString folder = rig.dir.filePath(QStringLiteral("takes"));
    ASSERT_TRUE(QDir().mkpath(folder));

    // CANCEL, nothing changed: no rebuild, the take grows on
    const QString one = startTake(f, folder, QStringLiteral("set one"));
    ASSERT_FALSE(one.isEmpty());
    ASSERT_TRUE(grows(one));
    Tfnewconfig* d = openDialog(f);
    ASSERT_TRUE(d);
    d->model().cancel();
    ASSERT_TRUE(waitUntil([&] { return !f.configBridge->open() && !f.adj->devicesbusy(); }));
    EXPECT_TRUE(f.adj->grabando);
    EXPECT_TRUE(grows(one)) << "the take goes on";
    EXPECT_TRUE(rig.told.isEmpty()) << rig.told.join(QLatin1Char('|')).toStdString();

    // OK with another performance level: the rebuild stops the take, told at once
    d = openDialog(f);
    ASSERT_TRUE(d);
    d->model().settings.performance = (f.adj->soundcfg->com + 1) % 3;
    ASSERT_TRUE(d->model().ok());
    EXPECT_FALSE(f.adj->grabando);
    EXPECT_EQ(rig.told.value(0), RecordingControls::stoppedForOutputsText(one));
    ASSERT_TRUE(waitUntil([&] { return !f.configBridge->open() && !f.adj->devicesbusy(); }));
    QString why;
    EXPECT_TRUE(testsupport::wavSizesMatch(one, &why)) << why.toStdString();
    EXPECT_GT(QFileInfo(one).size(), 44 + 2 * kRate);  // what grew, a half second at least
    EXPECT_EQ(rig.told.size(), 1) << rig.told.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(f.adj->carga1->basseqfx->Fstatus, sPlay) << "the JACK output plays on";

    // the driver switched to ALSA, then CANCEL: the rebuild on ALSA has no device to play on
    rig.told.clear();
    const QString two = startTake(f, folder, QStringLiteral("set two"));
    ASSERT_FALSE(two.isEmpty());
    ASSERT_TRUE(grows(two));
    d = openDialog(f);
    ASSERT_TRUE(d);
    d->model().audio.rdm2Click();
    ASSERT_TRUE(answerYes());
    ASSERT_TRUE(waitUntil([&] { return f.adj->stoppedcarga.load(); }));
    d->model().cancel();
    EXPECT_EQ(rig.told.value(0), RecordingControls::stoppedForOutputsText(two));
    ASSERT_TRUE(waitUntil([&] { return !f.configBridge->open() && !f.adj->devicesbusy(); }, 20000));
    EXPECT_TRUE(testsupport::wavSizesMatch(two, &why)) << why.toStdString();
    ASSERT_EQ(rig.told.size(), 2) << rig.told.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(rig.told[1].contains(QStringLiteral("No sound device chosen for the output \"Device\"")))
        << rig.told[1].toStdString();
    EXPECT_TRUE(rig.told[1].contains(QStringLiteral("paused"))) << rig.told[1].toStdString();
    EXPECT_EQ(f.adj->soundcfg->devicemode, 1);
    EXPECT_EQ(f.adj->carga1->basseqfx->Fstatus, sPause);
    EXPECT_TRUE(waitUntil([&] { return f.deckA.btnpause && f.deckA.btnpause->down(); }));
    EXPECT_FALSE(f.deckA.btnplay && f.deckA.btnplay->down());
}
