#include "snkins/quor/dpirescale.h"

#include <cmath>
#include <utility>
#include <vector>

#include <QFont>
#include <QLabel>
#include <QRegularExpression>
#include <QWidget>

#include "base/microsf.h"

int DpiRescale::operator()(int v) const
{
    return int(std::lround(double(v) * m / d));
}

DpiRescale dpiRescale()
{
    int x = 96, y = 96;
    GetSystemDPI(x, y);
    return x == 120 ? DpiRescale{x, 157} : DpiRescale{};
}

namespace {

QFont scaledFont(QFont f, const DpiRescale& s)
{
    if (f.pixelSize() > 0)
        f.setPixelSize(std::max(1, s(f.pixelSize())));
    else if (f.pointSizeF() > 0)
        f.setPointSizeF(f.pointSizeF() * s.m / s.d);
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

void scaleAll(const std::vector<QWidget*>& widgets, const DpiRescale& s)
{
    std::vector<std::pair<QWidget*, QFont>> fonts;
    for (QWidget* w : widgets)
        if (w->testAttribute(Qt::WA_SetFont)) fonts.emplace_back(w, w->font());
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

void scaleChildren(QWidget* parent, const DpiRescale& s)
{
    if (!parent || !s.active()) return;
    std::vector<QWidget*> widgets;
    collect(parent, widgets);
    scaleAll(widgets, s);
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
