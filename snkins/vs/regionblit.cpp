#include "snkins/vs/regionblit.h"

#include <QPaintEngine>
#include <algorithm>
#include <climits>
#include <cmath>

#include "snkins/vs/screenpicture.h"

namespace {

// Qt's span blending runs on one thread for fewer than 96 spans a call: a draw covers at most
// this many (one a row for each rectangle of the region in that row).
constexpr int kSpansPerDraw = 64;

// Draws the picture in pieces of whole rows of the region's bands, each piece a rectangle that
// the system clip cuts to the region, with at most `perDraw` spans in it. Pieces never share a
// row, so no pixel is blended twice.
template <typename Draw>
void byBands(const QRegion& region, const QRect& whole, QPoint at, int perDraw, Draw draw)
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
            int rows = std::min(bandBottom - y + 1, (perDraw - spans) / k);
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
            if (spans >= perDraw) flush();
        }
    }
    flush();
}

// `draw(to, from)` takes the place `to` on the painter and the rectangle `from` of the picture,
// both in points (the picture's pixels over its pixel ratio).
template <typename Picture, typename Draw>
void byRects(QPainter& painter, const QRegion& region, QPoint at, const Picture& picture, Draw draw)
{
    if (picture.isNull()) return;
    const qreal ratio = picture.devicePixelRatio();
    const QSize points = ratio == 1.0 ? picture.size() : (QSizeF(picture.size()) / ratio).toSize();
    const QRect whole(at, points);
    // a clip of the caller's own is left to Qt
    if (!painter.transform().isIdentity() || painter.hasClipping()) {
        draw(at, QRect(QPoint(0, 0), points));
        return;
    }
    const QPaintEngine* engine = painter.paintEngine();
    if (engine && !engine->systemClip().isEmpty()) {
        // a widget's paint event: the system clip is the region and cuts each piece to it
        if (region.rectCount() == 1) {
            draw(at, QRect(QPoint(0, 0), points));  // a rectangle clip: copied directly
        } else {
            // the spans are the device's rows: finer pixels, more of them
            const qreal device = std::max<qreal>(1.0, paintRatio(painter));
            byBands(region, whole, at, std::max(1, int(kSpansPerDraw / device)), draw);
        }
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

// A picture's rectangle `from` in points as its own pixels.
QRectF pixelsOf(const QRect& from, qreal ratio)
{
    return QRectF(from.x() * ratio, from.y() * ratio, from.width() * ratio, from.height() * ratio);
}

}  // namespace

void drawImageByRects(QPainter& painter, const QRegion& region, QPoint at, const QImage& image)
{
    const qreal ratio = image.devicePixelRatio();
    byRects(painter, region, at, image, [&](QPoint to, const QRect& from) {
        if (ratio == 1.0) painter.drawImage(to, image, from);
        else {
            // the piece's pixels, rounded as its neighbours' so that no row is drawn twice, at the
            // place the whole picture's pixels have
            const auto px = [ratio](int v) { return int(std::lround(v * ratio)); };
            const QRect src(QPoint(px(from.left()), px(from.top())),
                            QPoint(px(from.left() + from.width()) - 1, px(from.top() + from.height()) - 1));
            drawScreenImage(painter, QPointF(to - from.topLeft()) + QPointF(src.topLeft()) / ratio, image, src);
        }
    });
}

void drawPixmapByRects(QPainter& painter, const QRegion& region, QPoint at, const QPixmap& pixmap)
{
    const qreal ratio = pixmap.devicePixelRatio();
    byRects(painter, region, at, pixmap, [&](QPoint to, const QRect& from) {
        if (ratio == 1.0) painter.drawPixmap(to, pixmap, from);
        else painter.drawPixmap(QRectF(to, QSizeF(from.size())), pixmap, pixelsOf(from, ratio));
    });
}
