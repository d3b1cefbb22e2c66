/*
 * Tests the drive tree model against a fake volume table whose mount points are folders in a
 * temporary tree, so filling, enabling, removal and arrival run without real devices. The fixture
 * builds four volumes plus "/" and "/proc", points the desktop at a temporary folder, and wraps
 * the model in a QAbstractItemModelTester that stops the test at the first inconsistent model
 * signal. Each test first calls FindDrives to fill the tree. It then acts through MouseDown,
 * SetSelected, dtabajo, dtarriba, volumeArrived and volumeRemoved, and reads the outcome through
 * row captions, the selection and the model's public fields.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include "library/drivetreemodel.h"
#include "platform/shell/fakevolumesource.h"
#include "tests/library/explorer/explorertree.h"

namespace {

class ExplorerTree : public ::testing::Test {
protected:
    // Fixture members are built before SetUp runs, so everything here works on a model that
    // already exists; explorerApp only makes sure one QCoreApplication is there, created once and
    // shared by every test in the run.
    void SetUp() override
    {
        explorerApp();
        ASSERT_TRUE(disk.dir.isValid());
        // The stick is the only volume here given true as the fourth argument, and the tests
        // expect it to carry the FLOPPYDISK image, as does the late exfat stick that is also
        // passed true.
        stick = FakeVolumeSource::volume(disk.folder("media/MY STICK"), "MY STICK", "vfat", true);
        disc = FakeVolumeSource::volume(disk.folder("media/cdrom"), "PARTY CD", "iso9660");
        // An empty label makes the model caption this volume by its mount point, which is why
        // tests look it up as nas.mountPoint.
        nas = FakeVolumeSource::volume(disk.folder("mnt/nas"), "", "nfs4");
        backup = FakeVolumeSource::volume(disk.folder("data"), "Backup", "ext4");
        // "/" and "/proc" are real host paths, not folders of the temporary tree; the "proc"-typed
        // volume never shows among My Computer's rows in the expected captions.
        source.set({FakeVolumeSource::volume("/"), FakeVolumeSource::volume("/proc", "", "proc"), stick, disc, nas, backup});
        // The lambda reads desktop when the model asks, not now, so the assignment on the next
        // line, or a test changing desktop before FindDrives, still takes effect.
        model.desktopPath = [this] { return desktop; };
        desktop = disk.folder("home/Desktop");
    }
    // Scans only the direct rows of parent and returns the first match; with no match it returns
    // an invalid index, which later assertions check with isValid.
    QModelIndex child(const QModelIndex& parent, const QString& caption)
    {
        for (int r = 0; r < model.rowCount(parent); ++r) {
            const QModelIndex i = model.index(r, 0, parent);
            if (i.data().toString() == caption) return i;
        }
        return {};
    }
    // Keeps row order, so comparing with an expected list also checks the model's sorting.
    QStringList captions(const QModelIndex& parent)
    {
        QStringList out;
        for (int r = 0; r < model.rowCount(parent); ++r) out << model.index(r, 0, parent).data().toString();
        return out;
    }
    QString selectedCaption() { return model.selected().data().toString(); }

    FolderTree disk;
    FakeVolumeSource source;
    Volume stick, disc, nas, backup;
    QString desktop;
    // Members are built in declaration order: source exists before the model is given it, and the
    // model before the tester that watches it; moving these lines would hand over unbuilt objects.
    DriveTreeModel model{source};
    // Fatal mode aborts the test at the first broken model rule instead of only logging it.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(ExplorerTree, FillShowsRootsAndVolumesByCaptionWithTheirImages)
{
    model.FindDrives();
    EXPECT_EQ(captions({}), (QStringList{"My Computer", "My Desktop"}));
    const QModelIndex computer = model.trinit();
    EXPECT_EQ(computer.data().toString(), QStringLiteral("My Computer"));
    // "/" sorts first, and the nas mount point, an absolute temporary path starting with "/",
    // sorts before the labels because '/' comes before any letter.
    EXPECT_EQ(captions(computer), (QStringList{"/", nas.mountPoint, "Backup", "MY STICK", "PARTY CD"}))
        << "a volume without a label goes by its mount point, which sorts with the slash";
    EXPECT_EQ(child(computer, "/").data(DriveTreeModel::ImageRole).toInt(), DriveTreeModel::HARDDISK);
    EXPECT_EQ(child(computer, "MY STICK").data(DriveTreeModel::ImageRole).toInt(), DriveTreeModel::FLOPPYDISK);
    EXPECT_EQ(child(computer, "PARTY CD").data(DriveTreeModel::ImageRole).toInt(), DriveTreeModel::CDROMDISK);
    EXPECT_EQ(child(computer, nas.mountPoint).data(DriveTreeModel::ImageRole).toInt(), DriveTreeModel::REMOTEDISK);
    EXPECT_EQ(computer.data(DriveTreeModel::ImageRole).toInt(), DriveTreeModel::COMPUTER);
    // A volume that has not been read yet still reports children, so its expand button shows.
    EXPECT_TRUE(model.hasChildren(child(computer, "MY STICK")));

    // "/" is selected and current, shown under an open "My Computer"
    EXPECT_EQ(selectedCaption(), QStringLiteral("/"));
    EXPECT_EQ(model.fDirectory, QStringLiteral("/"));
    EXPECT_TRUE(model.isExpanded(computer));
    EXPECT_TRUE(model.firsttime);

    // the optical volume found at the first fill starts disabled, and only then
    EXPECT_TRUE(model.isDisabled(disc.mountPoint));
    EXPECT_FALSE(model.isDisabled(stick.mountPoint));
    // After enabling the disc by hand, a second fill does not disable it again; only the first
    // fill disables an optical volume.
    model.setenable(disc.mountPoint, true);
    model.FindDrives();
    EXPECT_FALSE(model.isDisabled(disc.mountPoint));

    // Setting tienedescarga adds a third top-level row on the next fill.
    model.tienedescarga = true;
    model.FindDrives();
    EXPECT_EQ(captions({}), (QStringList{"My Computer", "My Desktop", "OSTREL Download"}));
}

TEST_F(ExplorerTree, TheRootIsThereWhateverTheTableSays)
{
    // The table holds only the stick, yet "/" is still added first and becomes fDirectory.
    source.set({stick});
    model.FindDrives();
    EXPECT_EQ(captions(model.trinit()), (QStringList{"/", "MY STICK"}));
    EXPECT_EQ(model.fDirectory, QStringLiteral("/"));
}

TEST_F(ExplorerTree, ADisabledVolumeListsNothingUntilEnabled)
{
    disk.folder("media/cdrom/Set 1");
    model.FindDrives();
    // The spy is made after the fill, so it counts only the clicks below.
    QSignalSpy changes(&model, &DriveTreeModel::fOnChange);
    const QModelIndex cd = child(model.trinit(), "PARTY CD");
    // Clicking a disabled volume neither emits fOnChange nor reads its folders.
    model.MouseDown(cd);
    EXPECT_EQ(changes.size(), 0);
    EXPECT_EQ(model.rowCount(cd), 0);

    model.setenable(disc.mountPoint, true);
    model.MouseDown(cd);
    EXPECT_GE(changes.size(), 1);
    EXPECT_EQ(model.fDirectory, disc.mountPoint);
    EXPECT_EQ(captions(cd), QStringList{"Set 1"});
    EXPECT_TRUE(model.isExpanded(cd));
}

TEST_F(ExplorerTree, RemovalThenArrival)
{
    disk.folder("media/MY STICK/Sets");
    model.FindDrives();
    QModelIndex usb = child(model.trinit(), "MY STICK");
    model.MouseDown(usb);
    ASSERT_EQ(model.fDirectory, stick.mountPoint);

    // Removal keeps the node but disables it, sends fDirectory, fCurDrive and the selection back
    // to "/" and My Computer, and starts tie1 as a single 1000 ms shot.
    model.volumeRemoved(stick);
    // Looked up again rather than reused, since a QModelIndex is not kept valid across model
    // changes.
    usb = child(model.trinit(), "MY STICK");
    ASSERT_TRUE(usb.isValid()) << "the node stays";
    EXPECT_TRUE(model.isDisabled(stick.mountPoint));
    EXPECT_EQ(model.fDirectory, QStringLiteral("/"));
    EXPECT_EQ(model.fCurDrive, QStringLiteral("/"));
    EXPECT_EQ(model.selected(), model.trinit());
    EXPECT_TRUE(model.tie1.isActive());
    EXPECT_TRUE(model.tie1.isSingleShot());
    EXPECT_EQ(model.tie1.interval(), 1000);

    QSignalSpy changes(&model, &DriveTreeModel::fOnChange);
    model.MouseDown(usb);
    EXPECT_EQ(changes.size(), 0) << "choosing a disabled volume does nothing";

    // twice removed is stored twice; one arrival clears both
    model.volumeRemoved(stick);
    // Lista gets one entry per removal, so two removals give a count of 2.
    EXPECT_EQ(std::count(model.Lista.begin(), model.Lista.end(), stick.mountPoint), 2);
    model.volumeArrived(stick);
    EXPECT_FALSE(model.isDisabled(stick.mountPoint));
    usb = child(model.trinit(), "MY STICK");
    model.MouseDown(usb);
    EXPECT_GE(changes.size(), 1);
    EXPECT_EQ(model.fDirectory, stick.mountPoint);
    EXPECT_EQ(captions(usb), QStringList{"Sets"});

    // Calling Tie1Timer directly stands in for the second passing; it sends fDirectory back to "/"
    // from the stick chosen above and leaves tie1 stopped.
    model.Tie1Timer();
    EXPECT_EQ(model.fDirectory, QStringLiteral("/"));
    EXPECT_FALSE(model.tie1.isActive());
}

TEST_F(ExplorerTree, AStickArrivingAfterTheFillGainsItsNode)
{
    model.FindDrives();
    const Volume late = FakeVolumeSource::volume(disk.folder("run/media/dj/AAA STICK"), "AAA STICK", "exfat", true);
    model.volumeArrived(late);
    // "AAA STICK" lands between the nas mount point and "Backup" because new nodes are placed by
    // the same caption order as the fill.
    EXPECT_EQ(captions(model.trinit()), (QStringList{"/", nas.mountPoint, "AAA STICK", "Backup", "MY STICK", "PARTY CD"}));
    const QModelIndex n = child(model.trinit(), "AAA STICK");
    EXPECT_EQ(n.data(DriveTreeModel::ImageRole).toInt(), DriveTreeModel::FLOPPYDISK);
    EXPECT_FALSE(model.isDisabled(late.mountPoint));
    EXPECT_EQ(selectedCaption(), QStringLiteral("/")) << "an arrival keeps the selection";

    // another stick in the same place, under another name: the node follows it
    Volume other = late;
    other.label = "ZZZ";
    model.MouseDown(n);
    // The arrival has the same mount point as the existing node, so that node is renamed to ZZZ,
    // moves to the end of the order and stays selected, with its path unchanged.
    model.volumeArrived(other);
    EXPECT_EQ(captions(model.trinit()).last(), QStringLiteral("ZZZ"));
    EXPECT_EQ(selectedCaption(), QStringLiteral("ZZZ"));
    EXPECT_EQ(model.nodePath(model.selected()), late.mountPoint);
}

TEST_F(ExplorerTree, NodePathsClimbToTheMountPoint)
{
    disk.folder("media/MY STICK/Sets/2024 live");
    disk.folder("home/Desktop/Stuff");
    model.FindDrives();
    QModelIndex usb = child(model.trinit(), "MY STICK");
    EXPECT_EQ(model.nodePath(usb), stick.mountPoint);
    model.MouseDown(usb);
    const QModelIndex sets = child(usb, "Sets");
    model.MouseDown(sets);
    const QModelIndex live = child(sets, "2024 live");
    ASSERT_TRUE(live.isValid());
    // A folder's path is its volume's mount point followed by each caption below it, joined with
    // "/".
    EXPECT_EQ(model.nodePath(live), stick.mountPoint + "/Sets/2024 live");
    EXPECT_EQ(live.data(DriveTreeModel::PathRole).toString(), stick.mountPoint + "/Sets/2024 live");

    const QModelIndex root = child(model.trinit(), "/");
    // The root's path is "/" alone, so a child must join without a second slash.
    EXPECT_EQ(model.nodePath(root), QStringLiteral("/"));
    model.MouseDown(root);
    const QModelIndex proc = child(root, "proc");
    // Checked only when the root's listing holds a "proc" row.
    if (proc.isValid()) {
        EXPECT_EQ(model.nodePath(proc), QStringLiteral("/proc")) << "no doubled slash";
    }

    const QModelIndex desk = child({}, "My Desktop");
    EXPECT_EQ(model.nodePath(desk), desktop);
    model.MouseDown(desk);
    EXPECT_EQ(model.nodePath(child(desk, "Stuff")), desktop + "/Stuff");
    // My Computer has no folder, so its path is just its caption.
    EXPECT_EQ(model.nodePath(model.trinit()), QStringLiteral("My Computer"));
}

// The tree shows folders only: not the device files of /dev, nor a FIFO, a socket, a file or a
// link that leads nowhere; a link to a folder is a folder.
TEST_F(ExplorerTree, FoldersOnly)
{
    const QString crate = disk.folder("media/MY STICK/Crate");
    const QString at = stick.mountPoint + "/";
    ASSERT_EQ(mkfifo(QFile::encodeName(at + "pipe").constData(), 0600), 0);
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray sockPath = QFile::encodeName(at + "sock");
    // The zero-filled address keeps a terminating zero only if the path is shorter than sun_path;
    // copying exactly size bytes relies on that.
    ASSERT_LT(size_t(sockPath.size()), sizeof(addr.sun_path));
    std::memcpy(addr.sun_path, sockPath.constData(), size_t(sockPath.size()));
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    QFile plain(at + "track.mp3");
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    ASSERT_TRUE(QFile::link(crate, at + "linked"));
    // The link points at "gone", which does not exist, so it leads nowhere and must not be listed.
    ASSERT_TRUE(QFile::link(at + "gone", at + "broken"));
    model.FindDrives();
    const QModelIndex usb = child(model.trinit(), "MY STICK");
    model.MouseDown(usb);
    // Of the pipe, socket, file, folder link, broken link and Crate, only the two that reach a
    // folder appear.
    EXPECT_EQ(captions(usb), (QStringList{"Crate", "linked"}));
    // Closed only after the listing, so the socket existed while the stick was read.
    close(sock);

    const QModelIndex root = child(model.trinit(), "/");
    model.MouseDown(root);
    const QModelIndex dev = child(root, "dev");
    ASSERT_TRUE(dev.isValid());
    model.MouseDown(dev);
    const QStringList shown = captions(dev);
    // Every row under /dev must be a real folder there, whatever the host holds.
    for (const QString& c : shown) EXPECT_TRUE(QFileInfo("/dev/" + c).isDir()) << c.toStdString();
    EXPECT_FALSE(shown.contains("null"));
    int devices = 0;
    // QDir::System is needed to see device files, FIFOs and sockets; counting them shows the check
    // above had non-folders to leave out.
    for (const QFileInfo& f : QDir("/dev").entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        if (!f.isDir()) ++devices;
    EXPECT_GT(devices, 0) << "/dev holds device files";
}

TEST_F(ExplorerTree, AMissingDesktopIsAnEmptyNode)
{
    desktop = disk.path("home/NoDesktop");
    model.FindDrives();
    const QModelIndex desk = child({}, "My Desktop");
    // Before reading, a missing folder still reports children; reading it finds none and the
    // expand button goes away.
    EXPECT_TRUE(model.hasChildren(desk));
    model.MouseDown(desk);
    EXPECT_EQ(model.rowCount(desk), 0);
    EXPECT_FALSE(model.hasChildren(desk));
    // The missing folder still becomes current and its node stays selected.
    EXPECT_EQ(model.fDirectory, desktop);
    EXPECT_EQ(selectedCaption(), QStringLiteral("My Desktop"));
}

TEST_F(ExplorerTree, ChoosingAFolderTwiceTogglesIt)
{
    disk.folder("media/MY STICK/A/inner");
    disk.folder("media/MY STICK/B");
    model.FindDrives();
    const QModelIndex usb = child(model.trinit(), "MY STICK");
    model.MouseDown(usb);
    EXPECT_EQ(captions(usb), (QStringList{"A", "B"}));
    const QModelIndex a = child(usb, "A");
    // First click opens the folder with DIROPEN, the second closes it with DIRCLOSE, the third
    // reopens it.
    model.MouseDown(a);
    EXPECT_TRUE(model.isExpanded(a));
    EXPECT_EQ(a.data(DriveTreeModel::ImageRole).toInt(), DriveTreeModel::DIROPEN);
    model.MouseDown(a);
    EXPECT_FALSE(model.isExpanded(a));
    EXPECT_EQ(a.data(DriveTreeModel::ImageRole).toInt(), DriveTreeModel::DIRCLOSE);
    model.MouseDown(a);
    EXPECT_TRUE(model.isExpanded(a));
    // Reopening does not read the folder again, so "inner" appears once.
    EXPECT_EQ(model.rowCount(a), 1) << "read once";

    const QModelIndex b = child(usb, "B");
    EXPECT_TRUE(model.hasChildren(b));
    model.MouseDown(b);
    // B reports children until read; once read and found empty it has no expand button and stays
    // closed.
    EXPECT_FALSE(model.hasChildren(b)) << "no subfolders: no expand button";
    EXPECT_FALSE(model.isExpanded(b));
}

TEST_F(ExplorerTree, MyComputerTogglesAndKeepsTheFolder)
{
    model.FindDrives();
    QSignalSpy changes(&model, &DriveTreeModel::fOnChange);
    // A path outside the tree shows that toggling My Computer leaves fDirectory untouched.
    model.fDirectory = "/somewhere";
    // MouseDown and SetSelected both toggle My Computer open and closed without emitting
    // fOnChange.
    model.MouseDown(model.trinit());
    EXPECT_FALSE(model.isExpanded(model.trinit()));
    EXPECT_EQ(model.selected(), model.trinit());
    model.MouseDown(model.trinit());
    EXPECT_TRUE(model.isExpanded(model.trinit()));
    model.SetSelected();
    EXPECT_FALSE(model.isExpanded(model.trinit()));
    model.SetSelected();
    EXPECT_TRUE(model.isExpanded(model.trinit()));
    EXPECT_EQ(model.fDirectory, QStringLiteral("/somewhere"));
    EXPECT_EQ(changes.size(), 0);
}

TEST_F(ExplorerTree, ControllerBrowsing)
{
    disk.folder("data/One");
    disk.folder("data/Two/Deep");
    model.FindDrives();
    QSignalSpy changes(&model, &DriveTreeModel::fOnChange);
    // visible: My Computer, /, nas, Backup, MY STICK, PARTY CD, My Desktop
    model.dtabajo();
    // From "/", selected by the fill, two steps down pass the nas node and reach Backup.
    model.dtabajo();
    EXPECT_EQ(selectedCaption(), QStringLiteral("Backup"));
    EXPECT_EQ(changes.size(), 0) << "moving fires no change";
    model.SetSelected();  // opens Backup and lists it
    // Choosing Backup emits fOnChange twice and makes its mount point current.
    EXPECT_EQ(changes.size(), 2);
    EXPECT_EQ(model.fDirectory, backup.mountPoint);
    EXPECT_TRUE(model.isExpanded(model.selected()));
    // Below an open volume the next visible row is its first folder.
    model.dtabajo();
    EXPECT_EQ(selectedCaption(), QStringLiteral("One"));
    model.dtabajo();
    model.SetSelected();
    EXPECT_EQ(model.fDirectory, backup.mountPoint + "/Two");
    model.dtabajo();
    EXPECT_EQ(selectedCaption(), QStringLiteral("Deep"));
    // Three steps up from Deep pass Two and One and reach Backup.
    model.dtarriba();
    model.dtarriba();
    model.dtarriba();
    EXPECT_EQ(selectedCaption(), QStringLiteral("Backup"));
    model.SetSelected();  // open: closes with everything below it
    EXPECT_FALSE(model.isExpanded(model.selected()));
    // Closing Backup also closes Two below it.
    EXPECT_FALSE(model.isExpanded(child(child(model.trinit(), "Backup"), "Two")));
    model.dtabajo();
    EXPECT_EQ(selectedCaption(), QStringLiteral("MY STICK"));
    // Twenty steps past the end stop on the last visible row; the next loop does the same at the
    // top.
    for (int i = 0; i < 20; ++i) model.dtabajo();
    EXPECT_EQ(selectedCaption(), QStringLiteral("My Desktop")) << "stays at the last";
    for (int i = 0; i < 20; ++i) model.dtarriba();
    EXPECT_EQ(selectedCaption(), QStringLiteral("My Computer")) << "stays at the first";
}

TEST_F(ExplorerTree, ClosingAFolderMovesAHiddenSelectionUp)
{
    disk.folder("data/One/Inner");
    model.FindDrives();
    const QModelIndex data = child(model.trinit(), "Backup");
    model.MouseDown(data);
    model.MouseDown(child(data, "One"));
    // With One open, the step down reaches its folder Inner.
    model.dtabajo();
    EXPECT_EQ(selectedCaption(), QStringLiteral("Inner"));
    // Closing Backup hides Inner, so the selection climbs to Backup itself.
    model.MouseDown(data);  // closes Backup
    EXPECT_EQ(selectedCaption(), QStringLiteral("Backup"));
    // the volume comes back with other media: its folders go, to be read again
    model.MouseDown(data);
    model.dtabajo();
    EXPECT_EQ(selectedCaption(), QStringLiteral("One"));
    // An arrival for a mount point already in the tree drops its read folders and selects the
    // volume node.
    model.volumeArrived(backup);
    EXPECT_EQ(selectedCaption(), QStringLiteral("Backup"));
    EXPECT_EQ(model.rowCount(child(model.trinit(), "Backup")), 0);
}

TEST_F(ExplorerTree, DownloadFolderIsMadeInTheProfile)
{
    const QByteArray home = qgetenv("HOME");
    // HOME and XDG_CONFIG_HOME point into the temporary tree so the download folder is made there;
    // HOME is put back at the end.
    qputenv("HOME", disk.path("profile").toUtf8());
    qputenv("XDG_CONFIG_HOME", disk.path("profile/.config").toUtf8());
    model.tienedescarga = true;
    model.FindDrives();
    const QModelIndex down = child({}, "OSTREL Download");
    const QString path = model.nodePath(down);
    EXPECT_TRUE(path.endsWith("/Downloads")) << path.toStdString();
    EXPECT_TRUE(path.startsWith(disk.path("profile"))) << path.toStdString();
    // The fill creates the Downloads folder if it is not there.
    EXPECT_TRUE(QFileInfo(path).isDir());
    qputenv("HOME", home);
    qunsetenv("XDG_CONFIG_HOME");
}

}  // namespace
