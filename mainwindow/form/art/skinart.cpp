// The main window's artwork, drawn from its form data (mainwindow/form/tform1.skn):
//   tform1.vsf          the skin graphics pack: every graphic of a "Graphic <name>" section,
//                       the background "fondo.bmp" among them
//   VrBitmapList1.vrb   the bitmap list stream: the knob strips and the effect switches' glyphs
//   form/<name>         the form's pictures (waveform backgrounds, meter faces, the platter...)
//   tform1.skn          the form data itself, for the program
//   captions.tsv        every caption drawn: graphic, cell, text, inked height, colours
// The pack and the list are written by the skin engine's and the kit's own writers.
#include <QBuffer>
#include <QFile>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <cmath>

#include "mainwindow/form/formdata.h"
#include "mainwindow/form/formlook.h"
#include "snkins/art/artgen.h"
#include "snkins/art/palette.h"
#include "snkins/vr/bitmapliststream.h"
#include "snkins/vs/skinerror.h"
#include "snkins/vs/tvsgraphics.h"

namespace {

// The key colour. Button and thumb canvases start filled with it, and keyOutside and the corner
// cut set pixels to exactly this value, never to a blend with it.
const QColor kKey(0xFF, 0x00, 0xFF);
// The fill for backgrounds, images, knob strips and the placeholder entries of the bitmap list.
const QColor kWindow(0x21, 0x21, 0x21);

// Carries the art context together with the captions table. drawButton appends one row for each
// cell it captions, and drawSkin saves the table last, header row included.
struct Sink {
    ArtContext& ctx;
    QByteArray captions;  // captions.tsv
};

// RGB32 has no alpha channel, so transparency can only be expressed through the key colour. Every
// pixel starts filled, so nothing is left undefined.
QImage canvas(int w, int h, const QColor& fill)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(fill);
    return img;
}

// Pixels outside `shape` become the key colour exactly; inside, the picture stays. The shape is
// tested at pixel centres, so edges are hard and no pixel is almost-fuchsia.
void keyOutside(QImage& img, const QPainterPath& shape, const QRect& area, const QColor& key = kKey)
{
    // Every pixel of `area` is tested, so `area` must lie inside `img`; callers pass one cell's
    // rect. Example: a 20 x 20 cell with radius 3 has its corner pixel centred at (0.5, 0.5),
    // about 3.54 from the arc centre (3, 3), so it is keyed; (1.5, 0.5) is 2.92 away and keeps its
    // colour.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (!shape.contains(QPointF(x + 0.5, y + 0.5))) img.setPixelColor(x, y, key);
}

// The same radius is used in x and y, in pixels.
QPainterPath roundRect(const QRectF& r, double radius)
{
    QPainterPath p;
    p.addRoundedRect(r, radius, radius);
    return p;
}

// ---- symbols, drawn in `c` inside `r`
void drawSymbol(QPainter& p, const QString& sym, const QRectF& r, const QColor& c, bool lit)
{
    // save and restore around the symbol keep the caller's pen, brush and hints intact; drawButton
    // goes on painting and keying after this returns.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // s is the smaller side of r, so each symbol stays square inside a non-square cell. The stroke
    // lw is at least 1.5 pixels; for example s = 14 gives lw = 2.
    const double s = std::min(r.width(), r.height());
    const QPointF m = r.center();
    const double lw = std::max(1.5, s / 7.0);
    QPen pen(c, lw, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    if (sym == QLatin1String("play")) {
        // A triangle pointing right, with a = 0.42s: its base is 0.55a left of centre and its apex
        // 0.75a right of it.
        const double a = s * 0.42;
        QPolygonF t{QPointF(m.x() - a * 0.55, m.y() - a * 0.7), QPointF(m.x() - a * 0.55, m.y() + a * 0.7),
                    QPointF(m.x() + a * 0.75, m.y())};
        p.drawPolygon(t);
    } else if (sym == QLatin1String("pause")) {
        // Two bars w wide and h tall, spanning -1.6w to -0.6w and 0.6w to 1.6w around the centre,
        // leaving a 1.2w gap.
        const double h = s * 0.56, w = s * 0.16;
        p.drawRect(QRectF(m.x() - w * 1.6, m.y() - h / 2, w, h));
        p.drawRect(QRectF(m.x() + w * 0.6, m.y() - h / 2, w, h));
    } else if (sym == QLatin1String("minus") || sym == QLatin1String("plus")) {
        // Antialiasing is off and every coordinate is rounded so the bars land on whole pixels. a
        // is half the bar length (at least 2) and t the thickness (at least 1). For s = 16, a is
        // 4.8, t is 2 and the bar comes out 10 pixels long.
        const double a = std::max(2.0, s * 0.3), t = std::max(1.0, std::round(s / 8.0));
        p.setRenderHint(QPainter::Antialiasing, false);
        p.drawRect(QRectF(std::round(m.x() - a), std::round(m.y() - t / 2), std::round(2 * a), t));
        if (sym == QLatin1String("plus"))
            p.drawRect(QRectF(std::round(m.x() - t / 2), std::round(m.y() - a), t, std::round(2 * a)));
    } else if (sym == QLatin1String("cross") || sym == QLatin1String("close")) {
        // Two diagonals drawn with the flat-capped pen, each reaching 0.24s from the centre along
        // both axes.
        const double a = s * 0.24;
        p.setPen(pen);
        p.drawLine(QPointF(m.x() - a, m.y() - a), QPointF(m.x() + a, m.y() + a));
        p.drawLine(QPointF(m.x() - a, m.y() + a), QPointF(m.x() + a, m.y() - a));
    } else if (sym == QLatin1String("led")) {
        // A lit lamp gets a translucent halo 1.5 pixels wider than itself. The lamp is bright or
        // dim red, and its white highlight up-left is more opaque when lit.
        const double a = s * 0.34;
        const QColor lamp = lit ? QColor(0xFF, 0x20, 0x20) : QColor(0x80, 0x10, 0x10);
        if (lit) {
            p.setBrush(QColor(0xFF, 0x60, 0x60, 90));
            p.drawEllipse(m, a + 1.5, a + 1.5);
        }
        p.setBrush(lamp);
        p.drawEllipse(m, a, a);
        p.setBrush(QColor(255, 255, 255, lit ? 200 : 70));
        p.drawEllipse(QPointF(m.x() - a * 0.35, m.y() - a * 0.35), a * 0.28, a * 0.28);
    } else if (sym == QLatin1String("reloop")) {
        // Qt's angles are in sixteenths of a degree, counter-clockwise from 3 o'clock. The arc
        // runs from 60 to 350 degrees, leaving a gap at the upper right, and the arrow head sits
        // at the arc's 60-degree end (`tip`, with y negated because screen y grows downward).
        const double a = s * 0.3;
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(m.x() - a, m.y() - a, 2 * a, 2 * a), 60 * 16, 290 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        const QPointF tip(m.x() + a * std::cos(qDegreesToRadians(60.0)), m.y() - a * std::sin(qDegreesToRadians(60.0)));
        p.drawPolygon(QPolygonF{tip + QPointF(-lw * 2.2, -lw * 0.6), tip + QPointF(lw * 0.8, -lw * 1.9),
                                tip + QPointF(lw * 0.6, lw * 1.4)});
    } else if (sym == QLatin1String("headphones")) {
        // The band is the upper half circle (0 to 180 degrees), and the two ear cups hang from its
        // ends.
        const double a = s * 0.36;
        p.setPen(QPen(c, std::max(1.2, lw * 0.8)));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(m.x() - a, m.y() - a, 2 * a, 2 * a), 0, 180 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRoundedRect(QRectF(m.x() - a - lw * 0.4, m.y() - a * 0.1, lw * 1.6, a * 0.95), 1, 1);
        p.drawRoundedRect(QRectF(m.x() + a - lw * 1.2, m.y() - a * 0.1, lw * 1.6, a * 0.95), 1, 1);
    } else if (sym == QLatin1String("rec")) {
        // When lit the dot is near-black; otherwise it is red.
        p.setBrush(lit ? QColor(0x11, 0x11, 0x11) : QColor(0xFF, 0x30, 0x30));
        p.drawEllipse(m, s * 0.22, s * 0.22);
    } else if (sym == QLatin1String("download") || sym == QLatin1String("load")) {
        // A stem, a downward arrow head below it and a base bar under the head.
        const double a = s * 0.3;
        p.drawRect(QRectF(m.x() - lw / 2, m.y() - a, lw, a));
        p.drawPolygon(QPolygonF{QPointF(m.x() - a * 0.8, m.y() - a * 0.1), QPointF(m.x() + a * 0.8, m.y() - a * 0.1),
                                QPointF(m.x(), m.y() + a * 0.7)});
        p.drawRect(QRectF(m.x() - a, m.y() + a * 0.85, 2 * a, std::max(1.0, lw * 0.7)));
    } else if (sym == QLatin1String("sync")) {
        // two arrows one above the other, pointing at each other's start: the tempos meet
        const double a = s * 0.34, t = std::max(1.0, std::round(lw * 0.7));
        // The shafts are drawn aliased on whole pixels and each head antialiased, with the hint
        // switched around the head.
        p.setRenderHint(QPainter::Antialiasing, false);
        for (int side : {-1, 1}) {
            const double y = std::round(m.y() + side * a * 0.55);
            const double dir = -side;  // upper arrow to the right, lower to the left
            // The shaft spans 2.4a around the centre. The head's tip is 1.5a out on the `dir` side
            // and its base 0.7a back from the tip, so the head overlaps the shaft's end from 0.8a
            // to 1.2a.
            p.drawRect(QRectF(std::round(m.x() - a * 1.2), y - std::floor(t / 2), std::round(a * 2.4), t));
            const double tip = m.x() + dir * a * 1.5;
            p.setRenderHint(QPainter::Antialiasing, true);
            p.drawPolygon(QPolygonF{QPointF(tip, y + 0.5 - std::floor(t / 2) + t / 2.0),
                                    QPointF(tip - dir * a * 0.7, y - a * 0.45),
                                    QPointF(tip - dir * a * 0.7, y + a * 0.45 + t)});
            p.setRenderHint(QPainter::Antialiasing, false);
        }
    } else if (sym == QLatin1String("minimise")) {
        // One bar below the centre, 0.56s wide and at least 1.5 pixels thick.
        p.drawRect(QRectF(m.x() - s * 0.28, m.y() + s * 0.18, s * 0.56, std::max(1.5, lw)));
    } else if (sym == QLatin1String("widen") || sym == QLatin1String("narrow")) {
        // widen puts the arrow tips 1.9a out from the centre, pointing outward; narrow puts them
        // 0.4a out, pointing inward. Each head is 1.3a long and 2a tall.
        const double a = s * 0.22;
        const bool out = sym == QLatin1String("widen");
        for (int side : {-1, 1}) {
            const double x = m.x() + side * (out ? a * 1.9 : a * 0.4);
            const double dir = out ? side : -side;
            p.drawPolygon(QPolygonF{QPointF(x, m.y()), QPointF(x - dir * a * 1.3, m.y() - a),
                                    QPointF(x - dir * a * 1.3, m.y() + a)});
        }
    }
    // A name that matches none of the branches draws nothing and reports no error.
    p.restore();
}

// ---- captions
struct Fit {
    // The chosen font, the height of the caption's tight ink box in that font, and whether it fits
    // at all. With ok false, drawButton falls back to the symbol or fails.
    QFont font;
    int inked = 0;
    bool ok = false;
};

Fit fitCaption(ArtContext& ctx, const QString& text, int room, int height, int startSize)
{
    // the largest size that fits; failing that, the smallest size whose letters are tall
    // enough, narrowed down to three quarters of its width
    int smallest = 0;
    // Sizes step down one pixel at a time from startSize to 9. A size is skipped when its ink is
    // shorter than formlook::kMinCaptionHeight or taller than height - 2, which leaves a pixel
    // each side. The first size whose ink width fits `room` wins, and `smallest` ends as the last
    // height-valid size, since the loop keeps overwriting it on the way down.
    for (int px = startSize; px >= 9; --px) {
        Fit f;
        f.font = ctx.font(px);
        const QFontMetrics fm(f.font);
        const QRect ink = fm.tightBoundingRect(text);
        f.inked = ink.height();
        if (f.inked < formlook::kMinCaptionHeight || f.inked > height - 2) continue;
        smallest = px;
        if (ink.width() <= room) {
            f.ok = true;
            return f;
        }
    }
    // No size had a usable height, so there is nothing to narrow.
    if (!smallest) return Fit{};
    // At that smallest size the stretch tries 95, 90, 85, 80 and 75 percent. The ink height is
    // checked again against the minimum but not against height - 2.
    for (int stretch = 95; stretch >= 75; stretch -= 5) {
        Fit f;
        f.font = ctx.font(smallest);
        f.font.setStretch(stretch);
        const QFontMetrics fm(f.font);
        const QRect ink = fm.tightBoundingRect(text);
        f.inked = ink.height();
        if (ink.width() <= room && f.inked >= formlook::kMinCaptionHeight) {
            f.ok = true;
            return f;
        }
    }
    // A default Fit has ok false, so the caller treats the caption as not fitting.
    return Fit{};
}

void drawCaption(QPainter& p, const Fit& f, const QString& text, const QRectF& r, const QColor& c, bool vertical)
{
    // The tight ink box is centred, not the font's line box: subtracting ink.left() and ink.top()
    // cancels side bearings and ascent. Example: ink at left 1 and width 20, in a cell centred at
    // x 30, gives a pen x of 19, so the ink covers 20 to 40.
    p.save();
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setFont(f.font);
    p.setPen(c);
    const QFontMetrics fm(f.font);
    const QRect ink = fm.tightBoundingRect(text);
    // The text is rotated -90 degrees about the cell centre, so it reads bottom to top, and
    // positions are taken relative to that centre.
    if (vertical) {
        p.translate(r.center());
        p.rotate(-90);
        p.drawText(QPointF(-ink.width() / 2.0 - ink.left(), -ink.top() - ink.height() / 2.0), text);
    } else {
        // Only y is rounded, so the baseline falls on a whole pixel row.
        const QPointF at(r.center().x() - ink.width() / 2.0 - ink.left(),
                         std::round(r.center().y() - ink.height() / 2.0 - ink.top()));
        p.drawText(at, text);
    }
    p.restore();
}

// ---- button graphics: five cells side by side
QImage drawButton(Sink& s, const FormData::Graphic& g)
{
    // Five cells of the graphic's cell size sit side by side, each coloured by
    // formlook::buttonCell for its index. Cells 1 and 3 are drawn pressed, cell 1 also with the
    // glow, and cell 2 neither raised nor glowing. The keyed corners finish each cell.
    ArtContext& ctx = s.ctx;
    const int w = g.cell.width(), h = g.cell.height();
    QImage img = canvas(w * 5, h, kKey);
    // The corner radius is 3 when both sides are at least 16 pixels, 2 otherwise.
    const double radius = std::min(w, h) >= 16 ? 3 : 2;
    // With lit "always", every cell except 2 is pressed, and every cell except 2 and 3 gets the
    // glow.
    const bool alwaysLit = g.lit == QLatin1String("always");
    // A symbol-only graphic never gets a caption or a captions row: it has no caption, or its
    // length along the text is below formlook::kMinCaptionWidth.
    const bool symbolOnly = g.caption.isEmpty() || (g.vertical ? h : w) < formlook::kMinCaptionWidth;
    Fit fit;
    if (!symbolOnly) {
        const int along = g.vertical ? h : w, across = g.vertical ? w : h;
        // room leaves one pixel each side under 24 pixels and two each side from 24 up, and the
        // start size is across - 3, capped at 15. Example: a horizontal 40 x 18 cell gets room 36,
        // start size 15 and ink at most 16 tall.
        const int room = along - (along < 24 ? 2 : 4);
        fit = fitCaption(ctx, g.caption, room, across, std::min(15, across - 3));
        // A caption that fits no size is an error only when there is no symbol to draw instead.
        // The null image returned here is never used, because drawSkin checks failed() first.
        if (!fit.ok && g.symbol.isEmpty()) {
            ctx.fail(QStringLiteral("caption \"%1\" does not fit %2 (%3 x %4)").arg(g.caption, g.name).arg(w).arg(h));
            return QImage();
        }
    }
    for (int cell = 0; cell < 5; ++cell) {
        const formlook::Cell col = formlook::buttonCell(g.look, cell, alwaysLit);
        const QRectF r(cell * w, 0, w, h);
        // The shape covers the whole cell, rounded by `radius`, and is used for keying once
        // painting ends.
        QPainterPath shape = roundRect(r.adjusted(0, 0, 0, 0), radius);
        // One painter per cell. It is ended before keyOutside sets pixels directly.
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(Qt::NoPen);
        p.setBrush(col.edge);
        // The edge colour fills the cell, then the fill colour fills it one pixel in, leaving a
        // one-pixel border.
        p.drawRect(r);
        p.setBrush(col.fill);
        p.drawRect(r.adjusted(1, 1, -1, -1));
        // Pressed cells shift their caption or symbol one pixel down (see inner).
        const bool pressed = cell == 1 || cell == 3 || (alwaysLit && cell != 2);
        // Without lit "always", only cells 0 and 4 are drawn raised.
        if (!pressed && cell != 2) {
            // raised: a highlight line on top, a shade to the bottom
            p.setBrush(col.fill.lighter(135));
            p.drawRect(QRectF(r.left() + 1, 1, w - 2, 1));
            QLinearGradient shade(0, 1, 0, h - 1);
            shade.setColorAt(0, QColor(255, 255, 255, 10));
            shade.setColorAt(1, QColor(0, 0, 0, 26));
            p.setBrush(shade);
            p.drawRect(r.adjusted(1, 2, -1, -1));
        } else if (cell == 1 || (alwaysLit && cell != 2 && cell != 3)) {
            // lit: a soft glow inside the cell
            p.setBrush(Qt::NoBrush);
            // Two white rectangles inside the border, at alpha 60 then 35. They are skipped when
            // either side of the cell is 8 pixels or less.
            for (int i = 0; i < 2 && w > 8 && h > 8; ++i) {
                p.setPen(QColor(255, 255, 255, 60 - 25 * i));
                p.drawRect(r.adjusted(1 + i, 1 + i, -2 - i, -2 - i));
            }
            p.setPen(Qt::NoPen);
        }
        // The ring is a white one-pixel rectangle just inside the border.
        if (col.ring) {
            p.setPen(QPen(QColor(0xFF, 0xFF, 0xFF), 1));
            p.setBrush(Qt::NoBrush);
            p.drawRect(r.adjusted(1, 1, -2, -2));
            p.setPen(Qt::NoPen);
        }
        // For pressed cells the top moves two pixels down and the bottom reaches the cell edge, so
        // the content sits one pixel lower than in raised cells.
        const QRectF inner = r.adjusted(1, pressed ? 2 : 1, -1, pressed ? 0 : -1);
        if (fit.ok) {
            drawCaption(p, fit, g.caption, inner, col.text, g.vertical);
            // The row holds the graphic's name, cell index, caption, inked height, and the text
            // and fill colours as #rrggbb.
            s.captions += QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\n")
                              .arg(g.name)
                              .arg(cell)
                              .arg(g.caption)
                              .arg(fit.inked)
                              .arg(col.text.name(), col.fill.name())
                              .toUtf8();
        } else if (!g.symbol.isEmpty()) {
            // The symbol is drawn lit only in cell 1, which changes the led and rec symbols.
            drawSymbol(p, g.symbol, inner.adjusted(1, 1, -1, -1), col.text, cell == 1);
        }
        p.end();
        // Pixels outside the rounded shape take the graphic's backing colour when it names one,
        // the key colour otherwise.
        keyOutside(img, shape, r.toRect(), g.backing.value_or(kKey));
    }
    return img;
}

// ---- slider thumbs: two cells, enabled and disabled
QImage drawThumb(const FormData::Graphic& g)
{
    // Two cells: 0 enabled, 1 disabled, with a darker cap and a greyer line.
    const int w = g.cell.width(), h = g.cell.height();
    QImage img = canvas(w * 2, h, kKey);
    for (int cell = 0; cell < 2; ++cell) {
        const QRectF r(cell * w, 0, w, h);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(Qt::NoPen);
        const QColor cap = cell == 0 ? QColor(0x5A, 0x5A, 0x5A) : QColor(0x36, 0x36, 0x36);
        const QColor line = cell == 0 ? QColor(0xF2, 0xF2, 0xF2) : QColor(0x80, 0x80, 0x80);
        // A ruler thumb is a flat white or grey block, with no outline, no rounding and no keying.
        if (g.style == QLatin1String("ruler")) {
            p.setBrush(cell == 0 ? QColor(0xFF, 0xFF, 0xFF) : QColor(0x80, 0x80, 0x80));
            p.drawRect(r);
            p.end();
            continue;
        }
        // A one-pixel dark outline, then the cap gradient. For "cross" the gradient runs left to
        // right, otherwise top to bottom.
        p.setBrush(QColor(0x11, 0x11, 0x11));
        p.drawRect(r);
        QLinearGradient shade(r.topLeft(), g.style == QLatin1String("cross") ? r.topRight() : r.bottomLeft());
        shade.setColorAt(0, cap.lighter(130));
        shade.setColorAt(0.5, cap);
        shade.setColorAt(1, cap.darker(140));
        p.setBrush(shade);
        p.drawRect(r.adjusted(1, 1, -1, -1));
        p.setBrush(line);
        // cross gets a vertical centre line two pixels wide. Other thumbs get a horizontal line
        // that is two pixels thick from h 12 up, one below. Example: h = 15 puts it at y 6 with
        // height 2.
        if (g.style == QLatin1String("cross")) {
            p.drawRect(QRectF(r.center().x() - 1, 2, 2, h - 4));
        } else {
            p.drawRect(QRectF(r.left() + 2, std::floor(h / 2.0) - (h >= 12 ? 1 : 0), w - 4, h >= 12 ? 2 : 1));
            if (h >= 16) {  // grip lines
                p.setBrush(cap.darker(150));
                for (int dy : {-6, -4, 4, 6}) p.drawRect(QRectF(r.left() + 3, h / 2.0 + dy, w - 6, 1));
            }
        }
        p.end();
        // Corners are keyed only when both sides are at least 6 pixels; smaller thumbs stay
        // square.
        if (w >= 6 && h >= 6) {
            QPainterPath shape = roundRect(r, 2);
            keyOutside(img, shape, r.toRect());
        }
    }
    return img;
}

// ---- images
QImage drawImage(ArtContext& ctx, const FormData::Graphic& g)
{
    // A single cell filled with kWindow. An unknown style fails the context but still returns the
    // image, which drawSkin drops after checking failed().
    const int w = g.cell.width(), h = g.cell.height();
    QImage img = canvas(w, h, kWindow);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    if (g.style == QLatin1String("row")) {
        // the compact deck strip: a bed per deck half and the mixer gap
        p.fillRect(QRect(0, 0, w, h), kWindow);
        p.setPen(QColor(0x3A, 0x3A, 0x3A));
        p.setBrush(QColor(0x1A, 0x1A, 0x1A));
        // The beds are fixed at 36.5 from the top: the left one 514 wide from x 1.5, the right one
        // from 517.5 to w - 1.5. The half-pixel offsets put the one-pixel outline on whole pixels.
        p.drawRoundedRect(QRectF(1.5, 36.5, 514, h - 38), 3, 3);
        p.drawRoundedRect(QRectF(517.5, 36.5, w - 519, h - 38), 3, 3);
        // A dark line along the top edge, a lighter one along the bottom.
        p.setPen(QColor(0x11, 0x11, 0x11));
        p.drawLine(0, 0, w, 0);
        p.setPen(QColor(0x3A, 0x3A, 0x3A));
        p.drawLine(0, h - 1, w, h - 1);
    } else if (g.style == QLatin1String("side")) {
        p.fillRect(QRect(0, 0, w, h), QColor(0x1A, 0x1A, 0x1A));
        p.setPen(QColor(0x3A, 0x3A, 0x3A));
        // A one-pixel line on the right edge, centred on the last column.
        p.drawLine(QPointF(w - 0.5, 0), QPointF(w - 0.5, h));
    } else if (g.style == QLatin1String("hruler") || g.style == QLatin1String("vruler")) {
        const bool hz = g.style == QLatin1String("hruler");
        p.setPen(Qt::NoPen);
        // A groove 4 pixels thick, centred, with seven ticks evenly spaced between 6 and length -
        // 6 near the edge. Example: w = 100 places ticks at 6, 20.7, ... 94.
        p.setBrush(QColor(0x0C, 0x0C, 0x0C));
        if (hz)
            p.drawRoundedRect(QRectF(2, h / 2.0 - 2, w - 4, 4), 2, 2);
        else
            p.drawRoundedRect(QRectF(w / 2.0 - 2, 2, 4, h - 4), 2, 2);
        p.setPen(QColor(0x60, 0x60, 0x60));
        for (int i = 0; i <= 6; ++i) {
            if (hz) {
                const double x = 6 + (w - 12) * i / 6.0;
                p.drawLine(QPointF(x, 1), QPointF(x, 4));
            } else {
                const double y = 6 + (h - 12) * i / 6.0;
                p.drawLine(QPointF(1, y), QPointF(4, y));
            }
        }
    } else if (g.style == QLatin1String("hthumb") || g.style == QLatin1String("vthumb")) {
        // An hthumb gets a vertical centre line, a vthumb a horizontal one.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.fillRect(QRect(0, 0, w, h), QColor(0x11, 0x11, 0x11));
        p.fillRect(QRect(1, 1, w - 2, h - 2), QColor(0x5A, 0x5A, 0x5A));
        if (g.style == QLatin1String("hthumb"))
            p.fillRect(QRect(w / 2 - 1, 2, 2, h - 4), QColor(0xF2, 0xF2, 0xF2));
        else
            p.fillRect(QRect(2, h / 2 - 1, w - 4, 2), QColor(0xF2, 0xF2, 0xF2));
    } else {
        ctx.fail(QStringLiteral("no drawing for the image %1").arg(g.name));
    }
    return img;
}

// ---- the background
void drawTrack(QPainter& p, const FormData::Control& c, const FormData::Graphic* thumb)
{
    // The track is drawn into the background under a TVsSlider; direction 1 means vertical. The
    // thumb's size insets the ticks and slot to the travel of its centre, and a 10 x 10 thumb is
    // assumed when the slider names no graphic.
    const QRect r = c.rect;
    const bool vert = c.direction == 1;
    const int tw = thumb ? thumb->cell.width() : 10, th = thumb ? thumb->cell.height() : 10;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    const QString style = thumb ? thumb->style : QString();
    // A ruler has 17 ticks growing leftward from the right edge and spread down the height,
    // whatever the direction. Every fourth is 0.7 of the width, the others 0.4, and the middle one
    // spans the full width in a bright colour.
    if (style == QLatin1String("ruler")) {
        // a ruler: fine ticks along the length, the middle one long
        p.setPen(QColor(0x70, 0x70, 0x70));
        const int n = 16;
        for (int i = 0; i <= n; ++i) {
            const double y = r.top() + th / 2.0 + (r.height() - th) * i / double(n);
            const double len = i == n / 2 ? r.width() : (i % 4 == 0 ? r.width() * 0.7 : r.width() * 0.4);
            p.setPen(i == n / 2 ? QColor(0xE0, 0xE0, 0xE0) : QColor(0x66, 0x66, 0x66));
            p.drawLine(QPointF(r.right() + 1 - len, y), QPointF(r.right() + 1, y));
        }
        p.restore();
        return;
    }
    // the slot
    p.setPen(Qt::NoPen);
    // The slot is 5 pixels wide and follows the thumb centre's travel, plus two pixels at each
    // end.
    p.setBrush(QColor(0x08, 0x08, 0x08));
    if (vert)
        p.drawRoundedRect(QRectF(r.center().x() - 2, r.top() + th / 2.0 - 2, 5, r.height() - th + 4), 2, 2);
    else
        p.drawRoundedRect(QRectF(r.left() + tw / 2.0 - 2, r.center().y() - 2, r.width() - tw + 4, 5), 2, 2);
    // the scale: ticks beside the slot, the centre one marked
    const bool centreMark = style == QLatin1String("pitch") || style == QLatin1String("cross");
    // cross has 8 steps and the rest 10. Only pitch and cross mark the middle tick, 7 pixels long
    // and 2 wide.
    const int n = style == QLatin1String("cross") ? 8 : 10;
    for (int i = 0; i <= n; ++i) {
        const bool mid = centreMark && i == n / 2;
        p.setPen(QPen(mid ? QColor(0xF0, 0xF0, 0xF0) : QColor(0x6A, 0x6A, 0x6A), mid ? 2 : 1));
        if (vert) {
            const double y = r.top() + th / 2.0 + (r.height() - th) * i / double(n);
            // On vertical tracks every fifth tick is 5 pixels long and the others 3, drawn on both
            // sides and starting one pixel outside the control's rect. Horizontal ticks are 4
            // pixels long apart from the middle one.
            const double len = mid ? 7 : (i % 5 == 0 ? 5 : 3);
            p.drawLine(QPointF(r.left() - 1, y), QPointF(r.left() - 1 + len, y));
            p.drawLine(QPointF(r.right() + 2 - len, y), QPointF(r.right() + 2, y));
        } else {
            const double x = r.left() + tw / 2.0 + (r.width() - tw) * i / double(n);
            const double len = mid ? 7 : 4;
            p.drawLine(QPointF(x, r.top() - 1), QPointF(x, r.top() - 1 + len));
            p.drawLine(QPointF(x, r.bottom() + 2 - len), QPointF(x, r.bottom() + 2));
        }
    }
    p.restore();
}

QImage drawBackground(ArtContext& ctx, const FormData& form, const FormData::Graphic& g)
{
    // Decor is painted first, the tracks and beds the controls imply go on top, and the corners
    // are cut last.
    const int W = g.cell.width(), H = g.cell.height();
    QImage img = canvas(W, H, kWindow);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    // Decor kinds other than bar, frame and text are ignored.
    for (const FormData::Decor& d : form.decor()) {
        if (d.kind == QLatin1String("bar")) {
            QLinearGradient bar(0, d.rect.top(), 0, d.rect.bottom());
            bar.setColorAt(0, QColor(0x30, 0x30, 0x30));
            bar.setColorAt(1, QColor(0x26, 0x26, 0x26));
            p.fillRect(d.rect, bar);
            p.fillRect(QRect(d.rect.left(), d.rect.bottom(), d.rect.width(), 1), QColor(0x11, 0x11, 0x11));
        } else if (d.kind == QLatin1String("frame")) {
            p.setPen(QColor(0x3A, 0x3A, 0x3A));
            p.setBrush(QColor(0x1C, 0x1C, 0x1C));
            p.drawRoundedRect(QRectF(d.rect).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        } else if (d.kind == QLatin1String("text")) {
            // Text takes a light grey for the "secondary" look, the look's accent colour
            // otherwise.
            const QColor c = d.look == QLatin1String("secondary") ? QColor(0xA0, 0xA0, 0xA0) : formlook::accent(d.look);
            QFont f = ctx.font(d.size);
            p.setFont(f);
            p.setPen(c);
            p.drawText(d.rect, (d.align == QLatin1String("left") ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter,
                       d.text);
        }
    }
    // what the controls on the surface imply: slider tracks, beds under the round panels
    for (const FormData::Control& c : form.controls()) {
        // Only controls placed directly on the surface count; controls inside other parents are
        // skipped.
        if (c.parent != form.surfaceName()) continue;
        if (c.cls == QLatin1String("TVsSlider") && c.visible) {
            drawTrack(p, c, form.graphic(c.graphic));
        } else if (c.cls == QLatin1String("TPanel") && !c.round && c.color && c.visible && !c.border) {
            // a frame one pixel outside the panel (no fill: a view may hide the panel); a panel
            // with a frame of its own moves and draws it itself
            p.save();
            p.setRenderHint(QPainter::Antialiasing, false);
            p.setPen(QColor(0x3A, 0x3A, 0x3A));
            p.setBrush(Qt::NoBrush);
            // With an aliased one-pixel pen, Qt's drawRect covers one pixel past the rect's right
            // and bottom, so only the left and top need moving out for the frame to sit outside on
            // all four sides.
            p.drawRect(QRect(c.rect).adjusted(-1, -1, 0, 0));
            p.restore();
        } else if (c.cls == QLatin1String("TPanel") && c.round) {
            // A round panel gets a dark disc 3 pixels larger all round, with a 2-pixel outline.
            const QRectF r = QRectF(c.rect).adjusted(-3, -3, 3, 3);
            p.setPen(QPen(QColor(0x11, 0x11, 0x11), 2));
            p.setBrush(QColor(0x16, 0x16, 0x16));
            p.drawEllipse(r);
        }
    }
    p.end();
    // the rounded top corners of the window (at 1024 the window's right edge is not the
    // background's, so only the background's own corners are cut)
    const int rad = 6;
    // A corner pixel is keyed when its centre lies outside the radius-6 circle centred 6 pixels
    // in. (0,0) lies 7.8 away and (0,3) 6.04, so both are keyed; (2,2) lies 4.9 away and stays.
    // The right corner mirrors the left.
    for (int y = 0; y < rad; ++y)
        for (int x = 0; x < rad; ++x) {
            const double dx = rad - x - 0.5, dy = rad - y - 0.5;
            if (dx * dx + dy * dy > rad * rad) {
                img.setPixelColor(x, y, kKey);
                img.setPixelColor(W - 1 - x, y, kKey);
            }
        }
    return img;
}

// ---- the bitmap list
QImage drawKnobStrip(ArtContext& ctx, const FormData::Bitmap& b)
{
    // Square frames of the cell width sit side by side. Frame f shows the value f / (frames - 1),
    // and a single frame shows 0.
    const int sz = b.cell.width();
    QImage img = canvas(sz * b.frames, sz, kWindow);
    const QColor acc = b.look == QLatin1String("red") ? QColor(0xFF, 0x40, 0x40) : formlook::accent(b.look);
    const double start = 225, sweep = -270;  // degrees, Qt's counter-clockwise from 3 o'clock
    for (int f = 0; f < b.frames; ++f) {
        // Example: with 11 frames, frame 5 has frac 0.5, so a1 = 225 - 135 = 90 degrees and the
        // pointer stands straight up.
        const double frac = b.frames > 1 ? f / double(b.frames - 1) : 0;
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.translate(f * sz, 0);
        const QPointF c(sz / 2.0, sz / 2.0);
        // The arc is drawn 1.5 pixels inside the outer edge, and the cap 4.5 pixels inside it.
        const double R = sz / 2.0 - 0.5, arcR = R - 1.5, capR = R - 4.5;
        // the arc's bed and the value's arc
        p.setPen(QPen(QColor(0x0A, 0x0A, 0x0A), 3, Qt::SolidLine, Qt::FlatCap));
        p.drawArc(QRectF(c.x() - arcR, c.y() - arcR, 2 * arcR, 2 * arcR), int(start * 16), int(sweep * 16));
        // Centre knobs fill from the top (90 degrees) either way; others fill clockwise from 225
        // degrees, lower left. A negative span draws clockwise.
        const double from = b.arc == QLatin1String("centre") ? 0.5 : 0.0;
        const double a0 = start + sweep * from, a1 = start + sweep * frac;
        // No value arc is drawn at the origin: frame 0 for normal knobs, the middle frame for
        // centre knobs.
        if (std::abs(a1 - a0) > 0.01) {
            p.setPen(QPen(acc, 3, Qt::SolidLine, Qt::FlatCap));
            p.drawArc(QRectF(c.x() - arcR, c.y() - arcR, 2 * arcR, 2 * arcR), int(a0 * 16), int((a1 - a0) * 16));
        }
        // the cap
        QRadialGradient cap(c - QPointF(capR * 0.3, capR * 0.4), capR * 1.4);
        cap.setColorAt(0, QColor(0x4C, 0x4C, 0x4C));
        cap.setColorAt(1, QColor(0x22, 0x22, 0x22));
        p.setPen(QPen(QColor(0x0E, 0x0E, 0x0E), 1));
        p.setBrush(cap);
        p.drawEllipse(c, capR, capR);
        // the pointer
        const double ang = qDegreesToRadians(a1);
        // sin is negated because screen y grows downward while the angle counts counter-clockwise.
        const QPointF dir(std::cos(ang), -std::sin(ang));
        p.setPen(QPen(QColor(0xF4, 0xF4, 0xF4), sz >= 30 ? 2.2 : 1.8, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(c + dir * (capR * 0.25), c + dir * (capR - 0.5));
        p.end();
        // outside the knob: the key colour
        QPainterPath shape;
        // The circle is inset by 0.2, so edge pixels whose centres fall inside keep their colour
        // and all others become the key.
        shape.addEllipse(QRectF(f * sz + 0.2, 0.2, sz - 0.4, sz - 0.4));
        keyOutside(img, shape, QRect(f * sz, 0, sz, sz));
    }
    Q_UNUSED(ctx);
    return img;
}

QImage drawSwitchGlyph(const FormData::Bitmap& b)
{
    // A single cell with a one-pixel key margin, a dark outline, then a red (on) or grey (off)
    // field. The knob is w / 2 - 2 wide: for w = 20 it covers x 9 to 16 when on and 3 to 10 when
    // off.
    const int w = b.cell.width(), h = b.cell.height();
    QImage img = canvas(w, h, kKey);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    // Only state 1 is on; every other value draws the off glyph.
    const bool on = b.state == 1;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x11, 0x11, 0x11));
    p.drawRect(QRect(1, 1, w - 2, h - 2));
    p.setBrush(on ? QColor(0xFF, 0x20, 0x20) : QColor(0x30, 0x30, 0x30));
    p.drawRect(QRect(2, 2, w - 4, h - 4));
    // the knob: left when off, right when on
    const int kw = w / 2 - 2;
    p.setBrush(on ? QColor(0xF0, 0xF0, 0xF0) : QColor(0x70, 0x70, 0x70));
    p.drawRect(QRect(on ? w - 3 - kw : 3, 3, kw, h - 6));
    p.end();
    return img;
}

// ---- form pictures
QImage drawPicture(ArtContext& ctx, const QString& name, const QSize& size)
{
    // The drawing is chosen from the name before its first dot. The branches are tested top to
    // bottom and the first match wins, and the canvas starts black.
    const int w = size.width(), h = size.height();
    QImage img = canvas(w, h, QColor(0, 0, 0));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QString base = name.section(QLatin1Char('.'), 0, 0);
    // The deck B accent goes to names ending in '2' or 'b' and to the two named exceptions; every
    // other name gets deck A's.
    const bool deckB = base.endsWith(QLatin1Char('2')) || base.endsWith(QLatin1Char('b')) ||
                       base == QLatin1String("ondaverde") || base == QLatin1String("rderecho");
    const QColor acc = formlook::accent(deckB ? QStringLiteral("B") : QStringLiteral("A"));
    if (base.startsWith(QLatin1String("onda"))) {
        // the wave's colour, brightest at the centre line, since the wave shows it through
        const QColor wave = base == QLatin1String("ondaazul") ? formlook::accent(QStringLiteral("loop")) : acc;
        // A vertical gradient, darkest at the edges and brightest on the middle row.
        QLinearGradient grad(0, 0, 0, h);
        grad.setColorAt(0, wave.darker(190));
        grad.setColorAt(0.5, wave.lighter(110));
        grad.setColorAt(1, wave.darker(190));
        p.fillRect(img.rect(), grad);
    } else if (base.startsWith(QLatin1String("bmpcue"))) {
        p.fillRect(img.rect(), Qt::black);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xFF, 0xFF, 0xFF));
        // A white triangle hanging from the top edge down to 0.6 of the height.
        p.drawPolygon(QPolygonF{QPointF(0, 0), QPointF(w, 0), QPointF(w / 2.0, h * 0.6)});
    } else if (base.startsWith(QLatin1String("imgend"))) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xFF, 0x30, 0x30));
        // A red triangle, with a black bar and a black dot inside it.
        p.drawPolygon(QPolygonF{QPointF(w / 2.0, 0.5), QPointF(w - 0.5, h - 0.5), QPointF(0.5, h - 0.5)});
        p.setBrush(Qt::black);
        p.drawRect(QRectF(w / 2.0 - 1, h * 0.35, 2, h * 0.32));
        p.drawRect(QRectF(w / 2.0 - 1, h * 0.75, 2, 2));
    } else if (base.startsWith(QLatin1String("imgplay")) || base.startsWith(QLatin1String("implay"))) {
        drawSymbol(p, QStringLiteral("play"), QRectF(0, 0, w, h), acc, false);
    } else if (base.startsWith(QLatin1String("vuanalogico"))) {
        // Only the exact names vuanalogicoA and vuanalogicob keep the plate bare; other
        // vuanalogico names show a large A or B.
        const bool needles = base == QLatin1String("vuanalogicoA") || base == QLatin1String("vuanalogicob");
        const QColor face = QColor(0x0C, 0x0C, 0x0C);
        p.fillRect(img.rect(), Qt::black);
        p.setPen(QPen(acc.darker(250), 2));
        p.setBrush(face);
        p.drawEllipse(QRectF(1, 1, w - 2, h - 2));
        // with the needles on, the plate alone: the meter above it draws its scale, needle and texts
        if (!needles) {
            QFont f = ctx.font(22);
            p.setFont(f);
            p.setPen(acc.darker(160));
            p.drawText(img.rect(), Qt::AlignCenter, deckB ? QStringLiteral("B") : QStringLiteral("A"));
        }
    } else if (base == QLatin1String("abajo") || base == QLatin1String("arriba")) {
        p.fillRect(img.rect(), QColor(0x21, 0x21, 0x21));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xA0, 0xA0, 0xA0));
        if (base == QLatin1String("abajo"))
            p.drawPolygon(QPolygonF{QPointF(0, 0), QPointF(w, 0), QPointF(w / 2.0, h)});
        else
            p.drawPolygon(QPolygonF{QPointF(0, h), QPointF(w, h), QPointF(w / 2.0, 0)});
    } else if (base.startsWith(QLatin1String("sem")) || base.startsWith(QLatin1String("sgst"))) {
        // The last character picks the colour: 1 green, 2 yellow, 3 red. toInt gives 0 for a
        // non-digit, which clamps to 1 (green), and digits above 3 clamp to red; index 0 is never
        // used.
        const int n = base.right(1).toInt();
        const QColor dots[4] = {QColor(), QColor(0x20, 0xC0, 0x40), QColor(0xF0, 0xD0, 0x20), QColor(0xFF, 0x30, 0x30)};
        p.fillRect(img.rect(), Qt::black);
        p.setPen(Qt::NoPen);
        p.setBrush(dots[std::clamp(n, 1, 3)]);
        // sgst names get a rounded square, sem names a circle.
        if (base.startsWith(QLatin1String("sgst")))
            p.drawRoundedRect(QRectF(2, 2, w - 4, h - 4), 2, 2);
        else
            p.drawEllipse(QRectF(2, 2, w - 4, h - 4));
    } else if (base == QLatin1String("nofile")) {
        p.fillRect(img.rect(), Qt::black);
        drawSymbol(p, QStringLiteral("cross"), QRectF(0, 0, w, h), QColor(0xFF, 0x50, 0x50), false);
    } else if (base.startsWith(QLatin1String("bi")) || base == QLatin1String("rizquierdo") ||
               base == QLatin1String("rderecho")) {
        // Grey lines along the top and left edges only.
        p.fillRect(img.rect(), QColor(0x21, 0x21, 0x21));
        p.setPen(QColor(0x60, 0x60, 0x60));
        p.drawLine(QPointF(0, 0.5), QPointF(w, 0.5));
        p.drawLine(QPointF(0.5, 0), QPointF(0.5, h));
    } else if (base == QLatin1String("drag1")) {
        p.fillRect(img.rect(), QColor(0x21, 0x21, 0x21));
        drawSymbol(p, QStringLiteral("download"), QRectF(0, 0, w, h), QColor(0xDD, 0xDD, 0xDD), false);
    } else if (base == QLatin1String("wheel")) {
        // the platter: a dark disc, a ring of fine marks and one bright mark, so rotation shows
        p.fillRect(img.rect(), Qt::black);
        // R comes from the width alone; the height only places the centre.
        const QPointF c(w / 2.0, h / 2.0);
        const double R = w / 2.0 - 1;
        QRadialGradient disc(c, R);
        disc.setColorAt(0, QColor(0x2A, 0x2A, 0x2A));
        disc.setColorAt(0.85, QColor(0x1C, 0x1C, 0x1C));
        disc.setColorAt(1, QColor(0x10, 0x10, 0x10));
        p.setPen(QPen(QColor(0x44, 0x44, 0x44), 1.5));
        p.setBrush(disc);
        p.drawEllipse(c, R, R);
        // 72 marks 5 degrees apart, with every sixth (each 30 degrees) longer and thicker.
        for (int i = 0; i < 72; ++i) {
            const double a = qDegreesToRadians(i * 5.0);
            const QPointF d(std::cos(a), std::sin(a));
            p.setPen(QPen(QColor(0x5A, 0x5A, 0x5A), i % 6 == 0 ? 2 : 1));
            p.drawLine(c + d * (R - (i % 6 == 0 ? 12 : 8)), c + d * (R - 3));
        }
        // The bright mark points straight up from the centre, so rotation is visible.
        p.setPen(QPen(QColor(0xFF, 0xFF, 0xFF), 5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(c + QPointF(0, -(R - 4)), c + QPointF(0, -(R - 22)));
        // grooves
        p.setBrush(Qt::NoBrush);
        // Grooves every 4 pixels from 0.55R out to 14 pixels short of the rim.
        for (double gr = R * 0.55; gr < R - 14; gr += 4) {
            p.setPen(QPen(QColor(0x24, 0x24, 0x24), 1));
            p.drawEllipse(c, gr, gr);
        }
    } else {
        // drawSkin checks failed() after each picture, so an unknown name stops the run before
        // that picture is saved.
        ctx.fail(QStringLiteral("no drawing for the picture %1").arg(name));
    }
    p.end();
    return img;
}

void drawSkin(ArtContext& ctx)
{
    // Only the first input is read, as the form data file.
    if (ctx.inputs().isEmpty()) {
        ctx.fail(QStringLiteral("the form data file is not named"));
        return;
    }
    const QString formFile = ctx.inputs().first();
    // A SkinError or std::exception thrown anywhere inside becomes a failure of the context
    // instead of leaving drawSkin.
    try {
        FormData form(formFile);
        Sink sink{ctx, QByteArray("graphic\tcell\tcaption\tinked\ttext\tfill\n")};

        // the pack, in name order; every graphic a Graphic section names
        TVsGraphics pack;
        // The graphics are drawn in the order form.graphics() gives. An unknown kind leaves img
        // null and fails below.
        for (const FormData::Graphic& g : form.graphics()) {
            QImage img;
            if (g.kind == QLatin1String("button"))
                img = drawButton(sink, g);
            else if (g.kind == QLatin1String("thumb"))
                img = drawThumb(g);
            else if (g.kind == QLatin1String("image"))
                img = drawImage(ctx, g);
            else if (g.kind == QLatin1String("background"))
                img = drawBackground(ctx, form, g);
            // Stopping here means the pack file is not saved.
            if (ctx.failed()) return;
            // Each drawn image must match the graphic's declared size exactly, otherwise the run
            // fails.
            if (img.isNull() || img.size() != g.size()) {
                ctx.fail(QStringLiteral("the graphic %1 came out %2 x %3").arg(g.name).arg(img.width()).arg(img.height()));
                return;
            }
            TVsGraphic entry;
            entry.SetName(g.name);
            // Every entry is stored as RGB32, whatever format its drawing came out in.
            entry.SetBitmap(img.convertToFormat(QImage::Format_RGB32));
            pack.Add(&entry);
        }
        QBuffer packBytes;
        packBytes.open(QIODevice::WriteOnly);
        // The whole pack is serialised into memory and saved as one file.
        pack.SaveToStream(packBytes);
        ctx.saveFile(QStringLiteral("tform1.vsf"), packBytes.data());

        // the bitmap list
        QList<QImage> pictures;
        // One picture per bitmap, in order. Unknown kinds get a plain kWindow block, so the
        // pictures stay in step with the bitmaps.
        for (const FormData::Bitmap& b : form.bitmaps()) {
            if (b.kind == QLatin1String("knob"))
                pictures << drawKnobStrip(ctx, b);
            else if (b.kind == QLatin1String("switch"))
                pictures << drawSwitchGlyph(b);
            else
                pictures << canvas(b.cell.width(), b.cell.height(), kWindow);
        }
        // The pointers point into `pictures`, which is not touched again before the write.
        QList<const QImage*> refs;
        for (const QImage& i : pictures) refs << &i;
        QBuffer listBytes;
        listBytes.open(QIODevice::WriteOnly);
        WriteBitmapListStream(listBytes, refs);
        ctx.saveFile(QStringLiteral("VrBitmapList1.vrb"), listBytes.data());

        // the form's pictures, at the size of the control that shows them
        QMap<QString, QSize> wanted;
        // Each picture is drawn once, at the size of the first control that names it. QMap then
        // draws them in name order.
        for (const FormData::Control& c : form.controls())
            if (!c.picture.isEmpty() && !wanted.contains(c.picture)) wanted.insert(c.picture, c.rect.size());
        for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
            const QImage img = drawPicture(ctx, it.key(), it.value());
            if (ctx.failed()) return;
            // Saved under form/ with the name as the control gives it, extension included.
            ctx.saveBmp(QStringLiteral("form/") + it.key(), img);
        }

        // The form data is copied unchanged, byte for byte.
        QFile src(formFile);
        if (!src.open(QIODevice::ReadOnly)) {
            ctx.fail(QStringLiteral("cannot read %1").arg(formFile));
            return;
        }
        ctx.saveFile(QStringLiteral("tform1.skn"), src.readAll());
        // The captions are saved last, so they are written only when every earlier step succeeded.
        ctx.saveFile(QStringLiteral("captions.tsv"), sink.captions);
    } catch (const SkinError& e) {
        ctx.fail(e.message());
    } catch (const std::exception& e) {
        ctx.fail(QString::fromStdString(e.what()));
    }
}

}  // namespace

// drawSkin is handed to ART_MODULE under the name "skin".
ART_MODULE("skin", skin_form, drawSkin);
