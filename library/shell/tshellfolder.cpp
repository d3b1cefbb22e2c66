/*
 * Builds TShellFolder items from QFileInfo and turns root texts into folder paths. GetCSIDLType
 * finds a name's position in kRootNames, RootPath maps that position (or a plain path) to a
 * location through QStandardPaths, and CreateRootFolder checks that the result is an existing
 * folder before making a parentless TShellFolder for it. Sub-item checks read the folder each time
 * they are asked, and all icons come from one shared provider.
 */
#include "library/shell/tshellfolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFileIconProvider>
#include <QStandardPaths>

namespace {

// Listed in TRootFolder order: GetCSIDLType returns the position in this array as the enum value,
// so the two must stay aligned.
const char* const kRootNames[] = {
    "rfDesktop", "rfMyComputer", "rfNetwork", "rfRecycleBin", "rfAppData", "rfCommonDesktopDirectory",
    "rfCommonPrograms", "rfCommonStartMenu", "rfCommonStartup", "rfControlPanel", "rfDesktopDirectory",
    "rfFavorites", "rfFonts", "rfInternet", "rfPersonal", "rfPrinters", "rfPrintHood", "rfPrograms", "rfRecent",
    "rfSendTo", "rfStartMenu", "rfStartup", "rfTemplates"};

QString standard(QStandardPaths::StandardLocation where)
{
    return QStandardPaths::writableLocation(where);
}

QFileIconProvider& icons()
{
    // A function-local static, built on first use and shared by every ImageIcon call.
    static QFileIconProvider provider;
    return provider;
}

}  // namespace

TShellFolder::TShellFolder(const TShellFolder* parent, const QString& path)
    : parent_(parent), path_(path), info_(path)
{
    // Counting starts at the grandparent, so a root and its direct children get 0 and a grandchild
    // gets 1.
    for (const TShellFolder* p = parent ? parent->Parent() : nullptr; p; p = p->Parent()) ++level_;
}

QString TShellFolder::DisplayName() const
{
    const QString name = info_.fileName();
    return name.isEmpty() ? path_ : name;  // "/" shows as itself
}

bool TShellFolder::SubFolders() const { return IsFolder() && HasSubItems(otFolders); }

bool TShellFolder::HasSubItems(int objectTypes) const
{
    if (!IsFolder()) return false;
    // Without otHidden, hidden entries are not counted; NoDotAndDotDot keeps "." and ".." from
    // making every folder look non-empty.
    QDir::Filters f = QDir::NoDotAndDotDot;
    if (objectTypes & otFolders) f |= QDir::Dirs;
    if (objectTypes & otNonFolders) f |= QDir::Files;
    if (objectTypes & otHidden) f |= QDir::Hidden;
    // an unreadable folder or an empty drive simply answers no
    QDirIterator it(path_, f);
    return it.hasNext();
}

QIcon TShellFolder::ImageIcon(bool open) const
{
    if (IsFolder()) return icons().icon(open ? QFileIconProvider::Folder : QFileIconProvider::Folder);
    return icons().icon(info_);
}

bool TShellFolder::lessThan(const TShellFolder& a, const TShellFolder& b)
{
    // Folders come before files; names equal apart from case fall back to an exact comparison, so
    // "abc" and "ABC" still get a fixed order.
    if (a.IsFolder() != b.IsFolder()) return a.IsFolder();
    const int c = QString::compare(a.DisplayName(), b.DisplayName(), Qt::CaseInsensitive);
    if (c != 0) return c < 0;
    return a.DisplayName() < b.DisplayName();
}

int GetCSIDLType(const QString& name)
{
    for (int i = 0; i < int(std::size(kRootNames)); ++i)
        if (name == QLatin1String(kRootNames[i])) return i;
    return -1;
}

QString RootPath(const QString& root)
{
    switch (GetCSIDLType(root)) {
    case rfDesktop:
    case rfMyComputer: return QStringLiteral("/");
    case rfPersonal: return standard(QStandardPaths::DocumentsLocation);
    case rfDesktopDirectory: return standard(QStandardPaths::DesktopLocation);
    case rfAppData: return standard(QStandardPaths::GenericDataLocation);
    case rfFonts: return standard(QStandardPaths::FontsLocation);
    case rfPrograms:
    case rfStartMenu: return standard(QStandardPaths::ApplicationsLocation);
    case rfTemplates: return QDir::home().filePath(QStringLiteral("Templates"));
    // A name outside kRootNames is treated as a path; a listed name with no case here yields
    // empty, which CreateRootFolder rejects.
    case -1: break;
    default: return QString();  // no such place here
    }
    if (root.isEmpty()) return QString();
    QString path = root;
    // A text such as "C:" becomes "C:/" so that it is taken as a folder.
    if (path.endsWith(QLatin1Char(':'))) path += QLatin1Char('/');
    return path;
}

std::unique_ptr<TShellFolder> CreateRootFolder(const QString& root)
{
    const QString path = RootPath(root);
    if (path.isEmpty() || !QFileInfo(path).isDir())
        throw ShellError(QStringLiteral("Error setting path: \"%1\"").arg(root));
    // cleanPath drops doubled and trailing separators, e.g. "/home//me/" becomes "/home/me".
    return std::make_unique<TShellFolder>(nullptr, QDir::cleanPath(path));
}

