// A picture painted in pieces of a region (regionblit.h) gives the pixels Qt gives when it
// paints the picture clipped to the whole region, in a widget's paint event (the region as the
// system clip) and on a plain painter: pictures with and without see-through pixels (a pixel
// blended twice would show), as images and as pixmaps, at the origin and moved, in regions of
// one rectangle, with a hole, in pieces, partly outside the picture, round, a comb of a hundred
// rectangles in one band, and empty (nothing painted).
#include <gtest/gtest.h>

#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>

#include "snkins/vs/regionblit.h"
#include "tests/snkins/vs/skinrig.h"

namespace {

QImage picture(bool seeThrough)
{
    QImage img(120, 140, seeThrough ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const int a = seeThrough ? (x * 7 + y * 3) % 256 : 255;
            img.setPixel(x, y, qPremultiply(qRgba((x * 5) % 256, (y * 3) % 256, (x + y) % 256, a)));
        }
    return img;
}

QImage canvas()
{
    QImage c(200, 200, QImage::Format_RGB32);
    c.fill(QColor(40, 90, 160));
    return c;
}

}  // namespace

TEST(RegionBlit, EachPieceGivesThePixelsOfTheWholeRegionClip)
{
    ensureApp();  // pixmaps
    const QRegion holed = QRegion(0, 0, 120, 140).subtracted(QRegion(30, 40, 50, 20));
    const QRegion pieces = QRegion(0, 0, 40, 30).united(QRegion(60, 50, 70, 100)).united(QRegion(10, 120, 190, 10));
    const QRegion outside = QRegion(100, 100, 100, 100).subtracted(QRegion(150, 150, 10, 10));
    const QRegion round(0, 0, 150, 130, QRegion::Ellipse);
    QRegion comb;  // a band of more rectangles than one draw takes
    for (int x = 0; x < 200; x += 2) comb += QRect(x, 20, 1, 90);
    for (bool widget : {true, false})
        for (bool seeThrough : {false, true})
            for (const QPoint at : {QPoint(0, 0), QPoint(5, 7)})
                for (const QRegion& region : {QRegion(0, 0, 120, 140), holed, pieces, outside, round, comb, QRegion()})
                    for (bool pixmap : {false, true}) {
                        const QImage pic = picture(seeThrough);
                        QImage expected = canvas(), ours = canvas();
                        // in a widget's paint event the region is the painter's system clip
                        if (widget) {
                            expected.paintEngine()->setSystemClip(region);
                            ours.paintEngine()->setSystemClip(region);
                        }
                        if (!region.isEmpty()) {
                            QPainter p(&expected);
                            if (!widget) p.setClipRegion(region);
                            if (pixmap)
                                p.drawPixmap(at, QPixmap::fromImage(pic));
                            else
                                p.drawImage(at, pic);
                        }
                        {
                            QPainter p(&ours);
                            if (pixmap)
                                drawPixmapByRects(p, region, at, QPixmap::fromImage(pic));
                            else
                                drawImageByRects(p, region, at, pic);
                            EXPECT_FALSE(p.hasClipping());
                        }
                        EXPECT_EQ(ours, expected) << "widget " << widget << ", see-through " << seeThrough << ", at "
                                                  << at.x() << "," << at.y() << ", " << region.rectCount()
                                                  << " rectangles, pixmap " << pixmap;
                    }
}

// A clip the caller set stays what limits the picture.
TEST(RegionBlit, TheCallersClipStillHolds)
{
    const QImage pic = picture(false);
    const QRegion holed = QRegion(0, 0, 120, 140).subtracted(QRegion(30, 40, 50, 20));
    QImage expected = canvas(), ours = canvas();
    {
        QPainter p(&expected);
        p.setClipRect(QRect(10, 10, 60, 60));
        p.setClipRegion(holed, Qt::IntersectClip);
        p.drawImage(0, 0, pic);
    }
    {
        QPainter p(&ours);
        p.setClipRect(QRect(10, 10, 60, 60));
        p.setClipRegion(holed, Qt::IntersectClip);
        drawImageByRects(p, holed, QPoint(0, 0), pic);
    }
    EXPECT_EQ(ours, expected);
}
