/*
 * Presents a QuorGridModel through a table view so it can be driven like a string grid with fixed
 * title rows. Grid row numbers count the fixed rows, which are not view rows, so view row = grid
 * row − FixedRows, and row 0's height sizes the horizontal header. Each setter checks the calling
 * thread and, when called from another thread, queues itself onto the grid's own thread, keeping
 * those writes in call order. currentRow holds the grid row that restoreCurrent puts back as a
 * whole-row selection after resets, layout changes, row count changes and inserts. Row heights
 * live in the model (negative for default, zero for hidden) and applyHeights copies them to the
 * vertical header, while mouse, key, drag and hover events are re-emitted as signals in grid
 * coordinates.
 */
#include "snkins/quor/tquorgrid.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QThread>
#include <algorithm>

#include "snkins/quor/kitcolours.h"
#include "snkins/quor/kitpicture.h"
#include "snkins/quor/quorgriddelegate.h"
#include "snkins/quor/quorgridheader.h"
#include "snkins/quor/quorgridmodel.h"

TquorGrid::TquorGrid(QWidget* parent) : QTableView(parent), model_(new QuorGridModel(this))
{
    setModel(model_);
    setHorizontalHeader(new QuorGridHeader(this));
    setItemDelegate(new QuorGridDelegate(this));
    verticalHeader()->hide();
    // Fixed sections, so rows are sized only through setRowHeights and applyHeights. A minimum of
    // 0 lets small heights stand as given.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(0);
    verticalHeader()->setDefaultSectionSize(defaultRowHeight);
    normalfont = font().pointSize();
    setWordWrap(false);
    setCornerButtonEnabled(false);
    // The header height follows row 0's height, or is 0 when there are no fixed rows.
    applyHeaderHeight();

    // widths and hidden columns outlive a reset of the model
    auto widths = std::make_shared<std::vector<int>>();
    // Widths are read through ColWidths, so hidden columns are saved as 0 and setColWidths hides
    // them again after the reset. The vector is shared only by these two lambdas.
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, [this, widths] {
        widths->clear();
        for (int c = 0; c < model_->columnCount(); ++c) widths->push_back(ColWidths(c));
    });
    connect(model_, &QAbstractItemModel::modelReset, this, [this, widths] {
        // Only columns that exist both before and after the reset are restored; new columns keep
        // the default width.
        for (int c = 0; c < int(widths->size()) && c < model_->columnCount(); ++c) setColWidths(c, (*widths)[size_t(c)]);
        applyHeights();
        // The reset cleared the view's current index. restoreCurrent reselects currentRow, clamped
        // to the new rows.
        restoreCurrent();
    });
    connect(model_, &QAbstractItemModel::layoutChanged, this, [this] {
        applyHeights();
        restoreCurrent();
    });
    // Header titles come from the model, so the header is repainted when they change.
    connect(model_, &QAbstractItemModel::headerDataChanged, this, [this] { horizontalHeader()->viewport()->update(); });
    // Both viewports are watched so that presses on cells and on the header reach eventFilter.
    viewport()->installEventFilter(this);
    horizontalHeader()->viewport()->installEventFilter(this);
}

bool TquorGrid::onOwnThread() const { return QThread::currentThread() == thread(); }

// Runs f on the grid's thread, in order with every other write; true when it was carried.
template <class F>
bool TquorGrid::carried(F&& f)
{
    // On the owning thread the caller performs the write itself.
    if (onOwnThread()) return false;
    // A queued call posts the lambda to this object's event loop and does not wait. A read
    // straight after it from the other thread may still see the old data.
    QMetaObject::invokeMethod(this, std::forward<F>(f), Qt::QueuedConnection);
    return true;
}

// Defaults to 25 columns and one fixed title row.
void TquorGrid::init(QWidget* form) { init(form, 25, 1); }

void TquorGrid::init(QWidget* form, int colCount, int fixedRows)
{
    mainform = form;
    st1 = kitPicture("bcen");
    st2 = kitPicture("biz");
    st3 = kitPicture("bde");
    st4 = kitPicture("bsel");
    sem1 = kitPicture("sem1");
    sem2 = kitPicture("sem2");
    sem3 = kitPicture("sem3");
    arriba = kitPicture("grarriba");
    abajo = kitPicture("grabajo");
    // Mid-grey pixels of the arrow pictures are keyed out.
    arrowUp = KeyedImage(arriba, qRgb(128, 128, 128));
    arrowDown = KeyedImage(abajo, qRgb(128, 128, 128));
    bnofile = QImage();
    setContentsMargins(6, 2, 2, 2);

    setKitColours(this, tbackcolor, tfontcolor);
    setArialBold(this);
    setFrameShape(QFrame::NoFrame);

    model_->setColCount(colCount);
    model_->setFixedRows(fixedRows);
    setRowCount(2);
    setDefaultRowHeight(18);
    horizontalHeader()->setVisible(model_->FixedRows() > 0);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    setShowGrid(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // With 2 rows and 1 fixed row this selects grid row 1, the first and only data row.
    setRow(model_->FixedRows());
}

QString TquorGrid::Cells(int col, int row) const { return model_->cell(col, row); }

void TquorGrid::setCells(int col, int row, const QString& text)
{
    // The lambda holds its own copy of the text, so the caller's string may change after a queued
    // call.
    if (carried([this, col, row, text] { setCells(col, row, text); })) return;
    model_->setCell(col, row, text);
}

QStringList TquorGrid::Rows(int row) const { return model_->rowCells(row); }

void TquorGrid::setRows(int row, const QStringList& cells)
{
    if (carried([this, row, cells] { setRows(row, cells); })) return;
    model_->setRowCells(row, cells);
}

int TquorGrid::RowCount() const { return model_->RowCount(); }

void TquorGrid::setRowCount(int n)
{
    if (carried([this, n] { setRowCount(n); })) return;
    model_->setRowCount(n);
    // Shrinking may remove the current row; restoreCurrent clamps it to the last remaining row.
    restoreCurrent();
}

int TquorGrid::ColCount() const { return model_->ColCount(); }

void TquorGrid::setColCount(int n)
{
    if (carried([this, n] { setColCount(n); })) return;
    model_->setColCount(n);
}

int TquorGrid::FixedRows() const { return model_->FixedRows(); }

void TquorGrid::setRow(int row)
{
    if (carried([this, row] { setRow(row); })) return;
    // Stored as asked; restoreCurrent then clamps it, or sets -1 when there are no data rows.
    currentRow = row;
    restoreCurrent();
}

void TquorGrid::restoreCurrent()
{
    // With no data rows nothing is selected and the current row becomes -1. Example: 1 fixed row,
    // 5 rows and currentRow 9 give row 4, which is view row 3.
    const int fixed = model_->FixedRows(), count = model_->RowCount();
    if (count <= fixed) {
        currentRow = -1;
        return;
    }
    const int row = std::clamp(currentRow.load(), fixed, count - 1);
    // Keeps the current column, or column 0 when there is none.
    const int col = std::max(currentIndex().column(), 0);
    const QModelIndex want = model_->index(row - fixed, col);
    currentRow = row;
    // The selection is touched only when it differs, so restoring an unchanged row does not fire
    // currentChanged or cellSelected again.
    if (currentIndex() != want || !selectionModel()->isRowSelected(want.row(), QModelIndex()))
        selectionModel()->setCurrentIndex(want, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TquorGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    if (!current.isValid()) return;  // a reset in passing; restoreCurrent puts it back
    // Converts back to grid rows: view row 0 with one fixed row reports row 1.
    currentRow = current.row() + model_->FixedRows();
    nfocus = QStringLiteral("True");
    emit cellSelected(current.column(), currentRow.load());
}

// As in a string grid, the current row is always the selected one: a press on the empty area
// below the rows selects nothing, and Ctrl (or Ctrl+Space) does not deselect the row.
QItemSelectionModel::SelectionFlags TquorGrid::selectionCommand(const QModelIndex& index, const QEvent* event) const
{
    if (!index.isValid()) return QItemSelectionModel::NoUpdate;
    const QItemSelectionModel::SelectionFlags flags = QTableView::selectionCommand(index, event);
    // Any request containing Deselect or Toggle is replaced outright by a whole-row select.
    if (flags & (QItemSelectionModel::Deselect | QItemSelectionModel::Toggle))
        return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    return flags;
}

void TquorGrid::setDefaultRowHeight(int h)
{
    if (carried([this, h] { setDefaultRowHeight(h); })) return;
    // Negative heights become 0.
    defaultRowHeight = std::max(h, 0);
    verticalHeader()->setDefaultSectionSize(defaultRowHeight);
    applyHeaderHeight();
    // Forces the next applyHeights to visit every row even if the model has no custom heights, so
    // rows sized earlier take the new default.
    viewHasCustomHeights = true;
    applyHeights();
}

void TquorGrid::applyHeaderHeight()
{
    const int h = model_->FixedRows() > 0 ? RowHeights(0) : 0;
    horizontalHeader()->setFixedHeight(h);
}

int TquorGrid::RowHeights(int row) const
{
    const int h = model_->rowHeight(row);
    // A model height below 0 means unset and falls back to the default; 0 means a hidden row.
    return h < 0 ? defaultRowHeight : h;
}

void TquorGrid::setRowHeights(int row, int height)
{
    if (carried([this, row, height] { setRowHeights(row, height); })) return;
    const int fixed = model_->FixedRows();
    // Rows outside the grid are ignored. The check runs after any queued hop, so it sees the
    // grid's own row count.
    if (row < 0 || row >= model_->RowCount()) return;
    model_->setRowHeight(row, std::max(height, 0));
    // A fixed row has no view row to size; only row 0's height reaches the header.
    if (row < fixed) {
        applyHeaderHeight();
        return;
    }
    const int vr = row - fixed;
    // A height of 0 or less hides the row instead of sizing it. Example: grid row 3 with one fixed
    // row hides view row 2.
    setRowHidden(vr, height <= 0);
    if (height > 0) QTableView::setRowHeight(vr, height);
    // Marks the view's sizes as differing, so a later applyHeights runs even if the model reports
    // no custom heights.
    viewHasCustomHeights = true;
}

void TquorGrid::applyHeights()
{
    // When neither side has custom sizes, every row already uses the default section size.
    if (!model_->hasCustomHeights() && !viewHasCustomHeights) return;
    const int fixed = model_->FixedRows(), count = model_->RowCount();
    QHeaderView* vh = verticalHeader();
    for (int row = fixed; row < count; ++row) {
        const int vr = row - fixed;
        const int h = model_->rowHeight(row);
        const bool hide = h == 0;
        // Compares first, so unchanged rows cause no header updates.
        if (vh->isSectionHidden(vr) != hide) vh->setSectionHidden(vr, hide);
        const int size = h < 0 ? defaultRowHeight : h;
        if (!hide && vh->sectionSize(vr) != size) vh->resizeSection(vr, size);
    }
    applyHeaderHeight();
    // After syncing, the flag follows the model, so once the model is back to all-default heights
    // later passes are skipped.
    viewHasCustomHeights = model_->hasCustomHeights();
}

int TquorGrid::ColWidths(int col) const
{
    // Hidden columns report 0, matching setColWidths, where 0 hides a column.
    if (isColumnHidden(col)) return 0;
    return columnWidth(col);
}

void TquorGrid::setColWidths(int col, int width)
{
    if (carried([this, col, width] { setColWidths(col, width); })) return;
    // A width of 0 or less hides the column, and a positive width shows it again.
    setColumnHidden(col, width <= 0);
    if (width > 0) setColumnWidth(col, width);
}

void TquorGrid::setSongRows(QList<QStringList> rows)
{
    // mutable lets the queued copy of the list be moved into the model.
    if (carried([this, rows]() mutable { setSongRows(std::move(rows)); })) return;
    model_->setSongRows(std::move(rows));
    restoreCurrent();
}

int TquorGrid::InsertRow(int index)
{
    const int fixed = model_->FixedRows();
    // the title row stays where it is: an index above it is a caller's slip
    Q_ASSERT(index >= fixed);
    // Clamped into [fixed, RowCount], where RowCount itself appends. Example: 1 fixed row, 10 rows
    // and index 40 give 10.
    const int at = std::clamp(index, fixed, model_->RowCount());
    // From another thread this returns the index the queued insert will use, computed before the
    // insert runs.
    if (carried([this, at] { InsertRow(at); })) return at;
    // currentChanged may rewrite currentRow during the insert, so it is saved and put back. The
    // selection then stays on the same grid row number rather than the same data.
    const int keep = currentRow.load();
    model_->insertRow(at);
    currentRow = keep;
    restoreCurrent();
    return at;
}

void TquorGrid::MoveRow(int from, int to)
{
    if (carried([this, from, to] { MoveRow(from, to); })) return;
    model_->moveRow(from, to);
}

void TquorGrid::SortGrid(int col, bool ascending)
{
    if (carried([this, col, ascending] { SortGrid(col, ascending); })) return;
    model_->sortByColumn(col, ascending);
}

void TquorGrid::BeginUpdate()
{
    if (carried([this] { BeginUpdate(); })) return;
    model_->beginUpdate();
}

void TquorGrid::EndUpdate()
{
    if (carried([this] { EndUpdate(); })) return;
    model_->endUpdate();
}

void TquorGrid::repaint()
{
    if (carried([this] { repaint(); })) return;
    viewport()->update();
    horizontalHeader()->viewport()->update();
}

bool TquorGrid::MouseToCell(int x, int y, int& col, int& row) const
{
    const QPoint at(x, y);
    QHeaderView* header = horizontalHeader();
    // The header stands for grid row 0, and subtracting header->x() turns the grid's x into header
    // coordinates.
    if (model_->FixedRows() > 0 && header->isVisible() && header->geometry().contains(at)) {
        col = header->logicalIndexAt(at.x() - header->x());
        row = 0;
        // Returns false past the last column.
        return col >= 0;
    }
    // Mapped to viewport coordinates, where rowAt and columnAt allow for scrolling. The fixed rows
    // are added back to the view row.
    const QPoint v = at - viewport()->pos();
    if (!viewport()->rect().contains(v)) return false;
    const int vr = rowAt(v.y());
    col = columnAt(v.x());
    if (vr < 0 || col < 0) return false;
    row = vr + model_->FixedRows();
    return true;
}

int TquorGrid::visibleDown(int from) const
{
    // Searches downward from `from` inclusive, skipping fixed rows and zero-height rows, and
    // returns -1 when none is left.
    for (int r = std::max(from, model_->FixedRows()); r < RowCount(); ++r)
        if (RowHeights(r) != 0) return r;
    return -1;
}

int TquorGrid::visibleUp(int from) const
{
    // Searches upward from `from` inclusive and never looks at row 0.
    for (int r = std::min(from, RowCount() - 1); r >= 1; --r)
        if (RowHeights(r) != 0) return r;
    return -1;
}

void TquorGrid::keyPressEvent(QKeyEvent* e)
{
    emit keyDown(e->key(), e->modifiers());
    QTableView::keyPressEvent(e);
}

void TquorGrid::keyReleaseEvent(QKeyEvent* e)
{
    emit keyUp(e->key(), e->modifiers());
    QTableView::keyReleaseEvent(e);
    const int cur = Row();
    // Acts only when the view has left the current row on a hidden, zero-height row.
    if (cur < 0 || RowHeights(cur) != 0) return;
    int to = -1;
    // Moves on in the key's direction, or back the other way when nothing visible lies ahead.
    // Example: current row 3 with rows 3 and 4 at height 0 and Down pressed moves to row 5.
    if (e->key() == Qt::Key_Down) {
        to = visibleDown(cur);
        if (to < 0) to = visibleUp(cur);
    } else if (e->key() == Qt::Key_Up) {
        to = visibleUp(cur);
        if (to < 0) to = visibleDown(cur);
    }
    if (to >= 0) setRow(to);
}

void TquorGrid::paintEvent(QPaintEvent* e)
{
    model_->startPaint();
    QTableView::paintEvent(e);
}

void TquorGrid::enterEvent(QEnterEvent* e)
{
    emit mouseEnter();
    QTableView::enterEvent(e);
}

void TquorGrid::leaveEvent(QEvent* e)
{
    emit mouseLeave();
    QTableView::leaveEvent(e);
}

// Drags are only reported as signals; the view's own drag handling does not run.
void TquorGrid::dragEnterEvent(QDragEnterEvent* e) { emit dragOver(e); }

void TquorGrid::dragMoveEvent(QDragMoveEvent* e) { emit dragOver(e); }

void TquorGrid::dropEvent(QDropEvent* e) { emit dragDrop(e); }

bool TquorGrid::eventFilter(QObject* watched, QEvent* e)
{
    // Presses and releases on either watched viewport are mapped into grid coordinates and
    // re-emitted. The event still goes on to the view.
    if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(e);
        auto* w = static_cast<QWidget*>(watched);
        const QPoint at = w->mapTo(this, me->position().toPoint());
        if (e->type() == QEvent::MouseButtonPress)
            emit mouseDown(me->button(), me->modifiers(), at.x(), at.y());
        else
            emit mouseUp(me->button(), me->modifiers(), at.x(), at.y());
    }
    return QTableView::eventFilter(watched, e);
}
