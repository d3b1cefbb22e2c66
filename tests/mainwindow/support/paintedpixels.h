// What a widget of the real window paints, read back pixel by pixel: its picture, the pixels in
// which two pictures differ, and whether what was painted lies whole inside a round panel.
#pragma once

#include <QFontMetrics>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QWidget>
#include <gtest/gtest.h>
#include <vector>

inline QImage picture(QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_RGB32); }

// The pixels in which two pictures of one widget differ.
inline std::vector<QPoint> differing(const QImage& a, const QImage& b)
{
    std::vector<QPoint> out;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) out.push_back({x, y});
    return out;
}

inline QRect bounds(const std::vector<QPoint>& points)
{
    QRect r;
    for (const QPoint& p : points) r |= QRect(p, QSize(1, 1));
    return r;
}

// Whether every point lies inside the round panel `panel` (its region, one pixel in from its
// edge), counted in the coordinates of its child `child`: what is painted there shows whole.
inline ::testing::AssertionResult insideRound(const std::vector<QPoint>& points, QWidget* child, QWidget* panel)
{
    const QRegion shown = panel->mask().isEmpty() ? QRegion(panel->rect()) : panel->mask();
    const QRect r = shown.boundingRect();
    for (const QPoint& p : points) {
        const QPoint at = child->mapTo(panel, p);
        // the pixel and its four neighbours are shown: it is not at the region's edge
        for (const QPoint& q : {at, at + QPoint(1, 0), at - QPoint(1, 0), at + QPoint(0, 1), at - QPoint(0, 1)})
            if (!shown.contains(q) || !r.adjusted(0, 0, -1, -1).contains(q))
                return ::testing::AssertionFailure()
                       << "(" << at.x() << ", " << at.y() << ") is at or beyond the edge of " << panel->objectName().toStdString();
    }
    return ::testing::AssertionSuccess();
}

// The rectangles a needle meter's remaining and elapsed times take as it draws them (left edge
// at the offset, top below the hub; as wide as the text runs, as high as its font's line),
// in the meter's coordinates.
template <class Meter>
std::vector<QRect> timeRects(const Meter& vu)
{
    const int top = vu.height() / 2 + vu.NeedleBaseWidth();
    const auto rect = [&](const auto& font, const QString& text, int x, int y) {
        const QFontMetrics fm(font.Font);
        return QRect(x, top + y, fm.horizontalAdvance(text), fm.height());
    };
    return {rect(vu.fontremain(), vu.texto_remain(), vu.RemainXOffset(), vu.RemainYOffset()),
            rect(vu.fontelapsed(), vu.texto_elapsed(), vu.ElapsedXOffset(), vu.ElapsedYOffset())};
}
