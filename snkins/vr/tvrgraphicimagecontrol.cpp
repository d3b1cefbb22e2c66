/*
 * Double-buffered painting. PaintTo makes sure FBitmapImage matches the widget's size, pixel ratio
 * and the format Transparent calls for. It then opens FCanvas on the buffer and calls the virtual
 * Paint. A subclass Paint draws on the buffer and ends in the base Paint, which closes FCanvas and
 * copies the buffer to DestCanvas, through the paint event's region when FPaintRegion is set. Both
 * pointers are set only for the length of one PaintTo or paintEvent call.
 */
#include "snkins/vr/tvrgraphicimagecontrol.h"

#include <QPaintEvent>

#include "snkins/vr/vrfunctions.h"
#include "snkins/vs/regionblit.h"
#include "snkins/vs/screenpicture.h"

TVrGraphicImageControl::TVrGraphicImageControl(QWidget* parent) : TVrGraphicControl(parent)
{
    // Opaque by default, so Qt does not paint the parent beneath the control.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
}

void TVrGraphicImageControl::SetTransparent(bool Value)
{
    if (FTransparent == Value) return;
    FTransparent = Value;
    setAttribute(Qt::WA_OpaquePaintEvent, !Value);
    UpdateControlCanvas();
}

void TVrGraphicImageControl::ClearBitmapCanvas()
{
    const QColor color = VrColor(Color());
    FCanvas.setBrush(color);
    if (FTransparent) {
        FCanvas.setCompositionMode(QPainter::CompositionMode_Source);
        // Source mode writes transparent pixels as they are; with SourceOver, a transparent fill
        // would leave the old pixels in place.
        FCanvas.fillRect(FBitmapImage.rect(), Qt::transparent);
        FCanvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
    } else {
        FCanvas.fillRect(FBitmapImage.rect(), color);
    }
}

void TVrGraphicImageControl::Paint()
{
    // Closing FCanvas first finishes its drawing into FBitmapImage before the buffer is copied.
    FCanvas.end();
    if (!DestCanvas) return;
    if (FPaintRegion)
        drawImageByRects(*DestCanvas, *FPaintRegion, QPoint(0, 0), FBitmapImage);
    else drawScreenImage(*DestCanvas, QPointF(0, 0), FBitmapImage);
}

void TVrGraphicImageControl::PaintTo(QPainter& dest)
{
    const QImage::Format format = FTransparent ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    // at the screen's pixels: the painter on it draws in points
    const qreal ratio = devicePixelRatioF();
    // The buffer is rebuilt only when size, ratio or format no longer match; toggling Transparent
    // changes the format.
    if (!isScreenCanvas(FBitmapImage, size(), ratio) || FBitmapImage.format() != format)
        FBitmapImage = screenCanvas(size(), ratio, format);
    if (FBitmapImage.isNull()) return;
    DestCanvas = &dest;
    FCanvas.begin(&FBitmapImage);
    Paint();
    if (FCanvas.isActive()) FCanvas.end();  // a Paint that did not end in the base one
    DestCanvas = nullptr;
}

QImage TVrGraphicImageControl::RenderImage()
{
    QImage out = screenCanvas(size(), devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    if (out.isNull()) return out;
    QPainter p(&out);
    PaintTo(p);
    return out;
}

void TVrGraphicImageControl::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    // The region lets Paint copy only the rectangles Qt asked for.
    FPaintRegion = &event->region();
    PaintTo(p);
    FPaintRegion = nullptr;
}
