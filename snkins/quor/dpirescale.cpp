#include "snkins/quor/dpirescale.h"

#include <cmath>
#include <utility>
#include <vector>

#include <QFont>
#include <QWidget>

#include "engine/microsf.h"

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
    }
    for (auto& [w, f] : fonts) w->setFont(scaledFont(f, s));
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
}
