/*
 * Shared arithmetic and drawing helpers for the kit: percent math and rounding kept inside the int
 * range, colour packing and system-colour lookup, band gradients, glyph-and-caption layout,
 * bevelled frames, tiled and keyed bitmaps, and a delimiter splitter. Colours travel as packed
 * TColor values and are resolved through Color2RGB before drawing, so system colours follow the
 * application palette at the moment of drawing. DrawGradient unpacks the resolved end colours into
 * start channels and deltas, then hands them to the horizontal or vertical band painter, which
 * repacks each band through ERGB. No routine keeps state between calls.
 */
#include "snkins/vr/vrfunctions.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <algorithm>
#include <cmath>
#include <limits>

#include "snkins/colorref.h"
#include "snkins/vs/screenpicture.h"

namespace {

// Brings a 64-bit result back into int; values past the range stick at the int minimum or maximum
// instead of wrapping.
int saturate(int64_t v)
{
    return int(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// P × T fits in 64 bits for every pair of ints; wider arguments are cut to the int range first.
int64_t toInt(int64_t v) { return std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()); }

}  // namespace

// Both operands are cut to int first, so the product fits in 64 bits; the division truncates
// toward zero, e.g. P 50 and T 7 give 350 / 100 = 3.
int SolveForX(int64_t P, int64_t T) { return saturate(toInt(P) * toInt(T) / 100); }

int SolveForY(int64_t V, int64_t T)
{
    if (T == 0) return 0;
    // V 3 and T 7 give 300 / 7 = 42; with T 1 and V at the int maximum the quotient leaves the int
    // range and is saturated.
    return saturate(toInt(V) * 100 / toInt(T));
}

int64_t RoundHalfEven(int64_t num, int64_t den)
{
    if (den == 0) return 0;
    // Moving a negative divisor's sign to the numerator leaves the floor step below only one sign
    // to handle.
    if (den < 0) {
        num = -num;
        den = -den;
    }
    int64_t q = num / den, r = num % den;
    if (r < 0) {  // floor division
        --q;
        r += den;
    }
    const int64_t twice = 2 * r;
    // Example: 7 / 2 gives q 3 and r 1, twice equals den and q is odd, so 4; 5 / 2 stays 2; -5 / 2
    // floors to q -3 with r 1 and rounds to -2.
    if (twice > den || (twice == den && (q & 1))) ++q;
    return q;
}

int CorrectColor(double c)
{
    if (std::isnan(c)) return 0;
    // nearbyint follows the current rounding mode; under the default mode 2.5 gives 2 and 3.5
    // gives 4.
    const double r = std::nearbyint(c);
    return r < 0 ? 0 : r > 255 ? 255 : int(r);
}

TColor ERGB(double red, double green, double blue)
{
    return TColor(CorrectColor(red)) | (TColor(CorrectColor(green)) << 8) | (TColor(CorrectColor(blue)) << 16);
}

TColor Color2RGB(TColor c)
{
    // Plain RGB values pass through unchanged; only values with the system-colour flag read the
    // palette, fetched again on each call.
    if (!(c & clSystemColor)) return c;
    const QPalette pal = QGuiApplication::palette();
    QPalette::ColorGroup group = QPalette::Active;
    QPalette::ColorRole role = QPalette::Window;
    // The low byte picks a palette role; codes not listed fall back to Window in the Active group,
    // and 17 is the only code read from the Disabled group.
    switch (c & 0xFF) {
    case 5: role = QPalette::Base; break;
    case 6: role = QPalette::Shadow; break;
    case 7: role = QPalette::WindowText; break;
    case 8: role = QPalette::Text; break;
    case 9: role = QPalette::HighlightedText; break;
    case 2:
    case 13: role = QPalette::Highlight; break;
    case 14: role = QPalette::HighlightedText; break;
    case 15: role = QPalette::Button; break;
    case 16: role = QPalette::Dark; break;
    case 17:
        group = QPalette::Disabled;
        role = QPalette::Text;
        break;
    case 18: role = QPalette::ButtonText; break;
    case 20: role = QPalette::Light; break;
    case 21: role = QPalette::Shadow; break;
    case 22: role = QPalette::Midlight; break;
    case 23: role = QPalette::ToolTipText; break;
    case 24: role = QPalette::ToolTipBase; break;
    default: break;
    }
    return colorToRef(pal.color(group, role));
}

QColor VrColor(TColor c) { return colorFromRef(Color2RGB(c)); }

void DrawGradientHorizontal(QPainter& canvas, const QRect& rect, double r, double g, double b, int Band,
                            double dr, double dg, double db)
{
    // A Band below 1 would keep the loop from advancing.
    Band = std::max(Band, 1);
    const int W = std::max(1, rect.width()), H = std::max(1, rect.height());
    // The loop runs while x ≤ W: with W 100, Band 10 and red going from 0 to 200, eleven columns
    // get red 0, 20, …, 200, and the last starts at x 100, just outside the rectangle.
    for (int x = 0; x <= W; x += Band) {
        canvas.fillRect(QRect(rect.left() + x, rect.top(), Band, H), colorFromRef(ERGB(r, g, b)));
        // Each step adds delta / W × Band, so after W / Band steps the channel reaches its end
        // value; ERGB rounds and clamps the running value.
        r += dr / W * Band;
        g += dg / W * Band;
        b += db / W * Band;
    }
}

void DrawGradientVertical(QPainter& canvas, const QRect& rect, double r, double g, double b, int Band,
                          double dr, double dg, double db)
{
    Band = std::max(Band, 1);
    const int W = std::max(1, rect.width()), H = std::max(1, rect.height());
    // The same stepping as the horizontal version, by rows over H.
    for (int y = 0; y <= H; y += Band) {
        canvas.fillRect(QRect(rect.left(), rect.top() + y, W, Band), colorFromRef(ERGB(r, g, b)));
        r += dr / H * Band;
        g += dg / H * Band;
        b += db / H * Band;
    }
}

void DrawGradient(QPainter& canvas, const QRect& rect, TColor StartColor, TColor EndColor, int Orientation,
                  int Band)
{
    const TColor s = Color2RGB(StartColor), e = Color2RGB(EndColor);
    // Channels are unpacked only after resolving, so a system colour blends as its current palette
    // value.
    const double r = s & 0xFF, g = (s >> 8) & 0xFF, b = (s >> 16) & 0xFF;
    const double dr = double(e & 0xFF) - r, dg = double((e >> 8) & 0xFF) - g, db = double((e >> 16) & 0xFF) - b;
    if (Orientation == 1)
        DrawGradientHorizontal(canvas, rect, r, g, b, Band, dr, dg, db);
    else if (Orientation == 0)
        DrawGradientVertical(canvas, rect, r, g, b, Band, dr, dg, db);
}

void CalcImageTextLayout(const QFont& font, const QRect& client, const QPoint& offset, const QString& caption,
                         int Layout, int Margin, int Spacing, const QSize& glyphSize, QPoint& GlyphPos,
                         QRect& TextBounds)
{
    const QSize clientSize = client.size();
    QSize textSize(0, 0);
    if (!caption.isEmpty()) {
        const QFontMetrics fm(font);
        textSize = QSize(fm.horizontalAdvance(caption), fm.height());
    }
    QPoint textPos;
    // Layouts 1 and 2 put glyph and text side by side, so both are centred on y and spread along
    // x; the other layouts centre on x and spread along y.
    const bool sideways = Layout == 1 || Layout == 2;
    if (sideways) {
        GlyphPos.setY((clientSize.height() - glyphSize.height() + 1) / 2);
        textPos.setY((clientSize.height() - textSize.height() + 1) / 2);
    } else {
        GlyphPos.setX((clientSize.width() - glyphSize.width() + 1) / 2);
        textPos.setX((clientSize.width() - textSize.width() + 1) / 2);
    }
    // With no glyph or no text, there is no gap to keep between them.
    if (textSize.width() == 0 || glyphSize.width() == 0) Spacing = 0;

    const int size = sideways ? clientSize.width() : clientSize.height();
    const int glyph = sideways ? glyphSize.width() : glyphSize.height();
    const int text = sideways ? textSize.width() : textSize.height();
    // With both -1: size 100, glyph 16 and text 40 leave 44 free, which is shared as margin 14 and
    // spacing 14.
    if (Margin == -1) {
        if (Spacing == -1) {
            Spacing = (size - glyph - text) / 3;
            Margin = Spacing;
        } else {
            Margin = (size - (glyph + Spacing + text) + 1) / 2;
        }
    } else if (Spacing == -1) {
        Spacing = (size - Margin - glyph - text) / 2;
    }

    // Layouts 1 and 3 measure from the left or top edge, and 2 and 4 measure from the right or
    // bottom edge.
    switch (Layout) {
    case 1:
        GlyphPos.setX(Margin);
        textPos.setX(GlyphPos.x() + glyphSize.width() + Spacing);
        break;
    case 2:
        GlyphPos.setX(clientSize.width() - Margin - glyphSize.width());
        textPos.setX(GlyphPos.x() - Spacing - textSize.width());
        break;
    case 3:
        GlyphPos.setY(Margin);
        textPos.setY(GlyphPos.y() + glyphSize.height() + Spacing);
        break;
    case 4:
        GlyphPos.setY(clientSize.height() - Margin - glyphSize.height());
        textPos.setY(GlyphPos.y() - Spacing - textSize.height());
        break;
    default: break;
    }
    GlyphPos += client.topLeft() + offset;
    // the horizontal offset moves the text on both axes; every caller passes a zero offset
    TextBounds = QRect(textPos + client.topLeft() + QPoint(offset.x(), offset.x()), textSize);
}

void DrawFrame3D(QPainter& canvas, QRect& rect, TColor TopColor, TColor BottomColor, int Width)
{
    const QColor top = VrColor(TopColor), bottom = VrColor(BottomColor);
    // Each pass draws one ring and shrinks rect by a pixel on each side, so the caller gets the
    // inner rectangle back.
    for (; Width > 0; --Width) {
        const int l = rect.left(), t = rect.top(), r = rect.right(), b = rect.bottom();
        // The bottom colour fills the whole right column and bottom row, taking the top-right and
        // bottom-left corners; an emptied rect still shrinks.
        if (r >= l && b >= t) {
            canvas.fillRect(QRect(l, t, 1, b - t), top);       // left edge, bottom corner excluded
            canvas.fillRect(QRect(l, t, r - l, 1), top);       // top edge, right corner excluded
            canvas.fillRect(QRect(r, t, 1, b - t + 1), bottom);
            canvas.fillRect(QRect(l, b, r - l + 1, 1), bottom);
        }
        rect.adjust(1, 1, -1, -1);
    }
}

void DrawTiledBitmap(QPainter& canvas, const QRect& rect, const QImage& bitmap)
{
    // A null image has zero size, so the loop steps would never advance.
    if (bitmap.isNull()) return;
    for (int y = rect.top(); y <= rect.bottom(); y += bitmap.height())
        for (int x = rect.left(); x <= rect.right(); x += bitmap.width()) canvas.drawImage(x, y, bitmap);
}

void DrawBitmap(QPainter& canvas, const QRect& dest, const QImage& bitmap, TColor TransColor, bool Transparent,
                const QRect& src)
{
    if (bitmap.isNull()) return;
    // Without transparency the whole bitmap is stretched into dest, and src is not used.
    if (!Transparent) {
        drawPicturePart(canvas, dest, bitmap, bitmap.rect());
        return;
    }
    // the picture's pixels at the canvas's (its twin's where it has one), the key left out there
    const ScreenPart part = screenPart(bitmap, src, paintRatio(canvas));
    // Nothing is drawn when the picked part comes back empty.
    if (!part.image.isNull())
        canvas.drawImage(QRectF(dest), KeyedImage(part.image, VrColor(TransColor).rgb(), part.rect));
}

QString GetStrParam(QString& text, QChar Delimiter)
{
    const qsizetype at = text.indexOf(Delimiter);
    if (at < 0) {
        QString all = text;
        text.clear();
        return all;
    }
    QString head = text.left(at);
    text.remove(0, at + 1);
    return head;
}
