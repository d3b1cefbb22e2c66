/*
 * Keeps one process-wide table of screen twins, keyed by a picture's cache key, and draws pictures
 * through it. A lookup accepts a twin only if it still matches the picture's size and the asked
 * pixel ratio. Part rectangles are mapped from picture pixels to twin pixels cell by cell. A
 * ScreenTwins holder lists the keys it added and takes them out of the table when it is destroyed.
 * Where no twin matches, a part is scaled with nearest pixels, or drawn as the painter draws any
 * picture.
 */
#include "snkins/vs/screenpicture.h"

#include <QHash>
#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// One table entry: the twin, the size of the picture it was made for (so another picture that
// happens to share the key is not matched), and the number of cells the two share side by side.
struct Twin {
    QImage image;
    QSize picture;  // the size of the picture it twins, in its pixels
    int cells = 1;
};

// A function-local static, so the table is built on first use; it holds the twins themselves,
// keyed by QImage::cacheKey.
QHash<qint64, Twin>& twins()
{
    static QHash<qint64, Twin> all;
    return all;
}

// Pixel ratios are qreal, so they are compared within 1e-6 rather than for exact equality.
bool sameRatio(qreal a, qreal b) { return std::abs(a - b) < 1e-6; }

const Twin* twinOf(const QImage& picture, qreal ratio)
{
    // At a ratio of 1 no twin is used: the picture is already at the screen's pixels.
    if (picture.isNull() || sameRatio(ratio, 1.0)) return nullptr;
    const auto it = twins().constFind(picture.cacheKey());
    // The key alone is not enough: the twin must also be for a picture of this size and carry the
    // asked ratio.
    if (it == twins().constEnd() || it->picture != picture.size() || !sameRatio(it->image.devicePixelRatio(), ratio))
        return nullptr;
    // Points into the table, so it is valid only until the table next changes (an add, or a
    // holder's destruction).
    return &*it;
}

// The rectangle of the twin that shows `part` of the picture: each cell on its own, so that a
// cell's edges fall on the twin's cell edges however the cells' widths round.
QRect twinRect(const Twin& t, const QRect& part)
{
    const QSize ts = t.image.size();
    int cells = t.cells;
    // Cells that do not divide both widths evenly fall back to one cell, which maps the whole
    // width linearly.
    if (cells < 1 || t.picture.width() % cells != 0 || ts.width() % cells != 0) cells = 1;
    const int pcw = t.picture.width() / cells, tcw = ts.width() / cells;
    const auto mapX = [&](int x) {
        if (pcw <= 0) return 0;
        const int k = std::clamp(x / pcw, 0, cells - 1);
        // Example: a picture 100 wide in 5 cells (pcw 20) and a twin 125 wide (tcw 25); x = 45
        // gives k = 2, so 50 + lround(5 * 25 / 20 = 6.25) = 56. The clamp keeps the right edge x =
        // 100 in cell 4, so it maps to 100 + 25 = 125.
        return k * tcw + int(std::lround(double(x - k * pcw) * tcw / pcw));
    };
    const auto mapY = [&](int y) {
        // Heights are scaled linearly: cells lie only side by side.
        return t.picture.height() > 0 ? int(std::lround(double(y) * ts.height() / t.picture.height())) : 0;
    };
    const int l = mapX(part.left()), r = mapX(part.left() + part.width());
    const int top = mapY(part.top()), bottom = mapY(part.top() + part.height());
    // Intersected with the twin's rectangle, so rounding never reaches past its edges.
    return QRect(l, top, r - l, bottom - top) & t.image.rect();
}

}  // namespace

// Rounds to nearest: 25 points at 1.25 are 31.25 pixels, hence 31.
int screenPixels(int points, qreal ratio) { return int(std::lround(points * ratio)); }

QSize screenPixels(const QSize& points, qreal ratio)
{
    return QSize(screenPixels(points.width(), ratio), screenPixels(points.height(), ratio));
}

QPoint screenPixels(const QPoint& points, qreal ratio)
{
    return QPoint(screenPixels(points.x(), ratio), screenPixels(points.y(), ratio));
}

QImage screenCanvas(const QSize& points, qreal ratio, QImage::Format format)
{
    // An empty size gives a null image, not a canvas of no pixels.
    if (points.isEmpty()) return QImage();
    QImage canvas(screenPixels(points, ratio), format);
    canvas.setDevicePixelRatio(ratio);
    return canvas;
}

bool isScreenCanvas(const QImage& canvas, const QSize& points, qreal ratio)
{
    return !canvas.isNull() && canvas.size() == screenPixels(points, ratio) &&
           sameRatio(canvas.devicePixelRatio(), ratio);
}

// A painter without a device (not begun) counts as ratio 1.
qreal paintRatio(const QPainter& painter) { return painter.device() ? painter.device()->devicePixelRatioF() : 1.0; }

ScreenTwins::~ScreenTwins()
{
    for (qint64 key : FKeys) twins().remove(key);
}

void ScreenTwins::add(const QImage& picture, const QImage& twin, int cells)
{
    if (picture.isNull() || twin.isNull()) return;
    const qint64 key = picture.cacheKey();
    // A picture added again takes the new twin; its key is listed once however often it is added.
    twins().insert(key, Twin{twin, picture.size(), cells});
    if (!FKeys.contains(key)) FKeys.append(key);
}

QImage screenTwin(const QImage& picture, qreal ratio)
{
    const Twin* t = twinOf(picture, ratio);
    return t ? t->image : QImage();
}

ScreenPart screenPart(const QImage& picture, const QRect& part, qreal ratio)
{
    // At ratio 1 the part is returned as asked, not clipped to the picture.
    if (sameRatio(ratio, 1.0)) return {picture, part};
    const QRect inside = part & picture.rect();
    if (inside.isEmpty()) return {};
    if (const Twin* t = twinOf(picture, ratio)) return {t->image, twinRect(*t, inside)};
    // No twin: the part is copied and scaled to its size in pixels, and the result's own rectangle
    // shows the part.
    QImage scaled =
        picture.copy(inside).scaled(screenPixels(inside.size(), ratio), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    scaled.setDevicePixelRatio(ratio);
    return {scaled, scaled.rect()};
}

void drawScreenImage(QPainter& painter, const QPointF& at, const QImage& image, const QRect& pixels)
{
    const qreal ratio = image.devicePixelRatio();
    const QRect part = pixels & image.rect();
    if (part.isEmpty()) return;
    // Ratio 1, or a ratio other than the painter's, goes through Qt's own scaling, with the part's
    // size in points as the target.
    if (ratio == 1.0 || !sameRatio(ratio, paintRatio(painter))) {
        painter.drawImage(QRectF(at, QSizeF(part.size()) / ratio), image, QRectF(part));
        return;
    }
    // the same pixels seen as a picture of ratio 1 (no copy), drawn in the device's pixels
    const QImage view(image.constScanLine(part.top()) + part.left() * (image.depth() / 8), part.width(), part.height(),
                      image.bytesPerLine(), image.format());
    painter.save();
    // After scaling by 1 / ratio one unit is one device pixel, so the corner is converted to
    // pixels and the view lands pixel for pixel.
    painter.scale(1 / ratio, 1 / ratio);
    painter.drawImage(QPointF(at.x() * ratio, at.y() * ratio), view);
    painter.restore();
}

void drawPicturePart(QPainter& painter, const QRect& target, const QImage& picture, const QRect& part)
{
    if (const Twin* t = twinOf(picture, paintRatio(painter))) {
        // The twin's rectangle for the part goes into the target in points, so the twin's finer
        // pixels reach the device.
        painter.drawImage(QRectF(target), t->image, QRectF(twinRect(*t, part)));
        return;
    }
    painter.drawImage(target, picture, part);
}

void drawPicture(QPainter& painter, const QPoint& at, const QImage& picture)
{
    drawPicturePart(painter, QRect(at, picture.size()), picture, picture.rect());
}
