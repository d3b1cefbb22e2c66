// The configuration dialog's widgets, offscreen: the frame, the pages, opening without a nested
// event loop, closing from its signal, the boxes that ask and warn, and the widgets handing the
// user's choices to the model, and the MIDI port lists waiting for the worker that reads them.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QComboBox>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QSet>
#include <QTimer>
#include <QTreeWidget>

#include "mainwindow/config/routingcheck.h"
#include "mainwindow/config/ttabsheet.h"
#include "snkins/quor/tquorbutton.h"
#include "snkins/quor/tquorpanel.h"
#include "snkins/quor/tquorswitch1.h"
#include "tests/mainwindow/config/widgetrig.h"
#include "tests/support/waituntil.h"
#include "tests/snkins/quor/kitapp.h"

namespace {

using M = ConfigDialogModel;

void clickButton(QWidget* w) {
    click(w, QPoint(w->width() / 2, w->height() / 2));
}

void answer(QMessageBox* box, QMessageBox::StandardButton b) {
    ASSERT_NE(box, nullptr);
    box->button(b)->click();
    WidgetRig::settle();
}

TEST(ConfigDialogWidgets, FrameAndPages) {
    WidgetRig rig;
    Tfnewconfig* d = rig.openDialog();
    EXPECT_EQ(Tfnewconfig::fnewconfig(), d);
    EXPECT_EQ(d->windowTitle(), "Configuration");
    EXPECT_EQ(d->size(), QSize(939, 660));
    EXPECT_TRUE(d->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(d->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->JvPageControl1->currentIndex(), M::TabSheet1);
    for (int p = 0; p < M::kPages; ++p) {
        EXPECT_EQ(d->JvPageControl1->tabText(p), M::pageCaption(p));
        EXPECT_EQ(d->JvPageControl1->isTabVisible(p), M::pageShown(p));
        EXPECT_EQ(d->pages[size_t(p)]->Color(), M::pageShown(p) ? QColor(51, 51, 51) : QColor());
    }
    EXPECT_FALSE(d->pages[M::TabSheet4]->isEnabled());
    EXPECT_EQ(d->QuorPanel1->geometry(), d->rect());
    EXPECT_EQ(d->JvPageControl1->geometry().topLeft(), QPoint(10, 10));
    // the model's state is shown
    EXPECT_TRUE(d->rdm2->Down());
    EXPECT_FALSE(d->rdm1->Down());
    EXPECT_EQ(d->dev[0]->count(), 3);
    EXPECT_EQ(d->cha[0]->currentText(), "Stereo (Left + Right) ");
    EXPECT_FALSE(d->dev[1]->isVisibleTo(d));
    EXPECT_EQ(d->auto1->text(), "10");
    EXPECT_EQ(d->cbrake->currentText(), "10");
    EXPECT_EQ(d->bend->currentText(), "12");
    EXPECT_EQ(d->updatescom->currentText(), "Yes");
    EXPECT_TRUE(d->ph->isChecked());
    EXPECT_FALSE(rig.services.mainRunning());
}

TEST(ConfigDialogWidgets, OkClosesFromTheSignalAndFreesTheDialog) {
    WidgetRig rig;
    Tfnewconfig* d = rig.openDialog();
    d->auto1->setText("75");
    emit d->auto1->textEdited("75");
    clickButton(d->JvHTButton2);
    WidgetRig::settle();
    EXPECT_EQ(rig.closes, std::vector<bool>{true});
    EXPECT_TRUE(rig.dialog.isNull());
    EXPECT_EQ(Tfnewconfig::fnewconfig(), nullptr);
    EXPECT_TRUE(rig.services.mainRunning());
    EXPECT_EQ(rig.engine.cfg.dr, 75);
}

TEST(ConfigDialogWidgets, CancelAndEscapeStoreNothing) {
    for (const bool escape : {false, true}) {
        WidgetRig rig;
        Tfnewconfig* d = rig.openDialog();
        d->auto1->setText("33");
        emit d->auto1->textEdited("33");
        if (escape)
            d->reject();
        else
            clickButton(d->JvHTButton1);
        WidgetRig::settle();
        EXPECT_EQ(rig.closes, std::vector<bool>{false});
        EXPECT_TRUE(rig.dialog.isNull());
        EXPECT_EQ(rig.engine.cfg.dr, 10);
        EXPECT_TRUE(rig.services.mainRunning());
    }
}

TEST(ConfigDialogWidgets, ABadFadeTimeWarnsAndKeepsTheDialogOpen) {
    WidgetRig rig;
    Tfnewconfig* d = rig.openDialog();
    d->auto2->setText("1.5");
    emit d->auto2->textEdited("1.5");
    clickButton(d->JvHTButton2);
    WidgetRig::settle();
    QMessageBox* box = rig.box();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), "Warning ");
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(rig.closes.empty());
    EXPECT_EQ(d->JvPageControl1->currentIndex(), M::TabSheet6);
    answer(box, QMessageBox::Ok);
    EXPECT_FALSE(rig.dialog.isNull());
    EXPECT_EQ(rig.engine.cfg.lr, 10);
}

TEST(ConfigDialogWidgets, TheDriverSwitchAsksAndListsTheOtherDriver) {
    WidgetRig rig;
    Tfnewconfig* d = rig.openDialog();
    clickButton(d->rdm1);
    QMessageBox* box = rig.box();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), " This action will stop the music. Do you want to continue?");
    answer(box, QMessageBox::No);
    EXPECT_TRUE(d->rdm2->Down());
    EXPECT_FALSE(d->rdm1->Down());
    EXPECT_EQ(rig.engine.cfg.devicemode, 1);

    // the label beside the switch does the same
    click(d->Label67, QPoint(20, 10));
    answer(rig.box(), QMessageBox::Yes);
    EXPECT_TRUE(d->rdm1->Down());
    EXPECT_FALSE(d->rdm2->Down());
    EXPECT_EQ(rig.engine.cfg.devicemode, 0);
    EXPECT_EQ(rig.engine.stops, 1);
    EXPECT_EQ(d->workmode->title(), "JACK Work Mode");
    EXPECT_EQ(d->dev[0]->itemText(0), "system");
    EXPECT_EQ(d->dev[0]->currentIndex(), 1);
}

TEST(ConfigDialogWidgets, ChoicesReachTheModel) {
    WidgetRig rig;
    rig.midi.set({"A0", "B0"});
    Tfnewconfig* d = rig.openDialog();
    ConfigDialogModel& m = d->model();

    // a work mode and a device: the rows follow
    d->rw[4]->click();
    EXPECT_EQ(m.audio.mode, 5);
    EXPECT_TRUE(d->dev[1]->isVisibleTo(d));
    EXPECT_EQ(d->titledc->text(), "Multi Audio External Mixer");
    d->dev[0]->setCurrentIndex(1);
    emit d->dev[0]->activated(1);
    EXPECT_EQ(m.audio.dev[0].index, 1);
    EXPECT_EQ(d->cha[0]->count(), 3);

    // a port checked in list 1, then the same in list 2: refused
    QTreeWidget* l1 = d->lists[ControllerPages::listview1];
    QTreeWidget* l4 = d->lists[ControllerPages::ListView4];
    ASSERT_EQ(l1->topLevelItemCount(), 2);
    l1->topLevelItem(1)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(rig.pending.portconin, "B0");
    l4->topLevelItem(1)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(l4->topLevelItem(1)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(rig.pending.portconin2, "");

    // delete a sample: its box empties
    clickButton(d->del[2]);
    EXPECT_EQ(d->s[2]->text(), "");
    EXPECT_EQ(m.settings.s[2], "");

    // performance and brake
    d->pl->click();
    EXPECT_EQ(m.settings.performance, 2);
    emit d->cbrake->activated(2);
    EXPECT_EQ(m.settings.cbrake.index, 2);
}

TEST(ConfigDialogWidgets, AFailedRoutingCheckFocusesTheSelector) {
    WidgetRig rig;
    Tfnewconfig* d = rig.openDialog();
    d->activateWindow();
    d->rw[2]->click(); // mode 3, both on pair 1
    emit d->cha[1]->activated(0);
    d->JvPageControl1->setCurrentIndex(M::TabSheet3);
    clickButton(d->JvHTButton2);
    WidgetRig::settle();
    QMessageBox* box = rig.box();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), RoutingCheck::kSameMasterChannel);
    EXPECT_EQ(d->JvPageControl1->currentIndex(), M::TabSheet1);
    answer(box, QMessageBox::Ok);
    EXPECT_TRUE(rig.closes.empty());
}

TEST(ConfigDialogWidgets, OneDialogAtATimeAndItsTabsDoNotChangeTheDialogSize) {
    WidgetRig rig;
    Tfnewconfig* d = rig.openDialog();
    for (int p = 0; p < M::kPages; ++p) {
        if (!M::pageShown(p)) continue;
        d->JvPageControl1->setCurrentIndex(p);
        EXPECT_EQ(d->model().page, p);
    }
    EXPECT_EQ(d->size(), QSize(939, 660));
}

// The window makes its first start's dialog some turns before it shows it. Meanwhile the dialog
// polishes and paints its widgets off the screen, a few a turn, so that the turn of its show
// only paints. A dialog shown at once paints nothing off the screen.
TEST(ConfigDialogWidgets, ADialogMadeBeforeItsShowPolishesAndPaintsItsWidgetsMeanwhile)
{
    struct HiddenPaints : QObject {
        QPointer<Tfnewconfig> dialog;
        QSet<QObject*> painted;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::Paint && dialog && !dialog->isVisible() && o->isWidgetType() &&
                static_cast<QWidget*>(o)->window() == dialog)
                painted.insert(o);
            return false;
        }
    };
    for (const bool later : {true, false}) {
        SCOPED_TRACE(later ? "shown later" : "shown at once");
        WidgetRig rig;
        rig.stagedPages = true;
        rig.openAtOnce = !later;
        HiddenPaints paints;
        qApp->installEventFilter(&paints);
        Tfnewconfig* d = rig.openDialog();
        paints.dialog = d;
        // what the first show paints: every widget made, but those hidden on purpose, popups and
        // what the layouts hid (a tab bar's scroll buttons)
        auto shownOnes = [d] {
            QSet<QObject*> shown{d};
            for (QWidget* w : d->findChildren<QWidget*>())
                if (w->isVisibleTo(d)) shown.insert(w);
            return shown;
        };
        auto polished = [&] {
            for (QWidget* w : d->findChildren<QWidget*>())
                if (!w->testAttribute(Qt::WA_WState_Polished)) return false;
            return true;
        };
        QElapsedTimer t;
        t.start();
        while (later && !(polished() && paints.painted.contains(shownOnes())) && t.elapsed() < 10000)
            WidgetRig::settle(5);
        WidgetRig::settle();
        qApp->removeEventFilter(&paints);
        const QSet<QObject*> shown = shownOnes();
        if (later) {
            EXPECT_FALSE(d->isVisible());
            EXPECT_TRUE(polished());
            EXPECT_TRUE(paints.painted.contains(shown))
                << (shown - paints.painted).size() << " of " << shown.size() << " widgets not painted before the show";
            d->open();
            WidgetRig::settle();
            EXPECT_TRUE(d->isVisible());
            ASSERT_NE(d->rdm2, nullptr);
            EXPECT_TRUE(d->rdm2->isVisible());
        } else {
            EXPECT_TRUE(paints.painted.isEmpty()) << paints.painted.size() << " widgets painted off the screen";
        }
    }
}

// The window's way of opening it (openSoon): asked at once, the dialog opens only once it has
// been polished and painted off the screen, in a turn of its own. Qt's own polish requests, posted for every widget made, are taken back: left posted,
// they would polish the whole dialog, or a whole later page, in the next turn. One closed before
// the open came does not open.
TEST(ConfigDialogWidgets, AnOpenAskedWhileTheDialogIsPreparedWaitsForItAndTakesATurnOfItsOwn)
{
    struct AtShow : QObject {
        QPointer<Tfnewconfig> dialog;
        QSet<QObject*> painted;
        int shows = 0;
        bool polishedBeforeShow = false;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (!dialog) return false;
            if (e->type() == QEvent::Paint && !dialog->isVisible() && o->isWidgetType() &&
                static_cast<QWidget*>(o)->window() == dialog)
                painted.insert(o);
            if (e->type() == QEvent::Show && o == dialog) {
                ++shows;
                polishedBeforeShow = true;
                for (QWidget* w : dialog->findChildren<QWidget*>())
                    if (w->isVisibleTo(dialog) && !w->testAttribute(Qt::WA_WState_Polished)) polishedBeforeShow = false;
            }
            return false;
        }
    };
    const auto unpolished = [](const QList<QWidget*>& widgets) {
        int n = 0;
        for (QWidget* w : widgets)
            if (!w->testAttribute(Qt::WA_WState_Polished)) ++n;
        return n;
    };
    {
        WidgetRig rig;
        rig.stagedPages = true;
        rig.openAtOnce = false;
        AtShow seen;
        qApp->installEventFilter(&seen);
        Tfnewconfig* d = rig.openDialog();
        seen.dialog = d;
        const QList<QWidget*> made = d->findChildren<QWidget*>();
        // the posted events alone (no timer): nothing more of the dialog is polished by them
        const int left = unpolished(made);
        EXPECT_GT(left, 0);
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(unpolished(made), left);
        d->openSoon();
        EXPECT_FALSE(d->isVisible());
        ASSERT_TRUE(waitUntil([d] { return d->isVisible(); }));
        qApp->removeEventFilter(&seen);
        EXPECT_EQ(seen.shows, 1);
        EXPECT_TRUE(seen.polishedBeforeShow);
        QSet<QObject*> shown{d};
        for (QWidget* w : d->findChildren<QWidget*>())
            if (w->isVisibleTo(d)) shown.insert(w);
        EXPECT_TRUE(seen.painted.contains(shown))
            << (shown - seen.painted).size() << " of " << shown.size() << " widgets not painted before the show";
        // the next page is made after the show; its widgets are polished in slices by timers,
        // not all at once by the posted events that follow its making
        ASSERT_TRUE(waitUntil([d] { return d->auto1 != nullptr; }));
        QCoreApplication::sendPostedEvents();
        const QList<QWidget*> page = d->pages[ConfigDialogModel::TabSheet6]->findChildren<QWidget*>();
        EXPECT_GT(unpolished(page), 0) << "the page was polished whole by Qt's posted requests";
        EXPECT_TRUE(waitUntil(
            [&] { return unpolished(d->pages[ConfigDialogModel::TabSheet6]->findChildren<QWidget*>()) == 0; }));
    }
    {
        WidgetRig rig;
        rig.stagedPages = true;
        rig.openAtOnce = false;
        Tfnewconfig* d = rig.openDialog();
        d->openSoon();
        d->model().cancel();
        WidgetRig::settle(300);
        EXPECT_TRUE(!rig.dialog || !rig.dialog->isVisible()) << "a dialog closed before its open came opened";
        EXPECT_EQ(rig.closes, std::vector<bool>{false});
    }
}

// As the window makes it: the Audio Setup page at once, the others after the first show. OK
// before they are made stores the stored configuration; a tab chosen first is made at once with
// the model shown and takes the user's choices; the rest follow on the next turns of the loop; a
// page made but not yet filled when its tab is chosen is shown filled.
TEST(ConfigDialogWidgets, PagesMadeAfterTheFirstShowShowAndStoreTheStoredChoices) {
    // the window's dialog: the later pages made after the first show, nothing settled after it
    auto staged = [](WidgetRig& rig) {
        rig.settled();
        rig.stagedPages = true;
        rig.settleAfterOpen = false;
    };
    {
        WidgetRig rig;
        staged(rig);
        rig.row.write(rig.engine.cfg);
        rig.row.read(rig.engine.cfg);
        const QStringList before = storedFields(rig.engine.cfg);
        Tfnewconfig* d = rig.openDialog();
        ASSERT_NE(d->rdm2, nullptr);
        EXPECT_TRUE(d->rdm2->Down());
        EXPECT_EQ(d->auto1, nullptr) << "the other pages come after the first show";
        clickButton(d->JvHTButton2);
        WidgetRig::settle();
        EXPECT_EQ(rig.closes, std::vector<bool>{true});
        EXPECT_EQ(storedFields(rig.engine.cfg), before);
    }
    {
        WidgetRig rig;
        staged(rig);
        Tfnewconfig* d = rig.openDialog();
        ConfigDialogModel& m = d->model();
        ASSERT_EQ(d->auto1, nullptr);
        d->JvPageControl1->setCurrentIndex(M::TabSheet6);
        ASSERT_NE(d->auto1, nullptr);
        EXPECT_EQ(d->auto1->text(), "10");
        EXPECT_EQ(d->cbrake->currentText(), "10");
        EXPECT_TRUE(d->auto1->isVisible());
        EXPECT_TRUE(d->cbrake->isVisible());
        emit d->cbrake->activated(2);
        EXPECT_EQ(m.settings.cbrake.index, 2);

        // the rest follow, each over a few turns of the loop
        QElapsedTimer t;
        t.start();
        while (!d->pagesBuilt() && t.elapsed() < 10000)
            WidgetRig::settle(5);
        ASSERT_TRUE(d->pagesBuilt());
        EXPECT_TRUE(d->ph->isChecked());
        EXPECT_EQ(d->updatescom->currentText(), "Yes");
        ASSERT_NE(d->lists[ControllerPages::listview1], nullptr);
        d->pl->click();
        EXPECT_EQ(m.settings.performance, 2);
        EXPECT_EQ(d->cbrake->currentIndex(), 2) << "a page made later leaves the others as the user set them";
    }
    {
        // a page whose widgets are made but not yet polished and filled, chosen: shown filled
        WidgetRig rig;
        staged(rig);
        Tfnewconfig* d = rig.openDialog();
        ConfigDialogModel& m = d->model();
        QElapsedTimer t;
        t.start();
        while (!d->s[0] && t.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents);
        ASSERT_NE(d->s[0], nullptr);
        ASSERT_FALSE(d->pagesBuilt());
        d->JvPageControl1->setCurrentIndex(M::TabSheet2);
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(d->s[size_t(i)]->text(), m.settings.s[size_t(i)]) << i;
            EXPECT_TRUE(d->s[size_t(i)]->isVisible()) << i;
        }
        while (!d->pagesBuilt() && t.elapsed() < 10000) WidgetRig::settle(5);
        ASSERT_TRUE(d->pagesBuilt());
        EXPECT_EQ(d->updatescom->currentText(), "Yes");
        EXPECT_TRUE(d->s[0]->isVisible());
    }
}

// The device lists held on the worker: the audio page shows the stored device and channels
// greyed and takes no click; once they arrive it shows them and answers.
TEST(ConfigDialogWidgets, TheAudioPageIsGreyedWithTheStoredChoicesUntilItsListsArrive) {
    WidgetRig rig;
    rig.settled();
    PSoundConfig& c = rig.engine.cfg;
    c.devicework = 3;
    c.dsnum[0] = 1;
    c.dsname[0] = QStringLiteral("USB Audio");
    rig.engine.holdLists = true;
    rig.engine.onRead = [&] {
        if (rig.engine.ds.first() != QStringLiteral("New Card")) rig.engine.ds.prepend(QStringLiteral("New Card"));
    };
    Tfnewconfig* d = rig.openDialog();
    ConfigDialogModel& m = d->model();
    ASSERT_TRUE(m.audio.waiting);
    EXPECT_EQ(d->dev[0]->currentText(), "USB Audio");
    EXPECT_FALSE(d->dev[0]->isEnabled());
    EXPECT_FALSE(d->cha[0]->isEnabled());
    EXPECT_FALSE(d->rw[0]->isEnabled());
    EXPECT_TRUE(d->rw[2]->isChecked());
    d->rw[0]->click();
    EXPECT_EQ(m.audio.mode, 3) << "a greyed page takes no click";

    rig.engine.arrive();
    WidgetRig::settle();
    EXPECT_FALSE(m.audio.waiting);
    EXPECT_TRUE(d->dev[0]->isEnabled());
    EXPECT_TRUE(d->rw[0]->isEnabled());
    EXPECT_EQ(d->dev[0]->itemText(0), "New Card");
    EXPECT_EQ(d->dev[0]->currentText(), "USB Audio");
    d->rw[0]->click();
    EXPECT_EQ(m.audio.mode, 1);
}

// ---- the MIDI port list read on the reader's worker

// Runs the event loop until `done` holds, for 10 s at most.
bool settleUntil(const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 10000)
        WidgetRig::settle(5);
    return done();
}

QStringList itemTexts(QTreeWidget* t) {
    QStringList l;
    for (int i = 0; i < t->topLevelItemCount(); ++i)
        l << t->topLevelItem(i)->text(0);
    return l;
}

TEST(ConfigDialogWidgets, ThePortListsWaitForTheWorkerWhileTheWindowRuns) {
    GatedReader gate;
    gate.ports.set({"A0", "B0", "C0"});
    WidgetRig rig;
    rig.settled();
    rig.ports = &gate.ports;
    rig.reader = &gate.reader;
    rig.engine.cfg.portconin = QStringLiteral("B0");
    rig.engine.cfg.portconin2 = QStringLiteral("-");
    Tfnewconfig* d = rig.openDialog();
    ConfigDialogModel& m = d->model();
    ASSERT_TRUE(settleUntil([&] { return gate.ports.reads() == 1; }));

    // the UI thread runs on while the read is held
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);
    ASSERT_TRUE(settleUntil([&] { return ticks >= 5; }));
    QTreeWidget* l1 = d->lists[ControllerPages::listview1];
    QTreeWidget* l4 = d->lists[ControllerPages::ListView4];
    EXPECT_EQ(itemTexts(l1), QStringList{"B0"});
    EXPECT_EQ(l1->topLevelItem(0)->checkState(0), Qt::Checked);
    EXPECT_EQ(itemTexts(l4), QStringList{"\u2026"});
    EXPECT_FALSE(l1->isEnabled());
    EXPECT_FALSE(l4->isEnabled());
    EXPECT_FALSE(d->JvHTButton12->isEnabled());
    EXPECT_EQ(gate.ports.recreated, 0);
    // asked again while it runs (the refresh, a second activation): the running read serves
    m.controllers.JvHTButton12Click();
    m.activate();
    WidgetRig::settle();
    EXPECT_EQ(gate.ports.reads(), 1);

    gate.ports.release();
    ASSERT_TRUE(settleUntil([&] { return !gate.reader.reading(); }));
    WidgetRig::settle();
    EXPECT_EQ(gate.ports.reads(), 1);
    EXPECT_EQ(gate.ports.recreated, 1);
    EXPECT_EQ(itemTexts(l1), (QStringList{"A0", "B0", "C0"}));
    EXPECT_EQ(l1->topLevelItem(1)->checkState(0), Qt::Checked);
    EXPECT_EQ(l1->topLevelItem(0)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(itemTexts(l4), (QStringList{"A0", "B0", "C0"}));
    EXPECT_TRUE(l1->isEnabled());
    EXPECT_TRUE(d->JvHTButton12->isEnabled());
    EXPECT_GT(ticks, 5);

    // the user's choice of controller 2 goes in at OK
    l4->topLevelItem(2)->setCheckState(0, Qt::Checked);
    ASSERT_TRUE(m.ok());
    EXPECT_EQ(rig.engine.cfg.portconin.get(), "B0");
    EXPECT_EQ(rig.engine.cfg.portconin2.get(), "C0");
}

// Closed while the read is held: the list that comes later fills nothing and re-creates no port
// object, OK keeps the stored ports, and the reader serves the next dialog.
TEST(ConfigDialogWidgets, ADialogClosedBeforeThePortListArrivesTakesNothingFromIt) {
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "CANCEL");
        GatedReader gate;
        gate.ports.set({"A0", "B0"});
        WidgetRig rig;
        rig.settled();
        rig.ports = &gate.ports;
        rig.reader = &gate.reader;
        rig.engine.cfg.portconin = QStringLiteral("B0");
        rig.engine.cfg.portconin2 = QStringLiteral("A0");
        rig.pending.portconin = QStringLiteral("A0");
        Tfnewconfig* d = rig.openDialog();
        ASSERT_TRUE(settleUntil([&] { return gate.ports.reads() == 1; }));
        clickButton(ok ? d->JvHTButton2 : d->JvHTButton1);
        ASSERT_TRUE(settleUntil([&] { return rig.dialog.isNull(); }));
        EXPECT_EQ(rig.closes, std::vector<bool>{ok});
        EXPECT_EQ(rig.engine.cfg.portconin.get(), "B0");
        EXPECT_EQ(rig.engine.cfg.portconin2.get(), "A0");

        gate.ports.release();
        ASSERT_TRUE(settleUntil([&] { return !gate.reader.reading(); }));
        WidgetRig::settle();
        EXPECT_EQ(gate.ports.recreated, 0);

        Tfnewconfig* next = rig.openDialog();
        ASSERT_TRUE(settleUntil([&] { return !gate.reader.reading(); }));
        WidgetRig::settle();
        EXPECT_EQ(gate.ports.reads(), 2);
        EXPECT_EQ(gate.ports.recreated, 1);
        EXPECT_EQ(itemTexts(next->lists[ControllerPages::listview1]), (QStringList{"A0", "B0"}));
    }
}

} // namespace
