#include "snkins/kitrepaint.h"

#include <QPalette>
#include <QRegion>
#include <QWidget>

namespace kitrepaint {

bool opaque(const QWidget* w)
{
    if (w->testAttribute(Qt::WA_OpaquePaintEvent) || w->testAttribute(Qt::WA_PaintOnScreen)) return true;
    if (!w->autoFillBackground()) return false;
    const QBrush& fill = w->palette().brush(w->backgroundRole());
    return fill.style() != Qt::NoBrush && fill.isOpaque();
}

namespace {

// Whether something opaque among the children of `parent` painted before `child` meets `r`
// (in `parent`'s coordinates). A child with children of its own counts as one that may hold an
// opaque one.
bool opaqueBeneath(const QWidget* parent, const QWidget* child, const QRect& r)
{
    for (const QObject* o : parent->children()) {
        if (o == child) return false;
        const auto* s = qobject_cast<const QWidget*>(o);
        if (!s || s->isWindow() || !s->isVisible() || !s->geometry().intersects(r)) continue;
        if (opaque(s)) return true;
        for (const QObject* g : s->children())
            if (g->isWidgetType()) return true;
    }
    return false;
}

}  // namespace

void requestRepaint(QWidget* w)
{
    if (!w) return;
    if (opaque(w) || w->isWindow() || !w->isVisible() || !w->updatesEnabled()) {
        w->update();
        return;
    }
    QRect r = w->rect();
    const QWidget* node = w;
    for (QWidget* p = w->parentWidget(); p; node = p, p = p->parentWidget()) {
        r.translate(node->pos());
        r &= p->rect();
        if (r.isEmpty()) return;  // nothing of it shows
        if (opaqueBeneath(p, node, r)) break;
        if (opaque(p)) {
            p->update(r);
            return;
        }
        if (p->isWindow()) break;
    }
    w->update();
}

namespace {

// What of `w` shows, in its own coordinates: its rectangle, cut to its mask.
QRegion shownArea(const QWidget* w)
{
    const QRegion mask = w->mask();
    return mask.isEmpty() ? QRegion(w->rect()) : mask.intersected(w->rect());
}

}  // namespace

void underTransparent(QWidget* beneath)
{
    if (!beneath) return;
    const bool paintsWhole = opaque(beneath);
    beneath->setAttribute(Qt::WA_OpaquePaintEvent, false);
    // A parent that shows nothing but `beneath` (a round frame holding a platter) is painted
    // whole by it: marked opaque, the repaints of `beneath` and of what lies on it start there
    // rather than at the skin the parent lies on.
    QWidget* parent = beneath->parentWidget();
    if (!paintsWhole || !parent || parent->isWindow() || opaque(parent)) return;
    if (!(shownArea(parent) - shownArea(beneath).translated(beneath->pos())).isEmpty()) return;
    parent->setAttribute(Qt::WA_OpaquePaintEvent);
}

}  // namespace kitrepaint
