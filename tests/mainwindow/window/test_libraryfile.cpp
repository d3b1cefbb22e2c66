// The library file as the window started by main tells it: read-only (the start says so once,
// and a change the file refuses shows nothing and gets its box), on a full disk, in a folder
// that cannot be written, locked by another program (each its own cause in the start's box);
// a node a drop adds to cannot be deleted under it; "Add from Dir" accepted during a drop adds
// after it. Offscreen, in a private HOME; mounts in the test's own mount namespace.
#include <gtest/gtest.h>

#include <QAction>
#include <QCryptographicHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTreeWidget>
#include <QUrl>

#include "library/groupslogic.h"
#include "library/panels/kitprompts.h"
#include "library/playlistslogic.h"
#include "library/shell/filedialogs.h"
#include "library/songgridrow.h"
#include "library/tmsql.h"
#include "mainwindow/songpanelviews.h"
#include "snkins/dialogs/tfinfo2.h"
#include "snkins/dialogs/ttquormessage.h"
#include "snkins/quor/tquorgrid.h"
#include "snkins/quor/tquorswitch1.h"
#include "snkins/quor/tquortreeview.h"
#include "tests/library/damagedlibrary.h"
#include "tests/library/mp3fixture.h"
#include "tests/mainwindow/support/startrig.h"
#include "tests/mainwindow/support/windowrig.h"
#include "tests/support/privatemounts.h"
#include "tests/support/waituntil.h"

// texts in a failure's message as they read
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Every box the panels open: its text kept, answered with its first button (Yes, OK).
struct Boxes {
    explicit Boxes(std::initializer_list<SongPanel*> panels)
    {
        for (SongPanel* p : panels) {
            Ttquormessage* box = p->prompts()->messageBox();
            QObject::connect(box, &Ttquormessage::shownWaiting, box, [this, box] {
                shown << box->Label1->text();
                box->bffd1Click();
            });
        }
    }
    QStringList shown;
};

// Files dragged from the file manager and dropped on a panel's grid.
void dropOn(TquorGrid* grid, const QStringList& files)
{
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& f : files) urls << QUrl::fromLocalFile(f);
    mime.setUrls(urls);
    const QPoint at(grid->viewport()->width() / 2, grid->viewport()->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(grid->viewport(), &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(grid->viewport(), &drop);
}

QStringList mp3s(const QString& folder, int n)
{
    QDir().mkpath(folder);
    QStringList out;
    for (int i = 0; i < n; ++i) {
        out << folder + QStringLiteral("/%1.mp3").arg(i, 3, 10, QLatin1Char('0'));
        EXPECT_TRUE(mp3::write(out.last(), mp3::frames(2)));
    }
    return out;
}

// What a panel shows: its tree's captions and its grid's rows.
QStringList shownBy(const SongPanel& p)
{
    QStringList out;
    for (int i = 0; i < p.dt->topLevelItemCount(); ++i) {
        out << p.dt->topLevelItem(i)->text(0);
        for (int c = 0; c < p.dt->topLevelItem(i)->childCount(); ++c)
            out << "  " + p.dt->topLevelItem(i)->child(c)->text(0);
    }
    for (int r = 0; r < p.sg->RowCount(); ++r) out << p.sg->Rows(r).join('|');
    return out;
}

QByteArray sum(const QString& file)
{
    return QCryptographicHash::hash(damagedlibrary::read(file), QCryptographicHash::Sha256);
}

QStringList entry(const QString& path, const QString& artist)
{
    QStringList r = songgridrow::blank();
    r[gridcol::path] = path;
    r[gridcol::artist] = artist;
    r[gridcol::title] = "Title of " + artist;
    r[gridcol::bpm] = "120.000";
    return r;
}

}  // namespace

// A library file that cannot be written, even by root (a read-only mount): the start says so
// once. Edit Name, File Delete, Clear Group/Subgroup, Delete Playlist and File Info's OK then
// change nothing on screen, and each says in its box that it could not be done and why.
TEST(LibraryFileWindow, AReadOnlyLibraryIsToldOnceAndWhatItRefusesShowsNothing)
{
    QString why;
    if (!testsupport::privateMounts(&why)) GTEST_SKIP() << why.toStdString();
    QString file;
    double sub = 0, list = 0;
    bool bound = false;
    WindowRig rig([&](const QString& profile) {
        QDir().mkpath(profile);
        file = profile + QStringLiteral("korvanta.db");
        {
            Tmsql sql(file);
            sub = sql.altadesubgrupo(0, QStringLiteral("Sub"), true, 1);
            list = sql.altadegrupo(1, QStringLiteral("List"), true, 0);
            for (int i = 0; i < 3; ++i)
                sql.altadesg(entry(QStringLiteral("/m/%1.mp3").arg(i), QStringLiteral("A%1").arg(i)), 0, 0, sub, 1);
            sql.altadesg(entry(QStringLiteral("/m/0.mp3"), QStringLiteral("A0")), 1, 1, list, list);
        }
        bound = testsupport::bindReadOnly(file, &why);
    });
    const struct Unmount {
        QString file;
        ~Unmount() { testsupport::unmount(file); }
    } unmount{file};
    ASSERT_TRUE(bound) << why.toStdString();
    Tform1& f = *rig.form;
    EXPECT_TRUE(f.quorsql->readOnly());
    EXPECT_EQ(rig.told, QStringList({f.quorsql->readOnlyNotice()}));
    EXPECT_TRUE(rig.told.value(0).contains(file));

    Tnskinfiles& groups = *f.ep->panel();
    Tnskinplay& play = *f.ep3->panel();
    groups.logic().nodeClicked(sub);
    play.logic().nodeClicked(list);
    ASSERT_EQ(groups.sg->RowCount(), 4);
    ASSERT_EQ(play.dt->topLevelItemCount(), 2);
    const QByteArray stored = sum(file);
    const QString cause = QStringLiteral(": the library file cannot be written.");
    Boxes boxes{&groups, &play};
    const struct {
        const char* name;
        std::function<void()> act;
        QStringList boxes;
    } changes[] = {
        {"Edit Name",
         [&] {
             groups.PopupMenu1->actions().value(3)->trigger();
             ASSERT_NE(groups.prompts()->openInput(), nullptr);
             groups.prompts()->openInput()->value->setText(QStringLiteral("Renamed"));
             groups.prompts()->openInput()->accept();
         },
         {"The subgroup could not be renamed" + cause}},
        {"File Delete",
         [&] {
             groups.sg->setRow(2);
             groups.bclick2();
         },
         {"Are you sure to delete this song from playlist ?", "The song could not be deleted" + cause}},
        {"Clear Group/Subgroup",
         [&] { groups.PopupMenu1->actions().value(4)->trigger(); },
         {"Are you sure to empty files on this Group/SubGroup  ?", "The subgroup could not be emptied" + cause}},
        {"Delete Playlist",
         [&] { play.PopupMenu1->actions().value(1)->trigger(); },
         {"Are you sure to delete this Playlist  ?", "The playlist could not be deleted" + cause}},
        {"File Info",
         [&] {
             groups.sg->setRow(1);
             groups.bclick0();
             ASSERT_TRUE(groups.mfinfo->isVisible());
             groups.mfinfo->e2->setText(QStringLiteral("Changed"));
             groups.mfinfo->b4->click();
         },
         {"The song's BPM, artist and title could not be changed" + cause}},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        const QStringList before = shownBy(groups) + shownBy(play);
        boxes.shown.clear();
        ::testing::internal::CaptureStderr();
        c.act();
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(boxes.shown, c.boxes);
        EXPECT_EQ(shownBy(groups) + shownBy(play), before);
        EXPECT_TRUE(f.mainRunning());
    }
    EXPECT_EQ(sum(file), stored);
    EXPECT_EQ(rig.told.size(), 1) << rig.told.join(" | ").toStdString();
}

// The profile on a full disk, a profile folder that cannot be written and a library file whose
// lock another program holds each end the start with a box that names the cause and what to
// do, without the advice for a damaged file; the file keeps every byte.
TEST(LibraryFileWindow, AFullDiskAFolderThatCannotBeWrittenAndALockAreEachToldByTheirCause)
{
    windowApp();
    QString why;
    if (!testsupport::privateMounts(&why)) GTEST_SKIP() << why.toStdString();
    QTemporaryDir dir;
    const damagedlibrary::Library good = damagedlibrary::make(dir.filePath(QStringLiteral("good.db")), 300);
    std::unique_ptr<TSQLiteDatabase> holder;
    const struct {
        const char* name;
        std::function<bool(const QString& profile)> make;
        QStringList says;
    } cases[] = {
        {"a full disk",
         [&](const QString& profile) {
             return testsupport::mountTmpfs(profile, 1 << 20, &why) &&
                    damagedlibrary::write(profile + QStringLiteral("korvanta.db"), good.bytes) &&
                    testsupport::fillUp(profile + QStringLiteral("filler"), &why);
         },
         {"the disk it is on is full", "Make room on that disk"}},
        {"a folder that cannot be written",
         [&](const QString& profile) {
             return damagedlibrary::write(profile + QStringLiteral("korvanta.db"), good.bytes) &&
                    testsupport::bindReadOnly(profile, &why);
         },
         {"or the file cannot be written", "Allow writing to the folder"}},
        {"a lock another program holds",
         [&](const QString& profile) {
             if (!damagedlibrary::write(profile + QStringLiteral("korvanta.db"), good.bytes)) return false;
             holder = std::make_unique<TSQLiteDatabase>(profile + QStringLiteral("korvanta.db"));
             holder->GetTableString(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE"));
             holder->ExecSQL(QStringLiteral("BEGIN EXCLUSIVE"));
             holder->ExecSQL(QStringLiteral("UPDATE grupos SET orden = orden"));
             holder->ExecSQL(QStringLiteral("COMMIT"));
             return true;
         },
         {"another program is using it", "Close that program"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir home;
        const QString profile = profileIn(home);
        ASSERT_TRUE(c.make(profile)) << why.toStdString();
        const QString file = profile + QStringLiteral("korvanta.db");
        const QByteArray stored = sum(file);
        const StartOutcome s = startOn(profile, true, [](Tform1&) {
            ADD_FAILURE() << "the window started";
            return 0;
        });
        EXPECT_FALSE(s.made);
        EXPECT_EQ(s.code, 1);
        EXPECT_TRUE(s.goneBeforeBox);
        EXPECT_TRUE(s.shown.contains(file)) << s.shown.toStdString();
        for (const QString& said : c.says) EXPECT_TRUE(s.shown.contains(said)) << s.shown.toStdString();
        EXPECT_FALSE(s.shown.contains(QLatin1String("Restore it from a copy"))) << s.shown.toStdString();
        EXPECT_FALSE(s.shown.contains(QLatin1String("damaged"))) << s.shown.toStdString();
        holder.reset();
        EXPECT_EQ(sum(file), stored);
        testsupport::unmount(profile);
    }
}

// Files dropped on a subgroup or a playlist from the file manager, and the node deleted from its
// own menu while they go in: the delete is refused with a box, every file lands in the node, and
// no entry is filed under a node that is not stored.
TEST(LibraryFileWindow, ANodeADropAddsToIsNotDeletedUnderIt)
{
    WindowRig rig;
    Tform1& f = *rig.form;
    const QStringList files = mp3s(rig.dir.filePath(QStringLiteral("drop")), 60);
    const double sub = f.quorsql->altadesubgrupo(0, QStringLiteral("Sub"), true, 1);
    const double list = f.quorsql->altadegrupo(1, QStringLiteral("List"), true, 0);
    Tnskinfiles& groups = *f.ep->panel();
    Tnskinplay& play = *f.ep3->panel();
    groups.logic().buildTree();
    groups.logic().nodeClicked(sub);
    play.logic().buildTree();
    play.logic().nodeClicked(list);
    Boxes boxes{&groups, &play};
    const struct {
        const char* name;
        SongPanel* panel;
        int menuItem;
        QString refusal;
        double node;
    } cases[] = {{"a subgroup", &groups, 2, GroupsLogic::stillAddingText(), sub},
                 {"a playlist", &play, 1, PlaylistsLogic::stillAddingText(), list}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.shown.clear();
        dropOn(c.panel->sg, files);
        ASSERT_TRUE(c.panel->logic().addingRunning());
        c.panel->PopupMenu1->actions().value(c.menuItem)->trigger();
        EXPECT_EQ(boxes.shown, QStringList({c.refusal}));
        ASSERT_TRUE(waitUntil([&] { return !c.panel->logic().addingRunning(); }, 60000));
        EXPECT_EQ(f.quorsql->db().GetTableValue(QStringLiteral("SELECT count(*) FROM songs WHERE grupo = ?"), {c.node}),
                  files.size());
        EXPECT_EQ(f.quorsql->db().GetTableValue(QStringLiteral("SELECT count(*) FROM grupos WHERE id = ?"), {c.node}),
                  1);
        EXPECT_EQ(c.panel->sg->RowCount(), files.size() + 1);
    }
    EXPECT_EQ(f.quorsql->db().GetTableValue(
                  QStringLiteral("SELECT count(*) FROM songs WHERE grupo NOT IN (SELECT id FROM grupos)")),
              0);
}

// "Add from Dir" accepted while a drop on the same panel goes: the dialog says it waits for the
// drop, then adds the folder's files after it and closes.
TEST(LibraryFileWindow, AddFromDirDuringADropAddsAfterIt)
{
    WindowRig rig;
    Tform1& f = *rig.form;
    const QStringList dropped = mp3s(rig.dir.filePath(QStringLiteral("drop")), 60);
    const QString folder = rig.dir.filePath(QStringLiteral("picked"));
    const QStringList picked = mp3s(folder, 5);
    Tnskinfiles& groups = *f.ep->panel();
    groups.bclick3();
    TTquorfilesdir2* form = groups.mfilesdir;
    ASSERT_TRUE(form->isVisible());
    form->tffd->SetPath(folder);
    ASSERT_TRUE(waitUntil([&] { return form->tffd->GetPath() == folder; })) << form->tffd->GetPath().toStdString();
    // the files dropped while the dialog chooses, its Accept pressed while they go in
    dropOn(groups.sg, dropped);
    ASSERT_TRUE(groups.logic().addingRunning());
    ASSERT_TRUE(clickIn(form->bffd1));
    EXPECT_EQ(form->lffd->text(), QStringLiteral("Waiting for the dropped files to go in"));
    ASSERT_TRUE(waitUntil([&] { return !form->isVisible(); }, 60000)) << form->lffd->text().toStdString();
    EXPECT_FALSE(groups.logic().addingRunning());
    EXPECT_EQ(f.quorsql->db().GetTableValue(QStringLiteral("SELECT count(*) FROM songs WHERE tipo = 0 AND grupo = 1")),
              dropped.size() + picked.size());
    EXPECT_EQ(groups.sg->RowCount(), dropped.size() + picked.size() + 1);
    EXPECT_TRUE(f.mainRunning());
}
