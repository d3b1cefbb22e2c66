#include "snkins/vs/regionblit.h"

#include <QPaintEngine>
#include <algorithm>
#include <climits>

namespace {

// Qt's span blending runs on one thread for fewer than 96 spans a call: a draw covers at most
// this many (one a row for each rectangle of the region in that row).
constexpr int kSpansPerDraw = 64;

// Draws the picture in pieces of whole rows of the region's bands, each piece a rectangle that
// the system clip cuts to the region, with at most kSpansPerDraw spans in it. Pieces never share
// a row, so no pixel is blended twice.
template <typename Draw>
void byBands(const QRegion& region, const QRect& whole, QPoint at, Draw draw)
{
    int top = 0, bottom = -1, left = INT_MAX, right = INT_MIN, spans = 0;
    auto flush = [&] {
        if (spans == 0) return;
        const QRect part = QRect(QPoint(left, top), QPoint(right, bottom)) & whole;
        if (!part.isEmpty()) draw(part.topLeft(), part.translated(-at));
        spans = 0;
        left = INT_MAX;
        right = INT_MIN;
    };
    for (auto it = region.begin(), end = region.end(); it != end;) {
        // a band: the rectangles that share its top and bottom rows
        const int bandTop = it->top(), bandBottom = it->bottom();
        int bandLeft = it->left(), bandRight = it->right(), k = 0;
        for (; it != end && it->top() == bandTop && it->bottom() == bandBottom; ++it, ++k) {
            bandLeft = std::min(bandLeft, it->left());
            bandRight = std::max(bandRight, it->right());
        }
        for (int y = bandTop; y <= bandBottom;) {
            int rows = std::min(bandBottom - y + 1, (kSpansPerDraw - spans) / k);
            if (rows <= 0) {
                if (spans > 0) {
                    flush();
                    continue;
                }
                rows = 1;  // a row of more rectangles than one draw takes: alone
            }
            if (spans == 0) top = y;
            bottom = y + rows - 1;
            left = std::min(left, bandLeft);
            right = std::max(right, bandRight);
            spans += rows * k;
            y += rows;
            if (spans >= kSpansPerDraw) flush();
        }
    }
    flush();
}

template <typename Picture, typename Draw>
void byRects(QPainter& painter, const QRegion& region, QPoint at, const Picture& picture, Draw draw)
{
    if (picture.isNull()) return;
    const QRect whole(at, picture.size());
    // a clip of the caller's own, or a picture of another pixel ratio (scaled anyway), is left to Qt
    if (picture.devicePixelRatio() != 1.0 || !painter.transform().isIdentity() || painter.hasClipping()) {
        draw(at, QRect(QPoint(0, 0), picture.size()));
        return;
    }
    const QPaintEngine* engine = painter.paintEngine();
    if (engine && !engine->systemClip().isEmpty()) {
        // a widget's paint event: the system clip is the region and cuts each piece to it
        if (region.rectCount() == 1)
            draw(at, QRect(QPoint(0, 0), picture.size()));  // a rectangle clip: copied directly
        else
            byBands(region, whole, at, draw);
        return;
    }
    // no system clip: each rectangle clipped to itself
    for (const QRect& r : region) {
        const QRect part = r & whole;
        if (part.isEmpty()) continue;
        painter.setClipRect(part);
        draw(part.topLeft(), part.translated(-at));
    }
    painter.setClipping(false);
}

}  // namespace

void drawImageByRects(QPainter& painter, const QRegion& region, QPoint at, const QImage& image)
{
    byRects(painter, region, at, image,
            [&](QPoint to, const QRect& from) { painter.drawImage(to, image, from); });
}

void drawPixmapByRects(QPainter& painter, const QRegion& region, QPoint at, const QPixmap& pixmap)
{
    byRects(painter, region, at, pixmap,
            [&](QPoint to, const QRect& from) { painter.drawPixmap(to, pixmap, from); });
}
