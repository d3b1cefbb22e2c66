/*
 * A Qt item model for a folder tree. The roots are the desktop, an optional download folder and
 * the computer node, with volumes under the computer node and folders read from disk only when a
 * node is opened. Each node owns its children through unique_ptr and keeps its parent pointer and
 * row, and renumber refreshes the rows after every insertion or removal so that indexes built from
 * internal pointers stay right. FindDrives rebuilds everything, and volume events do nothing until
 * it has built the computer node. The click and key handlers select, open and read nodes, then
 * publish the chosen folder in fDirectory and through fOnChange; mount points listed in Lista are
 * not opened.
 */
#include "library/drivetreemodel.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>

#include "base/ostrelli.h"
#include "platform/shell/userfolders.h"
#include "platform/shell/volumesource.h"
#include "platform/sys/threadrules.h"

const QString DriveTreeModel::Rootname = QStringLiteral("My Computer");
const QString DriveTreeModel::Deskname = QStringLiteral("My Desktop");
const QString DriveTreeModel::Downname = QStringLiteral("OSTREL Download");

struct DriveTreeModel::Node {
    enum class Kind { Computer, Desktop, Download, Volume, Folder };
    Kind kind = Kind::Folder;
    QString caption;
    QString mountPoint;  // volume nodes
    int image = DIRCLOSE;
    // True lets a node whose folders have not been read show as openable; MouseDown and
    // SetSelected clear it once a read finds no subfolders.
    bool childrenFlag = false;  // shows as openable before its folders are read
    bool expanded = false;
    Node* parent = nullptr;
    // The node's place in its parent's list (or in roots_), which indexOf hands to createIndex; it
    // is stale until renumber runs.
    int row = 0;
    std::vector<std::unique_ptr<Node>> children;
};

namespace {

// Orders captions ignoring case, with ties broken by the case-sensitive compare so that the order
// stays strict: "Music" comes before "music" because 'M' sorts before 'm'.
bool captionLess(const QString& a, const QString& b)
{
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

// Keeps the slash from doubling on a root folder: joined("/", "home") gives "/home".
QString joined(const QString& folder, const QString& name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

int imageOf(VolumeKind kind)
{
    switch (kind) {
    case VolumeKind::Optical: return DriveTreeModel::CDROMDISK;
    case VolumeKind::Removable: return DriveTreeModel::FLOPPYDISK;
    case VolumeKind::Remote: return DriveTreeModel::REMOTEDISK;
    case VolumeKind::Fixed: break;
    }
    // Fixed volumes, and any kind not named above, show the hard disk image.
    return DriveTreeModel::HARDDISK;
}

}  // namespace

// Must run after each change to a child list and before the matching end* notification, or views
// would get indexes with old rows.
void DriveTreeModel::renumber(std::vector<std::unique_ptr<Node>>& list)
{
    threads::uiThreadOnly();
    for (size_t i = 0; i < list.size(); ++i) list[i]->row = int(i);
}

DriveTreeModel::DriveTreeModel(VolumeSource& volumes, QObject* parent) : QAbstractItemModel(parent), volumes_(volumes)
{
    tie1.setSingleShot(true);
    tie1.setInterval(1000);
    connect(&tie1, &QTimer::timeout, this, &DriveTreeModel::Tie1Timer);
}

DriveTreeModel::~DriveTreeModel() = default;

QString DriveTreeModel::GetDeskTopPath() const
{
    // The desktopPath hook wins when it is set. Trailing slashes are cut but a lone "/" is kept,
    // so "/home/u/Desktop/" becomes "/home/u/Desktop".
    QString p = desktopPath ? desktopPath() : desktopFolder();
    while (p.size() > 1 && p.endsWith(QLatin1Char('/'))) p.chop(1);
    return p;
}

QString DriveTreeModel::GetDownPath() const
{
    const QString p = GetUserProfile() + QStringLiteral("Downloads");
    // Creates the folder on every call, so each path lookup of the download root makes sure the
    // folder exists.
    QDir().mkpath(p);
    return p;
}

DriveTreeModel::Node* DriveTreeModel::node(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : nullptr;
}

QModelIndex DriveTreeModel::indexOf(const Node* n) const
{
    return n ? createIndex(n->row, 0, const_cast<Node*>(n)) : QModelIndex();
}

QModelIndex DriveTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    // The tree has a single column; a negative or out-of-range row gives an invalid index, and an
    // invalid parent means the roots.
    if (column != 0 || row < 0) return {};
    const Node* p = node(parent);
    const auto& list = p ? p->children : roots_;
    if (size_t(row) >= list.size()) return {};
    return createIndex(row, 0, list[size_t(row)].get());
}

QModelIndex DriveTreeModel::parent(const QModelIndex& child) const
{
    const Node* n = node(child);
    return n ? indexOf(n->parent) : QModelIndex();
}

int DriveTreeModel::rowCount(const QModelIndex& parent) const
{
    if (parent.column() > 0) return 0;
    const Node* p = node(parent);
    return int(p ? p->children.size() : roots_.size());
}

int DriveTreeModel::columnCount(const QModelIndex&) const { return 1; }

bool DriveTreeModel::hasChildren(const QModelIndex& parent) const
{
    const Node* p = node(parent);
    if (!p) return !roots_.empty();
    // An unread folder counts as having children through childrenFlag, so the view shows an
    // expander before FindDirs has run.
    return p->childrenFlag || !p->children.empty();
}

QVariant DriveTreeModel::data(const QModelIndex& index, int role) const
{
    const Node* n = node(index);
    if (!n) return {};
    switch (role) {
    case Qt::DisplayRole: return n->caption;
    case ImageRole: return n->image;
    case PathRole: return nodePath(index);
    case ExpandedRole: return n->expanded;
    default: return {};
    }
}

QModelIndex DriveTreeModel::trinit() const { return indexOf(trinit_); }

QModelIndex DriveTreeModel::selected() const { return indexOf(selected_); }

bool DriveTreeModel::isExpanded(const QModelIndex& index) const
{
    const Node* n = node(index);
    return n && n->expanded;
}

QString DriveTreeModel::nodePath(const QModelIndex& index) const
{
    auto part = [this](const Node* n) {
        switch (n->kind) {
        case Node::Kind::Desktop: return GetDeskTopPath();
        case Node::Kind::Download: return GetDownPath();
        case Node::Kind::Volume: return n->mountPoint;
        default: return n->caption;
        }
    };
    const Node* n = node(index);
    if (!n) return {};
    // The path is built from the node upward, each parent's part joined in front, until the path
    // starts with '/'. For example, "music" under "home" under the volume "/" gives "home/music"
    // and then "/home/music".
    QString path = part(n);
    for (const Node* up = n->parent; up && !path.startsWith(QLatin1Char('/')); up = up->parent)
        path = joined(part(up), path);
    return path;
}

bool DriveTreeModel::isDisabled(const QString& path) const
{
    return std::find(Lista.begin(), Lista.end(), path) != Lista.end();
}

DriveTreeModel::Node* DriveTreeModel::insertSorted(Node* parent, std::unique_ptr<Node> child)
{
    threads::uiThreadOnly();
    auto& list = parent->children;
    // upper_bound places the new node after any node with an equal caption.
    const auto at = std::upper_bound(list.begin(), list.end(), child->caption,
                                     [](const QString& c, const std::unique_ptr<Node>& n) { return captionLess(c, n->caption); });
    const int row = int(at - list.begin());
    child->parent = parent;
    beginInsertRows(indexOf(parent), row, row);
    Node* raw = list.insert(at, std::move(child))->get();
    renumber(list);
    endInsertRows();
    return raw;
}

DriveTreeModel::Node* DriveTreeModel::volumeNode(const QString& mountPoint) const
{
    // Only the computer node's direct children are searched.
    if (!trinit_) return nullptr;
    for (const auto& c : trinit_->children)
        if (c->kind == Node::Kind::Volume && c->mountPoint == mountPoint) return c.get();
    return nullptr;
}

void DriveTreeModel::setVolume(Node* n, const Volume& v)
{
    threads::uiThreadOnly();
    n->kind = Node::Kind::Volume;
    n->mountPoint = v.mountPoint;
    n->caption = v.caption();
    n->image = imageOf(v.kind());
    // Views are not notified here; each caller emits the notification that fits its change.
    n->childrenFlag = true;
}

void DriveTreeModel::FindDrives()
{
    threads::uiThreadOnly();
    beginResetModel();
    // The selection and computer pointers are cleared before the nodes they point to are
    // destroyed.
    selected_ = nullptr;
    trinit_ = nullptr;
    roots_.clear();
    auto root = [this](Node::Kind kind, const QString& caption) {
        auto n = std::make_unique<Node>();
        n->kind = kind;
        n->caption = caption;
        n->image = COMPUTER;
        n->childrenFlag = kind != Node::Kind::Computer;
        roots_.push_back(std::move(n));
        return roots_.back().get();
    };
    root(Node::Kind::Desktop, Deskname);
    if (tienedescarga) root(Node::Kind::Download, Downname);
    trinit_ = root(Node::Kind::Computer, Rootname);
    // The roots follow their captions, which gives "My Computer", "My Desktop", "OSTREL Download".
    std::sort(roots_.begin(), roots_.end(), [](const auto& a, const auto& b) { return captionLess(a->caption, b->caption); });
    renumber(roots_);

    fCurDrive = QStringLiteral("/");
    std::vector<Volume> list = browsableVolumes(volumes_.mounts());
    // A root volume "/" is always added at the front when the volume source lists none.
    if (std::none_of(list.begin(), list.end(), [](const Volume& v) { return v.mountPoint == QLatin1String("/"); })) {
        Volume rootVolume;
        rootVolume.mountPoint = QStringLiteral("/");
        list.insert(list.begin(), rootVolume);
    }
    for (const Volume& v : list) {
        auto n = std::make_unique<Node>();
        setVolume(n.get(), v);
        n->parent = trinit_;
        trinit_->children.push_back(std::move(n));
        // Optical volumes are disabled only while firsttime is false, and the end of this method
        // sets it to true.
        if (!firsttime && v.kind() == VolumeKind::Optical) disable(v.mountPoint);
    }
    // A stable sort keeps the volume source's order for equal captions.
    std::stable_sort(trinit_->children.begin(), trinit_->children.end(),
                     [](const auto& a, const auto& b) { return captionLess(a->caption, b->caption); });
    renumber(trinit_->children);
    endResetModel();

    // Selects the first volume whose caption equals fCurDrive, which is "/" here.
    for (const auto& c : trinit_->children)
        if (c->caption == fCurDrive) {
            selectNode(c.get());
            fDirectory = c->caption;
            break;
        }
    firsttime = true;
}

void DriveTreeModel::disable(const QString& mountPoint)
{
    threads::uiThreadOnly();
    // The mount point goes into the first empty slot of Lista; when no slot is empty, nothing is
    // recorded.
    auto free = std::find(Lista.begin(), Lista.end(), QString());
    if (free != Lista.end()) *free = mountPoint;
}

void DriveTreeModel::fChanges()
{
    threads::uiThreadOnly();
    emit fOnChange();
}

void DriveTreeModel::FindDirs(const QString& path, Node* n)
{
    threads::uiThreadOnly();
    QDir dir(path);
    // folders only, and links to folders: no device file, FIFO or socket, nor a link to one
    QStringList names;
    // Hidden folders are included. Unsorted skips the QDir sort because captionLess sorts the
    // names below.
    for (const QFileInfo& f : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Unsorted))
        if (f.isDir()) names << f.fileName();
    if (names.isEmpty()) return;
    std::sort(names.begin(), names.end(), captionLess);
    // Rows 0 to count-1 match the appended nodes because GetNodeInfo calls this only on a node
    // that has no children.
    beginInsertRows(indexOf(n), 0, int(names.size()) - 1);
    n->children.reserve(size_t(names.size()));
    for (const QString& name : names) {
        auto c = std::make_unique<Node>();
        c->caption = name;
        c->image = DIRCLOSE;
        c->childrenFlag = true;
        c->parent = n;
        n->children.push_back(std::move(c));
    }
    renumber(n->children);
    endInsertRows();
}

void DriveTreeModel::GetNodeInfo(Node* n)
{
    threads::uiThreadOnly();
    const QString p = nodePath(indexOf(n));
    // Folders are read once; later calls keep the nodes already read and only republish the path.
    if (n->children.empty()) FindDirs(p, n);
    fDirectory = p;
    fChanges();
}

void DriveTreeModel::folderImage(Node* n)
{
    threads::uiThreadOnly();
    // Only folder images switch between open and closed; volume and root images stay as they are.
    if (n->image != DIRCLOSE && n->image != DIROPEN) return;
    const int image = !n->children.empty() && n->expanded ? DIROPEN : DIRCLOSE;
    if (image == n->image) return;
    n->image = image;
    const QModelIndex at = indexOf(n);
    emit dataChanged(at, at, {ImageRole});
}

void DriveTreeModel::setExpanded(Node* n, bool expanded, bool descendants)
{
    threads::uiThreadOnly();
    // The subtree is collapsed depth-first before this node, so each open descendant sends its own
    // expansionChanged.
    if (descendants)
        for (const auto& c : n->children) setExpanded(c.get(), false, true);
    // A node without children cannot show as open.
    if (expanded && n->children.empty()) expanded = false;  // nothing to open
    if (n->expanded != expanded) {
        n->expanded = expanded;
        emit expansionChanged(indexOf(n), expanded);
    }
    folderImage(n);
    // The search starts at the selection's parent, so selecting a node that is itself being closed
    // is left alone.
    if (!expanded)
        for (const Node* s = selected_ ? selected_->parent : nullptr; s; s = s->parent)
            if (s == n) {
                selectNode(n);  // a hidden selection moves up to the node that closed
                break;
            }
}

void DriveTreeModel::selectNode(Node* n)
{
    threads::uiThreadOnly();
    // Opens every closed ancestor so that the new selection is visible; a null node clears the
    // selection and emits an invalid index.
    for (Node* up = n ? n->parent : nullptr; up; up = up->parent)
        if (!up->expanded) setExpanded(up, true);
    selected_ = n;
    emit selectionMoved(indexOf(n));
}

void DriveTreeModel::select(const QModelIndex& index)
{
    threads::uiThreadOnly();
    if (Node* n = node(index)) selectNode(n);
}

void DriveTreeModel::MouseDown(const QModelIndex& index)
{
    threads::uiThreadOnly();
    Node* n = node(index);
    if (!n) return;
    selectNode(n);
    // The computer node only toggles and is never read as a folder.
    if (n == trinit_) {
        setExpanded(n, !n->expanded);
        return;
    }
    fDirectory = nodePath(index);
    // A disabled path stays selected and sets fDirectory, but it is neither announced nor read.
    if (isDisabled(fDirectory)) return;
    // fOnChange goes out here before the folders are read, and again from GetNodeInfo after the
    // read.
    fChanges();
    GetNodeInfo(n);
    selectNode(n);
    if (!n->children.empty()) {
        setExpanded(n, !n->expanded);
    } else if (n->childrenFlag) {
        n->childrenFlag = false;  // no subfolders: the node stops looking openable
        emit dataChanged(index, index);
    }
    folderImage(n);
}

void DriveTreeModel::SetSelected()
{
    threads::uiThreadOnly();
    Node* n = selected_;
    if (!n) return;
    // An open selection is closed together with its whole subtree. A closed one is read and then
    // opened, so this method never closes a node that was shut.
    if (n->expanded) {
        setExpanded(n, false, true);
        return;
    }
    if (n == trinit_) {
        setExpanded(n, true);
        return;
    }
    const QModelIndex at = indexOf(n);
    fDirectory = nodePath(at);
    if (isDisabled(fDirectory)) return;
    fChanges();
    GetNodeInfo(n);
    selectNode(n);
    if (!n->children.empty()) {
        setExpanded(n, true);
    } else if (n->childrenFlag) {
        n->childrenFlag = false;
        emit dataChanged(at, at);
    }
    folderImage(n);
}

std::vector<DriveTreeModel::Node*> DriveTreeModel::visibleOrder() const
{
    std::vector<Node*> out;
    // Preorder over the expanded nodes, the same order in which the view shows its rows.
    auto walk = [&out](auto&& self, const std::vector<std::unique_ptr<Node>>& list) -> void {
        for (const auto& n : list) {
            out.push_back(n.get());
            if (n->expanded) self(self, n->children);
        }
    };
    walk(walk, roots_);
    return out;
}

void DriveTreeModel::dtarriba()
{
    threads::uiThreadOnly();
    const std::vector<Node*> order = visibleOrder();
    if (order.empty()) return;
    const auto at = std::find(order.begin(), order.end(), selected_);
    // A missing or hidden selection jumps to the first row; at the top, the selection stays where
    // it is.
    if (at == order.end()) selectNode(order.front());
    else if (at != order.begin()) selectNode(*(at - 1));
}

void DriveTreeModel::dtabajo()
{
    threads::uiThreadOnly();
    const std::vector<Node*> order = visibleOrder();
    if (order.empty()) return;
    const auto at = std::find(order.begin(), order.end(), selected_);
    // A missing or hidden selection jumps to the first row; at the bottom, the selection stays
    // where it is.
    if (at == order.end()) selectNode(order.front());
    else if (at + 1 != order.end()) selectNode(*(at + 1));
}

void DriveTreeModel::setenable(const QString& mountPoint, bool enabled)
{
    threads::uiThreadOnly();
    if (enabled) {
        // Enabling clears every matching entry, which makes its slot free again.
        for (QString& entry : Lista)
            if (entry == mountPoint) entry.clear();
        return;
    }
    // Disabling sends the current drive and folder back to "/" and moves the selection to the
    // computer node.
    fCurDrive = QStringLiteral("/");
    fDirectory = QStringLiteral("/");
    if (trinit_) selectNode(trinit_);
    disable(mountPoint);
}

void DriveTreeModel::removeChildren(Node* n)
{
    threads::uiThreadOnly();
    if (n->children.empty()) return;
    // Collapsing first moves a selection inside the subtree up to this node, so selected_ does not
    // point into the nodes that are about to be freed.
    setExpanded(n, false, true);
    beginRemoveRows(indexOf(n), 0, int(n->children.size()) - 1);
    n->children.clear();
    endRemoveRows();
}

void DriveTreeModel::volumeArrived(const Volume& volume)
{
    threads::uiThreadOnly();
    if (!trinit_ || !volume.browsable()) return;
    if (Node* n = volumeNode(volume.mountPoint)) {
        // media again (maybe other media): its folders are read again when it is opened
        removeChildren(n);
        const QString caption = volume.caption();
        // A changed caption changes the node's sorted place, so the node is taken out, updated and
        // inserted again. Meanwhile own keeps the node alive, so selected_ stays valid and is
        // restored afterwards.
        if (caption != n->caption) {
            std::unique_ptr<Node> own;
            const bool wasSelected = selected_ == n;
            beginRemoveRows(indexOf(trinit_), n->row, n->row);
            own = std::move(trinit_->children[size_t(n->row)]);
            trinit_->children.erase(trinit_->children.begin() + n->row);
            renumber(trinit_->children);
            endRemoveRows();
            setVolume(own.get(), volume);
            n = insertSorted(trinit_, std::move(own));
            if (wasSelected) selectNode(n);
        } else {
            setVolume(n, volume);
            const QModelIndex at = indexOf(n);
            emit dataChanged(at, at);
        }
    } else {
        auto fresh = std::make_unique<Node>();
        setVolume(fresh.get(), volume);
        insertSorted(trinit_, std::move(fresh));
    }
    setenable(volume.mountPoint, true);
    // The single-shot timer restarts on each volume event, so the reset to "/" comes one second
    // after the last event.
    tie1.start();
}

void DriveTreeModel::volumeRemoved(const Volume& volume)
{
    threads::uiThreadOnly();
    // The node stays in the tree and is only disabled.
    if (!volumeNode(volume.mountPoint)) return;
    setenable(volume.mountPoint, false);
    tie1.start();
}

void DriveTreeModel::Tie1Timer()
{
    threads::uiThreadOnly();
    fCurDrive = QStringLiteral("/");
    fDirectory = QStringLiteral("/");
    tie1.stop();
}
