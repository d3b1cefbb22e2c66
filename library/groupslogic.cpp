/*
 * Keeps the Groups panel's two-level tree of groups and subgroups in step with the database and
 * lists the selected node's songs into the grid. buildTree loads the tree, and listSelected turns
 * the selected node into the working ids (myid, myrootid, myparentid, buscaroot) that the listing
 * query, dropped rows, deletes and the inserter read. Commands answer through the base class's
 * boxes as callbacks, so a callback checks again that its node still exists or that no run adds
 * into it. search puts the grid in search mode (busqueda), which refuses dropped rows until a node
 * is clicked or files are dropped.
 */
#include "library/groupslogic.h"

#include "base/microsf.h"
#include "base/precord.h"
#include "library/panelgrid.h"
#include "library/tmsql.h"
#include "library/tsqlitetable.h"

GroupsLogic::GroupsLogic(Tmsql& sql, PanelGrid& grid, MainServices& main, PanelPrompts* prompts)
    : LibraryPanelLogic(songgridrow::Kind::Groups, sql, grid, prompts, main)
{
}

void GroupsLogic::init(bool list)
{
    // The indicator is set before the first listing, so the header shows the order that orderBy
    // puts into the listing query.
    grid_.setSortIndicator(sortTag);
    buildTree();
    // With an empty table nothing is selected, so nothing is listed and the grid keeps its rows.
    if (list && tree_.selected()) listSelected();
}

void GroupsLogic::buildTree()
{
    // Cleared first, so a rebuild replaces every node instead of adding to them.
    tree_.clear();
    auto t = sql_.dametabla(QStringLiteral("SELECT * FROM grupos WHERE tipo = 0 ORDER BY rootid, parentid, orden"));
    if (t->GetCount() > 0) {
        const int id = t->GetFieldIndex(QStringLiteral("id"));
        const int parent = t->GetFieldIndex(QStringLiteral("parentid"));
        const int name = t->GetFieldIndex(QStringLiteral("descripcio"));
        int groups = 0;
        double first = 0;
        while (!t->GetEOF()) {
            // a row that is no subgroup of the group before it is a group
            const double g = t->FieldAsDouble(id);
            const QString text = t->FieldAsString(name);
            // A top node holds its own id in both of its first two fields and -1 as subgroup,
            // which listSelected reads as "group"; its last field is its 1-based position among
            // the groups.
            tree_.appendTop(TMyData{g, g, -1, text, ++groups}, text);
            if (groups == 1) first = g;
            int k = 0;
            // The rows come sorted, so a group's subgroups follow it and the loop takes rows while
            // parentid equals the group's id. Example: rows read as 5 (parent 0), 7 (parent 5), 8
            // (parent 5), 9 (parent 0) give group 5 with children 8 then 7, then group 9; the row
            // that stops the loop stays current for the next top node.
            for (t->Next(); !t->GetEOF() && t->FieldAsDouble(parent) == g; t->Next()) {
                const double s = t->FieldAsDouble(id);
                const QString sub = t->FieldAsString(name);
                // A subgroup keeps its own id as mxgroup and the group's id as mxsubgroup; k
                // numbers it by its place in the query.
                tree_.insertFirstChild(g, TMyData{s, s, g, sub, ++k}, sub);  // newest first
            }
        }
        // The first group read is selected, so init lists it; notify runs even for an empty table
        // so the view shows the cleared tree.
        tree_.select(first);
    }
    tree_.notify();
}

QString GroupsLogic::orderBy() const
{
    // Positive tags sort ascending and negative ones descending; 0 and 1 both give the stored
    // order, and any other value gives no clause, leaving the query's own order.
    switch (sortTag) {
    case 0:
    case 1: return QStringLiteral(" ORDER BY ORDEN ");
    case 2: return QStringLiteral(" ORDER BY BPM ");
    case 3: return QStringLiteral(" ORDER BY ARTISTA ");
    case 4: return QStringLiteral(" ORDER BY CANCION ");
    case -1: return QStringLiteral(" ORDER BY ORDEN DESC ");
    case -2: return QStringLiteral(" ORDER BY BPM DESC ");
    case -3: return QStringLiteral(" ORDER BY ARTISTA DESC ");
    case -4: return QStringLiteral(" ORDER BY CANCION DESC ");
    default: return QString();
    }
}

void GroupsLogic::listSelected()
{
    // With nothing selected the working ids keep their last values and that node is listed again.
    if (const PanelTree::Node* n = tree_.selected()) {
        myid = n->data.mxid;
        myrootid = n->data.mxgroup;
        // For a group myrootid and myparentid are both its own id; for a subgroup myrootid is its
        // own id and myparentid the group above it. Example: subgroup 8 under group 5 gives
        // myrootid 8 and myparentid 5.
        buscaroot = n->data.mxsubgroup == -1;
        myparentid = buscaroot ? n->data.mxgroup : n->data.mxsubgroup;
    }
    // A group lists every song whose rootid is the group, a subgroup only the songs whose grupo it
    // is; both bind myrootid.
    const QString where = buscaroot ? QStringLiteral("SELECT * FROM songs where Tipo = 0 AND rootid = ?")
                                    : QStringLiteral("SELECT * FROM songs where Tipo = 0 AND grupo = ?");
    // marks is true, so load sets the deck marks once the rows are in.
    fill([&] { return sql_.dametabla(where + orderBy(), {myrootid}); }, false, true);
}

void GroupsLogic::nodeClicked(double id)
{
    // The caption kept here is the default text of renameNode's box.
    if (const PanelTree::Node* n = tree_.find(id)) gtext = sgtext = n->caption;
    tree_.select(id);
    // Clearing busqueda leaves search mode, so dropped rows are taken again.
    busqueda = false;
    listSelected();
    tree_.notify();
}

void GroupsLogic::nodeRightPressed(double id)
{
    // The pressed node is not selected; its caption is kept, but the listing is of the node
    // already selected.
    if (const PanelTree::Node* n = tree_.find(id)) gtext = sgtext = n->caption;
    listSelected();
}

void GroupsLogic::headerClicked(int column)
{
    // Column 0 and anything past the last column are ignored.
    if (column <= 0 || column >= gridcol::count) return;
    // The order column sorts by the veces column instead.
    if (column == gridcol::order) column = gridcol::veces;
    // Clicking the sorted column again flips the sign: with sortTag 3, a click on column 3 gives
    // -3, a click on column 4 gives 4.
    sortTag = sortTag == column ? -sortTag : column;
    grid_.setSortIndicator(sortTag);
    // Sorted in the grid without a new query; orderBy only shapes the next listing.
    grid_.sortRows(std::abs(sortTag), sortTag > 0);
    grid_.repaint();
}

void GroupsLogic::search(const QString& text)
{
    busqueda = true;
    // marks is false: search results get no deck marks, only a repaint.
    fill([&] { return sql_.buscacanciones(text); }, false, false);
    // Search rows come in the query's order, so they are sorted here, with the order column mapped
    // to veces as headerClicked does it.
    const int column = std::abs(sortTag) == gridcol::order ? gridcol::veces : std::abs(sortTag);
    grid_.sortRows(column, sortTag > 0);
    grid_.setCurrentRow(1);
    grid_.repaint();
}

void GroupsLogic::newGroup()
{
    // The new group is listed at once, because newTopNode selects it before calling this.
    newTopNode(QStringLiteral("New Group"), 0, QStringLiteral("The group could not be created."),
               [this] { listSelected(); });
}

void GroupsLogic::newSubGroup()
{
    const PanelTree::Node* n = tree_.selected();
    if (!n) return;
    // Subgroups hang only from top nodes, so the tree never goes past two levels.
    if (!tree_.isTop(n->data.mxid)) {
        warn(QStringLiteral("You must be in Group node.."));
        return;
    }
    const double group = n->data.mxid;
    askText(QStringLiteral("SUBGROUPS"), QStringLiteral("Please type SubGroup"), QString(),
            [this, group](std::optional<QString> name) {
                // The group may have been deleted while the box was open, so it is looked up
                // again.
                if (!name || name->isEmpty() || !tree_.find(group)) return;
                const double id = sql_.altadesubgrupo(0, *name, true, group);
                // A non-positive id means the database refused; the tree is left unchanged.
                if (id <= 0) {
                    warn(QStringLiteral("The subgroup could not be created."));
                    return;
                }
                // Appended last with position count + 1, while buildTree inserts each subgroup it
                // reads first.
                const int k = int(tree_.find(group)->children.size()) + 1;
                tree_.appendChild(group, TMyData{id, id, group, *name, k}, *name);
                tree_.find(group)->expanded = true;
                tree_.select(id);
                listSelected();
                tree_.notify();
            });
}

void GroupsLogic::deleteNode()
{
    const PanelTree::Node* n = tree_.selected();
    if (!n) return;
    // Only a childless node can go: a group must lose its subgroups first.
    if (!n->children.empty()) {
        warn(QStringLiteral("You must delete childs nodes...."));
        return;
    }
    const double id = n->data.mxid;
    // mxgroup is the node's own id at both levels, the id the database and running adds file
    // under.
    const double filed = n->data.mxgroup;
    const bool group = n->data.mxsubgroup == -1;
    // a node that tracks are being added to stays until they are in
    if (addingInto(filed)) {
        warn(stillAddingText());
        return;
    }
    confirm(QStringLiteral("Are you sure to delete this group/subgroup  ?"), [this, id, filed, group](bool yes) {
        // The node may have gone while the box was open.
        if (yes && tree_.find(id)) {
            // Checked again, since a run can start into this node while the box is open.
            if (addingInto(filed)) warn(stillAddingText());
            else if (!sql_.borragrupo(0, FloatText(filed), group))
                refused(group ? QStringLiteral("The group could not be deleted")
                              : QStringLiteral("The subgroup could not be deleted"));
            else tree_.remove(id);
        }
        // This runs on either answer: the grid is emptied and relisted from whatever is selected,
        // so a deleted node's rows do not stay.
        grid_.setRows({});
        if (tree_.selected()) listSelected();
        tree_.notify();
    });
}

void GroupsLogic::renameNode()
{
    const PanelTree::Node* n = tree_.selected();
    if (!n) return;
    const double id = n->data.mxid;
    const bool group = tree_.isTop(id);
    askText(group ? QStringLiteral("Modify Group") : QStringLiteral("Modify Subgroup"),
            group ? QStringLiteral("Please type Group name") : QStringLiteral("Please type Subgroup name"), gtext,
            [this, id, group](std::optional<QString> name) {
                if (!name || name->isEmpty()) return;
                // A non-positive answer means the rename was refused; the tree keeps the old name.
                if ((group ? sql_.altadegrupo(0, *name, false, id) : sql_.altadesubgrupo(0, *name, false, id)) <= 0) {
                    refused(group ? QStringLiteral("The group could not be renamed")
                                  : QStringLiteral("The subgroup could not be renamed"));
                    return;
                }
                tree_.rename(id, *name);
                // The new name becomes the default of the next rename box.
                gtext = sgtext = *name;
                tree_.notify();
            });
}

void GroupsLogic::clearNode()
{
    const PanelTree::Node* n = tree_.selected();
    if (!n) return;
    const double filed = n->data.mxgroup;
    const bool group = n->data.mxsubgroup == -1;
    confirm(QStringLiteral("Are you sure to empty files on this Group/SubGroup  ?"), [this, filed, group](bool yes) {
        if (!yes) return;
        // The node's entries are emptied by its own id; the node itself stays in the tree.
        if (!sql_.vaciagrupo(0, FloatText(filed), false)) {
            refused(group ? QStringLiteral("The group could not be emptied")
                          : QStringLiteral("The subgroup could not be emptied"));
            return;
        }
        if (filed != myrootid) return;  // another node is listed now
        grid_.setRows({});
        grid_.sortRows(std::abs(sortTag), sortTag > 0);
        grid_.repaint();
    });
}

void GroupsLogic::deleteEntry()
{
    const int row = grid_.currentRow();
    const QString id = grid_.cell(gridcol::id, row);
    // A "0" goes in front so an empty order cell reads as 0: "12" gives "012", that is 12, and ""
    // gives "0".
    const qint64 orden = (QStringLiteral("0") + grid_.cell(gridcol::order, row)).toLongLong();
    // The node listed when asked, kept in case another node is listed before the answer.
    const double group = myid;
    confirm(QStringLiteral("Are you sure to delete this song from playlist ?"), [this, row, id, orden, group](bool yes) {
        if (!yes) return;
        if (!id.isEmpty()) {
            if (!sql_.borracancion(0, int(orden), group, id)) {
                refused(QStringLiteral("The song could not be deleted"));
                return;
            }
            // The row is found again by id, since rows may have moved while the box was open; 0
            // means it is gone.
            if (const int r = grid_.find(gridcol::id, id)) grid_.deleteRow(r);
        } else if (row < grid_.rowCount() && grid_.cell(gridcol::id, row).isEmpty()) {
            // A row without an id is removed only if it is still there and still without an id.
            grid_.deleteRow(row);
        }
        grid_.repaint();
    });
}

void GroupsLogic::dropRow(const QStringList& cells)
{
    // Search results belong to no node, and with no group there is nothing to file under.
    if (busqueda || addRefused()) return;
    const QString path = cells.value(gridcol::path);
    // A path the grid already lists is not added again, but the drop still makes the last row
    // current.
    if (!rowOf(path)) {
        double id = 0;
        // Filed under the working ids: dropped onto subgroup 8 of group 5, it goes in with
        // myrootid 8 and myparentid 5.
        if (sql_.altadesg(cells, 0, 0, myrootid, myparentid, &id)) {
            QStringList r = cells;
            while (r.size() < gridcol::count) r << QString();
            // The new row is padded to every column, with no order text and the new entry's id.
            r[gridcol::order].clear();
            r[gridcol::id] = FloatText(id);
            grid_.insertRow(grid_.rowCount(), r);
        } else {
            warn(notAddedText({path}));
        }
    }
    grid_.setCurrentRow(grid_.rowCount() - 1);
    grid_.repaint();
}

void GroupsLogic::browse(int step)
{
    // Browsing walks the full order but stops only on nodes also in the shown order, so subgroups
    // of a collapsed group are skipped.
    const std::vector<const PanelTree::Node*> all = tree_.order(false);
    const std::vector<const PanelTree::Node*> shown = tree_.order(true);
    const int at = tree_.itemIndex();
    // With no current item nothing moves; past either end the loop runs out and the selection
    // stays.
    if (at < 0) return;
    for (int i = at + step; i >= 0 && i < int(all.size()); i += step) {
        if (std::find(shown.begin(), shown.end(), all[size_t(i)]) == shown.end()) continue;
        // Selecting does not list; setselected lists when it expands a node.
        tree_.select(all[size_t(i)]->data.mxid);
        tree_.notify();
        return;
    }
}

void GroupsLogic::dtarriba() { browse(-1); }
void GroupsLogic::dtabajo() { browse(1); }

void GroupsLogic::setselected()
{
    PanelTree::Node* n = tree_.find(tree_.selectedId());
    if (!n) return;
    // A press on an expanded node only collapses it; expanding also lists it.
    if (n->expanded) {
        n->expanded = false;
    } else {
        n->expanded = true;
        listSelected();
    }
    tree_.notify();
}

void GroupsLogic::salvatag(const QString& file, const PRecord& deck, int veces)
{
    // true writes BPM, time and cues as well as the play count.
    refreshRows(file, deck, veces, true);
}

std::function<double(const Ttagsong&)> GroupsLogic::inserter(AddKind)
{
    // The ids are read when the run is planned, so its tracks go to that node even if another is
    // selected before they are in.
    const double grupo = myrootid, parent = myparentid;
    Tmsql* sql = &sql_;
    return [sql, grupo, parent](const Ttagsong& t) { return sql->altadecancion(0, t, grupo, parent); };
}

void GroupsLogic::beforeDrop()
{
    // A drop ends search mode, so the dropped tracks are checked against and listed in their node.
    if (busqueda) {
        busqueda = false;
        listSelected();
    }
}

QString GroupsLogic::stillAddingText()
{
    return QStringLiteral("Tracks are still being added to this group/subgroup. Delete it once they are in.");
}

QString GroupsLogic::noGroupText()
{
    return QStringLiteral("There is no group to add the tracks to. Make one first with \"New Group\".");
}

bool GroupsLogic::addRefused()
{
    // Only the top level is looked at: any group is somewhere to file.
    if (!tree_.top().empty()) return false;
    warn(noGroupText());
    return true;
}
