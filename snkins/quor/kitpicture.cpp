/*
 * Decodes each kit bitmap once into a mutex-guarded cache, reads a picture's bottom-left pixel,
 * and stretches a glyph sideways while keeping its six-column ends as drawn.
 */
#include "snkins/quor/kitpicture.h"

#include <QByteArray>
#include <QHash>
#include <QPainter>
#include <QString>

#include <mutex>

QImage kitPicture(const char* name)
{
    // every control of a kind shows the same pictures: each is decoded once, the copies share it
    static std::mutex m;
    static QHash<QByteArray, QImage> decoded;
    const QByteArray key(name);
    std::lock_guard<std::mutex> l(m);
    if (const auto it = decoded.constFind(key); it != decoded.constEnd()) return *it;
    QImage img(QStringLiteral(":/kit/") + QString::fromLatin1(name), "BMP");
    if (!img.isNull()) img = img.convertToFormat(QImage::Format_RGB32);
    // A name that fails to decode is cached too, as a null image.
    decoded.insert(key, img);
    return img;
}

QRgb bottomLeftColour(const QImage& img)
{
    if (img.isNull()) return qRgb(0, 0, 0);
    return img.pixel(0, img.height() - 1);
}

QImage widened(const QImage& glyph, int width)
{
    constexpr int end = 6;
    // Example: a 20-wide glyph widened to 50 keeps columns 0–5 and 14–19 as drawn and stretches
    // its 8 middle columns to 38.
    if (glyph.isNull() || width <= glyph.width() || glyph.width() <= 2 * end) return glyph;
    const int h = glyph.height();
    QImage out(width, h, glyph.format());
    out.fill(Qt::black);
    QPainter p(&out);
    // Source copies pixels, alpha included, instead of blending them over the black fill.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QRect(0, 0, end, h), glyph, QRect(0, 0, end, h));
    p.drawImage(QRect(end, 0, width - 2 * end, h), glyph, QRect(end, 0, glyph.width() - 2 * end, h));
    p.drawImage(QRect(width - end, 0, end, h), glyph, QRect(glyph.width() - end, 0, end, h));
    return out;
}
