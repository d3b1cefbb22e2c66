/*
 * Runs what the Groups and Playlists panels share: listings through fill, boxes that pause the
 * main loop while open, and adding files through one TrackAdder. A derived panel gives the target
 * node, the inserters fixed at plan time, and relist; startRun hands these to the adder and, when
 * the run ends, relists, reports to `adding`, then starts the dialog run that waited and last the
 * names dropped meanwhile. One run goes at a time: a dialog run accepted during a drop is kept in
 * waiting_, and names dropped during any run in pendingDrops_.
 */
#include "library/librarypanellogic.h"

#include <utility>

#include <QFileInfo>

#include "base/mainservices.h"
#include "base/microsf.h"
#include "base/precord.h"
#include "base/songgridlink.h"
#include "library/panelgrid.h"
#include "library/panelprompts.h"
#include "library/searchfold.h"
#include "library/songtags.h"
#include "library/sqliteexception.h"
#include "library/tmsql.h"
#include "library/tsqlitetable.h"

LibraryPanelLogic::LibraryPanelLogic(songgridrow::Kind kind, Tmsql& sql, PanelGrid& grid, PanelPrompts* prompts,
                                     MainServices& main)
    : kind_(kind), sql_(sql), grid_(grid), prompts_(prompts), main_(main)
{
}

LibraryPanelLogic::~LibraryPanelLogic() = default;

void LibraryPanelLogic::load()
{
    // Row 0 is the title row, so marks start at row 1; the pacer ticks once per row for long
    // grids.
    for (int r = 1; r < grid_.rowCount(); ++r) {
        pacer_.tick();
        grid_.setCell(gridcol::deck, r, songgridrow::deckMarks(kind_, grid_.cell(gridcol::path, r), loada, loadb));
    }
    grid_.repaint();
}

std::optional<QString> LibraryPanelLogic::searchKey(const QString& keyText) const
{
    if (iskeyboard) return std::nullopt;
    // Counted in code points, so a character outside the basic plane, two UTF-16 units, still
    // counts as one.
    const QList<uint> code = keyText.toUcs4();
    // Example: "a" gives "A"; "ab", "0", " " or a control key give nothing.
    if (code.size() != 1 || !QChar::isPrint(char32_t(code[0])) || keyText == QLatin1String("0") ||
        keyText == QLatin1String(" "))
        return std::nullopt;
    return searchfold::upperEach(keyText);
}

void LibraryPanelLogic::edit1focus() { main_.postHint(QStringLiteral("NOKEY")); }

void LibraryPanelLogic::edit1nofocus() { main_.postHint(QStringLiteral("KEY")); }

int LibraryPanelLogic::rowOf(const QString& path) const
{
    // An empty path is never searched, so it cannot match a row whose path cell is empty.
    return path.isEmpty() ? 0 : grid_.find(gridcol::path, path);
}

void LibraryPanelLogic::fill(const std::function<std::unique_ptr<TSQLiteTable>()>& query, bool withOrder, bool marks)
{
    std::unique_ptr<TSQLiteTable> songs;
    try {
        // The query runs inside paced, so the visual step keeps going while it works.
        songs = sql_.paced([this] { pacer_.tick(); }, query);
    } catch (const ELibraryFile& e) {
        // the listing shows nothing; the main window tells why
        grid_.setRows({});
        grid_.setCurrentRow(1);
        grid_.repaint();
        main_.libraryDamaged(e);
        return;
    }
    // The rows are built with ticks on the way, and ticks again around setRows for long listings.
    QList<QStringList> rows = songgridrow::listing(*songs, withOrder, &pacer_);
    pacer_.tick();
    grid_.setRows(std::move(rows));
    pacer_.tick();
    grid_.setCurrentRow(1);
    // load repaints itself, so only the other branch repaints here.
    if (marks) load();
    else grid_.repaint();
}

void LibraryPanelLogic::refreshRows(const QString& file, const PRecord& deck, int veces, bool values)
{
    writeDeckRows(&grid_, deck, file, veces, values, [this] { pacer_.tick(); });
}

void LibraryPanelLogic::pause() { main_.mmain(false); }

void LibraryPanelLogic::resume() { main_.mmain(true); }

void LibraryPanelLogic::confirm(const QString& text, std::function<void(bool)> answer)
{
    // Without a box the answer is no, given at once before confirm returns.
    if (!prompts_) {
        answer(false);
        return;
    }
    pause();
    // resume runs before the answer, so the answer's work runs with the main loop going again.
    prompts_->confirm(text, [this, answer = std::move(answer)](bool yes) {
        resume();
        answer(yes);
    });
}

void LibraryPanelLogic::warn(const QString& text)
{
    // Without a box the warning is dropped.
    if (!prompts_) return;
    pause();
    prompts_->warn(text);
    resume();
}

void LibraryPanelLogic::newTopNode(const QString& caption, int kind, const QString& failure, std::function<void()> list)
{
    askText(caption, QStringLiteral("Please type Playlist name"), QString(),
            [this, kind, failure, list = std::move(list)](std::optional<QString> name) {
                if (!name || name->isEmpty()) return;
                const double id = sql_.altadegrupo(kind, *name, true, 0);
                if (id <= 0) {
                    warn(failure);
                    return;
                }
                // The new node's position is the number of top nodes plus one: with 3 groups it
                // gets 4.
                tree_.appendTop(TMyData{id, id, -1, *name, int(tree_.top().size()) + 1}, *name);
                tree_.select(id);
                list();
                tree_.notify();
            });
}

void LibraryPanelLogic::askText(const QString& caption, const QString& prompt, const QString& value,
                                std::function<void(std::optional<QString>)> answer)
{
    if (!prompts_) {
        answer(std::nullopt);
        return;
    }
    pause();
    prompts_->askText(caption, prompt, value, [this, answer = std::move(answer)](std::optional<QString> text) {
        resume();
        answer(std::move(text));
    });
}

std::optional<LibraryPanelLogic::FileInfo> LibraryPanelLogic::fileInfo() const
{
    const int r = grid_.currentRow();
    const QString id = grid_.cell(gridcol::id, r);
    if (id.isEmpty()) return std::nullopt;
    const QString path = grid_.cell(gridcol::path, r);
    QString file = LongFileName(path);
    // When LongFileName gives nothing, the label shows the stored path if fileLabelFallsBack_ is
    // set, else stays empty.
    if (file.isEmpty() && fileLabelFallsBack_) file = path;
    return FileInfo{grid_.cell(gridcol::bpm, r), grid_.cell(gridcol::artist, r), grid_.cell(gridcol::title, r), file, id};
}

void LibraryPanelLogic::saveFileInfo(const FileInfo& info)
{
    // Only title, artist, BPM and the id (in alfichero) are set; the other fields keep their
    // defaults.
    Ttagsong t;
    t.Title = info.title;
    t.Artist = info.artist;
    t.alfichero = info.id;
    t.Bpm = info.bpm;
    if (!sql_.modificacancion(t)) {
        refused(QStringLiteral("The song's BPM, artist and title could not be changed"));
        return;
    }
    showInfo(info);
}

void LibraryPanelLogic::refused(const QString& what)
{
    const QString cause = sql_.failureCause();
    // Example: "The song could not be deleted" with cause "X" gives "The song could not be
    // deleted: X.", and with no cause "The song could not be deleted."
    warn(what + (cause.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + cause + QLatin1Char('.')));
}

void LibraryPanelLogic::showInfo(const FileInfo& info)
{
    for (int r = 1; r < grid_.rowCount(); ++r) {
        // Every row holding that id is changed, not only the current one.
        if (grid_.cell(gridcol::id, r) != info.id) continue;
        grid_.setCell(gridcol::bpm, r, info.bpm);
        grid_.setCell(gridcol::artist, r, info.artist);
        grid_.setCell(gridcol::title, r, info.title);
    }
    grid_.repaint();
}

QString LibraryPanelLogic::notAddedText(const QStringList& files)
{
    // One file gives "1 file could not be added to the library:" and its name; three give "3 files
    // ..." and one name per line.
    return (files.size() == 1 ? QStringLiteral("1 file could not be added to the library:\n")
                              : QStringLiteral("%1 files could not be added to the library:\n").arg(files.size())) +
           files.join(QLatin1Char('\n'));
}

void LibraryPanelLogic::dropFiles(const QStringList& names)
{
    if (addRefused()) return;
    // The names are kept unchecked and go through all of dropFiles again, refusals included, when
    // the queue is taken.
    if (adder_.running()) {
        pendingDrops_ += names;  // taken when the runs going and waiting have ended
        return;
    }
    // Called before the checks, so in Groups the grid leaves search mode and the duplicate check
    // looks at the node's rows.
    beforeDrop();
    QStringList files;
    QString lastDuplicate;
    for (const QString& name : names) {
        const QFileInfo fi(name);
        // Folders and missing files are passed over without a word.
        if (!fi.isFile()) continue;
        if (dropsCheckDuplicates()) {
            // A file already listed is not added; its row becomes current and its name is kept.
            if (const int r = rowOf(name)) {
                grid_.setCurrentRow(r);
                lastDuplicate = name;
                continue;
            }
        }
        if (!songtags::accepted(name)) continue;
        files << name;
        // A file taken after a duplicate clears it, so only a duplicate with no accepted file
        // after it is kept: dropping A (listed) then B (new) keeps nothing, B then A keeps A.
        lastDuplicate.clear();
    }
    // When every name was passed over no run starts; a duplicate's row is already current.
    if (files.isEmpty()) return;
    // The duplicate is kept for the run's end only when the run started.
    if (startRun(plan(AddKind::Drop, files, QString()))) dropDuplicate_ = lastDuplicate;
}

bool LibraryPanelLogic::addFiles(const QStringList& files)
{
    // A Playlists panel in its search or shuffle view refuses "File Add".
    if (busqueda && kind_ == songgridrow::Kind::Playlists) return false;
    if (addRefused()) return false;
    QStringList take;
    // Folders are passed over and each name goes through ShortFileName.
    for (const QString& f : files)
        if (!QFileInfo(f).isDir()) take << ShortFileName(f);
    return startDialogRun(AddKind::Files, take, QString());
}

bool LibraryPanelLogic::addFromDir(const QString& folder)
{
    // Refused in search mode and for an empty folder.
    if (busqueda || folder.isEmpty() || addRefused()) return false;
    return startDialogRun(AddKind::Folder, {}, folder);
}

bool LibraryPanelLogic::startDialogRun(AddKind kind, QStringList files, const QString& folder)
{
    // With no run going the dialog run starts now and its result is the adder's.
    if (!adder_.running()) return startRun(plan(kind, std::move(files), folder));
    // one dialog run at a time; during a drop it waits for the drop to end
    if (runKind_ != AddKind::Drop || waiting_) return false;
    // Planned now, so the target and inserters are those of the node chosen at Accept, not the one
    // listed when the drop ends.
    waiting_ = plan(kind, std::move(files), folder);
    // Reported under the dialog's kind, so reportingDialogRun is true while the label says it
    // waits.
    report(kind, [this] {
        if (adding.label) adding.label(QStringLiteral("Waiting for the dropped files to go in"));
    });
    return true;
}

void LibraryPanelLogic::cancelAdding()
{
    // A waiting run is dropped before it starts, and the dialog gets a cancelled outcome as if it
    // had ended.
    if (waiting_) {
        const AddKind kind = waiting_->kind;
        waiting_.reset();
        report(kind, [this] {
            TrackAdder::Outcome o;
            o.cancelled = true;
            if (adding.label) adding.label(QStringLiteral(" "));
            if (adding.finished) adding.finished(o);
        });
        return;
    }
    // A going drop is not cancelled from the dialog; only a dialog's own run is.
    if (runKind_ != AddKind::Drop) adder_.cancel();
}

bool LibraryPanelLogic::addingInto(double id) const
{
    // True for the going run's target and for the waiting run's, so deleteNode refuses a node even
    // before its run starts.
    return (adder_.running() && runTarget_ == id) || (waiting_ && waiting_->target == id);
}

void LibraryPanelLogic::report(AddKind kind, const std::function<void()>& call)
{
    // reporting_ is set before the call so the listener can ask reportingDialogRun during it.
    reporting_ = kind;
    call();
}

LibraryPanelLogic::Planned LibraryPanelLogic::plan(AddKind kind, QStringList files, const QString& folder)
{
    // addTarget and the inserters are taken now; later selection changes do not move the run.
    return Planned{kind, std::move(files), folder, addTarget(), inserter(kind), batchInserter(kind)};
}

bool LibraryPanelLogic::startRun(Planned planned)
{
    const AddKind kind = planned.kind;
    TrackAdder::Run run;
    run.sql = &sql_;
    run.files = std::move(planned.files);
    run.folder = planned.folder;
    run.playlists = kind_ == songgridrow::Kind::Playlists;
    run.insert = std::move(planned.insert);
    run.insertBatch = std::move(planned.insertBatch);
    // The adder calls this step, so the visual step keeps going during the run.
    run.step = [this] { pacer_.tick(); };
    // "File Add" and "Add from Dir" pass over the files the grid (listing their node) holds
    if (kind != AddKind::Drop && planned.target == addTarget())
        for (int r = 1; r < grid_.rowCount(); ++r) run.skip.insert(grid_.cell(gridcol::path, r));
    TrackAdder::Listener l;
    // Each listener part reports under this run's kind, whatever the listener was told last.
    l.label = [this, kind](const QString& t) {
        report(kind, [&] {
            if (adding.label) adding.label(t);
        });
    };
    l.progress = [this, kind](int p, int m) {
        report(kind, [&] {
            if (adding.progress) adding.progress(p, m);
        });
    };
    l.finished = [this, kind](const TrackAdder::Outcome& o) {
        // The drop's duplicate is taken and cleared before afterAdding, so a later run does not
        // reuse it.
        const QString dup = std::exchange(dropDuplicate_, QString());
        afterAdding(kind, o, dup);
        report(kind, [&] {
            if (adding.finished) adding.finished(o);
        });
        // A run already going again leaves the queues to its own end.
        if (adder_.running()) return;
        // what waited: the dialog's run first, then the files dropped meanwhile
        if (waiting_) {
            Planned next = std::move(*waiting_);
            waiting_.reset();
            // Started, the waiting run carries the pending drops to its end; not started, the
            // drops are tried now.
            if (startRun(std::move(next))) return;
        }
        // The names go through dropFiles again, with all its checks.
        if (!pendingDrops_.isEmpty()) dropFiles(std::exchange(pendingDrops_, QStringList()));
    };
    // Drops get no "Adding songs" label; dialog runs do.
    if (kind != AddKind::Drop)
        report(kind, [this] {
            if (adding.label) adding.label(QStringLiteral("Adding songs"));
        });
    // Kind and target are set before the adder starts, for addingInto, cancelAdding and
    // startDialogRun.
    runKind_ = kind;
    runTarget_ = planned.target;
    return adder_.start(std::move(run), std::move(l));
}

void LibraryPanelLogic::afterAdding(AddKind kind, const TrackAdder::Outcome& outcome, const QString& lastDuplicate)
{
    // Relisted first, so the row lookups below see the new rows.
    relist();
    // Dialog runs make the last row current; a drop's duplicate then takes the current row if it
    // is still listed.
    if (kind != AddKind::Drop) grid_.setCurrentRow(grid_.rowCount() - 1);
    if (!lastDuplicate.isEmpty()) {
        if (const int r = rowOf(lastDuplicate)) grid_.setCurrentRow(r);
    }
    // Every file not added is named in one box.
    if (!outcome.notAdded.isEmpty()) warn(notAddedText(outcome.notAdded));
}
