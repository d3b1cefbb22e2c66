// Repaints of the kit's controls that are not opaque.
//
// Qt repaints a widget that is not opaque (what lies beneath it shows through) from the
// top-level widget down: every child of every level that meets the bounding rectangle of all
// such regions of the frame is visited, and the regions are cut and intersected at each. In a
// window of hundreds of controls with round panels, a needle meter or a platter that changes
// every display frame costs far more there than its own drawing. An opaque widget is repainted
// alone, with its own children.
//
// requestRepaint() asks the nearest opaque ancestor to repaint the control's rectangle
// instead: Qt draws the ancestor and then, in their order, its children in that rectangle, the
// control among them; the pixels are the ones the window's repaint would give. It does so only
// where nothing opaque lies beneath the control inside that ancestor (Qt leaves opaque children
// out of an ancestor's repaint, as if nothing above them changed); otherwise, and for an opaque
// control, it is QWidget::update().
#pragma once

class QWidget;

namespace kitrepaint {

// Whether Qt takes `w` as opaque: it paints every pixel of its rectangle itself.
bool opaque(const QWidget* w);

// Asks for a repaint of all of `w`, as QWidget::update() does.
void requestRepaint(QWidget* w);

// `beneath` lies under a transparent control: it is repainted with that control through their
// opaque ancestor. Marked opaque, Qt would leave it out of that repaint (and repaint it, with
// the control over it, from the top-level widget), so it is marked not opaque; it still paints
// all of its pixels. Where it was opaque and covers all that shows of its parent (a round frame
// holding a platter), the parent is marked opaque instead: the repaints start there. The parent
// then relies on `beneath` being shown.
void underTransparent(QWidget* beneath);

}  // namespace kitrepaint
