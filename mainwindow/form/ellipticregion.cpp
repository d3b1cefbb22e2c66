/*
 * Masks a widget to the ellipse inscribed in its rectangle, optionally grown by a margin on each
 * side, then repaints it.
 */
#include "mainwindow/form/ellipticregion.h"

#include <QRegion>
#include <QWidget>

namespace {
void ellipse(QWidget* control, int grow)
{
    if (!control || control->size().isEmpty()) return;
    // With grow 1, a 100x40 control's rectangle becomes 102x42 starting at (-1,-1).
    control->setMask(QRegion(control->rect().adjusted(-grow, -grow, grow, grow), QRegion::Ellipse));
    control->update();
}
}  // namespace

void Redondea(QWidget* control) { ellipse(control, 0); }
void redondeacom(QWidget* control) { ellipse(control, 1); }
