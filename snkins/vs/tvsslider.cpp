/*
 * A skinned slider that maps Position, kept within [FMinValue, FMaxValue], to the thumb's offset
 * along the control and back. The thumb is half the clip rectangle wide: the clip holds two cells
 * side by side, the enabled one first and the disabled one next. Pressing on the thumb starts a
 * drag that keeps the grab point, and pressing elsewhere centres the thumb on the pointer. A
 * vertical slider puts its minimum at the bottom.
 */
#include "snkins/vs/tvsslider.h"

#include <cmath>

#include "snkins/vs/skinerror.h"
#include "snkins/vs/tvsgraphic.h"
#include "snkins/vs/tvsini.h"

TVsSlider::TVsSlider(QWidget* parent) : TVsSkinGraphicControl(parent) { SetBounds(0, 0, 150, 20); }

void TVsSlider::SetPosition(int value)
{
    // The value is clamped first, so OnChange fires only for a real change within the range.
    value = qBound(FMinValue, value, FMaxValue);
    if (value == FPosition) return;
    FPosition = value;
    RepaintControl();
    emit OnChange(this);
}

void TVsSlider::SetMinValue(int value)
{
    // A value at or above the maximum is ignored, which keeps the range non-empty for the
    // divisions below.
    if (value == FMinValue || value >= FMaxValue) return;
    FMinValue = value;
    if (FPosition < value) SetPosition(value);
    else RepaintControl();
}

void TVsSlider::SetMaxValue(int value)
{
    if (value == FMaxValue || value <= FMinValue) return;
    FMaxValue = value;
    if (FPosition > value) SetPosition(value);
    else RepaintControl();
}

void TVsSlider::SetDirection(TVsSliderDirection direction)
{
    if (direction == FDirection) return;
    FDirection = direction;
    RepaintControl();
}

// Example: a 40x12 clip gives a 20x12 thumb.
QSize TVsSlider::ThumbSize() const { return QSize(ClipRect()->Width() / 2, ClipRect()->Height()); }

int TVsSlider::ViewWidth() const
{
    // The thumb's leading edge travels over this distance: the slider's length minus the thumb's.
    return FDirection == sdHorz ? width() - ThumbSize().width() : height() - ThumbSize().height();
}

int TVsSlider::OffsetOfValue(int value) const
{
    const qint64 view = ViewWidth();
    // a thumb as long as the slider leaves no room: it stays at the minimum's end
    const qint64 offset = view <= 0 ? 0
                                    : qint64(std::rint(double(view) * (qint64(value) - FMinValue) /
                                                       double(qint64(FMaxValue) - FMinValue)));
    // Example: width 150 with a 20-wide thumb gives a view of 130; in the range 0..100, the value
    // 50 gives rint(65.0) = 65. Vertically the offset is counted from the bottom.
    return int(FDirection == sdVert ? height() - offset - ThumbSize().height() : offset);
}

int TVsSlider::ValueOfOffset(int offset) const
{
    qint64 o = offset;
    if (FDirection == sdVert) o = qint64(height()) - o - ThumbSize().height();
    const qint64 view = ViewWidth();
    if (view <= 0) return FMinValue;
    // This is the inverse of OffsetOfValue with rounding: offset 65 on a view of 130 over 0..100
    // gives 50. The result is then clamped into the range.
    const qint64 steps = qint64(std::rint(double(o) * (qint64(FMaxValue) - FMinValue) / double(view)));
    return int(qMin(qMax<qint64>(steps, 0) + FMinValue, qint64(FMaxValue)));
}

void TVsSlider::SetThumbOffset(int offset)
{
    // The offset is clamped to [0, view] before conversion.
    SetPosition(ValueOfOffset(qBound(0, offset, qMax(ViewWidth(), 0))));
}

void TVsSlider::AdjustThumb()
{
    const QSize t = ThumbSize();
    const int along = OffsetOfValue(FPosition);
    if (FDirection == sdHorz) FThumbRect = QRect(along, (height() - t.height()) / 2, t.width(), t.height());
    else FThumbRect = QRect((width() - t.width()) / 2, along, t.width(), t.height());
}

QRect TVsSlider::ThumbRect()
{
    AdjustThumb();
    return FThumbRect;
}

void TVsSlider::Paint()
{
    PaintBackImage();
    AdjustThumb();
    if (!Graphic()) return;
    // Cell 0 is the enabled thumb and cell 1 the disabled one, found one thumb width to the right
    // in the clip.
    const int cell = isEnabled() ? 0 : 1;
    const QRect src(cell * FThumbRect.width() + ClipRect()->Left(), ClipRect()->Top(), FThumbRect.width(),
                    FThumbRect.height());
    DrawPicture(FBitmap, FThumbRect.topLeft(), Graphic()->Bitmap(), src, MaskColor());
}

void TVsSlider::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)
{
    TVsSkinGraphicControl::MouseDown(button, shift, x, y);
    if (button != Qt::LeftButton || !isEnabled()) return;
    AdjustThumb();
    const bool horz = FDirection == sdHorz;
    if (FThumbRect.contains(x, y)) {
        FDragging = true;
        // FHit keeps where on the thumb the press landed, so dragging does not make the thumb jump
        // under the pointer.
        FHit = horz ? x - FThumbRect.left() : y - FThumbRect.top();
    } else {
        // A press off the thumb centres the thumb on the pointer, for example x = 100 with a
        // 20-wide thumb sets offset 90.
        SetThumbOffset(horz ? x - FThumbRect.width() / 2 : y - FThumbRect.height() / 2);
    }
}

void TVsSlider::MouseMove(Qt::KeyboardModifiers shift, int x, int y)
{
    TVsSkinGraphicControl::MouseMove(shift, x, y);
    if (FDragging) SetThumbOffset((FDirection == sdHorz ? x : y) - FHit);
}

void TVsSlider::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)
{
    TVsSkinGraphicControl::MouseUp(button, shift, x, y);
    if (!FDragging) return;
    FDragging = false;
    RepaintControl();
}


void TVsSlider::WriteConfig(TVsIni& ini) const
{
    TVsSkinGraphicControl::WriteConfig(ini);
    ini.WriteInteger(objectName(), QStringLiteral("Direction"), FDirection == sdVert ? 1 : 0);
}

void TVsSlider::ReadConfig(const TVsIni& ini)
{
    // The raw text is read only to quote it in the error message.
    const QString text = ini.ReadString(objectName(), QStringLiteral("Direction"), QString());
    const int direction = ini.ReadInteger(objectName(), QStringLiteral("Direction"), 0);
    if (direction != 0 && direction != 1)
        throw SkinError(QStringLiteral("'%1' is not a valid slider direction").arg(text));
    SetDirection(direction == 1 ? sdVert : sdHorz);
    TVsSkinGraphicControl::ReadConfig(ini);
}
