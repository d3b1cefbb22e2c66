/*
 * Puts the Playlists panel on screen over PlaylistsLogic, with the two decks' track labels and the
 * deck-track link wired into the logic. Right-presses on the tree set the logic's current and root
 * node before it handles them. Dragging over the grid moves its current row, which scrolls it
 * while the pointer stays near its top or bottom band. A drop inside the grid moves a row; rows
 * from the Groups or Explorer grids are inserted at the row dropped on.
 */
#include "library/panels/snskinplay.h"

#include <stdexcept>

#include <QHeaderView>
#include <QLabel>

#include "library/panels/kitprompts.h"
#include "library/panels/quorpanelgrid.h"
#include "library/songgridrow.h"
#include "snkins/quor/tquorgrid.h"

namespace {
constexpr int kTitleBand = 22;  // the title row's band at the grid's top
}

Tnskinplay::Tnskinplay(TQuorPanel* host, const LibraryPanelSetup& setup, const Decks& decks, QMenu* popup)
    : SongPanel(host, setup, popup), track1(&decks.track1), track2(&decks.track2), deckTrack(decks.deckTrack)
{
    // The panel refuses to exist without the deck-track link, which makeLogic hands to the logic.
    if (!deckTrack) throw std::invalid_argument("the Playlists panel is made without its decks' tracks");
    if (name.isEmpty()) name = QStringLiteral("Playlists");
    init();
    applyRescale();
}

Tnskinplay::~Tnskinplay() = default;

void Tnskinplay::makeLogic()
{
    logic_ = std::make_unique<PlaylistsLogic>(mquorsql, *grid_, main, prompts_.get());
    logic_->onTrackLabel = [this](int deck, const QString& text) {
        // Deck 1 writes to track1 and any other deck to track2; a label that is already destroyed
        // is skipped.
        if (QLabel* l = deck == 1 ? track1.data() : track2.data()) l->setText(text);
    };
    logic_->deckTrack = deckTrack;
}

void Tnskinplay::init()
{
    Frame f;
    f.treeTitle = QStringLiteral("Playlists");
    f.headers = songgridrow::headers(songgridrow::Kind::Playlists);
    f.widths = {38, 55, 83, 245, 245, 109};
    f.gridName = QStringLiteral("sg");
    f.defaultColnor = QColor(0, 0, 0);
    f.defaultColpar = QColor(32, 32, 32);
    buildPanel(f, 98,
               {QStringLiteral("New Playlist"), QStringLiteral("Delete Playlist"), QStringLiteral("Edit Name"),
                QStringLiteral("Clear Playlist"), QStringLiteral("Re-Order Playlist")});
    // a mouse-up on the title row sorts by play count in search mode
    connect(sg, &TquorGrid::mouseUp, this, [this](Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
        int col = 0, row = 0;
        if (sg->MouseToCell(x, y, col, row) && row == 0) logic_->headerMouseUp();
    });
    logic_->init();
}

void Tnskinplay::menuClick(int item)
{
    switch (item) {
    case 0: logic_->newPlaylist(); break;
    case 1: logic_->deletePlaylist(); break;
    case 2: logic_->renamePlaylist(); break;
    case 3: logic_->clearPlaylist(); break;
    case 4: logic_->reorderPlaylist(); break;
    default: return;
    }
    focusGrid();
}

void Tnskinplay::treeRightPressed(double id)
{
    // Right-pressing a node other than the current one makes it both the current and the root node
    // and sets the logic's buscaroot flag; newgcurrent is set either way.
    if (id != logic_->myid) {
        logic_->myid = logic_->myrootid = id;
        logic_->buscaroot = true;
    }
    logic_->newgcurrent = logic_->myid;
    logic_->nodeRightPressed(id);
}

void Tnskinplay::shuttlepress(bool on)
{
    logic_->shuttlepress(on);
    focusGrid();
}

bool Tnskinplay::rowDragOver(QObject*, const QString& gridName, QPoint at)
{
    sg->setFocus(Qt::OtherFocusReason);
    const int y = at.y();
    int col = 0, row = 0;
    // y from 4 to 21 lies on the title band: with row 5 current a drag there makes row 4 current,
    // never less than row 1.
    if (y > 3 && y < kTitleBand) {
        // over the title row: the current row climbs one, which scrolls upwards
        sg->setRow(std::max(1, sg->Row() - 1));
    } else if (y < 3) {
        // Above y 3, the edge of the grid, the first data row becomes current at once.
        sg->setRow(1);
    } else if (sg->MouseToCell(at.x(), y, col, row) && row > 0) {
        sg->setRow(row);  // in the bottom band this scrolls downwards
    }
    // Unlike the Groups panel, the panel's own grid is accepted, for moving rows.
    return gridName == QLatin1String("sg") || gridName == QLatin1String("sggroups") ||
           gridName == QLatin1String("sgexplorer");
}

void Tnskinplay::rowDropped(QObject*, const QString& gridName, const QStringList& cells, QPoint at)
{
    int col = 0, row = 0;
    const bool onCell = sg->MouseToCell(at.x(), at.y(), col, row);
    if (onCell && row > 0) sg->setRow(row);  // the row the drag last went over
    if (gridName == QLatin1String("sg")) {
        // a move inside the grid: on the title row to the top, on a row to its place
        logic_->moveDrop(!onCell ? -1 : row);
    } else if (gridName == QLatin1String("sggroups") || gridName == QLatin1String("sgexplorer")) {
        // Rows dropped from another grid go to the data row under the pointer, or 0 when there is
        // none.
        logic_->dropRow(cells, onCell && row > 0 ? row : 0);
    }
    focusGrid();
}
