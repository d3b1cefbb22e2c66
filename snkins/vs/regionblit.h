// A picture copied to a widget's painter in pieces of the paint region.
//
// The region a widget is painted in is often not one rectangle: a child or a sibling above it
// takes a piece out, or a mask makes it round. Qt's raster engine draws a picture clipped to
// such a region through its general span blending, which it hands out to its thread pool in
// bands whenever a draw covers about a hundred spans (waking its threads for nearly every paint).
// Drawn in pieces of at most 64 spans each, inside the widget's paint event (whose clip is the
// region), the blending stays on the calling thread; a region of one rectangle is copied
// directly. Without a clip from a paint event each rectangle of the region is clipped to itself.
#pragma once

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPoint>
#include <QRegion>

// `image` with its top left corner at `at`, inside `region` (the paint event's, in the
// painter's coordinates, which carry no transformation beyond the widget's origin); nothing
// for an empty region. A picture with a pixel ratio takes its size in points (its pixels over
// the ratio), so one made at the screen's ratio lands pixel for pixel.
void drawImageByRects(QPainter& painter, const QRegion& region, QPoint at, const QImage& image);
void drawPixmapByRects(QPainter& painter, const QRegion& region, QPoint at, const QPixmap& pixmap);
