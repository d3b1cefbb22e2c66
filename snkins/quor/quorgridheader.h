// Paints the song grid's title row: from the title bitmaps or flat, with the sort arrow of
// the grid's Tag; the row's width past the last column in the title's own look.
#pragma once

#include <QHeaderView>

class TquorGrid;

class QuorGridHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit QuorGridHeader(TquorGrid* grid);

protected:
    void paintEvent(QPaintEvent* e) override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    // the title's face over `rect`, without caption or arrow
    void paintFace(QPainter* p, const QRect& rect) const;
    TquorGrid* grid;
};
