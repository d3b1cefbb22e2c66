// The configuration dialog from the main window, offscreen with a private HOME and fake MIDI
// ports: the configuration button opens it and OK writes the row; the first start whose output
// did not start opens it after the activation, and the rest of the activation runs once it has
// closed; the MIDI controllers play on after that dialog, and get every light once after the
// button's dialog; a click after the samples' file dialog closed by Enter acts.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPixmap>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <functional>

#include "controllers/controllerset.h"
#include "controllers/tcontroladora.h"
#include "engine/audiobase.h"
#include "engine/audiodjbase.h"
#include "engine/carga.h"
#include "base/psoundconfig.h"
#include "library/tmsql.h"
#include "library/tsqlitedatabase.h"
#include "mainwindow/config/audiosetuppage.h"
#include "mainwindow/config/configbridge.h"
#include "mainwindow/config/tfnewconfig.h"
#include "mainwindow/logic/buttonview.h"
#include "mainwindow/logic/configrow.h"
#include "mainwindow/logic/positionview.h"
#include "snkins/quor/tquorswitch1.h"
#include "snkins/vs/tvsbutton.h"
#include "tests/controllers/definitionxml.h"
#include "tests/engine/deck/deckrig.h"
#include "tests/mainwindow/support/configdialogrig.h"
#include "tests/support/alsafilepcms.h"
#include "tests/support/filedialogenter.h"

namespace {

using B = SurfaceButton;

QString configGraphic(Tform1& f) { return f.get<TVsButton>(QStringLiteral("bconfig"))->GraphicName(); }

}  // namespace

TEST(ConfigWindow, TheConfigurationButtonOpensTheDialogAndOkWritesTheRow)
{
    AlsaFilePcms pcms({"ostrel_one"}, 2);
    WindowRig rig;
    Tform1& f = *rig.form;
    closeFirstActivationDialog(f);
    ASSERT_FALSE(Tfnewconfig::fnewconfig());
    EXPECT_EQ(configGraphic(f), QStringLiteral("tconfigoff.bmp"));

    Tfnewconfig* d = openConfigDialog(f);
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->windowModality(), Qt::WindowModal);
    EXPECT_EQ(configGraphic(f), QStringLiteral("tconfigon.bmp"));
    EXPECT_TRUE(f.configBridge->open());
    // CONFIGWINDOW_SHOTS=<folder>: the window and the dialog photographed (under an X server)
    if (const QString shots = qEnvironmentVariable("CONFIGWINDOW_SHOTS"); !shots.isEmpty()) {
        waitUntil([] { return false; }, 500);
        f.grab().save(shots + QStringLiteral("/window-config-open.png"));
        d->grab().save(shots + QStringLiteral("/config-dialog.png"));
    }
    // a second press while it is open does nothing
    f.MouseDown(B::bconfig);
    EXPECT_EQ(Tfnewconfig::fnewconfig(), d);

    ASSERT_TRUE(chooseListedDevice(d, QStringLiteral("ostrel_one")));
    d->model().settings.auto1 = QStringLiteral("17");
    ASSERT_TRUE(d->model().ok()) << rig.told.join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(waitUntil([&] { return !f.configBridge->open(); }));
    EXPECT_EQ(configGraphic(f), QStringLiteral("tconfigoff.bmp"));
    EXPECT_EQ(f.adj->soundcfg->dr, 17);

    PSoundConfig stored;
    ASSERT_TRUE(ConfigRow::read(*f.quorsql, stored));
    EXPECT_EQ(stored.dr, 17) << "the row was written";
}

// A routing mode the row holds outside 1 to 6 (a damaged row) has one reading: the default
// row's "Single Channel External Mixer". The engine builds that routing (deck outputs, no
// master and cue), the audio page shows it selected, and the row holds it after the dialog.
TEST(ConfigWindow, ADamagedRoutingModeReadsTheSameInTheEngineAndTheDialog)
{
    for (const int stored : {9, 0, -3, 7}) {
        SCOPED_TRACE(stored);
        WindowRig rig([stored](const QString& profile) {
            QDir().mkpath(profile);
            Tmsql sql(profile + QStringLiteral("korvanta.db"));
            sql.db().ExecSQL(QStringLiteral("UPDATE config SET workmode = %1").arg(stored));
        });
        Tform1& f = *rig.form;
        closeFirstActivationDialog(f);
        ASSERT_TRUE(waitUntil([&] { return !f.adj->devicesbusy(); }));
        EXPECT_EQ(f.adj->soundcfg->devicework, 1);
        const bool enginePlaysMaster = usemaster;

        Tfnewconfig* d = openConfigDialog(f);
        ASSERT_TRUE(d);
        ASSERT_TRUE(waitUntil([d] { return !d->model().audio.waiting; }));
        const int shown = d->model().audio.mode;
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(enginePlaysMaster, AudioSetupPage::modeCaption(shown).contains(QLatin1String("Master")))
            << "the engine plays " << (enginePlaysMaster ? "a master and cue" : "deck outputs") << ", the dialog shows "
            << AudioSetupPage::modeCaption(shown).toStdString();
        d->model().cancel();
        ASSERT_TRUE(waitUntil([&] { return !f.configBridge->open(); }));
        PSoundConfig row;
        ASSERT_TRUE(ConfigRow::read(*f.quorsql, row));
        EXPECT_EQ(row.devicework, shown) << "the row after the dialog";
    }
}

// A press on the button opens the dialog, which takes the press's release: the button is let go
// when the dialog closes, not left showing pressed.
TEST(ConfigWindow, TheConfigurationButtonShowsUpAgainWhenTheDialogCloses)
{
    WindowRig rig;
    Tform1& f = *rig.form;
    closeFirstActivationDialog(f);
    auto* b = f.get<TVsButton>(QStringLiteral("bconfig"));
    ASSERT_TRUE(b);
    // the press alone: its release goes to the dialog
    pressIn(b);
    ASSERT_TRUE(waitUntil([] { return Tfnewconfig::fnewconfig() && Tfnewconfig::fnewconfig()->isVisible(); }));
    EXPECT_TRUE(b->BtnDown());
    Tfnewconfig::fnewconfig()->model().cancel();
    ASSERT_TRUE(waitUntil([&] { return !f.configBridge->open(); }));
    EXPECT_FALSE(b->BtnDown());
    EXPECT_EQ(b->CellIndex(), 0) << "the button still shows pressed (1) or hot (4)";
    EXPECT_EQ(configGraphic(f), QStringLiteral("tconfigoff.bmp"));
}

TEST(ConfigWindow, AFirstStartWithoutItsOutputOpensTheDialogThenFinishesTheActivation)
{
    // a real engine: with no sound device reachable the output does not start on a first start
    WindowRig rig({}, false);
    Tform1& f = *rig.form;
    if (!f.showpanel && !f.deviceGone) GTEST_SKIP() << "the output started on this machine";
    // the dialog opens after the activation, from the event loop; the rest of the activation
    // runs once it has closed
    EXPECT_FALSE(Tfnewconfig::fnewconfig());
    ASSERT_TRUE(f.firstActivationDialog);
    int restRan = 0;
    bool openWhenRestRan = true;
    const auto dialog = f.firstActivationDialog;
    f.firstActivationDialog = [&, dialog](std::function<void()> then) {
        dialog([&, then] {
            ++restRan;
            openWhenRestRan = f.configBridge->open() || Tfnewconfig::fnewconfig();
            then();
        });
    };
    ASSERT_TRUE(waitUntil([&] { return Tfnewconfig::fnewconfig() && Tfnewconfig::fnewconfig()->isVisible(); }));
    EXPECT_TRUE(f.configBridge->open());
    EXPECT_EQ(Tfnewconfig::fnewconfig()->windowModality(), Qt::WindowModal);
    EXPECT_EQ(restRan, 0);

    Tfnewconfig::fnewconfig()->model().cancel();
    ASSERT_TRUE(waitUntil([&] { return !f.configBridge->open(); }));
    EXPECT_EQ(restRan, 1);
    EXPECT_FALSE(openWhenRestRan);
    EXPECT_TRUE(f.mainRunning()) << "the rest of the activation ran";
    PSoundConfig stored;
    EXPECT_TRUE(ConfigRow::read(*f.quorsql, stored)) << "the row was written";
}

TEST(ConfigWindow, TheMidiControllerPlaysOnAfterTheFirstActivationsDialog)
{
    WindowRig rig(
        {}, false, [](WindowRig& r) {
            r.midi.setInputs(midi::Api::Jack, {"pad:out"});
            r.midi.setOutputs(midi::Api::Jack, {"pad:in"});
        });
    Tform1& f = *rig.form;
    if (!f.showpanel && !f.deviceGone) GTEST_SKIP() << "the output started on this machine";
    // the controller set up before the dialog opens
    QDir().mkpath(rig.profile + QStringLiteral("Devices"));
    QFile xml(rig.profile + QStringLiteral("Devices/pad.xml"));
    ASSERT_TRUE(xml.open(QIODevice::WriteOnly));
    xml.write("<DATAPACKET></DATAPACKET>");
    xml.close();
    f.adj->soundcfg->controler = QStringLiteral("pad.xml");
    f.adj->soundcfg->portconin = QStringLiteral("PAD0");
    f.set->midi.loaderPauseMs = 0;
    f.set->midi.inicializamidifile(QStringLiteral("PAD0"));
    ASSERT_TRUE(f.adj->soundcfg->inicializada);
    ASSERT_EQ(rig.midi.deliver(midi::Api::Jack, 0, {0x90, 60, 127}), 1);

    ASSERT_TRUE(waitUntil([&] { return Tfnewconfig::fnewconfig() && Tfnewconfig::fnewconfig()->isVisible(); }));
    Tfnewconfig::fnewconfig()->model().cancel();
    ASSERT_TRUE(waitUntil([&] { return !f.configBridge->open(); }));

    EXPECT_TRUE(f.adj->soundcfg->inicializada);
    // the ports are listed on the device worker, the set-up follows on the UI thread; the worker
    // may still be listing the sound devices for the dialog, which takes ALSA's plugins seconds
    // under a sanitizer (each plugin library it opens has the sanitizer scan every module again)
    EXPECT_TRUE(waitUntil(
        [&] {
            return rig.midi.deliver(midi::Api::Jack, 0, {0x90, 60, 127}) == 1;
        },
        60000))
        << "the controller hears its port";
}

// A MIDI controller whose ports are read on a busy device worker after CONFIG -> CANCEL: the
// light updates that run while its set-up is on its way change nothing, and once it lands every
// light that has an entry is sent, once: deck A's headphone light on, the play and kill lights
// off, the power light on.
TEST(ConfigWindow, AfterTheDialogEveryLightOfTheMidiControllerIsSentOnce)
{
    WindowRig rig({}, true, [](WindowRig& r) {
        r.midi.setInputs(midi::Api::Jack, {"pad:out"});
        r.midi.setOutputs(midi::Api::Jack, {"pad:in"});
    });
    Tform1& f = *rig.form;
    closeFirstActivationDialog(f);
    // output code -> note, and the value the light must be sent with
    const struct {
        int code, note, value;
    } lights[] = {{3, 10, 0}, {28, 11, 0}, {34, 12, 127}, {84, 13, 0}, {239, 14, 127}};
    TControladora names(f.set->tables, f, rig.profile);
    QByteArray xml = "<DATAPACKET>";
    for (const auto& l : lights) {
        const std::string note = std::to_string(l.note);
        xml += rowXml({"OUTPUT", note.c_str(), "144", names.midiconstl[size_t(l.code)].toLatin1().constData(), "127"});
    }
    QDir().mkpath(rig.profile + QStringLiteral("Devices"));
    QFile file(rig.profile + QStringLiteral("Devices/pad.xml"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(xml + "</DATAPACKET>");
    file.close();
    f.adj->soundcfg->controler = QStringLiteral("pad.xml");
    f.adj->soundcfg->portconin = QStringLiteral("PAD0");
    f.set->midi.loaderPauseMs = 0;
    ASSERT_TRUE(f.Down(B::heada)) << "deck A on the headphones";

    Tfnewconfig* d = openConfigDialog(f);
    ASSERT_TRUE(d);
    // the worker held 300 ms: the port lists and the set-up wait behind it
    const auto go = std::make_shared<std::atomic<bool>>(false);
    const std::shared_ptr<void> release(nullptr, [go](void*) { *go = true; });  // also when the test ends early
    f.adj->ondeviceworker(
        [go] {
            while (!*go) QThread::msleep(1);
        },
        {});
    d->model().cancel();
    ASSERT_TRUE(waitUntil([&] { return !f.configBridge->open(); }));
    f.Timer3Timer();
    waitUntil([] { return false; }, 300);
    EXPECT_FALSE(f.adj->soundcfg->inicializada) << "the set-up waited for the worker";
    *go = true;
    ASSERT_TRUE(waitUntil([&] { return f.adj->soundcfg->inicializada.load(); }, 60000)) << "the set-up landed";
    for (int tick = 0; tick < 3; ++tick) f.Timer3Timer();

    const std::vector<std::vector<uint8_t>> sent = rig.midi.sent(midi::Api::Jack, 0);
    for (const auto& l : lights) {
        const auto n =
            std::count_if(sent.begin(), sent.end(), [&](const auto& m) { return m.size() == 3 && m[1] == l.note; });
        EXPECT_EQ(n, 1) << "light " << l.code << " sent " << n << " times";
        EXPECT_NE(std::find(sent.begin(), sent.end(), std::vector<uint8_t>{0x90, uint8_t(l.note), uint8_t(l.value)}),
                  sent.end())
            << "light " << l.code << " with " << l.value;
    }
}

// A sample's path typed into the "..." file dialog and Enter while the name's completer lists
// it: the dialog closes, the row's box holds the file, and the next click (the row's "delete")
// acts.
TEST(ConfigWindow, AfterTheSampleFileDialogClosedByEnterTheNextClickActs)
{
    WindowRig rig;
    Tform1& f = *rig.form;
    closeFirstActivationDialog(f);
    const QString sample = rig.dir.filePath(QStringLiteral("kick.wav"));
    ASSERT_TRUE(deckrig::tone(sample, 44100, 1, 440, 0.3));
    Tfnewconfig* d = openConfigDialog(f);
    ASSERT_TRUE(d);
    d->JvPageControl1->setCurrentIndex(ConfigDialogModel::TabSheet2);
    ASSERT_TRUE(waitUntil([&] { return d->jb[0] && d->jb[0]->isVisible(); }));
    clickThroughWindow(d->jb[0]);
    ASSERT_TRUE(waitUntil([&] { return d->op2 && d->op2->isVisible(); }));
    ASSERT_TRUE(typeNameAndEnter(d->op2, sample)) << "the completer listed the file";
    ASSERT_TRUE(waitUntil([&] { return !d->op2->isVisible(); }));
    ASSERT_EQ(d->s[0]->text(), sample);
    clickThroughWindow(d->del[0]);
    EXPECT_TRUE(d->s[0]->text().isEmpty()) << "the click on delete was taken by " << QApplication::activePopupWidget();
    d->model().cancel();
    ASSERT_TRUE(waitUntil([&] { return !f.configBridge->open(); }));
}

namespace {

// The configuration row as the window stores it, changed by `edit`, then read back by the
// window's asignoconfig.
void storeAndRead(Tform1& f, const std::function<void(PSoundConfig&)>& edit)
{
    PSoundConfig c;
    ASSERT_TRUE(ConfigRow::read(*f.quorsql, c));
    edit(c);
    f.quorsql->graboconfig(c);
    f.asignoconfig();
}

QString caption(Tform1& f, const QString& name)
{
    if (auto* l = f.get<QLabel>(name)) return l->text();
    return QStringLiteral("<no %1>").arg(name);
}

}  // namespace

// asignoconfig on the window: six sample files that exist are the samplers' and name their
// labels; one of them missing, empty or "xxx" gives all six the default samples, while the
// configuration keeps what it holds.
TEST(ConfigWindow, OneUnusableSampleGivesAllSixTheDefaults)
{
    WindowRig rig;
    Tform1& f = *rig.form;
    closeFirstActivationDialog(f);
    QStringList own;
    for (int i = 1; i <= 6; ++i) {
        own << rig.dir.filePath(QStringLiteral("Pad %1.wav").arg(i));
        QFile file(own.last());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("RIFF");
    }
    const QStringList defaults{QStringLiteral("ALARM 1"), QStringLiteral("ALARM 2"),  QStringLiteral("POLICE"),
                               QStringLiteral("SPIRAL"),  QStringLiteral("THRILL 1"), QStringLiteral("THRILL 2")};
    const struct {
        const char* what;
        int slot;       // 0: all six usable
        QString value;  // what that slot holds
    } cases[] = {{"all six usable", 0, {}},
                 {"slot 3 names a missing file", 3, rig.dir.filePath(QStringLiteral("gone.wav"))},
                 {"slot 1 empty", 1, QString()},
                 {"slot 6 is the placeholder", 6, QStringLiteral("xxx")}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        storeAndRead(f, [&](PSoundConfig& c) {
            for (int i = 1; i <= 6; ++i) *c.sample(i) = i == k.slot ? k.value : own[i - 1];
        });
        for (int i = 1; i <= 6; ++i) {
            SCOPED_TRACE(i);
            const QString shown = k.slot == 0 ? QStringLiteral("Pad %1").arg(i) : defaults[i - 1];
            EXPECT_EQ(QFileInfo(f.sp[size_t(i - 1)]).completeBaseName(), shown);
            EXPECT_TRUE(QFileInfo(f.sp[size_t(i - 1)]).isFile()) << f.sp[size_t(i - 1)].toStdString();
            EXPECT_EQ(caption(f, QStringLiteral("lsp%1").arg(i)), shown);
            EXPECT_EQ(f.adj->soundcfg->sample(i)->get(), i == k.slot ? k.value : own[i - 1])
                << "the configuration keeps it";
        }
    }
}

// asignoconfig after a pitch range change: the loaded deck's pitch slider moves to the position
// that keeps its speed within the new range (held inside it); the empty deck's slider stays
// where it stood; both range labels read the range.
TEST(ConfigWindow, ThePitchSlidersAfterARangeChange)
{
    WindowRig rig;
    Tform1& f = *rig.form;
    closeFirstActivationDialog(f);
    const QString tone = rig.dir.filePath(QStringLiteral("tone.wav"));
    ASSERT_TRUE(deckrig::tone(tone, 44100, 20, 440, 0.5));
    dropOnDeck(&f, tone, 1);
    ASSERT_TRUE(waitUntil([&] { return !f.loader.loading(1) && f.adj->carga1->loaded; }, 20000));
    PositionView* a = f.deckA.trackfrequency;
    PositionView* b = f.deckB.trackfrequency;
    ASSERT_TRUE(a && b);
    carga* p = f.adj->carga1;
    a->setPosition(40);  // faster or slower than the track, well inside 16 %
    b->setPosition(30);
    ASSERT_NE(-double(p->dmcslider), double(p->freq));
    for (int range : {32, 8, 4, 16}) {
        SCOPED_TRACE(range);
        const double before = -double(p->dmcslider);
        const double want = std::clamp(before, (1 - range / 100.0) * p->freq, (1 + range / 100.0) * p->freq);
        storeAndRead(f, [&](PSoundConfig& c) { c.pitch = range; });
        const double after = -double(p->dmcslider);
        // one slider step of the range
        const double step = 2 * range / 100.0 * p->freq / 127;
        EXPECT_NEAR(after, want, step) << "slider at " << a->position();
        EXPECT_EQ(a->position(), p->sliderPosition(want)) << "the position that keeps the speed";
        EXPECT_EQ(b->position(), 30) << "the empty deck's slider stays";
        EXPECT_EQ(caption(f, QStringLiteral("lpitp1")), QStringLiteral("%1%").arg(range));
        EXPECT_EQ(caption(f, QStringLiteral("lpitp2")), QStringLiteral("%1%").arg(range));
    }
}

// OK on a fresh profile stores the skin "-" for "BLACK" and raises the skin change: the splash
// shows around the width mode applied again and no centre selector is lit after it. The next OK
// changes no skin: no splash.
TEST(ConfigWindow, ASkinChangeShowsTheSplashAndClearsTheCentreSelectors)
{
    AlsaFilePcms pcms({"ostrel_one"}, 2);
    WindowRig rig;
    Tform1& f = *rig.form;
    closeFirstActivationDialog(f);
    for (bool changed : {true, false}) {
        SCOPED_TRACE(changed ? "first OK" : "second OK");
        rig.splash.skinChanges.clear();
        f.bfxMouseDown(&f, Qt::LeftButton, {}, 1, 1);
        ASSERT_EQ(f.buttonView(QStringLiteral("bfx"))->tag(), 1);
        f.move(f.pos() + QPoint(37, 23));
        const QPoint moved = f.pos();
        Tfnewconfig* d = openConfigDialog(f);
        ASSERT_TRUE(d);
        ASSERT_TRUE(chooseListedDevice(d, QStringLiteral("ostrel_one")));
        ASSERT_TRUE(d->model().ok()) << rig.told.join(QLatin1Char('\n')).toStdString();
        ASSERT_TRUE(waitUntil([&] { return !f.configBridge->open(); }));
        EXPECT_EQ(f.adj->soundcfg->skin.get(), QStringLiteral("-"));
        if (changed) {
            EXPECT_EQ(rig.splash.skinChanges, (std::vector<bool>{true, false}));
            EXPECT_NE(f.pos(), moved) << "the width mode applied again";
            for (const char* b : {"bmix", "bsampler", "bfx", "bax"})
                EXPECT_EQ(f.buttonView(QLatin1String(b))->tag(), 0) << b;
        } else {
            EXPECT_TRUE(rig.splash.skinChanges.empty());
            EXPECT_EQ(f.pos(), moved);
            EXPECT_EQ(f.buttonView(QStringLiteral("bfx"))->tag(), 1);
        }
    }
}
