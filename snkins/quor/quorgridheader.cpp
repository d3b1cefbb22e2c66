/*
 * Paints the grid's horizontal title row itself rather than leaving it to the style. Each column
 * gets a face from paintFace, which is either the grid's title bitmaps or two flat rectangles when
 * ftitlefill is set. Over the face goes a bold caption taken from the grid's row 0, and the column
 * whose number equals the absolute value of the grid's Tag gets an arrow whose direction follows
 * Tag's sign. paintEvent lets QHeaderView paint the sections first, then covers the viewport past
 * the last column with the same face.
 */
#include "snkins/quor/quorgridheader.h"

#include <QPainter>
#include <algorithm>
#include <cstdlib>

#include "snkins/quor/quorgridmodel.h"
#include "snkins/quor/tquorgrid.h"

QuorGridHeader::QuorGridHeader(TquorGrid* g) : QHeaderView(Qt::Horizontal, g), grid(g)
{
    setSectionsClickable(false);
    setHighlightSections(false);
    setSectionResizeMode(QHeaderView::Interactive);
    // A minimum of zero lets a column be dragged down to no width at all.
    setMinimumSectionSize(0);
}

void QuorGridHeader::paintEvent(QPaintEvent* e)
{
    QHeaderView::paintEvent(e);
    // the width past the last column, which the style would paint in its own colours
    const int end = length() - offset();
    // end is the x of the last column's right edge in viewport coordinates; for example length
    // 500, offset 100 and width 600 give a strip from 400 that is 200 wide. max(end, 0) starts the
    // strip at 0 when the columns are scrolled out to the left.
    if (end >= viewport()->width()) return;
    QPainter p(viewport());
    paintFace(&p, QRect(std::max(end, 0), 0, viewport()->width() - std::max(end, 0), viewport()->height()));
}

void QuorGridHeader::paintFace(QPainter* p, const QRect& rect) const
{
    const int L = rect.left(), T = rect.top();
    const int R = rect.left() + rect.width(), B = rect.top() + rect.height();  // one past the edge
    if (!grid->ftitlefill) {
        // st1 is stretched over the whole rectangle, st2 sits at its left edge from y 0, and st3
        // covers its last 4 pixels.
        if (!grid->st1.isNull()) p->drawImage(QRect(L, T, rect.width(), rect.height()), grid->st1);
        if (!grid->st2.isNull()) p->drawImage(L, 0, grid->st2);
        if (!grid->st3.isNull()) p->drawImage(R - 4, 0, grid->st3);
    } else {
        // two filled and outlined rectangles of one colour each: fills of the same extent
        p->fillRect(QRect(QPoint(L, T), QPoint(R, B)), QColor(24, 24, 24));
        p->fillRect(QRect(QPoint(L, T), QPoint(R - 2, B - 3)), grid->ttitlecolor);
    }
}

void QuorGridHeader::paintSection(QPainter* p, const QRect& rect, int c) const
{
    const int L = rect.left(), T = rect.top();
    const QString text = grid->Cells(c, 0);
    QFont f = font();
    f.setBold(true);
    p->setFont(f);
    const QRect textBox(L + 2, T + 2, rect.width() - 2, rect.height() - 2);
    paintFace(p, rect);
    p->setPen(grid->ftitlefill ? Qt::white : Qt::black);
    p->drawText(textBox, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    // Column 0 never gets an arrow. Tag 3 draws arribaKeyed on column 3 and Tag -3 draws
    // abajoKeyed; with row 0 20 high the arrow's top is at T + 5.
    if (c > 0 && std::abs(grid->Tag) == c) {
        const QImage& arrow = grid->Tag < 0 ? grid->abajoKeyed() : grid->arribaKeyed();
        if (!arrow.isNull()) p->drawImage(L + 3, T + (grid->RowHeights(0) - 10) / 2, arrow);
    }
}
