/*
 * Writes one deck's values into every grid row whose path column matches its file, then repaints.
 */
#include "base/songgridlink.h"

#include "base/microsf.h"
#include "base/precord.h"

void writeDeckRows(SongGridLink* grid, const PRecord& r, const QString& file, int veces, bool values,
                   const std::function<void()>& rowStep)
{
    if (!grid) return;
    // Row 0 is the header, so the scan starts at 1; rowStep runs for every data row, matched or
    // not.
    for (int row = 1; row < grid->rowCount(); ++row) {
        if (rowStep) rowStep();
        if (grid->cell(gridcol::path, row) != file) continue;
        if (values) {
            // The BPM tag becomes "000.000": 85 gives 085.000.
            grid->setCell(gridcol::bpm, row, formatFixed(r.tag[tagslot::bpm], 3, 3));
            grid->setCell(gridcol::time, row, r.duration.get());
            // Slots cue1 to cue11 are 1..12, the twelve cues, each written in FloatText's shortest
            // form.
            for (int slot = tagslot::cue1; slot <= tagslot::cue11; ++slot)
                grid->setCell(tagSlotColumn(slot), row, FloatText(r.tag[size_t(slot)]));
        }
        if (veces >= 0) grid->setCell(gridcol::veces, row, QString::number(veces));
    }
    grid->repaint();
}
