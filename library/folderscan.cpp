/*
 * Walks a folder tree depth first and collects its audio files. Walk holds the state shared by the
 * recursion: the abort flag, the progress callback, the (device, inode) pairs already entered and
 * the paths found so far. Each folder's files are put into buckets by audiotypes::rank, so type
 * decides the order before name does. Subfolders are walked only after the folder's own files are
 * added.
 */
#include "library/folderscan.h"

#include <algorithm>
#include <set>
#include <utility>

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include <QDir>
#include <QFileInfo>

#include "library/audiotypes.h"

namespace {

// kernel file systems that hold no music and can be endless or slow to walk
bool pseudoFileSystem(const QString& folder)
{
    struct statfs s;
    // A folder that statfs cannot read is treated as pseudo and skipped.
    if (::statfs(QFile::encodeName(folder).constData(), &s) != 0) return true;
    switch (static_cast<unsigned long>(s.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEVPTS_SUPER_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case BPF_FS_MAGIC:
    case PSTOREFS_MAGIC:
    case BINFMTFS_MAGIC:
    case 0x19800202:  // mqueue
    case 0x62656570:  // configfs
    case 0x65735543:  // fusectl
        return true;
    default:
        return false;
    }
}

bool byName(const QFileInfo& a, const QFileInfo& b)
{
    const int c = a.fileName().compare(b.fileName(), Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a.fileName() < b.fileName();
}

struct Walk {
    const std::atomic<bool>* abort;
    const std::function<void(const QString&)>& scanning;
    std::set<std::pair<dev_t, ino_t>> entered;
    QStringList found;

    // The flag is checked on entry to each folder, so an abort ends the walk at the next folder
    // and keeps the paths already found.
    bool aborted() const { return abort && abort->load(std::memory_order_relaxed); }

    void folder(const QString& path)
    {
        if (aborted()) return;
        struct stat st;
        if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
        // A folder reached by two paths is walked once. The pair is inserted before the pseudo
        // check, so a pseudo folder is also recorded and not looked at again.
        if (!entered.insert({st.st_dev, st.st_ino}).second || pseudoFileSystem(path)) return;
        if (scanning) scanning(path);
        const QFileInfoList entries = QDir(path).entryInfoList(
            QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
        // One bucket per type, indexed by rank. A negative rank means the name is not an accepted
        // audio type.
        std::vector<QFileInfo> byType[std::size(audiotypes::kTypes)];
        std::vector<QFileInfo> subfolders;
        for (const QFileInfo& e : entries) {
            if (e.isDir()) {
                // stat in folder() follows links, so linked folders are left out here, before
                // recursion.
                if (!e.isSymLink()) subfolders.push_back(e);
                continue;
            }
            const int rank = audiotypes::rank(e.fileName());
            if (rank >= 0 && e.isFile()) byType[rank].push_back(e);
        }
        for (auto& files : byType) {
            std::sort(files.begin(), files.end(), byName);
            for (const QFileInfo& f : files) found << f.filePath();
        }
        std::sort(subfolders.begin(), subfolders.end(), byName);
        for (const QFileInfo& d : subfolders) folder(d.filePath());
    }
};
}  // namespace

QStringList FolderScan::files(const QString& folder, const std::atomic<bool>* abort,
                              const std::function<void(const QString& folder)>& scanning)
{
    // Walk keeps a reference to scanning, which lives only as long as this call.
    Walk w{abort, scanning, {}, {}};
    // cleanPath makes "/music/./x/" and "/music/x" the same starting path.
    w.folder(QDir::cleanPath(folder));
    return w.found;
}
