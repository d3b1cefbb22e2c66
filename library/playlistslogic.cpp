/*
 * Drives the Playlists panel. It keeps a one-level PanelTree of the stored playlists, lists the
 * selected playlist into the grid, and applies user actions to the database through Tmsql before
 * mirroring them in the grid. The actions are create, rename, delete, empty, reorder, moving and
 * dropping rows, shuffle and search. myid is the listed playlist and mygcurrent is the one that
 * automatic history writes into; a drop points mygcurrent at myid for a while. busqueda marks a
 * grid that does not show the stored order, such as a search or a shuffle, and moves, drops and
 * deletions of rows return early while it is set. Tree changes end with notify() so the widget
 * redraws.
 */
#include "library/playlistslogic.h"

#include <algorithm>
#include <numeric>

#include "base/microsf.h"
#include "base/precord.h"
#include "library/librarylog.h"
#include "library/panelgrid.h"
#include "library/tmsql.h"
#include "library/tsqlitetable.h"

PlaylistsLogic::PlaylistsLogic(Tmsql& sql, PanelGrid& grid, MainServices& main, PanelPrompts* prompts)
    : LibraryPanelLogic(songgridrow::Kind::Playlists, sql, grid, prompts, main)
{
    fileLabelFallsBack_ = false;
}

void PlaylistsLogic::init()
{
    buildTree();
    // The playlist is listed only when the tree built a selection, which happens only when at
    // least one playlist is stored.
    if (tree_.selected()) listSelected();
}

void PlaylistsLogic::buildTree()
{
    tree_.clear();
    // Only rows of tipo 1 are read, in MYID order, and that order becomes the tree's display
    // order.
    auto t = sql_.dametabla(QStringLiteral("SELECT * FROM grupos WHERE tipo = 1 ORDER BY MYID"));
    if (t->GetCount() > 0) {
        const int id = t->GetFieldIndex(QStringLiteral("id"));
        const int name = t->GetFieldIndex(QStringLiteral("descripcio"));
        // Before the loop the table sits on its first row, so the first playlist becomes both the
        // current one and the selected one.
        mygcurrent = newgcurrent = t->FieldAsDouble(id);
        int k = 0;
        for (; !t->GetEOF(); t->Next()) {
            const double p = t->FieldAsDouble(id);
            // k numbers the playlists from 1 in the order they are read.
            tree_.appendTop(TMyData{p, p, -1, t->FieldAsString(name), ++k}, t->FieldAsString(name));
        }
        tree_.select(mygcurrent);
    }
    // notify() runs even for an empty table, so the widget shows the cleared tree.
    tree_.notify();
}

void PlaylistsLogic::listSelected()
{
    const PanelTree::Node* n = tree_.selected();
    sgtext.clear();
    // Without a selection, gtext, myid and myrootid keep their old values, so the previously
    // listed playlist is listed again.
    if (n) gtext = n->caption;
    busqueda = false;
    shuttle = false;
    if (n) {
        myid = n->data.mxid;
        myrootid = n->data.mxgroup;
        buscaroot = true;
    }
    // Listing a playlist also makes it the current one for automatic history.
    mygcurrent = newgcurrent = myid;
    listPlaylist(myid);
}

void PlaylistsLogic::listPlaylist(double id)
{
    // Rows come ordered by ORDEN, so the grid follows the stored positions.
    fill([&] { return sql_.dametabla(QStringLiteral(" select * from songs  WHERE tipo= 1 and grupo = ? ORDER BY ORDEN "), {id}); },
         true, true);
}

void PlaylistsLogic::actualizosg()
{
    busqueda = false;
    shuttle = false;
    listPlaylist(myid);
    actualizotracks();
}

void PlaylistsLogic::nodeClicked(double id)
{
    tree_.select(id);
    listSelected();
    tree_.notify();
}

void PlaylistsLogic::nodeRightPressed(double /*id*/)
{
    // the context menu acts on the selected playlist: list it again first
    listSelected();
}

void PlaylistsLogic::newPlaylist()
{
    newTopNode(QStringLiteral("New Playlist"), 1, QStringLiteral("The playlist could not be created."),
               [this] { listSelected(); });
}

void PlaylistsLogic::renamePlaylist()
{
    const PanelTree::Node* n = tree_.selected();
    if (!n) return;
    // The id is captured before the prompt, so the rename goes to the playlist that was selected
    // when the prompt opened, even if the selection moves meanwhile.
    const double id = n->data.mxid;
    askText(QStringLiteral("New Playlist"), QStringLiteral("Please type Playlist name"), gtext,
            [this, id](std::optional<QString> name) {
                // A cancelled prompt or an empty name changes nothing.
                if (!name || name->isEmpty()) return;
                // A result of 0 or less means the database refused. The tree is renamed only after
                // the database has taken the change.
                if (sql_.altadegrupo(1, *name, false, id) <= 0) {
                    refused(QStringLiteral("The playlist could not be renamed"));
                    return;
                }
                tree_.rename(id, *name);
                listSelected();
                tree_.notify();
            });
}

void PlaylistsLogic::deletePlaylist()
{
    const PanelTree::Node* n = tree_.selected();
    if (!n) return;
    // The last remaining playlist can't be deleted, and neither can one whose caption starts with
    // CURRENT.
    if (tree_.count() == 1) {
        warn(QStringLiteral("Cannot empty Playlists !"));
        return;
    }
    if (n->caption.startsWith(QLatin1String("CURRENT"))) {
        warn(QStringLiteral("Cannot delete Current Playlist !"));
        return;
    }
    const double id = n->data.mxid;
    // a playlist that tracks are being added to stays until they are in
    if (addingInto(id)) {
        warn(stillAddingText());
        return;
    }
    confirm(QStringLiteral("Are you sure to delete this Playlist  ?"), [this, id](bool yes) {
        // The checks repeat inside the confirmation because the box answers later. By then the
        // playlist may be gone, or an add into it may have started.
        if (!yes || !tree_.find(id)) return;
        if (addingInto(id)) {
            warn(stillAddingText());
            return;
        }
        if (!sql_.borragrupo(1, FloatText(id), false)) {
            refused(QStringLiteral("The playlist could not be deleted"));
            return;
        }
        // The tree passes the selection to a neighbour. The grid is cleared and listSelected()
        // lists that neighbour.
        tree_.remove(id);
        grid_.setRows({});
        listSelected();
        tree_.notify();
    });
}

void PlaylistsLogic::clearPlaylist()
{
    const PanelTree::Node* n = tree_.selected();
    if (!n) return;
    const double id = n->data.mxid;
    confirm(QStringLiteral("Are you sure to empty this Playlist  ?"), [this, id](bool yes) {
        if (!yes) return;
        if (!sql_.vaciagrupo(1, FloatText(id), false)) {
            refused(QStringLiteral("The playlist could not be emptied"));
            return;
        }
        // The grid is cleared only if the emptied playlist is still the one listed.
        if (id != myid) return;
        grid_.setRows({});
        grid_.sortRows(gridcol::veces, true);
        grid_.repaint();
        actualizotracks();
    });
}

void PlaylistsLogic::reorderPlaylist()
{
    sql_.reparasongs();
    listSelected();
}

void PlaylistsLogic::setTrackLabel(int deck, const QString& text)
{
    QString& label = deck == 1 ? track1 : track2;
    // An unchanged label fires no callback.
    if (label == text) return;
    label = text;
    if (onTrackLabel) onTrackLabel(deck, text);
}

void PlaylistsLogic::altadeplaylist(int carga, const QStringList& row)
{
    bool inserted = false;
    double newId = 0;
    const QString pos = sql_.altaencurrent(row, mygcurrent, &inserted, &newId);
    // A positive position becomes the deck's label and leaves the grid as it is. Otherwise the
    // code goes on only when an entry was inserted.
    if (pos.toLongLong() > 0) {
        setTrackLabel(carga, pos);
        return;
    }
    if (!inserted) {
        logError("automatic history", QStringLiteral("not added to the playlist: ") + row.value(gridcol::path));
        return;
    }
    // the listed grid shows CURRENT in stored order: the entry appears at its place
    if (mygcurrent == myid && !busqueda) insertaenpos(1, row, newId);
    // "New" marks a deck whose entry was just added, and actualizotracks() turns it into "0001".
    setTrackLabel(carga, QStringLiteral("New"));
    actualizotracks();
}

void PlaylistsLogic::altademosong(const QStringList& row)
{
    // The add happens only while the grid holds at most one data row besides the header. rowCount
    // 2 passes, while rowCount 3 returns.
    if (grid_.rowCount() - 1 > 1) return;
    bool inserted = false;
    double newId = 0;
    const QString pos = sql_.altaencurrent(row, mygcurrent, &inserted, &newId);
    if (pos.toLongLong() <= 0 && !inserted) return;
    listSelected();
}

void PlaylistsLogic::actualizotracks()
{
    for (int deck = 1; deck <= 2; ++deck) {
        // Without a deckTrack callback, each deck counts as not loaded.
        const DeckTrack d = deckTrack ? deckTrack(deck) : DeckTrack();
        const QString& label = deck == 1 ? track1 : track2;
        // A deck that is unloaded, or was just marked "New", shows "0001". Otherwise the track's
        // position is read from the database for newgcurrent.
        if (!d.loaded || label == QLatin1String("New")) setTrackLabel(deck, QStringLiteral("0001"));
        else setTrackLabel(deck, sql_.dametrack(newgcurrent, 1, d.id, d.file));
    }
    load();
}

void PlaylistsLogic::renumber()
{
    // Row r gets order r, so after an insert at row 1 the rows are numbered 1 to n again.
    for (int r = 1; r < grid_.rowCount(); ++r) grid_.setCell(gridcol::order, r, songgridrow::order(r));
}

void PlaylistsLogic::insertaenpos(int numero, const QStringList& cells, double newId)
{
    QStringList r = cells;
    while (r.size() < gridcol::count) r << QString();
    r[gridcol::id] = FloatText(newId);
    grid_.insertRow(numero, r);
    renumber();
    grid_.repaint();
}

void PlaylistsLogic::pressRow(int row)
{
    if (row < 1 || row >= grid_.rowCount()) return;
    mover = row;
    // The "0" prefix makes an empty id parse as 0, which moveDrop() then treats as nothing to
    // move.
    moverid = (QStringLiteral("0") + grid_.cell(gridcol::id, row)).toDouble();
    dragStartRow = grid_.currentRow();
    originaldrag = mover;
}

void PlaylistsLogic::moveDrop(int dropRow)
{
    if (busqueda) return;
    int target = 0;
    if (dropRow >= 1 && dropRow < grid_.rowCount()) {
        const QString at = grid_.cell(gridcol::order, dropRow);
        // An empty order cell counts as position 1, and the same "0" prefix guards the parse.
        target = at.isEmpty() ? 1 : int((QStringLiteral("0") + at).toLongLong());
    } else if (dropRow == 0) {
        target = 1;
    }
    // A negative dropRow moves nothing, but the deck labels are still refreshed.
    if (dropRow >= 0 && moverid > 0) {
        target = std::max(target, 1);
        // from: the entry's stored position, whatever row it shows on now
        const int from = sql_.muevecancion(mover, target, myid, moverid);
        if (from > 0) {
            // The grid row is found by id rather than taken from mover, because rows may have
            // shifted since the press. A find() result of 0 leaves the grid unmoved.
            if (const int r = grid_.find(gridcol::id, FloatText(moverid))) grid_.moveRow(r, target);
            renumber();
        } else if (from < 0) {
            refused(QStringLiteral("The song could not be moved"));
        }
    }
    actualizotracks();
    if (target > 0) grid_.setCurrentRow(target);
}

void PlaylistsLogic::dropRow(const QStringList& cells, int dropRow)
{
    if (busqueda) return;
    // mygcurrent points at the listed playlist for this insert and is restored at the end,
    // whatever the outcome.
    oldmygcurrent = mygcurrent;
    mygcurrent = myid;
    int target = 0;
    if (dropRow >= 1 && dropRow < grid_.rowCount()) {
        const QString at = grid_.cell(gridcol::order, dropRow);
        target = at.isEmpty() ? 1 : int((QStringLiteral("0") + at).toLongLong());
        const int last = int((QStringLiteral("0") + grid_.cell(gridcol::order, grid_.rowCount() - 1)).toLongLong());
        if (target == last) ++target;  // a drop on the last row appends
    }
    target = std::max(target, 1);
    double id = 0;
    // The entry is stored first, then inserted into the grid at the same position with the id the
    // database returned.
    if (sql_.altadesg2(cells, 1, target, mygcurrent, mygcurrent, &id)) {
        insertaenpos(target, cells, id);
        actualizotracks();
        if (dropRow >= 1 && dropRow < grid_.rowCount()) grid_.setCurrentRow(dropRow);
    } else {
        warn(notAddedText({cells.value(gridcol::path)}));
    }
    mygcurrent = oldmygcurrent;
}

void PlaylistsLogic::deleteEntry()
{
    if (busqueda) return;
    const int row = grid_.currentRow();
    const QString id = grid_.cell(gridcol::id, row);
    // Row, id, order and playlist are captured now, because the confirmation answers later, when
    // the grid may have changed.
    const qint64 orden = (QStringLiteral("0") + grid_.cell(gridcol::order, row)).toLongLong();
    const double playlist = myid;
    confirm(QStringLiteral("Are you sure to delete this song from playlist ?"),
            [this, row, id, orden, playlist](bool yes) {
                if (!yes) return;
                // A row without an id is removed from the grid only, with no database call.
                if (!id.isEmpty() && !sql_.borracancion(1, int(orden), playlist, id)) {
                    refused(QStringLiteral("The song could not be deleted"));
                    return;
                }
                if (playlist == myid && !busqueda) {
                    // the row that holds the entry now: a track loaded meanwhile moved it down
                    const int r = id.isEmpty() ? row : grid_.find(gridcol::id, id);
                    if (r > 0 && r < grid_.rowCount()) {
                        grid_.deleteRow(r);
                        renumber();
                    }
                }
                grid_.repaint();
                actualizotracks();
            });
}

void PlaylistsLogic::shuttlepress(bool on)
{
    shuttle = on;
    if (!on) {
        listSelected();
        return;
    }
    // Shuffle writes a random permutation of 1 to n into the order cells and sorts the rows by
    // them; with n = 3 the orders might become 2, 3, 1. busqueda refuses moves and drops until the
    // shuffle is switched off, which relists the playlist from the database.
    busqueda = true;
    std::vector<int> order(size_t(grid_.rowCount() - 1));
    std::iota(order.begin(), order.end(), 1);
    std::shuffle(order.begin(), order.end(), random);
    for (int r = 1; r < grid_.rowCount(); ++r) grid_.setCell(gridcol::order, r, songgridrow::order(order[size_t(r - 1)]));
    grid_.sortRows(gridcol::order, true);
    grid_.setCurrentRow(1);
    grid_.repaint();
}

void PlaylistsLogic::search(const QString& text)
{
    busqueda = true;
    fill([&] { return sql_.buscacanciones1(text); }, true, false);
    // Search results are sorted by the veces column, and the first row becomes current.
    grid_.sortRows(gridcol::veces, true);
    grid_.setCurrentRow(1);
    grid_.repaint();
}

void PlaylistsLogic::headerMouseUp()
{
    // A header release re-sorts only while busqueda is set, and it always clears dragStartRow.
    if (busqueda) {
        grid_.sortRows(gridcol::veces, true);
        grid_.repaint();
    }
    dragStartRow = 0;
}

void PlaylistsLogic::dtarriba()
{
    // The index is clamped to 0 and count−1, so the keys stop at the ends. With no selection
    // itemIndex() is −1, so both up and down select index 0.
    tree_.setItemIndex(std::max(0, tree_.itemIndex() - 1));
    tree_.notify();
}

void PlaylistsLogic::dtabajo()
{
    tree_.setItemIndex(std::min(tree_.count() - 1, tree_.itemIndex() + 1));
    tree_.notify();
}

void PlaylistsLogic::setselected()
{
    busqueda = false;
    listSelected();
}

void PlaylistsLogic::salvatag(const QString& file, PRecord& deck, int veces, bool mcops)
{
    deck.veces = veces;
    sql_.salvatag(deck, file);
    if (mcops) refreshRows(file, deck, veces, false);
    else refreshRows(file, deck, -1, true);
}

std::function<double(const Ttagsong&)> PlaylistsLogic::inserter(AddKind kind)
{
    // The playlist is captured when the inserter is made, so files keep going into it even after
    // another playlist is listed.
    const double playlist = myid;
    // a drop goes in at the top, each file above the one before; a run appends after the
    // playlist's last stored entry, read inside each insert's transaction
    const int orden = kind == AddKind::Drop ? 1 : 0;
    // sql_ is captured by pointer, so the lambda may be called only while this logic exists.
    Tmsql* sql = &sql_;
    return [sql, playlist, orden](const Ttagsong& tags) {
        Ttagsong t = tags;
        t.orden = orden;
        return sql->altadecancion(1, t, playlist, 0);
    };
}

// A drop: each file at the top in turn, the playlist moved down once for all of them
std::function<std::vector<double>(const std::vector<Ttagsong>&)> PlaylistsLogic::batchInserter(AddKind kind)
{
    // Only drops get a batch inserter; any other kind gets an empty function.
    if (kind != AddKind::Drop) return {};
    const double playlist = myid;
    Tmsql* sql = &sql_;
    VisualPacer* pacer = &pacer_;
    return [sql, playlist, pacer](const std::vector<Ttagsong>& tracks) {
        // The pacer ticks from the insert's progress callback.
        return sql->altadecancionesarriba(tracks, playlist, [pacer] { pacer->tick(); });
    };
}

QString PlaylistsLogic::stillAddingText()
{
    return QStringLiteral("Tracks are still being added to this playlist. Delete it once they are in.");
}

void PlaylistsLogic::beforeDrop()
{
    // mygcurrent is saved and pointed at the listed playlist. afterAdding() restores it only when
    // some file of the drop was not added; otherwise it stays on myid.
    savedForDrop_ = mygcurrent;
    mygcurrent = myid;
}

void PlaylistsLogic::afterAdding(AddKind kind, const TrackAdder::Outcome& outcome, const QString& lastDuplicate)
{
    if (kind == AddKind::Drop && !outcome.notAdded.isEmpty()) mygcurrent = savedForDrop_;
    LibraryPanelLogic::afterAdding(kind, outcome, lastDuplicate);
    // After a drop the new files sit at the top, so row 1 is made current.
    if (kind == AddKind::Drop) grid_.setCurrentRow(1);
}
