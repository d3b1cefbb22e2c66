#include "snkins/vs/regionblit.h"

namespace {

template <typename Picture, typename Draw>
void byRects(QPainter& painter, const QRegion& region, QPoint at, const Picture& picture, Draw draw)
{
    if (picture.isNull()) return;
    // a picture of another pixel ratio is scaled anyway: drawn whole, as Qt would
    // a clip of the caller's own is left to Qt
    if (picture.devicePixelRatio() != 1.0 || !painter.transform().isIdentity() || painter.hasClipping()) {
        draw(at, QRect(QPoint(0, 0), picture.size()));
        return;
    }
    const QRect whole(at, picture.size());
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
