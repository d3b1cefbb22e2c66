/*
 * Builds the configuration dialog offscreen over the dialog tests' rig and tells where its
 * controls lie. The rig fills the fakes with one MIDI input and one map file, and opens the dialog
 * in a 1024×768 parent. Places come from the live widgets and are given relative to the dialog's
 * top-left corner. `press` drives the dialog the way a click would. Every call needs the rig, so
 * the constructor first makes sure an application exists.
 */
#include "tests/e2e/dialogplaces.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>

#include "mainwindow/config/tfnewconfig.h"
#include "snkins/quor/tquorbutton.h"
#include "tests/mainwindow/config/dialogrig.h"

namespace e2e {

// Makes an application only when none exists yet; argc and argv are static because QApplication
// keeps using them for as long as it lives.
void ensureOffscreenApplication()
{
    if (QCoreApplication::instance()) return;
    static int argc = 3;
    static char a0[] = "e2e", a1[] = "-platform", a2[] = "offscreen";
    static char* argv[] = {a0, a1, a2, nullptr};
    new QApplication(argc, argv);
}

namespace {

void settle()
{
    // A few rounds of events let the shows, layouts and clicks posted by the step before take
    // effect before any place is read.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

}  // namespace

struct DialogPlaces::Rig : DialogRig {
    Rig()
    {
        // what the program's lists hold when the test runs: one MIDI input, one map
        midi.set({"e2e_midi:out"});
        profile.file(QStringLiteral("Devices/E2E SENDER.xml"), "<DATAPACKET/>");
        for (int i = 0; i < 8; ++i) prompts.answers.push_back(true);  // every question answered Yes
        parent.resize(1024, 768);
        ConfigDialogModel::Services s{.main = services};
        s.engine = &engine;
        s.prompts = &prompts;
        s.midi = &midi;
        s.pending = &pending;
        s.profile = profile.path();
        dialog = new Tfnewconfig(&parent, s);
        parent.show();
        dialog->show();
        settle();
    }
    // The body runs before the members and the DialogRig base are destroyed, so the dialog goes
    // while its parent and the fakes it points to still exist.
    ~Rig() { delete dialog; }
    QWidget parent;
    Tfnewconfig* dialog = nullptr;
};

DialogPlaces::DialogPlaces()
{
    ensureOffscreenApplication();
    rig_ = std::make_unique<Rig>();
}

DialogPlaces::~DialogPlaces() = default;

QRect DialogPlaces::rect(const QString& name) const
{
    auto* w = rig_->dialog->findChild<QWidget*>(name);
    // An absent or hidden widget gives an empty rectangle, which `shown` reads as not shown.
    if (!w || !w->isVisibleTo(rig_->dialog)) return {};
    return QRect(w->mapTo(rig_->dialog, QPoint(0, 0)), w->size());
}

bool DialogPlaces::shown(const QString& name) const { return !rect(name).isEmpty(); }

QRect DialogPlaces::tab(const QString& page) const
{
    auto* tabs = rig_->dialog->findChild<QTabWidget*>(QStringLiteral("JvPageControl1"));
    if (!tabs) return {};
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->widget(i)->objectName() == page) {
            const QRect r = tabs->tabBar()->tabRect(i);
            return QRect(tabs->tabBar()->mapTo(rig_->dialog, r.topLeft()), r.size());
        }
    return {};
}

QRect DialogPlaces::row(const QString& list, int row) const
{
    auto* t = rig_->dialog->findChild<QTreeWidget*>(list);
    // A row past the list's end gives an empty rectangle.
    if (!t || row >= t->topLevelItemCount()) return {};
    const QRect r = t->visualItemRect(t->topLevelItem(row));
    return QRect(t->viewport()->mapTo(rig_->dialog, r.topLeft()), r.size());
}

void DialogPlaces::press(const QString& name)
{
    auto* tabs = rig_->dialog->findChild<QTabWidget*>(QStringLiteral("JvPageControl1"));
    // Each kind of action is tried in turn, so a name that matches a tab page and also a button
    // gets both.
    for (int i = 0; tabs && i < tabs->count(); ++i)
        if (tabs->widget(i)->objectName() == name) tabs->setCurrentIndex(i);
    if (auto* b = rig_->dialog->findChild<QAbstractButton*>(name)) b->click();
    if (auto* q = rig_->dialog->findChild<TquorButton*>(name)) {
        const QPointF c = QRectF(q->rect()).center();
        const QPointF g = q->mapToGlobal(c);
        QMouseEvent down(QEvent::MouseButtonPress, c, g, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent up(QEvent::MouseButtonRelease, c, g, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(q, &down);
        QCoreApplication::sendEvent(q, &up);
    }
    settle();
}

}  // namespace e2e
