// The Explorer panel and its Browser tree on the window made in the test process, offscreen at
// the form's size: the folder chosen by presses on the tree, the search typed into its box, what
// the grid lists and finds, and the tree as it paints its nodes after a restart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

#include "library/panels/tdirectorytree2.h"
#include "library/panels/tnskinexplore.h"
#include "mainwindow/explorerpanelview.h"
#include "snkins/quor/tquorgrid.h"
#include "tests/engine/deck/deckrig.h"
#include "tests/mainwindow/support/configdialogrig.h"
#include "tests/mainwindow/support/windowrig.h"

namespace {

Tnskinexplore* explorer(Tform1& f) { return f.ep2 ? f.ep2->panel() : nullptr; }

QModelIndex child(const QAbstractItemModel& m, const QModelIndex& parent, const QString& caption)
{
    for (int r = 0; r < m.rowCount(parent); ++r) {
        const QModelIndex at = m.index(r, 0, parent);
        if (at.data(Qt::DisplayRole).toString() == caption) return at;
    }
    return {};
}

// "/" under "My Computer"
QModelIndex slashNode(TDirectoryTree2* tree)
{
    DriveTreeModel& m = tree->model();
    return child(m, m.trinit(), QStringLiteral("/"));
}

// A press of the left button on a node of the tree, where the pointer finds it.
void pressNode(TDirectoryTree2* tree, const QModelIndex& node)
{
    tree->scrollTo(node);
    QWidget* vp = tree->viewport();
    // on the node's icon and the start of its name
    const QRect r = tree->visualRect(node);
    const QPointF at(std::min(r.left() + 24, vp->width() - 1), r.center().y());
    QMouseEvent press(QEvent::MouseButtonPress, at, vp->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(vp, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, vp->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(vp, &release);
}

// The folder chosen on the tree from "/" down, one press a level; its node (invalid when a
// level is not shown).
QModelIndex chooseFolder(TDirectoryTree2* tree, const QString& folder)
{
    QModelIndex at = slashNode(tree);
    if (!at.isValid()) return {};
    pressNode(tree, at);
    for (const QString& part : QDir::cleanPath(folder).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        at = child(tree->model(), at, part);
        if (!at.isValid()) return {};
        pressNode(tree, at);
    }
    return at;
}

// Paths one a line, in order.
std::string lines(QStringList paths)
{
    paths.sort();
    return paths.join(QLatin1Char('\n')).toStdString();
}

// The paths of the grid's rows (the blank row of an empty grid left out), one a line in order.
std::string gridPaths(TquorGrid* sg)
{
    QStringList out;
    for (int r = 1; r < sg->RowCount(); ++r)
        if (!sg->Cells(6, r).isEmpty()) out << sg->Cells(6, r);
    return lines(out);
}

// Text typed into the Explorer's search box and Enter pressed; the search's rows once it ended.
std::string search(Tnskinexplore* ex, const QString& typed)
{
    ex->Edit1->setFocus();
    QTest::keyClicks(ex->Edit1, typed);
    QTest::keyClick(ex->Edit1, Qt::Key_Return);
    waitUntil([ex] { return !ex->logic().searching(); });
    return gridPaths(ex->sg);
}

bool touch(const QString& path)
{
    QFile f(path);
    return QDir().mkpath(QFileInfo(path).path()) && f.open(QIODevice::WriteOnly);
}

// Whether the tree paints an expand button beside a node: the ink, against the tree's own
// background, in the 11 x 11 pixels around the middle of the node's own step of indentation.
// The tree's lines alone ink about ten of them, a button's box and sign three times as many.
bool paintsButton(TDirectoryTree2* tree, const QModelIndex& node)
{
    tree->scrollTo(node);
    // the node's step of indentation at the left edge of the view, as the scroll bar puts it
    QScrollBar* sideways = tree->horizontalScrollBar();
    sideways->setValue(sideways->value() + tree->visualRect(node).left() - tree->indentation());
    const QImage shot = tree->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect item = tree->visualRect(node);
    const QRect step(item.left() - tree->indentation(), item.top(), tree->indentation(), item.height());
    const QRgb background = shot.pixel(step.topLeft());
    const QPoint mid = step.center();
    int ink = 0;
    for (int y = mid.y() - 5; y <= mid.y() + 5; ++y)
        for (int x = mid.x() - 5; x <= mid.x() + 5; ++x)
            if (shot.valid(x, y) && shot.pixel(x, y) != background) ++ink;
    return ink >= 20;
}

}  // namespace

// The search box keeps a letter whose capital is two letters as typed: "weiß" (shown "WEIß")
// finds the names holding "Weiß" in any case, in the folder and below it, and not "Weiss", as
// the library's own search box does.
TEST(ExplorerOnWindow, TheSearchKeepsSharpSAsTyped)
{
    WindowRig rig;
    Tform1& f = *rig.form;
    closeFirstActivationDialog(f);
    Tnskinexplore* ex = explorer(f);
    ASSERT_TRUE(ex && ex->dt && ex->Edit1);
    const QString folder = rig.dir.filePath(QStringLiteral("music"));
    const QString sharp = folder + QStringLiteral("/Jürgen Weiß - Straße.mp3");
    const QString below = folder + QStringLiteral("/live/WEIß am Abend.ogg");
    const QString plain = folder + QStringLiteral("/Weiss Brothers - Blue.mp3");
    for (const QString& p : {sharp, below, plain}) ASSERT_TRUE(touch(p));

    ASSERT_TRUE(chooseFolder(ex->dt, folder).isValid());
    ASSERT_EQ(ex->dt->fDirectory(), folder);
    ASSERT_EQ(gridPaths(ex->sg), lines({sharp, plain})) << "the folder's listing";

    ex->Edit1->setFocus();
    QTest::keyClicks(ex->Edit1, QStringLiteral("weiß"));
    EXPECT_EQ(ex->Edit1->text(), QStringLiteral("WEIß")) << "the box shows what it searches";
    QTest::keyClick(ex->Edit1, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([ex] { return !ex->logic().searching(); }));
    EXPECT_EQ(gridPaths(ex->sg), lines({sharp, below}));

    // "ss" is not "ß" either way round
    EXPECT_EQ(search(ex, QStringLiteral("weiss")), lines({plain}));
}

// A name whose bytes the file system's encoding (UTF-8) cannot carry has no path a deck could open
// it by: such a file is neither listed nor found, nor is anything found inside such a folder,
// as the tree shows no such folder. What is listed and found opens by its path.
TEST(ExplorerOnWindow, ANameTheFileSystemsEncodingCannotCarryIsNeitherListedNorFound)
{
    WindowRig rig;
    Tform1& f = *rig.form;
    closeFirstActivationDialog(f);
    Tnskinexplore* ex = explorer(f);
    ASSERT_TRUE(ex && ex->dt);
    const QString folder = rig.dir.filePath(QStringLiteral("odd"));
    const QString good = folder + QStringLiteral("/Good - One.wav");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(deckrig::tone(good, 44100, 0.3, 440));
    const QByteArray raw = QFile::encodeName(folder);
    // a copy under a Latin-1 name, and a folder under one holding a file of its own
    ASSERT_TRUE(QFile::copy(good, folder + QStringLiteral("/copy.wav")));
    if (std::rename((raw + "/copy.wav").constData(), (raw + "/Bad\xff - Two.wav").constData()) != 0)
        GTEST_SKIP() << "this file system refuses a name that is not UTF-8 (errno " << errno << ")";
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/sub")));
    ASSERT_TRUE(QFile::copy(good, folder + QStringLiteral("/sub/Inside - Three.wav")));
    ASSERT_EQ(std::rename((raw + "/sub").constData(), (raw + "/Sub\xfe").constData()), 0);
    // names the temporary folder's own clean-up cannot reach
    const std::shared_ptr<void> cleanUp(nullptr, [raw](void*) {
        std::remove((raw + "/Bad\xff - Two.wav").constData());
        std::remove((raw + "/Sub\xfe/Inside - Three.wav").constData());
        std::remove((raw + "/Sub\xfe").constData());
    });

    const QModelIndex node = chooseFolder(ex->dt, folder);
    ASSERT_TRUE(node.isValid());
    EXPECT_EQ(ex->dt->model().rowCount(node), 0) << "the tree shows no folder it cannot name";
    EXPECT_EQ(gridPaths(ex->sg), lines({good})) << "the listing";
    EXPECT_EQ(search(ex, QString()), lines({good})) << "the search";
    for (int r = 1; r < ex->sg->RowCount(); ++r)
        EXPECT_TRUE(QFileInfo::exists(ex->sg->Cells(6, r))) << ex->sg->Cells(6, r).toStdString();
}

// After a restart the tree shows "/" under "My Computer" with its expand button, and every
// folder node with one until a choice finds it without subfolders; a folder's name longer
// than the tree is wide is shown whole, the tree scrolling sideways to it.
TEST(ExplorerOnWindow, AfterARestartTheBrowserShowsExpandButtonsAndWholeNames)
{
    WindowRig rig;
    const QString folder = rig.dir.filePath(QStringLiteral("tree"));
    const QString longName = QStringLiteral("A folder whose name is longer than the Browser is wide");
    for (const QString& sub : {longName, QStringLiteral("Sets/deep"), QStringLiteral("zzz")})
        ASSERT_TRUE(QDir().mkpath(folder + QLatin1Char('/') + sub));
    closeFirstActivationDialog(*rig.form);
    rig.restart();
    Tform1& f = *rig.form;
    closeFirstActivationDialog(f);
    Tnskinexplore* ex = explorer(f);
    ASSERT_TRUE(ex && ex->dt);
    TDirectoryTree2* tree = ex->dt;
    ASSERT_TRUE(tree->isVisibleTo(&f));
    ASSERT_LE(tree->width(), 200) << "the tree at the form's size";

    const QModelIndex slash = slashNode(tree);
    ASSERT_TRUE(slash.isValid());
    EXPECT_TRUE(paintsButton(tree, slash)) << "\"/\" before it is opened";

    const QModelIndex parent = chooseFolder(tree, folder);
    ASSERT_TRUE(parent.isValid());
    const QModelIndex sets = child(tree->model(), parent, QStringLiteral("Sets"));
    const QModelIndex leaf = child(tree->model(), parent, longName);
    ASSERT_TRUE(sets.isValid() && leaf.isValid());
    EXPECT_TRUE(paintsButton(tree, slash)) << "\"/\" opened";
    EXPECT_TRUE(paintsButton(tree, sets)) << "a folder with subfolders";
    EXPECT_TRUE(paintsButton(tree, leaf)) << "a folder not chosen yet";
    pressNode(tree, leaf);
    EXPECT_FALSE(paintsButton(tree, leaf)) << "a folder a choice found without subfolders";
    EXPECT_TRUE(paintsButton(tree, sets));

    // the long name: its whole width within the tree's column, reached by the scroll bar
    QStyleOptionViewItem option;
    option.initFrom(tree);
    option.font = tree->font();
    option.decorationSize = tree->iconSize();
    option.features |= QStyleOptionViewItem::HasDecoration;
    const int needed = tree->itemDelegate()->sizeHint(option, leaf).width();
    EXPECT_GE(tree->visualRect(leaf).width(), needed) << "the name is cut";
    EXPECT_GE(tree->horizontalScrollBar()->maximum() + tree->viewport()->width(), tree->header()->length())
        << "the scroll bar does not reach the name's end";
}
