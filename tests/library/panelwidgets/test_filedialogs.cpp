// The folder objects, the folder tree and file list, and the three file dialogs (offscreen):
// folders with dots in the tree, the eight audio types in any case, the home folder shown
// first, and each dialog's Accept, Cancel and Close, "Add files" and "Files From Directory"
// driving the Groups panel's adding.
#include <QAbstractFileIconProvider>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>
#include <QWheelEvent>

#include "library/audiotypes.h"
#include "library/shell/filedialogs.h"
#include "library/shell/tshellfolder.h"
#include "snkins/quor/tquorswitch1.h"
#include "tests/library/panelwidgets/widgetrig.h"

namespace {

void touch(const QString& path, const QByteArray& bytes = "x")
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

bool waitFor(const std::function<bool()>& done) { return WidgetRig::runUntil(done); }

QStringList listed(TShellListView2* list)
{
    QStringList names;
    for (int i = 0; i < list->count(); ++i) names << QFileInfo(list->pathAt(i)).fileName();
    return names;
}

void click(TQuorSwitch1* b) { QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10)); }

TEST(ShellFolder, NamesFlagsOrderAndRoots)
{
    QTemporaryDir d;
    touch(d.filePath("Vol.1/a.mp3"));
    touch(d.filePath("b.MP3"));
    QDir().mkpath(d.filePath("empty"));
    TShellFolder root(nullptr, d.path());
    TShellFolder vol(&root, d.filePath("Vol.1")), b(&root, d.filePath("b.MP3")), empty(&root, d.filePath("empty"));
    TShellFolder inner(&vol, d.filePath("Vol.1/a.mp3"));
    EXPECT_EQ(vol.DisplayName(), "Vol.1");
    EXPECT_TRUE(vol.IsFolder());
    EXPECT_FALSE(b.IsFolder());
    EXPECT_TRUE(root.SubFolders());
    EXPECT_FALSE(vol.SubFolders());
    EXPECT_TRUE(vol.HasSubItems(otNonFolders));
    EXPECT_FALSE(empty.HasSubItems(otFolders | otNonFolders));
    EXPECT_EQ(vol.Level(), 0);
    EXPECT_EQ(inner.Level(), 1);
    EXPECT_TRUE(TShellFolder::lessThan(empty, b));  // folders first
    EXPECT_TRUE(TShellFolder::lessThan(vol, empty) == (QString("Vol.1").compare("empty", Qt::CaseInsensitive) < 0));

    EXPECT_EQ(CreateRootFolder("rfDesktop")->PathName(), "/");
    EXPECT_EQ(CreateRootFolder(d.path())->PathName(), QDir::cleanPath(d.path()));
    EXPECT_EQ(GetCSIDLType("rfPersonal"), int(rfPersonal));
    EXPECT_EQ(GetCSIDLType("/tmp"), -1);
    EXPECT_EQ(RootPath("C:"), "C:/");
    for (const QString& bad : {QString(), d.filePath("missing"), QString("rfPrinters")}) {
        try {
            CreateRootFolder(bad);
            ADD_FAILURE() << bad.toStdString();
        } catch (const ShellError& e) {
            EXPECT_EQ(e.text(), QString("Error setting path: \"%1\"").arg(bad));
        }
    }
    for (const char* name : {"a.mp3", "A.MP3", "a.Flac", "x.aiff", "y.WMA", "z.mp1", "z.Mp2", "w.wav", "o.OGG"})
        EXPECT_TRUE(audiotypes::accepted(name)) << name;
    for (const char* name : {"a.mp4", "a.txt", "mp3", "a.mp3.part", "/x.mp3/name"})
        EXPECT_FALSE(audiotypes::accepted(name)) << name;
}

struct FileDialogs : WidgetRig {
    QByteArray oldHome = qgetenv("HOME");
    QString home;
    void SetUp() override
    {
        WidgetRig::SetUp();
        home = dir.filePath("home");
        QDir().mkpath(home);
        qputenv("HOME", home.toUtf8());
    }
    void TearDown() override
    {
        WidgetRig::TearDown();
        qputenv("HOME", oldHome);
    }
};

TEST_F(FileDialogs, TheTreeShowsFoldersWithDotsAndStartsAtHome)
{
    QDir().mkpath(home + "/Vol.1/Disc 2");
    QDir().mkpath(home + "/My.Music");
    QDir().mkpath(home + "/.hidden");
    touch(home + "/file.mp3");
    TTquorfilesdir2 form;
    form.show();
    EXPECT_EQ(form.windowTitle(), "Files From Directory");
    EXPECT_EQ(form.tffd->GetPath(), QDir::cleanPath(home));
    QFileSystemModel* m = form.tffd->fsModel();
    const QModelIndex h = m->index(home);
    EXPECT_EQ(form.tffd->rootIndex(), m->index("/"));
    EXPECT_TRUE(form.tffd->isExpanded(h));
    ASSERT_TRUE(waitFor([&] { return m->rowCount(h) == 2; })) << m->rowCount(h);
    QStringList names;
    for (int i = 0; i < m->rowCount(h); ++i) names << m->fileName(m->index(i, 0, h));
    names.sort();
    EXPECT_EQ(names, QStringList({"My.Music", "Vol.1"}));
    // the wheel over the tree moves the selection by one folder, towards the user downwards:
    // from the expanded home folder into its first folder and back
    form.tffd->SetPath(home);
    QWheelEvent down(QPointF(20, 20), form.tffd->viewport()->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, -120),
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(form.tffd->viewport(), &down);
    EXPECT_EQ(QFileInfo(form.tffd->GetPath()).path(), QDir::cleanPath(home));
    QWheelEvent up(QPointF(20, 20), form.tffd->viewport()->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, 120),
                   Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(form.tffd->viewport(), &up);
    EXPECT_EQ(form.tffd->GetPath(), QDir::cleanPath(home));
    form.tffd->SetPath(home + "/Vol.1/Disc 2");
    EXPECT_EQ(form.tffd->GetPath(), home + "/Vol.1/Disc 2");
    EXPECT_THROW(form.tffd->SetPath(home + "/none"), ShellError);
}

// The tree and the list name an entry's type (and find its icon) once for each kind of entry: a
// folder, the files of one suffix. The first file of a kind is named as Qt names it; the next
// one of that suffix is not read again, so a busy folder's changes cost the window no reads.
TEST_F(FileDialogs, TypesAreFoundOncePerKindOfEntryNotByReadingEachFile)
{
    touch(home + "/a.zzq", "plain words\n");
    touch(home + "/b.zzq", QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(64, '\0'));
    QDir().mkpath(home + "/folder");
    const QFileInfo a(home + "/a.zzq"), b(home + "/b.zzq"), folder(home + "/folder");
    const QAbstractFileIconProvider qt;
    // the two files differ in what a read of their contents finds
    ASSERT_NE(qt.type(a), qt.type(b));
    TShellTreeView2 tree;
    TShellListView2 list;
    for (QFileSystemModel* m : {tree.fsModel(), list.fsModel()}) {
        const QAbstractFileIconProvider* p = m->iconProvider();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->type(a), qt.type(a));
        EXPECT_EQ(p->type(b), qt.type(a));
        EXPECT_EQ(p->type(folder), qt.type(folder));
        EXPECT_EQ(p->icon(b).cacheKey(), p->icon(a).cacheKey());
    }
}

// An expanded folder found empty shows no expand button any more; one with a folder in it keeps
// its button. A folder holding only files counts as empty: the tree shows folders.
TEST_F(FileDialogs, AnExpandedEmptyFolderLosesItsExpandButton)
{
    QDir().mkpath(home + "/empty");
    touch(home + "/files/a.mp3");
    QDir().mkpath(home + "/full/sub");
    TTquorfilesdir2 form;
    form.resize(598, 728);
    form.show();
    QFileSystemModel* m = form.tffd->fsModel();
    ASSERT_TRUE(waitFor([&] { return m->rowCount(m->index(home)) == 3; }));
    // what the row's branch cell shows: how many of its pixels differ from its first
    auto branchInk = [&](const QString& path) {
        const QModelIndex at = m->index(path);
        form.tffd->scrollTo(at);
        const QRect r = form.tffd->visualRect(at);
        const QRect branch(r.left() - form.tffd->indentation(), r.top(), form.tffd->indentation(), r.height());
        const QImage img = form.tffd->viewport()->grab(branch).toImage();
        int ink = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) ink += img.pixel(x, y) != img.pixel(0, 0);
        return ink;
    };
    const QStringList names = {"empty", "files", "full"};
    // each with a button before it is read (once the view has laid its rows out)
    ASSERT_TRUE(waitFor([&] {
        return std::all_of(names.begin(), names.end(), [&](const QString& n) { return branchInk(home + "/" + n) > 0; });
    }));
    for (const QString& n : names) form.tffd->expand(m->index(home + "/" + n));
    ASSERT_TRUE(waitFor([&] { return m->rowCount(m->index(home + "/full")) == 1; }));
    ASSERT_TRUE(waitFor([&] {
        return !m->hasChildren(m->index(home + "/empty")) && !m->hasChildren(m->index(home + "/files"));
    }));
    form.tffd->doItemsLayout();
    QApplication::processEvents();
    EXPECT_EQ(branchInk(home + "/empty"), 0);
    EXPECT_EQ(branchInk(home + "/files"), 0);
    EXPECT_GT(branchInk(home + "/full"), 0);
    // collapsed again, and laid out again (as a resize or a sort does), they stay without one
    for (const QString& n : names) form.tffd->collapse(m->index(home + "/" + n));
    form.tffd->doItemsLayout();
    QApplication::processEvents();
    EXPECT_EQ(branchInk(home + "/empty"), 0);
    EXPECT_EQ(branchInk(home + "/files"), 0);
    EXPECT_GT(branchInk(home + "/full"), 0);
    EXPECT_TRUE(m->hasChildren(m->index(home + "/full")));
    // a folder made in it later brings the button back
    QDir().mkpath(home + "/empty/new");
    form.tffd->expand(m->index(home + "/empty"));
    ASSERT_TRUE(waitFor([&] { return m->rowCount(m->index(home + "/empty")) == 1; }));
    EXPECT_TRUE(m->hasChildren(m->index(home + "/empty")));
}

TEST_F(FileDialogs, FilesFromDirectoryTreeTakingTheFocusWithNothingSelectedSelectsTheFirstFolder)
{
    TTquorfilesdir2 form;
    form.show();
    const QString home = form.tffd->GetPath();
    // a current folder is kept
    QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(form.tffd, &in);
    EXPECT_EQ(form.tffd->GetPath(), home);
    // with none, the first folder under the root becomes current
    form.tffd->setCurrentIndex(QModelIndex());
    ASSERT_EQ(form.tffd->GetPath(), QString());
    QApplication::sendEvent(form.tffd, &in);
    const QModelIndex first = form.tffd->model()->index(0, 0, form.tffd->rootIndex());
    ASSERT_TRUE(first.isValid());
    EXPECT_EQ(form.tffd->currentIndex(), first);
    EXPECT_FALSE(form.tffd->GetPath().isEmpty());
}

TEST_F(FileDialogs, AddFilesOffersTheEightTypesInAnyCase)
{
    const QString in = home + "/in";
    for (const char* n : {"song.MP3", "b.mp3", "a.Flac", "c.aiff", "d.WAV", "e.ogg", "f.Mp1", "g.mp2", "h.wma", "notes.txt",
                          "clip.mp4"})
        touch(in + "/" + n);
    QDir().mkpath(in + "/sub.dir");
    TTquoropendialog2 form;
    form.show();
    bool read = false;
    QObject::connect(form.fb1, &TShellListView2::populated, [&] { read = true; });
    form.tffd->SetPath(in);
    ASSERT_TRUE(waitFor([&] { return read; }));
    EXPECT_EQ(listed(form.fb1), QStringList({"a.Flac", "b.mp3", "c.aiff", "d.WAV", "e.ogg", "f.Mp1", "g.mp2", "h.wma",
                                             "song.MP3"}));
    QStringList titles;
    for (int c = 0; c < form.fb1->header()->count(); ++c)
        titles << form.fb1->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_EQ(titles, QStringList({"Name", "Size", "Type", "Modified"}));
}

TEST_F(FileDialogs, RecordingTakesTheNameOfADoubleClickedFile)
{
    QDir().mkpath(home + "/rec");
    touch(home + "/rec/mix.final.wav");
    for (const char* other : {"older.MP3", "b.ogg", "c.Wma", "d.flac", "e.txt"}) touch(home + "/rec/" + other);
    TTquorsavedialog2 form;
    form.show();
    EXPECT_EQ(form.Edit1->text(), "Recording");
    form.tffd->SetPath(home + "/rec");
    EXPECT_EQ(form.fileName(), home + "/rec/Recording.wav");
    // the model counts a file as soon as it is read and sorts the rows a moment later
    const QStringList sorted{"b.ogg", "c.Wma", "mix.final.wav", "older.MP3"};
    ASSERT_TRUE(waitFor([&] { return listed(form.fb1) == sorted; })) << listed(form.fb1).join(", ").toStdString();
    emit form.fb1->itemDoubleClicked(form.fb1->pathAt(2));
    EXPECT_EQ(form.Edit1->text(), "mix.final");
    EXPECT_EQ(form.fileName(), home + "/rec/mix.final.wav");
    // the main window binds Cancel itself: the form's own abort is off then
    bool cancelled = false;
    form.replaceCancel();
    QObject::connect(&form, &TQuorFileForm::cancelled, [&] { cancelled = true; });
    click(form.bffd2);
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(form.abort);
    EXPECT_TRUE(form.isVisible());
    // Accept is the creator's; Close sets abort and shuts the form
    bool accepted = false, closed = false;
    QObject::connect(&form, &TQuorFileForm::accepted_, [&] { accepted = true; });
    QObject::connect(&form, &TQuorFileForm::closedByUser, [&] { closed = true; });
    click(form.bffd1);
    EXPECT_TRUE(accepted);
    EXPECT_TRUE(form.isVisible());
    click(form.QuorSwitch13);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(form.abort);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(FileDialogs, AddFromDirAcceptScansTheFolderAndCloses)
{
    build();
    const QString in = home + "/scan";
    touch(in + "/b.mp3", mp3::frames(1));
    touch(in + "/A.WAV", "RIFF");
    touch(in + "/Vol.1/c.Flac", "fLaC");
    touch(in + "/Vol.1/readme.txt");
    ep->bclick3();
    TTquorfilesdir2* form = ep->mfilesdir;
    ASSERT_TRUE(form->isVisible()) << ep->logic().busqueda << " " << form->isHidden() << " " << form->parentWidget();
    EXPECT_FALSE(main.mainRunning());
    form->tffd->SetPath(in);
    click(form->bffd1);
    ASSERT_TRUE(waitFor([&] { return !form->isVisible(); }));
    EXPECT_TRUE(main.mainRunning());
    // the folder's own files by type, then its subfolder's
    EXPECT_EQ(sql->db().GetTableStrings("SELECT fichero FROM songs WHERE tipo = 0 ORDER BY id"),
              QStringList({in + "/b.mp3", in + "/A.WAV", in + "/Vol.1/c.Flac"}));
    EXPECT_EQ(ep->sg->RowCount(), 4);
    EXPECT_EQ(ep->sg->Row(), 3);  // the last row is current
}

TEST_F(FileDialogs, AddFilesAcceptAddsTheSelectionAndCloses)
{
    build();
    const QString in = home + "/in";
    touch(in + "/One - First.mp3", mp3::frames(2));
    touch(in + "/Two.FLAC", "fLaC");
    touch(in + "/skip.txt");
    ep->bclick1();
    TTquoropendialog2* form = ep->mfilesopen;
    ASSERT_TRUE(form->isVisible());
    EXPECT_FALSE(main.mainRunning());
    EXPECT_EQ(form->lffd->text(), " ");
    form->tffd->SetPath(in);
    ASSERT_TRUE(waitFor([&] { return form->fb1->count() == 2; }));
    form->fb1->selectAll();
    click(form->bffd1);
    ASSERT_TRUE(waitFor([&] { return !form->isVisible(); }));
    EXPECT_TRUE(main.mainRunning());
    EXPECT_EQ(ep->sg->RowCount(), 3);
    EXPECT_EQ(sql->db().GetTableStrings("SELECT artista FROM songs WHERE tipo = 0 ORDER BY artista"),
              QStringList({"One ", "TWO"}));
    EXPECT_EQ(form->pffd->value(), form->pffd->maximum());
}

// Each item is deselected as it is counted; a Cancel while "Adding 2/3" shows leaves those two
// in the library and the third still selected.
TEST_F(FileDialogs, AddFilesDeselectsEachItemAsItGoesIn)
{
    build();
    const QString in = home + "/three";
    for (const char* n : {"a.mp3", "b.mp3", "c.mp3"}) touch(in + "/" + n, mp3::frames(1));
    ep->bclick1();
    TTquoropendialog2* form = ep->mfilesopen;
    form->tffd->SetPath(in);
    // in list order once sorted (the model counts a file before it sorts the rows)
    ASSERT_TRUE(waitFor([&] {
        return listed(form->fb1) == QStringList({"a.mp3", "b.mp3", "c.mp3"});
    })) << listed(form->fb1).join(", ").toStdString();
    form->fb1->selectAll();
    QList<int> selectedWhenCounted;
    QObject::connect(form->pffd, &QProgressBar::valueChanged, form, [&](int v) {
        if (v < 1 || v > 3) return;
        selectedWhenCounted << form->fb1->SelCount();
        if (v == 2) click(form->bffd2);
    });
    click(form->bffd1);
    ASSERT_TRUE(waitFor([&] { return !ep->logic().addingRunning(); }));
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(selectedWhenCounted, QList<int>({2, 1}));
    EXPECT_EQ(form->lffd->text(), "Adding 2/3");
    EXPECT_EQ(sql->db().GetTableStrings("SELECT fichero FROM songs WHERE tipo = 0 ORDER BY id"),
              QStringList({in + "/a.mp3", in + "/b.mp3"}));
    EXPECT_EQ(form->fb1->selectedPaths(), QStringList({in + "/c.mp3"}));
    click(form->QuorSwitch13);
}

// The folder watches this process holds (inotify's, one line each in its descriptors' fdinfo).
int folderWatches()
{
    int n = 0;
    const QDir fds(QStringLiteral("/proc/self/fdinfo"));
    for (const QString& fd : fds.entryList(QDir::Files)) {
        QFile f(fds.filePath(fd));
        if (!f.open(QIODevice::ReadOnly)) continue;
        n += int(f.readAll().count("inotify wd:"));
    }
    return n;
}

// A closed dialog watches no folder, so a folder that keeps changing costs nothing once it is
// gone; shown again it shows the folder it showed, as it is now.
TEST_F(FileDialogs, AClosedDialogWatchesNoFolderAndReopensWhereItWas)
{
    build();
    const QString in = home + "/Vol.1/crates";
    touch(in + "/a.mp3", mp3::frames(1));
    const int before = folderWatches();
    ep->bclick1();
    TTquoropendialog2* form = ep->mfilesopen;
    form->tffd->SetPath(in);
    ASSERT_TRUE(waitFor([&] { return form->fb1->count() == 1; }));
    ASSERT_TRUE(waitFor([&] { return folderWatches() > before; })) << "the open dialog watches its folders";
    click(form->QuorSwitch13);
    ASSERT_FALSE(form->isVisible());
    EXPECT_TRUE(waitFor([&] { return folderWatches() == before; })) << folderWatches() << " watches, " << before
                                                                     << " before the dialog opened";
    EXPECT_EQ(form->tffd->GetPath(), in);
    // changed while closed: shown again, the same folder is selected and listed as it is now
    touch(in + "/b.mp3", mp3::frames(1));
    ep->bclick1();
    ASSERT_TRUE(form->isVisible());
    EXPECT_EQ(form->tffd->GetPath(), in);
    EXPECT_TRUE(form->tffd->isExpanded(form->tffd->currentIndex().parent()));
    EXPECT_TRUE(waitFor([&] { return listed(form->fb1) == QStringList({"a.mp3", "b.mp3"}); }))
        << listed(form->fb1).join(QLatin1Char(',')).toStdString();
    click(form->QuorSwitch13);
}

TEST_F(FileDialogs, CancelStopsAddingAndKeepsTheFormOpenCloseShutsIt)
{
    build();
    const QString in = home + "/many";
    for (int i = 0; i < 400; ++i) touch(in + QString("/t%1.mp3").arg(i, 3, 10, QChar('0')), mp3::frames(1));
    ep->bclick3();
    TTquorfilesdir2* form = ep->mfilesdir;
    ASSERT_TRUE(form->isVisible());
    form->tffd->SetPath(in);
    click(form->bffd1);
    click(form->bffd2);  // before the worker's next file
    EXPECT_TRUE(form->abort);
    ASSERT_TRUE(waitFor([&] { return !ep->logic().addingRunning(); }));
    EXPECT_TRUE(form->isVisible());
    const int added = sql->db().GetTableValue("SELECT count(*) FROM songs WHERE tipo = 0");
    EXPECT_LT(added, 400);
    EXPECT_EQ(ep->sg->RowCount() - 1, std::max(added, 1));

    // Accept again goes on; Close stops and shuts the form
    click(form->bffd1);
    EXPECT_FALSE(form->abort);
    click(form->QuorSwitch13);
    EXPECT_TRUE(form->abort);
    EXPECT_FALSE(form->isVisible());
    ASSERT_TRUE(waitFor([&] { return !ep->logic().addingRunning(); }));
    EXPECT_TRUE(main.mainRunning());
    EXPECT_LE(sql->db().GetTableValue("SELECT count(*) FROM songs WHERE tipo = 0"), 400);
}

}  // namespace
