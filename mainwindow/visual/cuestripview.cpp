/*
 * Draws cue flags into the widget's picture. Marks are converted to 32-bit RGB once, and each text
 * is rendered once into a black image cached under its colour and text. put() copies either kind
 * into the picture row by row, clipped to the picture's bounds. Clear() skips refilling when
 * nothing was drawn since the last clear and the picture kept its size.
 */
#include "mainwindow/visual/cuestripview.h"

#include <algorithm>

#include <QFontMetrics>
#include <QPainter>

#include "snkins/colorref.h"

CueStripView::CueStripView(QWidget* parent) : PictureWidget(parent)
{
    font_ = QFont(QStringLiteral("DejaVu Sans Condensed"));
    font_.setBold(true);
    font_.setPixelSize(9);  // 7 points on a 96-dpi screen
}

void CueStripView::SetMarks(const QImage& cue, const QImage& loopCue)
{
    cue_ = cue.convertToFormat(QImage::Format_RGB32);
    loopCue_ = loopCue.convertToFormat(QImage::Format_RGB32);
}

void CueStripView::Clear()
{
    // a strip with nothing on it stays as it is: the step clears it every frame
    if (blank_ && Picture().size() == drawnSize()) return;
    picture().fill(Qt::black);
    blank_ = true;
    update();
}

void CueStripView::put(const QImage& src, int x, int y, bool lighten)
{
    QImage& dst = picture();
    blank_ = false;
    // Clipping: a 10-pixel-wide mark at x = -3 on a 100-pixel-wide picture gives x0 = 0 and x1 =
    // 7, so seven columns are copied, starting at source column 3.
    const int x0 = std::max(x, 0), x1 = std::min(x + src.width(), dst.width());
    const int y0 = std::max(y, 0), y1 = std::min(y + src.height(), dst.height());
    for (int row = y0; row < y1; ++row) {
        // row - y is the source row, and the offset x0 - x skips the source columns clipped off on
        // the left.
        const QRgb* in = reinterpret_cast<const QRgb*>(src.constScanLine(row - y)) + (x0 - x);
        QRgb* out = reinterpret_cast<QRgb*>(dst.scanLine(row)) + x0;
        for (int i = 0; i < x1 - x0; ++i) {
            const QRgb a = in[i], b = out[i];
            // Lighten takes the brighter of each channel, so the black around a text leaves the
            // pixels beneath it untouched; an opaque copy (the marks) overwrites them.
            out[i] = lighten ? qRgb(std::max(qRed(a), qRed(b)), std::max(qGreen(a), qGreen(b)),
                                    std::max(qBlue(a), qBlue(b)))
                             : a;
        }
    }
    update();
}

void CueStripView::DrawMark(int x, int y, bool loop)
{
    const QImage& mark = loop ? loopCue_ : cue_;
    if (!mark.isNull()) put(mark, x, y, false);
}

void CueStripView::DrawText(int x, int y, const QString& text, TColor color)
{
    // The colour number leads the key, so the same text in two colours gets two cached images.
    const QString key = QString::number(color) + QLatin1Char(' ') + text;
    auto it = texts_.constFind(key);
    if (it == texts_.constEnd()) {
        const QFontMetrics m(font_);
        // The image is two pixels wider than the text's advance, and at least one pixel wide, so
        // an empty text still gives a valid image.
        QImage img(std::max(m.horizontalAdvance(text) + 2, 1), m.height(), QImage::Format_RGB32);
        img.fill(Qt::black);
        QPainter p(&img);
        p.setFont(font_);
        p.setPen(colorFromRef(color));
        p.drawText(img.rect(), Qt::AlignLeft | Qt::AlignTop, text);
        p.end();
        it = texts_.insert(key, img);
    }
    put(*it, x, y, true);
}
