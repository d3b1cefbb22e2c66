#include "snkins/quor/dpirescale.h"

#include <cmath>
#include <utility>
#include <vector>

#include <QFont>
#include <QGuiApplication>
#include <QHash>
#include <QScreen>
#include <QLabel>
#include <QTreeView>
#include <QRegularExpression>
#include <QWidget>

#include "base/microsf.h"
#include "snkins/vs/screenpicture.h"

int DpiRescale::operator()(int v) const { return int(std::lround(double(v) * m / d)); }

int DpiRescale::designed(int v) const { return int(std::lround(double(v) * d / m)); }

DpiRescale dpiRescale()
{
    int x = 96, y = 96;
    GetSystemDPI(x, y);
    return x == 120 ? DpiRescale{x, 157} : DpiRescale{};
}

namespace {

QFont scaledFont(QFont f, const DpiRescale& s)
{
    if (f.pixelSize() > 0) f.setPixelSize(std::max(1, s(f.pixelSize())));
    else if (f.pointSizeF() > 0) f.setPointSizeF(f.pointSizeF() * s.m / s.d);
    return f;
}

// The lengths in pixels of the widget's own style sheet (its fonts, margins, paddings), one
// pixel at least.
void scaleStyleSheet(QWidget* w, const DpiRescale& s)
{
    const QString sheet = w->styleSheet();
    if (sheet.isEmpty()) return;
    static const QRegularExpression px(QStringLiteral("\\b(\\d+)px\\b"));
    QString out;
    qsizetype from = 0;
    for (auto it = px.globalMatch(sheet); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += sheet.mid(from, m.capturedStart() - from);
        const int v = m.captured(1).toInt();
        out += QString::number(v == 0 ? 0 : std::max(1, s(v))) + QStringLiteral("px");
        from = m.capturedEnd();
    }
    out += sheet.mid(from);
    w->setStyleSheet(out);
}

void scaleSize(QWidget* w, const DpiRescale& s)
{
    const QSize min = w->minimumSize(), max = w->maximumSize();
    if (min == max) {
        w->setFixedSize(s(min.width()), s(min.height()));
        return;
    }
    if (max.width() < QWIDGETSIZE_MAX) w->setMaximumWidth(s(max.width()));
    if (max.height() < QWIDGETSIZE_MAX) w->setMaximumHeight(s(max.height()));
    w->setMinimumSize(s(min.width()), s(min.height()));
}

// The fonts the widgets set themselves, read before any changes: a child that inherits its
// size then takes its parent's scaled one.
void collect(QWidget* parent, std::vector<QWidget*>& out)
{
    for (QObject* o : parent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow()) continue;
        out.push_back(w);
        collect(w, out);
    }
}

void scaleAll(const std::vector<QWidget*>& widgets, const DpiRescale& s, bool inherited = false)
{
    std::vector<std::pair<QWidget*, QFont>> fonts;
    for (QWidget* w : widgets)
        if (inherited || w->testAttribute(Qt::WA_SetFont)) fonts.emplace_back(w, w->font());
    for (QWidget* w : widgets) {
        const QRect g = w->geometry();
        scaleSize(w, s);
        w->setGeometry(s(g.x()), s(g.y()), s(g.width()), s(g.height()));
        // a picture is drawn to its smaller box, not cut
        if (auto* l = qobject_cast<QLabel*>(w); l && !l->pixmap().isNull()) l->setScaledContents(true);
    }
    for (auto& [w, f] : fonts) w->setFont(scaledFont(f, s));
    for (QWidget* w : widgets) scaleStyleSheet(w, s);
}

}  // namespace

namespace {

enum class Resample {
    Smooth,    // smoothly, the see-through key (fuchsia) exactly where the nearest pixel had it
    Distinct,  // each pixel one of the strip's, the key too (below)
    NoKey,     // the same, but the key nowhere: the picture's colours run on into its place
};

// For each of `to` pixels along a side, the range of the `from` pixels it covers: at least one.
std::vector<std::pair<int, int>> covered(int from, int to)
{
    std::vector<std::pair<int, int>> out(size_t(std::max(to, 0)));
    for (int i = 0; i < to; ++i) {
        const int a = int(int64_t(i) * from / to), b = int(int64_t(i + 1) * from / to);
        out[size_t(i)] = {a, std::clamp(b, a + 1, from)};
    }
    return out;
}

// The colour most pixels of `img` have.
QRgb commonest(const QImage& img)
{
    QHash<QRgb, int> count;
    for (int y = 0; y < img.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) ++count[line[x] & 0xFFFFFF];
    }
    QRgb best = 0;
    int most = -1;
    for (auto it = count.cbegin(); it != count.cend(); ++it)
        if (it.value() > most) most = it.value(), best = it.key();
    return best;
}

int distance(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

// Each of the strip's `cells` cells drawn at `cell` pixels. Distinct: every pixel is one of the
// pixels it covers, the one that stands out most from the cell's commonest colour (its face), so
// that a line one pixel wide, a caption's stroke or a bevel, is never dropped where the picture
// gets smaller, and no pixel is a blend: a caption stays as crisp as drawn.
QImage cellsAt(const QImage& strip, int cells, const QSize& cell, Resample how = Resample::Smooth)
{
    const QRgb key = qRgb(0xFF, 0x00, 0xFF);
    const int cw = strip.width() / cells, ch = strip.height();
    const int ncw = std::max(1, cell.width()), nch = std::max(1, cell.height());
    const QImage src = strip.convertToFormat(QImage::Format_ARGB32);
    QImage out(ncw * cells, nch, QImage::Format_ARGB32);
    const auto columns = covered(cw, ncw), rows = covered(ch, nch);
    for (int i = 0; i < cells; ++i) {
        const QImage part = src.copy(i * cw, 0, cw, ch);
        QImage smooth;
        bool keyed = false;
        if (how != Resample::Distinct) {
            // the key as see-through for the smooth picture, so its edges take no key colour
            QImage clear = part;
            for (int y = 0; y < ch; ++y) {
                auto* line = reinterpret_cast<QRgb*>(clear.scanLine(y));
                for (int x = 0; x < cw; ++x)
                    if ((line[x] & 0xFFFFFF) == (key & 0xFFFFFF)) {
                        line[x] = 0;
                        keyed = true;
                    }
            }
            smooth = clear.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                         .scaled(ncw, nch, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_ARGB32);
        }
        const QImage nearest =
            how == Resample::Smooth ? part.scaled(ncw, nch, Qt::IgnoreAspectRatio, Qt::FastTransformation) : QImage();
        const QRgb face = how == Resample::Smooth ? 0 : commonest(part);
        for (int y = 0; y < nch; ++y) {
            auto* o = reinterpret_cast<QRgb*>(out.scanLine(y)) + i * ncw;
            const auto* sm = smooth.isNull() ? nullptr : reinterpret_cast<const QRgb*>(smooth.constScanLine(y));
            if (how == Resample::Smooth) {
                const auto* ne = reinterpret_cast<const QRgb*>(nearest.constScanLine(y));
                for (int x = 0; x < ncw; ++x) {
                    const bool isKey = keyed && (ne[x] & 0xFFFFFF) == (key & 0xFFFFFF);
                    if (isKey) o[x] = key;
                    else if (qAlpha(sm[x]) == 0) o[x] = ne[x] | 0xFF000000u;
                    else o[x] = qRgb(qRed(sm[x]), qGreen(sm[x]), qBlue(sm[x]));
                }
                continue;
            }
            const auto [r0, r1] = rows[size_t(y)];
            for (int x = 0; x < ncw; ++x) {
                const auto [c0, c1] = columns[size_t(x)];
                QRgb best = 0;
                int most = -1;
                for (int r = r0; r < r1; ++r) {
                    const auto* line = reinterpret_cast<const QRgb*>(part.constScanLine(r));
                    for (int c = c0; c < c1; ++c) {
                        const QRgb v = line[c] & 0xFFFFFF;
                        if (how == Resample::NoKey && v == (key & 0xFFFFFF)) continue;
                        const int d = distance(v, face);
                        if (d > most) most = d, best = v;
                    }
                }
                // NoKey, nothing but key under it: the smooth picture's colour, black further out
                if (most < 0)
                    o[x] = sm && qAlpha(sm[x]) > 0 ? qRgb(qRed(sm[x]), qGreen(sm[x]), qBlue(sm[x])) : qRgb(0, 0, 0);
                else o[x] = best | 0xFF000000u;
            }
        }
    }
    return out.convertToFormat(strip.hasAlphaChannel() ? strip.format() : QImage::Format_RGB32);
}

int wholeCells(const QImage& strip, int cells) { return cells < 1 || strip.width() % cells != 0 ? 1 : cells; }

}  // namespace

QImage scaledCells(const QImage& strip, int cells, const DpiRescale& s)
{
    if (!s.active() || strip.isNull()) return strip;
    cells = wholeCells(strip, cells);
    return cellsAt(strip, cells, QSize(s(strip.width() / cells), s(strip.height())));
}

QImage screenCells(const QImage& strip, int cells, const DpiRescale& s, qreal ratio)
{
    if (strip.isNull()) return strip;
    cells = wholeCells(strip, cells);
    const QSize cell(std::max(1, s(strip.width() / cells)), std::max(1, s(strip.height())));
    QImage out = cellsAt(strip, cells, screenPixels(cell, ratio), Resample::Distinct);
    out.setDevicePixelRatio(ratio);
    return out;
}

QImage screenPictureWithoutKey(const QImage& picture, const QSize& points, qreal ratio)
{
    if (picture.isNull() || points.isEmpty()) return QImage();
    QImage out = cellsAt(picture, 1, screenPixels(points, ratio), Resample::NoKey);
    out.setDevicePixelRatio(ratio);
    return out;
}

qreal screenPixelRatio()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return 1.0;
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1.0;
}

void scaleWidget(QWidget* w, const DpiRescale& s)
{
    if (!w || !s.active()) return;
    w->setFont(scaledFont(w->font(), s));
    scaleStyleSheet(w, s);
}

void scaleChildren(QWidget* parent, const DpiRescale& s)
{
    if (!parent || !s.active()) return;
    std::vector<QWidget*> widgets;
    collect(parent, widgets);
    scaleAll(widgets, s);
}

void scaleBranch(QWidget* root, const DpiRescale& s)
{
    if (!root || !s.active()) return;
    std::vector<QWidget*> widgets;
    collect(root, widgets);
    // every font read before any is set, the root's first
    const QFont own = root->font();
    scaleAll(widgets, s, true);
    root->setFont(scaledFont(own, s));
    scaleStyleSheet(root, s);
    // a tree's indentation and its items' icons are lengths of the view, not of its font
    for (QWidget* w : widgets)
        if (auto* v = qobject_cast<QAbstractItemView*>(w)) {
            const QSize icon = v->iconSize().isValid() ? v->iconSize() : QSize(16, 16);
            v->setIconSize(QSize(std::max(1, s(icon.width())), std::max(1, s(icon.height()))));
            if (auto* t = qobject_cast<QTreeView*>(v)) t->setIndentation(std::max(1, s(t->indentation())));
        }
}

void scaleWindow(QWidget* window, const DpiRescale& s)
{
    if (!window || !s.active()) return;
    std::vector<QWidget*> widgets;
    collect(window, widgets);
    const QFont own = window->font();
    const QSize size = window->size();
    scaleSize(window, s);
    window->resize(s(size.width()), s(size.height()));
    scaleAll(widgets, s);
    window->setFont(scaledFont(own, s));
    scaleStyleSheet(window, s);
}
