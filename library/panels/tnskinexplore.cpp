/*
 * Builds the Explorer panel on the host's frame and wires the folder tree, the grid, the search
 * box and the status strip to an ExplorerLogic that does the listing and searching. The
 * constructor creates the logic before init() so that init can bind the logic's listener and sort
 * tag, and it applies the rescale afterwards. Tree changes and clicks pass the chosen folder to
 * the logic. The logic reports listing and searching back through its listener, which swaps the
 * grid for a label, or shows the stop switch and the busy bar. An event filter on the grid's
 * viewport turns a left press on a data row, followed by a move, into a file drag.
 */
#include "library/panels/tnskinexplore.h"

#include <QDrag>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QSplitter>
#include <QUrl>
#include <QVBoxLayout>

#include "base/precord.h"
#include "library/panels/busybar.h"
#include "library/panels/tdirectorytree2.h"
#include "library/searchfold.h"
#include "library/songgridrow.h"
#include "platform/shell/mountwatcher.h"
#include "snkins/colorref.h"
#include "snkins/quor/kitcolours.h"
#include "snkins/quor/tquorgrid.h"
#include "snkins/quor/tquorpanel.h"
#include "snkins/quor/tquorswitch1.h"

namespace {
constexpr int kDragDistance = 10;
}

Tnskinexplore::Tnskinexplore(TQuorPanel* host, VolumeSource& volumes, const LibraryPanelSetup& setup,
                             const Options& options)
    : LibraryPanelFrame(host, setup),
      services(setup.main),
      tienedescarga(options.tienedescarga),
      watchMounts(options.watchMounts),
      volumes_(volumes)
{
    // A title colour that the setup did not give gets a default built from a colour reference.
    if (!ptitle.isValid()) ptitle = colorFromRef(3180903);
    // The logic holds the grid adapter and the volume source. grid_ receives its widget only later
    // in init(), once sg exists.
    logic_ = std::make_unique<ExplorerLogic>(mquorsql, grid_, services, &volumes_);
    // startDrag defaults to dragNow; tests replace it with their own.
    startDrag = [this] { dragNow(); };
    init();
    applyRescale();
}

Tnskinexplore::~Tnskinexplore() = default;

void Tnskinexplore::init()
{
    Frame f;
    f.treeTitle = QStringLiteral("Browser");
    f.treeWidth = 165;
    f.barHeight = 26;
    f.headers = songgridrow::headers(songgridrow::Kind::Explorer);
    f.widths = {38, 55, 83, 245, 245, 109};
    f.gridName = QStringLiteral("sgexplorer");
    f.searchFont = QStringLiteral("Tahoma");
    f.defaultColnor = colorFromRef(2171169);
    f.defaultColpar = colorFromRef(2434341);
    buildFrame(f);
    pdt->tlinecolor = ptitle;
    pdt->setbordercolor(colorFromRef(3684408));
    pdt->tcaptioncolor = colorFromRef(4473924);
    pdt->tcaptionfcolor = colorFromRef(14540253);
    pdt->SetShowtitle(true);
    StatusBar1->setColor(colorFromRef(5194557));
    // Without the 3D border, the status strip's content sits one pixel in from each edge.
    if (hide3dborder) StatusBar1->layout()->setContentsMargins(1, 1, 1, 1);
    // the splitter's style sheet reaches the box and leaves its palette unused: its colours
    // are given the same way
    Edit1->setStyleSheet(QStringLiteral("QLineEdit { background: rgb(192, 192, 192); color: black; border: none; }"));

    // the tree
    dt = new TDirectoryTree2(volumes_, pdt->client());
    // The tree's options are set before its init(), as the tree's usage requires.
    dt->tienedescarga = tienedescarga;
    dt->mycolor = colnor;
    dt->tbackcolor = colnor;
    dt->tfontcolor = colorFromRef(11842740);
    dt->init();
    pdt->client()->layout()->addWidget(dt);
    // The model's change signal drives the listing, so selections that the model makes by itself
    // also reach the logic.
    connect(&dt->model(), &DriveTreeModel::fOnChange, this, &Tnskinexplore::OndtChange);
    connect(dt, &TDirectoryTree2::keyDown, this, [this](int key, Qt::KeyboardModifiers) { mKeyDown(key); });
    connect(dt, &QAbstractItemView::clicked, this, &Tnskinexplore::dtclick);
    // With watchMounts off, nothing feeds the model's volume slots, and tests drive the tree
    // themselves.
    if (watchMounts) {
        watcher = new MountWatcher(volumes_, this);
        connect(watcher, &MountWatcher::arrived, &dt->model(), &DriveTreeModel::volumeArrived);
        connect(watcher, &MountWatcher::removed, &dt->model(), &DriveTreeModel::volumeRemoved);
        watcher->start();
    }

    // "Updating files from directory..." over the grid while a folder is listed
    slabel = new QLabel(QStringLiteral("Updating files from directory..."), psg->client());
    setKitColours(slabel, QColor(), Qt::white);
    slabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    slabel->setContentsMargins(0, 20, 0, 0);
    slabel->hide();
    // The label goes first in the grid's client layout, above the grid. While a folder is listed,
    // only one of the two is visible.
    static_cast<QVBoxLayout*>(psg->client()->layout())->insertWidget(0, slabel);

    // the strip: "Stop Search" and the busy bar at its left end
    B1 = new TQuorSwitch1(StatusBar1->client());
    B1->setCaption(QStringLiteral("Stop Search"));
    B1->setFixedSize(90, 22);
    B1->hide();
    barLeft()->addWidget(B1, 0, Qt::AlignVCenter);
    // The spacing places the busy bar at a fixed offset: 120 minus the switch's 90 pixels and 3
    // pixels on each side leaves 24 pixels.
    barLeft()->addSpacing(120 - 3 - 90 - 3);
    JWait = new BusyBar(StatusBar1->client());
    JWait->colour = colorFromRef(2171169);
    JWait->startColour = colorFromRef(2171169);
    JWait->endColour = colorFromRef(33023);
    JWait->gradientWidth = 50;
    JWait->setFixedSize(160, 10);
    // The bar starts active but disabled and hidden. onmessage() shows and enables it together
    // with the stop switch.
    JWait->setActive(true);
    JWait->setEnabled(false);
    JWait->hide();
    barLeft()->addWidget(JWait, 0, Qt::AlignVCenter);
    connect(B1, &Tjvswitch2::clicked, this, &Tnskinexplore::bclick0);

    // the grid
    grid_.setWidget(sg);
    sg->mainform = mainform;
    sg->ondeveces = 1;
    sg->Tag = logic_->sortTag;
    sg->setDragEnabled(false);
    connect(sg, &TquorGrid::mouseDown, this, &Tnskinexplore::sgMouseDown);
    connect(sg, &TquorGrid::mouseUp, this, &Tnskinexplore::StringGridMouseUp);
    sgViewport_ = sg->viewport();
    // The filter on the viewport sees the mouse moves needed to start a drag. sgViewport_ is kept
    // so the filter can tell the viewport apart from other watched objects.
    sgViewport_->installEventFilter(this);
    // the host's widgets go before the panel: nothing of theirs is touched after that
    connect(sg, &QObject::destroyed, this, [this] {
        logic_->listener = {};
        sgViewport_ = nullptr;
        sg = nullptr;
    });

    // While a folder is listed, the label replaces the grid. repaint() paints the label
    // immediately instead of waiting for the next pass of the event loop.
    logic_->listener.listing = [this](bool on) {
        slabel->setVisible(on);
        sg->setVisible(!on);
        if (on) slabel->repaint();
    };
    logic_->listener.searching = [this](bool on) { onmessage(on); };

    // The first listing runs for the tree's initial directory.
    OndtChange();
    // Moving the splitter makes the tree recompute its geometry.
    connect(separa, &QSplitter::splitterMoved, this, [this] { dt->updateGeometry(); });
}

void Tnskinexplore::OndtChange() { logic_->OndtChange(dt->fDirectory()); }

void Tnskinexplore::dtclick()
{
    OndtChange();
    // Focus moves to the grid after a click, so keys then act on the listed files.
    sg->setFocus();
}

void Tnskinexplore::bclick0()
{
    logic_->bclick0();
    sg->setFocus();
}

void Tnskinexplore::onmessage(bool searching)
{
    B1->setVisible(searching);
    JWait->setVisible(searching);
    JWait->setEnabled(searching);
}

// Any deck number other than 2 sets loada.
void Tnskinexplore::setDeckFile(int deck, const QString& path) { (deck == 2 ? logic_->loadb : logic_->loada) = path; }

void Tnskinexplore::load() { logic_->load(); }

void Tnskinexplore::salvatag(const QString& file, const PRecord& deck, int veces) { logic_->salvatag(file, deck, veces); }

void Tnskinexplore::setTextSize(int font, int rowHeight, int titleHeight, int titleFont, int statusHeight,
                                int searchFont)
{
    // The grid and the tree get the same scaled point size, and each keeps its other font
    // attributes.
    for (QWidget* w : {static_cast<QWidget*>(sg), static_cast<QWidget*>(dt)}) {
        QFont f = w->font();
        f.setPointSizeF(scaledPoints(font));
        w->setFont(f);
    }
    sg->setDefaultRowHeight(scaled(rowHeight));
    pdt->tcappanel->setFixedHeight(scaled(titleHeight));
    QFont tf = pdt->tcaplabel->font();
    tf.setPointSizeF(scaledPoints(titleFont));
    pdt->tcaplabel->setFont(tf);
    StatusBar1->setFixedHeight(scaled(statusHeight));
    QFont f = Edit1->font();
    f.setPointSizeF(scaledPoints(searchFont));
    Edit1->setFont(f);
}

void Tnskinexplore::searchFocus(bool focused)
{
    if (focused) logic_->edit1focus();
    else logic_->edit1nofocus();
}

bool Tnskinexplore::buscarpress(QKeyEvent* e)
{
    // Return or Enter searches the chosen folder, empties the box and puts the grid on row 1, its
    // first data row below the header. Returning true marks the key as handled.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // the box's capitals, letter by letter: ß stays ß, so the search holds what the box shows
        logic_->buscar(searchfold::upperEach(Edit1->text()), dt->fDirectory());
        Edit1->clear();
        Edit1->setCursorPosition(0);
        sg->setRow(1);
        sg->setFocus();
        return true;
    }
    // Escape only empties the box and hands focus back to the grid, without searching.
    if (e->key() == Qt::Key_Escape) {
        Edit1->clear();
        sg->setFocus();
        return true;
    }
    return false;
}

std::optional<QString> Tnskinexplore::typedKey(int key) const { return logic_->typedKey(key); }

void Tnskinexplore::sgMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y)
{
    // Every press clears any pending drag. Only a left press inside a data cell, at row 1 or below
    // since row 0 is the header, records its point.
    pressAt_.reset();
    if (button != Qt::LeftButton) return;
    int col = 0, row = 0;
    if (!sg->MouseToCell(x, y, col, row) || row < 1) return;
    pressAt_ = QPoint(x, y);
}

void Tnskinexplore::StringGridMouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)
{
    pressAt_.reset();
    int col = 0, row = 0;
    // Only a release on the header row sorts, and the clicked column goes to the logic.
    if (!sg->MouseToCell(x, y, col, row) || row != 0) return;
    logic_->headerClicked(col);
}

bool Tnskinexplore::eventFilter(QObject* watched, QEvent* e)
{
    if (sgViewport_ && watched == sgViewport_) {
        // A double click cancels the pending drag, so moves after the second press start no drag.
        if (e->type() == QEvent::MouseButtonDblClick) pressAt_.reset();
        if (e->type() == QEvent::MouseMove && pressAt_) {
            auto* me = static_cast<QMouseEvent*>(e);
            // The position is mapped from viewport to grid coordinates before it is compared with
            // the recorded press point.
            const QPoint at = sg->viewport()->mapTo(sg, me->position().toPoint());
            // A drag starts once the left button is still held and the pointer has moved at least
            // 10 pixels in Manhattan distance. For example, 6 right and 4 down gives 10 and starts
            // it.
            if ((me->buttons() & Qt::LeftButton) && (at - *pressAt_).manhattanLength() >= kDragDistance) {
                pressAt_.reset();
                const int r = sg->Row();
                // A row with neither artist nor title is not dragged, but the move is consumed
                // either way and the pending press is dropped.
                if (r >= 1 && (!sg->Cells(gridcol::artist, r).isEmpty() || !sg->Cells(gridcol::title, r).isEmpty()))
                    if (startDrag) startDrag();
                return true;
            }
        }
    }
    return LibraryPanelFrame::eventFilter(watched, e);
}

void Tnskinexplore::dragNow()
{
    // The drag carries the current row's path as plain text and allows only copying. exec() does
    // not return until the drop or cancel.
    auto* drag = new QDrag(sg);
    auto* mime = new QMimeData;
    const QString path = sg->Cells(gridcol::path, sg->Row());
    mime->setText(path);
    drag->setMimeData(mime);
    drag->exec(Qt::CopyAction);
}
