// One library song grid as the deck tick writes it: 25 text columns, rows from 1
// (row 0 is the header). Implementations make cell access safe from the UI thread.
#pragma once

#include <functional>

#include <QString>

class SongGridLink {
public:
    virtual ~SongGridLink() = default;
    virtual int rowCount() const = 0;
    virtual QString cell(int column, int row) const = 0;
    virtual void setCell(int column, int row, const QString& text) = 0;
    virtual void repaint() = 0;
};

class PRecord;

// The one writer of a deck's values into the rows of its file, for the engine's tick, the
// deck's tempo hand-over, the hot cues and the three panels: every row of `grid` whose path
// (column 6) is `file` takes, when `values`, the deck's BPM ("000.000"), time and twelve
// cues, and, when veces >= 0, the play count veces (column 22). `rowStep` runs before each
// data row is looked at (the visual step of long refreshes). Then the grid is repainted. A
// null grid is skipped.
void writeDeckRows(SongGridLink* grid, const PRecord& r, const QString& file, int veces = -1, bool values = true,
                   const std::function<void()>& rowStep = {});
