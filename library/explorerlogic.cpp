/*
 * Drives the Explorer grid from two sources: a folder listing built at once on the UI thread, and
 * a tdamefiles search whose batches and messages come back through the callbacks bound in the
 * constructor. Pass numbers tie the two together. shownPass_ names the search the grid shows, so
 * rows() drops batches from a stopped or replaced search, and a listing sets it to 0 so that no
 * search batch joins it. sortTag is shared by listing, header clicks and MSortgrid, so a new
 * listing keeps the last sort column and direction.
 */
#include "library/explorerlogic.h"

#include <algorithm>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include "base/mainservices.h"
#include "base/microsf.h"
#include "base/songgridlink.h"
#include "library/explorergrid.h"
#include "library/explorerrow.h"
#include "library/songgridrow.h"
#include "library/tmsql.h"
#include "platform/sys/threadrules.h"

ExplorerLogic::ExplorerLogic(Tmsql& sql, ExplorerGrid& grid, MainServices& main, VolumeSource* mounts)
    : sql_(sql), grid_(grid), main_(main), buscarfiles_(mounts)
{
    // Both callbacks capture this, which is why the destructor unbinds them before shutdown.
    buscarfiles_.onRows = [this](int pass, QList<QStringList> batch) { rows(pass, std::move(batch)); };
    buscarfiles_.FMyEvent = [this](int pass, const QString& word) { onmessage(pass, word); };
}

ExplorerLogic::~ExplorerLogic()
{
    buscarfiles_.onRows = nullptr;
    buscarfiles_.FMyEvent = nullptr;
    buscarfiles_.shutdown();
}

QStringList ExplorerLogic::folderFiles(const QString& folder)
{
    threads::uiThreadOnly();
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QString name = it.fileName();
        if (explorerrow::listed(name)) out << name;
    }
    // Letter case is ignored first, then a case-sensitive tie-break gives equal names a fixed
    // order: "A.mp3" sorts before "a.mp3" because 'A' < 'a'.
    std::sort(out.begin(), out.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return out;
}

bool ExplorerLogic::OndtChange(const QString& folder)
{
    threads::uiThreadOnly();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) return false;
    const QString slashed = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    // Checking both forms means choosing "/music" after "/music/" was listed returns early and
    // leaves a search's rows in place.
    if (fl == folder || fl == slashed) return false;
    if (searching_) bclick0();
    // A batch must match shownPass_ in rows(). Passes come from init, so 0 rejects every batch of
    // the search just stopped.
    shownPass_ = 0;  // rows of a search still on their way do not join the listing
    if (listener.listing) listener.listing(true);
    fl = slashed;
    pacer_.tick();

    const QStringList names = folderFiles(folder);
    QList<QStringList> rows;
    rows.reserve(names.size());
    for (const QString& name : names) {
        pacer_.tick();
        // the file was just listed: its path is its one name (ShortFileName's answer)
        const QString path = slashed + name;
        QStringList r;
        // On a hit, damecancion fills mconfig and the library's values replace those taken from
        // the file name.
        if (sql_.damecancion(2, mconfig, path)) r = explorerrow::libraryRow(mconfig, path);
        else
            r = explorerrow::fileRow(path, name, explorerrow::Split::Listing);
        r[gridcol::deck] = songgridrow::deckMarks(songgridrow::Kind::Explorer, path, loada, loadb);
        rows.push_back(std::move(r));
    }
    // An empty folder still leaves one default row, so the grid always has a row 1 to make
    // current.
    if (rows.isEmpty()) rows.push_back(explorerrow::defaults());
    grid_.setRows(std::move(rows));
    grid_.setCurrentRow(1);
    // The sign of sortTag is the direction, which MSortgrid reads itself, so only the column is
    // passed here.
    MSortgrid(std::abs(sortTag));
    if (listener.listing) listener.listing(false);
    grid_.repaint();
    return true;
}

void ExplorerLogic::load()
{
    threads::uiThreadOnly();
    // Starts at 1, like setCurrentRow(1), so row 0 is never rewritten.
    for (int r = 1; r < grid_.rowCount(); ++r)
        grid_.setCell(gridcol::deck, r,
                      songgridrow::deckMarks(songgridrow::Kind::Explorer, grid_.cell(gridcol::path, r), loada, loadb));
    grid_.repaint();
}

void ExplorerLogic::salvatag(const QString& file, const PRecord& deck, int veces)
{
    threads::uiThreadOnly();
    pacer_.tick();
    writeDeckRows(&grid_, deck, file, veces, true, [this] { pacer_.tick(); });
}

void ExplorerLogic::headerClicked(int column)
{
    threads::uiThreadOnly();
    if (column < 1 || column >= gridcol::count) return;
    // Clicking the sorted column again negates the tag: column 5 gives 5, then -5 (descending),
    // then 5 again.
    sortTag = sortTag == column ? -column : column;
    MSortgrid(column);
    grid_.repaint();
}

void ExplorerLogic::MSortgrid(int column)
{
    threads::uiThreadOnly();
    if (column < 1 || column >= gridcol::count) return;
    // The order column has no values of its own and sorts by the play count (veces).
    grid_.sortRows(column == gridcol::order ? gridcol::veces : column, sortTag > 0);
    grid_.setSortIndicator(sortTag);
}

int ExplorerLogic::buscar(const QString& text, const QString& folder)
{
    threads::uiThreadOnly();
    grid_.setRows({explorerrow::defaults()});
    grid_.setCurrentRow(1);
    grid_.repaint();
    setSearching(true);
    // The pass from init becomes the shown pass, so batches of any earlier pass fail the check in
    // rows().
    shownPass_ = buscarfiles_.init(text, folder, true);
    return shownPass_;
}

void ExplorerLogic::bclick0() { buscarfiles_.fin(); }

void ExplorerLogic::rows(int pass, QList<QStringList> batch)
{
    threads::uiThreadOnly();
    // Both checks are needed. shownPass_ is 0 after a listing, and buscarfiles_.pass() moves on
    // when a new search starts.
    if (pass != shownPass_ || pass != buscarfiles_.pass()) return;
    grid_.appendRows(std::move(batch));
    grid_.repaint();
}

void ExplorerLogic::onmessage(int pass, const QString& word)
{
    threads::uiThreadOnly();
    // Only the current pass's "Finish" clears the flag. An older search finishing leaves a newer
    // one marked as running.
    if (pass == buscarfiles_.pass() && word == QLatin1String("Finish")) setSearching(false);
}

void ExplorerLogic::setSearching(bool on)
{
    threads::uiThreadOnly();
    searching_ = on;
    if (listener.searching) listener.searching(on);
}

std::optional<QString> ExplorerLogic::typedKey(int key) const
{
    // A code above 0xFFFF cannot fit in one QChar. 65 gives "A", while 48 and below give nothing.
    if (iskeyboard || key <= 48 || key > 0xFFFF) return std::nullopt;
    const QChar c{char16_t(key)};
    if (!c.isPrint() || c.isSpace()) return std::nullopt;
    return QString(c);
}

void ExplorerLogic::edit1focus()
{
    threads::uiThreadOnly();
    main_.postHint(QStringLiteral("NOKEY"));
}

void ExplorerLogic::edit1nofocus()
{
    threads::uiThreadOnly();
    main_.postHint(QStringLiteral("KEY"));
}
