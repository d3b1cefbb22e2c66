/*
 * Builds the widgets the Groups and Playlists panels share and routes their events into the
 * panel's logic through the virtual hooks the subclass fills in. buildPanel must run in its set
 * order: the frame and sg come first, then grid_ and prompts_, then makeLogic, and only then the
 * tree, menu, button and form wiring that calls logic(). The tree runs both ways: presses and
 * clicks on dt list nodes in the logic, and the logic's PanelTree::changed callback runs syncTree
 * to mirror the tree back into dt, with syncing_ muting the widget's own signals meanwhile. File
 * adding goes from the forms to logic().addFiles or addFromDir, and the logic's adding listener
 * reports back to activeForm_. Row drags start in the event filter after a 10-pixel move, and
 * drops are sorted by dragEvent into local files or rows.
 */
#include "library/panels/songpanel.h"

#include <QAction>
#include <QDataStream>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidgetItem>
#include <QUrl>

#include "base/mainservices.h"
#include "base/precord.h"
#include "library/librarypanellogic.h"
#include "library/panels/kitprompts.h"
#include "library/panels/quorpanelgrid.h"
#include "library/shell/filedialogs.h"
#include "snkins/dialogs/tfinfo2.h"
#include "snkins/quor/kitcolours.h"
#include "snkins/quor/tquorgrid.h"
#include "snkins/quor/tquorpanel.h"
#include "snkins/quor/tquorswitch1.h"
#include "snkins/quor/tquortreeview.h"

namespace {

// A null item gives -1; otherwise the id is the node data stored by setNodeData in syncTree, read
// as a double.
double nodeId(const QTreeWidgetItem* item) { return item ? TQuorTreeView::nodeData(item).toDouble() : -1; }

}  // namespace

SongPanel::SongPanel(TQuorPanel* host, const LibraryPanelSetup& setup, QMenu* popup)
    : LibraryPanelFrame(host, setup), main(setup.main), PopupMenu1(popup)
{}

SongPanel::~SongPanel() = default;

// Row drags between panels are recognised by this format alone; rowMime writes it and rowFromMime
// reads it.
QString SongPanel::rowMimeType() { return QStringLiteral("application/x-ostrel-songrow"); }

QMimeData* SongPanel::rowMime(const QString& gridName, const QStringList& cells)
{
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    // The grid name goes first and the cells second; rowFromMime reads them back in the same
    // order.
    out << gridName << cells;
    auto* mime = new QMimeData;
    mime->setData(rowMimeType(), data);
    return mime;
}

QStringList SongPanel::localFiles(const QMimeData* mime)
{
    QStringList files;
    if (mime)
        for (const QUrl& u : mime->urls())
            if (u.isLocalFile()) files << u.toLocalFile();
    return files;
}

bool SongPanel::rowFromMime(const QMimeData* mime, QString* gridName, QStringList* cells)
{
    // A null mime or one without the row format gives false without touching gridName or cells.
    if (!mime || !mime->hasFormat(rowMimeType())) return false;
    QByteArray data = mime->data(rowMimeType());
    QDataStream in(&data, QIODevice::ReadOnly);
    in >> *gridName >> *cells;
    // A short or damaged payload leaves the stream status off Ok, so the call gives false even
    // though the outputs may already be partly written.
    return in.status() == QDataStream::Ok;
}

void SongPanel::buildPanel(const Frame& f, int buttonWidth, const QStringList& menuCaptions)
{
    buildFrame(f);
    // grid_ wraps the sg made by buildFrame, and it must exist before makeLogic, since the logic
    // is built over grid_ and prompts_.
    grid_ = std::make_unique<QuorPanelGrid>(sg);
    framed_ = true;
    // Once separa is destroyed, framed_ is false and eventFilter stops touching sg, dt and
    // xmpanel1 while the frame is being torn down.
    connect(separa, &QObject::destroyed, this, [this] { framed_ = false; });
    prompts_ = std::make_unique<KitPrompts>(mainform);
    makeLogic();
    // The grid's own drag is off; drags start only in startRowDrag, from the mouse tracking in
    // eventFilter.
    sg->setDragEnabled(false);
    sg->setAcceptDrops(true);
    sg->viewport()->setAcceptDrops(true);
    sg->installEventFilter(this);
    sg->viewport()->installEventFilter(this);
    xmpanel1->setAcceptDrops(true);
    xmpanel1->installEventFilter(this);
    Edit1->setAcceptDrops(false);  // files dropped on the search box are the panel's too

    // the tree
    dt = new TQuorTreeView(pdt->client());
    dt->tbackcolor = colnor;
    dt->tfontcolor = Qt::white;
    dt->tpencolor = QColor(192, 192, 192);
    dt->init();
    dt->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QPalette p = dt->palette();
    p.setColor(QPalette::Highlight, QColor(0, 89, 171));
    p.setColor(QPalette::HighlightedText, QColor(221, 221, 221));
    p.setColor(QPalette::Inactive, QPalette::Highlight, QColor(0, 89, 171));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, QColor(221, 221, 221));
    dt->setPalette(p);
    dt->setContextMenuPolicy(Qt::CustomContextMenu);
    pdt->client()->layout()->addWidget(dt);
    dt->installEventFilter(this);
    dt->viewport()->installEventFilter(this);
    // Keys and type-ahead move the selection only; a press or click lists, so the listed node
    // (and the CURRENT playlist) change by the mouse alone.
    connect(dt, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* now, QTreeWidgetItem*) {
        // syncTree sets the current item itself, and syncing_ stops that from being sent back into
        // the logic's selection.
        if (syncing_ || !now) return;
        logic().tree().select(nodeId(now));
    });
    connect(dt, &QTreeWidget::itemPressed, this, [this](QTreeWidgetItem* item, int) {
        // The press lists the node and remembers it, so the click that follows on the same node
        // does not list it again. For example, a press on node 5 lists 5, the click finds 5 ==
        // pressedId_ and skips, and pressedId_ goes back to -1.
        pressedId_ = nodeId(item);
        treeClicked(pressedId_);
    });
    connect(dt, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) {
        const double id = nodeId(item);
        if (id != pressedId_) treeClicked(id);
        pressedId_ = -1;
        focusGrid();
    });
    // Expansion is copied into the logic's node so the next syncTree puts it back. The copy is
    // skipped during a sync, when the change came from the logic.
    auto expanded = [this](QTreeWidgetItem* item, bool on) {
        if (syncing_) return;
        if (PanelTree::Node* n = logic().tree().find(nodeId(item))) n->expanded = on;
    };
    connect(dt, &QTreeWidget::itemExpanded, this, [expanded](QTreeWidgetItem* i) { expanded(i, true); });
    connect(dt, &QTreeWidget::itemCollapsed, this, [expanded](QTreeWidgetItem* i) { expanded(i, false); });

    // the context menu
    if (!PopupMenu1) PopupMenu1 = new QMenu(dt);
    while (PopupMenu1->actions().size() < menuCaptions.size()) PopupMenu1->addAction(QString());
    const QList<QAction*> items = PopupMenu1->actions();
    for (int i = 0; i < menuCaptions.size(); ++i) {
        items[i]->setText(menuCaptions[i]);
        connect(items[i], &QAction::triggered, this, [this, i] { menuClick(i); });
    }
    connect(dt, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(dt->viewport()->mapToGlobal(at)); });

    // the bar's buttons
    const char* captions[] = {"File Info", "File Add", "File Delete", "Add from Dir", "Re-Scan BPM"};
    TQuorSwitch1** buttons[] = {&B1, &B2, &B3, &B4, &B5};
    // These three arrays run in parallel: index i pairs a caption, the field that receives the
    // button and the slot its click calls.
    void (SongPanel::*clicks[])() = {&SongPanel::bclick0, &SongPanel::bclick1, &SongPanel::bclick2,
                                     &SongPanel::bclick3, &SongPanel::bclick4};
    for (int i = 0; i < 5; ++i) {
        auto* b = new TQuorSwitch1(StatusBar1->client());
        b->setCaption(QString::fromLatin1(captions[i]));
        b->setFixedSize(buttonWidth, 22);
        setKitColours(b, QColor(), Qt::white);
        barLeft()->addWidget(b, 0, Qt::AlignVCenter);
        connect(b, &Tjvswitch2::clicked, this, clicks[i]);
        *buttons[i] = b;
    }
    B5->hide();

    // the forms
    QWidget* owner = mainform;
    mfinfo = new Tfinfo2(owner);
    mfinfo->setWindowFlag(Qt::WindowStaysOnTopHint);
    connect(mfinfo->b4, &QPushButton::clicked, this, [this] {
        // The fields go back in the order bclick0 filled them: bpm, artist, title, file, id.
        logic().saveFileInfo({mfinfo->e1->text(), mfinfo->e2->text(), mfinfo->e3->text(), mfinfo->Label9->text(),
                              mfinfo->FICHERO->text()});
        mfinfo->close();
    });
    connect(mfinfo->b5, &QPushButton::clicked, mfinfo, &QWidget::close);
    connect(mfinfo, &QDialog::finished, this, [this] {
        // This resumes the main loop paused by mmain(false) in bclick0 and openForm.
        main.mmain(true);
        focusGrid();
    });
    mfilesopen = new TTquoropendialog2(owner);
    mfilesdir = new TTquorfilesdir2(owner);
    connect(mfilesopen, &TQuorFileForm::accepted_, this, [this] {
        mfilesopen->abort = false;
        const QStringList files = mfilesopen->selectedFiles();
        // When the logic refuses the files, the status is blanked and adding_ keeps its old
        // contents.
        if (!logic().addFiles(files)) {
            mfilesopen->setStatus(QStringLiteral(" "));
            return;
        }
        // Records the files in their selection order and restarts the count, so progress reports
        // can deselect them one by one.
        adding_ = files;
        deselected_ = 0;
    });
    connect(mfilesdir, &TQuorFileForm::accepted_, this, [this] {
        mfilesdir->abort = false;
        mfilesdir->setStatus(QStringLiteral("Scanning directory and folders"));
        if (!logic().addFromDir(mfilesdir->tffd->GetPath())) mfilesdir->setStatus(QStringLiteral(" "));
    });
    // Both file forms share the same handling: cancel or a user close stops the run, and finishing
    // resumes the main loop and refocuses the grid.
    for (TQuorFileForm* form : {static_cast<TQuorFileForm*>(mfilesopen), static_cast<TQuorFileForm*>(mfilesdir)}) {
        connect(form, &TQuorFileForm::cancelled, this, [this] { logic().cancelAdding(); });
        connect(form, &TQuorFileForm::closedByUser, this, [this] { logic().cancelAdding(); });
        connect(form, &QDialog::finished, this, [this, form] {
            if (form == mfilesopen) mfilesopen->fb1->clearSelection();
            main.mmain(true);
            focusGrid();
            // afterFileAddClosed runs only for "Add files", and only once its run is no longer
            // going; otherwise nothing calls it from here.
            if (form == mfilesopen && !logic().addingRunning()) afterFileAddClosed();
        });
    }
    wireAdding();
    logic().tree().changed = [this] { syncTree(); };
}

void SongPanel::wireAdding()
{
    // a drop's run has no form: only the forms' own runs report to them
    LibraryPanelLogic::AddListener& a = logic().adding;
    a.label = [this](const QString& text) {
        // With no active form, or while a drop's run is going, label text is dropped.
        if (activeForm_ && logic().reportingDialogRun()) activeForm_->setStatus(text);
    };
    a.progress = [this](int position, int maximum) {
        if (!logic().reportingDialogRun()) return;
        // "Add files": each item counted is deselected, so what a Cancel leaves selected is
        // what did not go in
        if (activeForm_ && activeForm_ == mfilesopen)
            while (deselected_ < position && deselected_ < adding_.size())
                mfilesopen->fb1->deselectPath(adding_[deselected_++]);
        if (activeForm_) activeForm_->setProgress(position, maximum);
    };
    a.finished = [this](const TrackAdder::Outcome& o) {
        // a run that went to its end closes its form; a cancelled one leaves it open
        if (activeForm_ && logic().reportingDialogRun() && !o.cancelled && activeForm_->isVisible())
            activeForm_->close();
    };
}

void SongPanel::syncTree()
{
    syncing_ = true;
    const PanelTree& t = logic().tree();
    // the same nodes in the same places: only captions, expansion and the selection change, so
    // a click that made the change keeps its item
    bool same = dt->topLevelItemCount() == int(t.top().size());
    for (int i = 0; same && i < int(t.top().size()); ++i) {
        const PanelTree::Node& n = t.top()[size_t(i)];
        QTreeWidgetItem* item = dt->topLevelItem(i);
        same = nodeId(item) == n.data.mxid && item->childCount() == int(n.children.size());
        for (int c = 0; same && c < item->childCount(); ++c) same = nodeId(item->child(c)) == n.children[size_t(c)].data.mxid;
    }
    if (!same) {
        // clear() drops the current item, which is why the selection is looked up again in the
        // pass below.
        dt->clear();
        for (const PanelTree::Node& n : t.top()) {
            QTreeWidgetItem* item = dt->addNode(nullptr, n.caption);
            TQuorTreeView::setNodeData(item, n.data.mxid);
            for (const PanelTree::Node& c : n.children)
                TQuorTreeView::setNodeData(dt->addNode(item, c.caption), c.data.mxid);
        }
    }
    QTreeWidgetItem* selected = nullptr;
    for (int i = 0; i < int(t.top().size()); ++i) {
        const PanelTree::Node& n = t.top()[size_t(i)];
        QTreeWidgetItem* item = dt->topLevelItem(i);
        // Captions and expansion are set only where they differ, so an unchanged tree sends no
        // itemExpanded or itemCollapsed signals.
        if (item->text(0) != n.caption) item->setText(0, n.caption);
        if (item->isExpanded() != n.expanded) item->setExpanded(n.expanded);
        if (t.selected() && n.data.mxid == t.selectedId()) selected = item;
        for (int c = 0; c < item->childCount(); ++c) {
            const PanelTree::Node& cn = n.children[size_t(c)];
            if (item->child(c)->text(0) != cn.caption) item->child(c)->setText(0, cn.caption);
            if (t.selected() && cn.data.mxid == t.selectedId()) selected = item->child(c);
        }
    }
    // Only the logic's selected node is made current; if the logic has no selection, dt's current
    // item stays as it is.
    if (selected && dt->currentItem() != selected) {
        dt->setCurrentItem(selected);
        dt->scrollToItem(selected);
    }
    syncing_ = false;
}

// Deck 2 sets loadb; any other number sets loada.
void SongPanel::setDeckFile(int deck, const QString& path) { (deck == 2 ? logic().loadb : logic().loada) = path; }

void SongPanel::load() { logic().load(); }

void SongPanel::setKeyboard(bool on) { logic().iskeyboard = on; }

void SongPanel::setVisualStep(std::function<void()> step) { logic().setVisualStep(std::move(step)); }

void SongPanel::setTextSize(int font, int rowHeight, int statusHeight, int searchFont)
{
    QFont f = sg->font();
    f.setPointSizeF(scaledPoints(font));
    sg->setFont(f);
    sg->setDefaultRowHeight(scaled(rowHeight));
    QFont tf = dt->font();
    tf.setPointSizeF(scaledPoints(font));
    dt->setFont(tf);
    StatusBar1->setFixedHeight(scaled(statusHeight));
    QFont ef = Edit1->font();
    ef.setPointSizeF(scaledPoints(searchFont));
    Edit1->setFont(ef);
}

void SongPanel::focusGrid()
{
    // Focus is not forced onto a hidden or disabled grid.
    if (sg && sg->isVisible() && sg->isEnabled()) sg->setFocus(Qt::OtherFocusReason);
}

void SongPanel::bclick0()
{
    const std::optional<LibraryPanelLogic::FileInfo> info = logic().fileInfo();
    // With no file info (nullopt), the form does not open and the main loop is not paused.
    if (!info) return;
    mfinfo->e1->setText(info->bpm);
    mfinfo->e2->setText(info->artist);
    mfinfo->e3->setText(info->title);
    mfinfo->Label9->setText(info->file);
    mfinfo->FICHERO->setText(info->id);
    main.mmain(false);
    mfinfo->open();
}

void SongPanel::openForm(TQuorFileForm* form)
{
    // Resets the bar and status from any earlier run, and makes this form the one the adding
    // listener reports to until another is opened.
    form->setProgress(0, 1);
    form->setStatus(QStringLiteral(" "));
    activeForm_ = form;
    main.mmain(false);
    form->open();
}

void SongPanel::bclick1()
{
    // Either the subclass (fileAddRefused) or the logic (addRefused) can block the form. "Add from
    // Dir" below checks busqueda directly instead.
    if (fileAddRefused() || logic().addRefused()) return;
    openForm(mfilesopen);
}

void SongPanel::bclick2()
{
    deleteEntry();
    focusGrid();
}

void SongPanel::bclick3()
{
    if (logic().busqueda || logic().addRefused()) return;
    openForm(mfilesdir);
}

void SongPanel::bclick4() { focusGrid(); }

void SongPanel::searchFocus(bool focused)
{
    if (focused) logic().edit1focus();
    else logic().edit1nofocus();
}

std::optional<QString> SongPanel::typedKey(int key) const
{
    // Only printable ASCII from 0x21 to 0x7e passes. Qt's letter key codes are the upper-case
    // ones, so a typed a reaches searchKey as "A".
    if (key <= 0x20 || key > 0x7e) return std::nullopt;  // no text: function keys, arrows, modifiers
    // logic() is non-const, so the const method has to cast to reach searchKey.
    return const_cast<SongPanel*>(this)->logic().searchKey(QString(QChar(key)));
}

bool SongPanel::canDragRow(int row) const
{
    // Row 0 is the header; a data row needs a non-empty id cell to be dragged.
    return row >= 1 && row < sg->RowCount() && !sg->Cells(gridcol::id, row).isEmpty();
}

void SongPanel::startRowDrag()
{
    const int row = pressRow_;
    // Clearing pressed_ first means the moves that follow this press cannot start a second drag.
    pressed_ = false;
    if (!canDragRow(row)) return;
    // Making the dragged row current lets a receiver that reads source->Row(), as dragEvent's
    // fallback does, get this row.
    sg->setRow(row);
    emit rowDragStarted(row);
    auto* drag = new QDrag(sg);
    drag->setMimeData(rowMime(sg->objectName(), sg->Rows(row)));
    // the platform's drag runs until the drop; the handlers it calls are the panels' and decks'
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    drag->deleteLater();
}

bool SongPanel::dragEvent(QObject* watched, QEvent* e)
{
    auto* de = static_cast<QDropEvent*>(e);
    const QMimeData* mime = de->mimeData();
    const QStringList files = localFiles(mime);
    // Viewport positions are mapped into grid coordinates for rowDragOver and rowDropped; drops on
    // xmpanel1 get (-1, -1), which is off the grid.
    QPoint at = de->position().toPoint();
    if (watched == sg->viewport()) at = sg->viewport()->mapTo(sg, at);
    else if (watched == xmpanel1) at = QPoint(-1, -1);
    QString name;
    QStringList cells;
    // A drag from any TquorGrid counts as a row even without the row format; its name and cells
    // then come from that grid's current row.
    const bool row = rowFromMime(mime, &name, &cells) || qobject_cast<TquorGrid*>(de->source());
    if (row && name.isEmpty()) {
        if (auto* source = qobject_cast<TquorGrid*>(de->source())) {
            name = source->objectName();
            cells = source->Rows(source->Row());
        }
    }
    if (e->type() == QEvent::Drop) {
        // Local files win over a row when a drop carries both. xmpanel1 takes files only, and the
        // drop event is consumed either way.
        if (!files.isEmpty()) {
            de->acceptProposedAction();
            logic().dropFiles(files);
            focusGrid();
        } else if (row && watched != xmpanel1) {
            de->acceptProposedAction();
            rowDropped(de->source(), name, cells, at);
        }
        return true;
    }
    // enter and move
    bool take = !files.isEmpty();
    // Files are accepted anywhere. A row is accepted only over the grid, and only when the
    // subclass's rowDragOver agrees.
    if (!take && row && watched != xmpanel1) take = rowDragOver(de->source(), name, at);
    if (take) de->acceptProposedAction();
    else de->ignore();
    return true;
}

bool SongPanel::eventFilter(QObject* watched, QEvent* e)
{
    // While the frame is going, events skip both this filter and the base class filter.
    if (!framed_) return false;  // the frame is going
    const bool gridPart = sg && (watched == sg || watched == sg->viewport());
    switch (e->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        if (gridPart || watched == xmpanel1) return dragEvent(watched, e);
        break;
    case QEvent::MouseButtonPress:
        if (sg && watched == sg->viewport()) {
            auto* me = static_cast<QMouseEvent*>(e);
            const QPoint at = sg->viewport()->mapTo(sg, me->position().toPoint());
            int col = 0, r = 0;
            pressed_ = false;
            // rowPressed runs for any button on a data row, but only the left button arms a drag.
            if (sg->MouseToCell(at.x(), at.y(), col, r) && r >= 1) {
                rowPressed(r);
                if (me->button() == Qt::LeftButton) {
                    pressed_ = true;
                    pressRow_ = r;
                    pressAt_ = me->position().toPoint();
                }
            }
        } else if (dt && watched == dt->viewport()) {
            auto* me = static_cast<QMouseEvent*>(e);
            if (me->button() == Qt::RightButton) {
                // the context menu acts on the selected node: the press lists that one, and the
                // tree neither selects nor lists the pressed node (the menu still opens)
                if (QTreeWidgetItem* item = dt->itemAt(me->position().toPoint())) treeRightPressed(nodeId(item));
                return true;
            }
        }
        break;
    case QEvent::MouseButtonDblClick:
        // A double-click disarms the drag, so the second press's moves do not start one.
        if (sg && watched == sg->viewport()) pressed_ = false;
        break;
    case QEvent::MouseMove:
        if (sg && watched == sg->viewport() && pressed_) {
            auto* me = static_cast<QMouseEvent*>(e);
            // The button was released somewhere this filter did not see, so the press is dropped.
            if (!(me->buttons() & Qt::LeftButton)) {
                pressed_ = false;
            } else if ((me->position().toPoint() - pressAt_).manhattanLength() >= 10) {
                startRowDrag();
                return true;
            }
        }
        break;
    case QEvent::MouseButtonRelease:
        if (sg && watched == sg->viewport()) pressed_ = false;
        break;
    case QEvent::KeyPress:
        // The key still reaches the tree afterwards, through the base filter and the default
        // handling.
        if (dt && watched == dt) mKeyDown(static_cast<QKeyEvent*>(e)->key());
        break;
    default: break;
    }
    return LibraryPanelFrame::eventFilter(watched, e);
}

bool SongPanel::buscarpress(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        const QString text = Edit1->text();
        // The box is cleared before the search runs; keys other than Return, Enter and Escape are
        // left to the box.
        Edit1->clear();
        search(text);
        focusGrid();
        return true;
    }
    if (e->key() == Qt::Key_Escape) {
        Edit1->clear();
        focusGrid();
        return true;
    }
    return false;
}
