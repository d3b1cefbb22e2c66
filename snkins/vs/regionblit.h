// A picture copied to a widget's painter one rectangle of the paint region at a time.
//
// The region a widget is painted in is often not one rectangle: a child or a sibling above it
// takes a piece out. Qt's raster engine draws a picture clipped to such a region through its
// general span blending, which it hands out to its thread pool in bands (waking its threads for
// every paint of a picture taller than about a hundred rows). Clipped to one rectangle at a
// time it copies or blends the rows directly: the same pixels for a small part of the work.
#pragma once

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPoint>
#include <QRegion>

// `image` with its top left corner at `at`, inside `region` (the paint event's, in the
// painter's coordinates, which carry no transformation beyond the widget's origin); nothing
// for an empty region.
void drawImageByRects(QPainter& painter, const QRegion& region, QPoint at, const QImage& image);
void drawPixmapByRects(QPainter& painter, const QRegion& region, QPoint at, const QPixmap& pixmap);
