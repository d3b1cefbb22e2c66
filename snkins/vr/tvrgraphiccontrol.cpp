/*
 * Base widget for the instrument controls. Each property setter stores a value only when it
 * differs, then calls a change hook. Repaint requests all go through UpdateControlCanvas, which
 * drops them while the control is loading or while FUpdateCount is above zero. EndUpdate lowers
 * that count and asks for a repaint, which only goes out once the count is back at zero.
 * Auto-sizing runs through SetBounds, where CanAutoSize may rewrite the requested size before
 * setGeometry applies it.
 */
#include "snkins/vr/tvrgraphiccontrol.h"

#include <QPainter>

#include "snkins/kitrepaint.h"

TVrGraphicControl::TVrGraphicControl(QWidget* parent) : QWidget(parent)
{
    FFont.Font = QWidget::font();
}

void TVrGraphicControl::EndUpdate()
{
    --FUpdateCount;
    UpdateControlCanvas();
}

void TVrGraphicControl::Loaded()
{
    FLoading = false;
}

void TVrGraphicControl::SetCaption(const QString& Value)
{
    if (FCaption == Value) return;
    FCaption = Value;
    TextChanged();
}

void TVrGraphicControl::SetColor(TColor Value)
{
    if (FColor == Value) return;
    FColor = Value;
    ColorChanged();
}

void TVrGraphicControl::SetFont(const KitFont& Value)
{
    if (FFont == Value) return;
    FFont = Value;
    FontChanged();
}

void TVrGraphicControl::SetAutoSize(bool Value)
{
    if (FAutoSize == Value) return;
    FAutoSize = Value;
    // Only switching auto-size on re-fits the size; switching it off keeps the current bounds.
    if (Value) AdjustControlSize();
}

void TVrGraphicControl::SetBounds(int Left, int Top, int Width, int Height)
{
    // While loading, the requested size is applied as given. CanAutoSize may rewrite w and h, and
    // they are used only when it returns true.
    if (FAutoSize && !FLoading) {
        int w = Width, h = Height;
        if (CanAutoSize(w, h)) {
            Width = w;
            Height = h;
        }
    }
    setGeometry(Left, Top, Width, Height);
}

// The base accepts any size unchanged.
bool TVrGraphicControl::CanAutoSize(int&, int&) { return true; }

void TVrGraphicControl::UpdateControlCanvas()
{
    if (FLoading || FUpdateCount > 0) return;
    kitrepaint::requestRepaint(this);
}

void TVrGraphicControl::AdjustControlSize()
{
    if (FLoading) return;
    SetBounds(x(), y(), width(), height());
}

void TVrGraphicControl::UpdateControlBounds()
{
    // An alClient control is never auto-sized here. After a re-fit, a repaint is asked for only
    // when the geometry stayed the same.
    if (FAutoSize && FAlign != alClient) {
        const QRect before = geometry();
        if (!FLoading) SetBounds(x(), y(), width(), height());
        if (geometry() == before) UpdateControlCanvas();
    } else {
        UpdateControlCanvas();
    }
}

void TVrGraphicControl::ShowDesignFrame(QPainter& canvas)
{
    if (!Designing()) return;
    canvas.setPen(QPen(Qt::black, 1, Qt::DotLine));
    canvas.setBrush(Qt::NoBrush);
    // Shrunk by one pixel on the right and bottom so the 1-pixel pen stays inside the widget.
    canvas.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TVrGraphicControl::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    MouseEnter();
}

void TVrGraphicControl::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    MouseLeave();
}
