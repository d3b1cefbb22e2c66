// Pictures at the screen's pixels.
//
// On a screen whose pixels are finer than the points the window is laid out in (a device pixel
// ratio above 1: Qt scales a screen of 120 pixels per inch by 1.25), a picture the size of its
// control in points would be stretched to the screen's pixels when shown, and come out soft. So
// the controls draw into canvases of the screen's pixels, their pixel ratio set (a painter on
// one draws in points and lands on the pixels), and a picture of the form may have a twin: the
// same art drawn from its design straight at the screen's pixels, its pixel ratio set, cell by
// cell (a button's faces, a knob's frames), so that each cell of the picture shows as the same
// cell of the twin. The picture itself keeps its size in points: every place, cell and hit test
// reads it as before, and a ratio of 1 changes nothing.
//
// Twins are found by the picture's contents (a copy of the picture finds the twin, a picture
// changed since does not) and belong to a ScreenTwins holder, which takes them back when it goes.
// UI thread.
#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QRect>

class QPainter;
class QPaintDevice;

// The pixels that `points` take at `ratio`, rounded.
int screenPixels(int points, qreal ratio);
QSize screenPixels(const QSize& points, qreal ratio);
QPoint screenPixels(const QPoint& points, qreal ratio);

// A canvas of `points` at `ratio`: an image of that many pixels with its pixel ratio set.
QImage screenCanvas(const QSize& points, qreal ratio, QImage::Format format);
// Whether `canvas` is such a canvas of `points` at `ratio`.
bool isScreenCanvas(const QImage& canvas, const QSize& points, qreal ratio);
// The pixel ratio a painter's device draws at (1 without a device).
qreal paintRatio(const QPainter& painter);

// The holder of twins: each twin made is given to one, and taken back when it goes.
class ScreenTwins : public QObject {
public:
    using QObject::QObject;
    ~ScreenTwins() override;
    // `twin` (its pixel ratio set) is `picture` at a finer grid, `cells` cells side by side in
    // both; a picture already twinned takes the new twin.
    void add(const QImage& picture, const QImage& twin, int cells = 1);

private:
    QList<qint64> FKeys;
};

// The twin of `picture` made for `ratio`, or a null image.
QImage screenTwin(const QImage& picture, qreal ratio);

// A part of a picture in pixels of `ratio`: `image` (pixel ratio set) and the rectangle of it
// that shows the part.
struct ScreenPart {
    QImage image;
    QRect rect;
};
// The part `part` (points, inside the picture) of `picture` at `ratio`: the matching pixels of
// its twin, or the part scaled to that many pixels (nearest pixels, so a key colour stays
// exact). At a ratio of 1 the picture itself.
ScreenPart screenPart(const QImage& picture, const QRect& part, qreal ratio);

// The pixels `pixels` of `image`, a picture of the painter's pixel ratio, drawn with their top
// left corner at `at` (points) pixel for pixel: Qt takes a picture with a pixel ratio through its
// scaling path even where the ratios match, at several times the cost of a copy. Another ratio
// is drawn as Qt draws it.
void drawScreenImage(QPainter& painter, const QPointF& at, const QImage& image, const QRect& pixels);
inline void drawScreenImage(QPainter& painter, const QPointF& at, const QImage& image)
{
    drawScreenImage(painter, at, image, image.rect());
}

// The part `part` of `picture` drawn into `target` (points) of `painter`: from the picture's
// twin where the painter's device is finer and the picture has one made for it, else the
// picture, scaled by the painter as any picture.
void drawPicturePart(QPainter& painter, const QRect& target, const QImage& picture, const QRect& part);
// The whole picture at `at`, its own size in points.
void drawPicture(QPainter& painter, const QPoint& at, const QImage& picture);
