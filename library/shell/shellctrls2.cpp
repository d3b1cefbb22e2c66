#include "library/shell/shellctrls2.h"

#include <QAbstractFileIconProvider>
#include <QDir>
#include <QFileSystemModel>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QShowEvent>
#include <QWheelEvent>
#include <utility>

namespace {

class WheelSteps : public QObject {
public:
    explicit WheelSteps(QAbstractItemView* view) : QObject(view), view_(view) {}

    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Enter) {
            // the focus follows the mouse; the list gets a current item when it has none
            if (!view_->hasFocus()) view_->setFocus(Qt::MouseFocusReason);
            QAbstractItemModel* m = view_->model();
            if (m && !view_->currentIndex().isValid() && m->rowCount(view_->rootIndex()) > 0 &&
                qobject_cast<TShellListView2*>(view_))
                view_->setCurrentIndex(m->index(0, 0, view_->rootIndex()));
            return false;
        }
        if (e->type() != QEvent::Wheel) return false;
        auto* w = static_cast<QWheelEvent*>(e);
        const int dy = w->angleDelta().y();
        if (dy == 0) return false;
        QModelIndex at = view_->currentIndex();
        if (!at.isValid()) return true;
        auto* tree = qobject_cast<QTreeView*>(view_);
        QModelIndex next = tree ? (dy < 0 ? tree->indexBelow(at) : tree->indexAbove(at)) : QModelIndex();
        if (next.isValid()) {
            view_->setCurrentIndex(next);
            view_->scrollTo(next);
        }
        return true;
    }

private:
    QAbstractItemView* view_;
};

// The models' icons and type names, each found once per kind of entry (a drive, a folder, the
// files of one suffix) and then taken from memory. The file system model asks for both on the UI
// thread for every entry of a folder each time the folder changes; found afresh, they look the
// type up from the file's contents and the icon through the icon theme's folders, which stalls
// the window for a busy folder with hundreds of entries.
class KnownIcons : public QAbstractFileIconProvider {
public:
    // one for the whole program: the models' own threads may still ask while a model goes
    static KnownIcons* instance()
    {
        static auto* icons = new KnownIcons;
        return icons;
    }
    using QAbstractFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override
    {
        const QString key = info.isRoot() ? QStringLiteral("/") : info.isDir() ? QStringLiteral("//") : info.suffix().toLower();
        const QMutexLocker lock(&lock_);
        auto at = icons_.constFind(key);
        if (at == icons_.cend()) at = icons_.insert(key, QAbstractFileIconProvider::icon(info));
        return *at;
    }
    QString type(const QFileInfo& info) const override
    {
        if (!info.isFile()) return QAbstractFileIconProvider::type(info);
        const QString key = info.suffix().toLower();
        const QMutexLocker lock(&lock_);
        auto at = types_.constFind(key);
        if (at == types_.cend()) at = types_.insert(key, QAbstractFileIconProvider::type(info));
        return *at;
    }

private:
    mutable QMutex lock_;
    mutable QHash<QString, QIcon> icons_;
    mutable QHash<QString, QString> types_;
};

// The tree's folders. A folder whose listing has been read and holds no folder has no
// children, so the view draws no expand button for it.
class FolderModel : public QFileSystemModel {
public:
    explicit FolderModel(QObject* parent) : QFileSystemModel(parent)
    {
        setIconProvider(KnownIcons::instance());
        connect(this, &QFileSystemModel::directoryLoaded, this, [this](const QString& path) {
            read_.insert(QDir::cleanPath(path));
            const QModelIndex at = index(path);
            if (knownEmpty && at.isValid() && rowCount(at) == 0) knownEmpty(at);
        });
    }
    bool hasChildren(const QModelIndex& parent) const override
    {
        if (parent.isValid() && rowCount(parent) == 0 && read_.contains(filePath(parent))) return false;
        return QFileSystemModel::hasChildren(parent);
    }
    std::function<void(const QModelIndex&)> knownEmpty;

private:
    QSet<QString> read_;
};

// The list's files, under the column titles Name, Size, Type, Modified.
class FileModel : public QFileSystemModel {
public:
    explicit FileModel(QObject* parent) : QFileSystemModel(parent) { setIconProvider(KnownIcons::instance()); }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Horizontal && role == Qt::DisplayRole && section == 3) return QStringLiteral("Modified");
        return QFileSystemModel::headerData(section, o, role);
    }
};

void hideDetailColumns(QTreeView* v)
{
    for (int c = 1; c < v->model()->columnCount(); ++c) v->hideColumn(c);
}

}  // namespace

void setWheelSteps(QAbstractItemView* view)
{
    view->viewport()->installEventFilter(new WheelSteps(view));
}

// ---- the tree

TShellTreeView2::TShellTreeView2(QWidget* parent) : QTreeView(parent)
{
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setIndentation(19);
    setSortingEnabled(false);
    setUniformRowHeights(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    startPath = QDir::homePath();
}

// The file system is read (on Qt's own thread) from the first use on, not before.
QFileSystemModel* TShellTreeView2::fs() const
{
    if (model_) return model_;
    auto* self = const_cast<TShellTreeView2*>(this);
    auto* folders = new FolderModel(self);
    // a folder found empty loses its expand button
    folders->knownEmpty = [self](const QModelIndex&) { self->scheduleDelayedItemsLayout(); };
    self->model_ = folders;
    model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    model_->setReadOnly(true);
    model_->setRootPath(QStringLiteral("/"));
    self->setModel(model_);
    self->setRootIndex(model_->index(QStringLiteral("/")));
    hideDetailColumns(self);
    model_->sort(0, Qt::AscendingOrder);
    return model_;
}

void TShellTreeView2::setRoot(const QString& root)
{
    const std::unique_ptr<TShellFolder> folder = CreateRootFolder(root);  // throws for a root not there
    root_ = root;
    setRootIndex(fs()->index(folder->PathName()));
    if (list_) list_->setRoot(folder->PathName());
}

QString TShellTreeView2::GetPath() const
{
    if (!model_ && shownOnce_) return hiddenPath_;
    const QModelIndex at = currentIndex();
    return at.isValid() ? fs()->filePath(at) : QString();
}

void TShellTreeView2::SetPath(const QString& path)
{
    const QFileInfo fi(path);
    if (path.isEmpty() || !fi.isDir()) throw ShellError(QStringLiteral("Error setting path: \"%1\"").arg(path));
    const QModelIndex at = fs()->index(QDir::cleanPath(fi.absoluteFilePath()));
    if (!at.isValid()) throw ShellError(QStringLiteral("Error setting path: \"%1\"").arg(path));
    for (QModelIndex p = at.parent(); p.isValid(); p = p.parent()) expand(p);
    setCurrentIndex(at);
    expand(at);
    scrollTo(at);
}

std::unique_ptr<TShellFolder> TShellTreeView2::SelectedFolder() const
{
    const QString path = GetPath();
    if (path.isEmpty()) return nullptr;
    return std::make_unique<TShellFolder>(nullptr, path);
}

void TShellTreeView2::setShellListView(TShellListView2* list)
{
    list_ = list;
    if (list_) {
        list_->setShellTreeView(this);
        const QString path = GetPath();
        if (!path.isEmpty()) list_->setRoot(path);
    }
}

void TShellTreeView2::showEvent(QShowEvent* e)
{
    const bool reopened = shownOnce_ && !model_;
    fs();
    QTreeView::showEvent(e);
    if (reopened) {
        // the model let go at the last hide: the root and the selected folder read afresh
        const QString path = std::exchange(hiddenPath_, QString());
        try {
            if (root_ != QLatin1String("rfDesktop")) setRoot(root_);
            if (!path.isEmpty()) SetPath(path);
        } catch (const ShellError&) {
            // gone meanwhile: the root stays selected
        }
        return;
    }
    if (shownOnce_) return;
    shownOnce_ = true;
    try {
        if (!startPath.isEmpty()) SetPath(startPath);
    } catch (const ShellError&) {
        // no home folder: the root stays selected
    }
}

void TShellTreeView2::hideEvent(QHideEvent* e)
{
    QTreeView::hideEvent(e);
    if (!model_ || !shownOnce_) return;
    hiddenPath_ = GetPath();
    QFileSystemModel* old = std::exchange(model_, nullptr);
    setModel(nullptr);
    delete old;  // and with it the watches on every folder it read
}

void TShellTreeView2::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTreeView::currentChanged(current, previous);
    if (!current.isValid()) return;
    const QString path = fs()->filePath(current);
    if (list_) list_->setRoot(path);
    emit pathChanged(path);
}

// ---- the list

TShellListView2::TShellListView2(QWidget* parent) : QTreeView(parent)
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSortingEnabled(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& at) {
        if (at.isValid()) emit itemDoubleClicked(fs()->filePath(at));
    });
}

QFileSystemModel* TShellListView2::fs() const
{
    if (model_) return model_;
    auto* self = const_cast<TShellListView2*>(this);
    self->model_ = new FileModel(self);
    model_->setFilter(QDir::Files | QDir::NoDotAndDotDot);
    model_->setNameFilterDisables(false);  // files that do not match are not shown
    model_->setNameFilters(filters_);
    model_->setReadOnly(true);
    self->setModel(model_);
    header()->setSectionsClickable(false);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::Stretch);
    model_->sort(0, Qt::AscendingOrder);
    connect(model_, &QFileSystemModel::directoryLoaded, self, [self](const QString& path) {
        if (QDir::cleanPath(path) != QDir::cleanPath(self->root_)) return;
        self->model_->sort(0, Qt::AscendingOrder);  // folders first, then by name
        emit self->populated();
    });
    return model_;
}

void TShellListView2::showEvent(QShowEvent* e)
{
    if (!model_ && !root_.isEmpty()) setRootIndex(fs()->setRootPath(root_));  // let go at the last hide
    QTreeView::showEvent(e);
}

void TShellListView2::hideEvent(QHideEvent* e)
{
    QTreeView::hideEvent(e);
    if (!model_) return;
    QFileSystemModel* old = std::exchange(model_, nullptr);
    setModel(nullptr);
    delete old;  // and with it the watch on the listed folder
}

void TShellListView2::setRoot(const QString& path)
{
    if (QDir::cleanPath(path) == QDir::cleanPath(root_) && !root_.isEmpty()) return;
    root_ = QDir::cleanPath(path);
    clearSelection();
    setRootIndex(fs()->setRootPath(root_));
}

void TShellListView2::setNameFilters(const QStringList& patterns)
{
    filters_ = patterns;
    if (model_) model_->setNameFilters(patterns);
}

QModelIndex TShellListView2::rootIndex_() const { return rootIndex(); }

int TShellListView2::count() const { return root_.isEmpty() || !model_ ? 0 : model_->rowCount(rootIndex_()); }

QString TShellListView2::pathAt(int index) const
{
    if (index < 0 || index >= count()) return QString();
    return fs()->filePath(fs()->index(index, 0, rootIndex_()));
}

std::unique_ptr<TShellFolder> TShellListView2::GetFolder(int index) const
{
    const QString path = pathAt(index);
    if (path.isEmpty()) return nullptr;
    return std::make_unique<TShellFolder>(nullptr, path);
}

bool TShellListView2::isSelected(int index) const
{
    if (index < 0 || index >= count()) return false;
    return selectionModel()->isRowSelected(index, rootIndex_());
}

void TShellListView2::setItemSelected(int index, bool on)
{
    if (index < 0 || index >= count()) return;
    selectionModel()->select(fs()->index(index, 0, rootIndex_()),
                             (on ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                                 QItemSelectionModel::Rows);
}

void TShellListView2::deselectPath(const QString& path)
{
    if (!model_) return;
    const QModelIndex at = fs()->index(path);
    if (at.isValid() && at.parent() == rootIndex_())
        selectionModel()->select(at, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
}

int TShellListView2::SelCount() const
{
    int n = 0;
    for (int i = 0; i < count(); ++i) n += isSelected(i) ? 1 : 0;
    return n;
}

QStringList TShellListView2::selectedPaths() const
{
    QStringList paths;
    for (int i = 0; i < count(); ++i)
        if (isSelected(i)) paths << pathAt(i);
    return paths;
}
