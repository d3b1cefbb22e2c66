/*
 * Draws one frame out of a strip of side-by-side frames, with GlyphIndex choosing among five
 * indices from the enabled, held, latched and hover state, plus an optional centred caption in the
 * colour for that frame. Setnumber switches FGraphic between three pictures, and the widget keeps
 * its size at one frame of the current picture, refitting whenever paint finds a mismatch. A plain
 * left press sets FBtnDown and flips FDown at once. The release emits clicked only if the pointer
 * is still over the button, and a switch-style button flips FDown back when it is not. Raw mouse
 * events are always passed on as mouseDown, mouseUp, mouseEnter and mouseLeave first.
 */
#include "snkins/quor/tquorbutton.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointingDevice>

#include "snkins/quor/kitpicture.h"
#include "snkins/vs/screenpicture.h"

TquorButton::TquorButton(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    FGraphico = kitPicture("jvbutton");
    const QColor fontColour = palette().color(QPalette::WindowText);
    fcolnormal = fcoldown = fcolover = fontColour;
    // Sizes the widget to one frame of the default picture. A null picture keeps the current size.
    fitToPicture();
}

void TquorButton::SetBounds(int left, int top, int w, int h)
{
    // A loaded picture overrides the requested size: the width becomes one frame and the height
    // the picture's, so callers cannot stretch the button.
    if (!FGraphic->isNull()) {
        w = frameWidth();
        h = FGraphic->height();
    }
    // At least 1×1, so a zero-sized request still gives a usable image.
    FMask = QImage(qMax(w, 1), qMax(h, 1), QImage::Format_RGB32);
    setGeometry(left, top, w, h);
}

void TquorButton::fitToPicture() { SetBounds(x(), y(), width(), height()); }

void TquorButton::Setnumber(int value)
{
    Findex = value;
    // Values other than 1 to 3 only store the index and keep the current picture.
    if (value == 1) FGraphic = &FGraphico;
    if (value == 2) FGraphic = &FGraphico2;
    if (value == 3) FGraphic = &FGraphico3;
    // Refits only when the frame width changed; otherwise it just repaints.
    if (!FGraphic->isNull() && frameWidth() != width())
        fitToPicture();
    else
        update();
}

void TquorButton::SetDown(bool value)
{
    if (value == FDown) return;
    FDown = value;
    update();
}

void TquorButton::SetMaskColor(const QColor& value)
{
    if (value == FMaskColor) return;
    FMaskColor = value;
    update();
}

void TquorButton::setcaption(const QString& text)
{
    fcaption = text;
    update();
}

void TquorButton::setcaption_colorup(const QColor& c)
{
    fcolnormal = c;
    update();
}

void TquorButton::setcaption_colordown(const QColor& c)
{
    fcoldown = c;
    update();
}

void TquorButton::setcaption_colorover(const QColor& c)
{
    fcolover = c;
    update();
}

bool TquorButton::CheckClick(int x, int y) const
{
    // Bounds are strict: row 0, column 0 and the far edges are outside. Example: a 40-pixel frame
    // accepts x from 1 to 39.
    return x > 0 && x < frameWidth() && y > 0 && y < height();
}

int TquorButton::GlyphIndex() const
{
    // Disabled overrides everything else: index 3 when latched down, otherwise 2, so hover and
    // press never show there.
    if (!isEnabled()) return FDown ? 3 : 2;
    // A plain button shows pressed only while it is held. Other styles also show the latched FDown
    // state.
    const bool pressed = Style == bsButton ? FBtnDown : (FBtnDown || FDown);
    if (pressed) return 1;
    // The hover frame shows only when the button is not pressed.
    if (FHasMouse) return 4;
    return 0;
}

void TquorButton::paintEvent(QPaintEvent*)
{
    // a strip narrower than five pixels has no frame to show
    if (FGraphic->isNull() || frameWidth() <= 0 || width() <= 0 || height() <= 0) return;
    // Size and picture disagree, for example after Setnumber or an outside resize. Refit and skip
    // this pass rather than draw a clipped frame.
    if (frameWidth() != width()) {
        fitToPicture();
        return;
    }
    const int index = GlyphIndex();
    QPainter p(this);
    // Example: frame 4 of a 40-pixel-wide button starts at x 160, shifted by FClipRect's corner.
    const QRect source(index * width() + FClipRect.left(), FClipRect.top(), width(), height());
    drawPicturePart(p, rect(), *FGraphic, source);
    if (!fcaption.isEmpty()) {
        // Disabled frames 2 and 3 keep the palette's text colour.
        QColor colour = palette().color(QPalette::WindowText);
        if (index == 0) colour = fcolnormal;
        if (index == 1) colour = fcoldown;
        if (index == 4) colour = fcolover;
        p.setFont(font());
        p.setPen(colour);
        const QFontMetrics fm(font());
        const int tw = fm.horizontalAdvance(fcaption), th = fm.height();
        // Centred horizontally by the text's advance and vertically by the line height.
        p.drawText(QRect(width() / 2 - tw / 2, (height() - th) / 2, tw, th), Qt::AlignLeft | Qt::AlignTop,
                   fcaption);
    }
}

void TquorButton::setHasMouse(bool v)
{
    if (FHasMouse == v) return;
    FHasMouse = v;
    update();
}

void TquorButton::enterEvent(QEnterEvent* e)
{
    // A held press or a touch press never shows the hover frame.
    setHasMouse(!FBtnDown && !ltouch);
    emit mouseEnter();
    QWidget::enterEvent(e);
}

void TquorButton::leaveEvent(QEvent* e)
{
    setHasMouse(false);
    emit mouseLeave();
    QWidget::leaveEvent(e);
}

void TquorButton::mouseMoveEvent(QMouseEvent* e)
{
    const bool inside = rect().contains(e->position().toPoint());
    if (FBtnDown) {
        // no leave arrives while the button is held: leaving the rectangle is the leave
        if (!inside) setHasMouse(false);
        return;
    }
    // a move without a held press stands for the enter and leave notices
    if (inside && !FHasMouse) setHasMouse(!ltouch);
    if (!inside) setHasMouse(false);
}

void TquorButton::mousePressEvent(QMouseEvent* e)
{
    const QPoint at = e->position().toPoint();
    emit mouseDown(e->button(), e->modifiers(), at.x(), at.y());
    // Only a left press with no other button held and no Ctrl, Alt or Meta counts; Shift is
    // allowed. It must also fall inside CheckClick's bounds.
    const Qt::MouseButtons others = e->buttons() & ~Qt::MouseButtons(Qt::LeftButton);
    const bool plainLeft = e->button() == Qt::LeftButton && others == Qt::NoButton &&
                           !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (!plainLeft || !isEnabled() || !CheckClick(at.x(), at.y())) return;
    // Remembered so a later enter or move during this touch does not light the hover frame.
    ltouch = e->pointingDevice() && e->pointingDevice()->type() == QInputDevice::DeviceType::TouchScreen;
    FBtnDown = true;
    // On a switch this is the new latched state, which the release undoes if the press is
    // abandoned.
    FDown = !FDown;
    update();
}

void TquorButton::mouseDoubleClickEvent(QMouseEvent* e)
{
    // the second press of a double click is reported but not taken as a press
    const QPoint at = e->position().toPoint();
    emit mouseDown(e->button(), e->modifiers(), at.x(), at.y());
}

void TquorButton::mouseReleaseEvent(QMouseEvent* e)
{
    const QPoint at = e->position().toPoint();
    emit mouseUp(e->button(), e->modifiers(), at.x(), at.y());
    // Releasing another button while left is held leaves the press alone.
    if (FBtnDown && e->button() != Qt::LeftButton) return;  // the held left press goes on
    // Leaving the rectangle cancels the click even when no move event cleared the hover.
    if (FBtnDown && !rect().contains(at)) FHasMouse = false;
    const bool completed = FHasMouse && FBtnDown;
    if (FBtnDown) {
        // A switch whose press is abandoned flips FDown back, so only completed presses change its
        // latched state.
        if (Style == bsSwitch && !completed) FDown = !FDown;
        FBtnDown = false;
        update();
    }
    if (completed) emit clicked();
}

void TquorButton::changeEvent(QEvent* e)
{
    // Enabling or disabling switches to or from the disabled frames.
    if (e->type() == QEvent::EnabledChange) update();
    QWidget::changeEvent(e);
}
