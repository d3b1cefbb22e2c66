/*
 * Shows the knob and turns it. UpdateImage takes the strip picture from the list client and
 * divides its width by ImageCount to get the frame size. Paint copies the frame that FrameIndex
 * picks from the whole percent of Position, centred in the control. A mouse press records an
 * offset that later moves turn back into a percent and then into a Position. SetPosition clamps to
 * the range and repaints and emits OnChange only when that percent changes.
 */
#include "snkins/vr/tvrbitmapdial.h"

#include <QCursor>
#include <QMouseEvent>
#include <algorithm>
#include <climits>

#include "snkins/vr/bitmaplistclient.h"
#include "snkins/vr/vrfunctions.h"
#include "snkins/vs/screenpicture.h"

TVrBitmapDial::TVrBitmapDial(QWidget* parent)
    : TVrGraphicImageControl(parent), FBitmapList(new BitmapListClient(this))
{
    resize(50, 50);
    // Any change or removal in the list reads the strip and the frame size again.
    connect(FBitmapList, &BitmapListClient::Changed, this, &TVrBitmapDial::UpdateImage);
    connect(FBitmapList, &BitmapListClient::Removed, this, &TVrBitmapDial::UpdateImage);
}

TVrBitmapList* TVrBitmapDial::BitmapList() const { return FBitmapList->List(); }

int TVrBitmapDial::GetPercentDone() const
{
    // The differences are taken in 64 bits, since MaxValue − MinValue can exceed int, as from
    // INT_MIN to INT_MAX.
    return SolveForY(int64_t(FPosition) - FMinValue, int64_t(FMaxValue) - FMinValue);
}

int TVrBitmapDial::FrameIndex() const
{
    if (FImageCount <= 0) return 0;
    // At 100 % the computed index can reach ImageCount; the clamp keeps it on the last frame.
    return std::clamp(SolveForX(GetPercentDone(), FImageCount), 0, FImageCount - 1);
}

void TVrBitmapDial::SetPosition(int Value)
{
    if (Value < FMinValue) Value = FMinValue;
    if (Value > FMaxValue) Value = FMaxValue;
    if (Value == FPosition) return;
    const int before = GetPercentDone();
    FPosition = Value;
    // FPosition is kept even when the percent stays. In a range of 0..1000, a move from 500 to 505
    // stays at 50 % and neither repaints nor fires OnChange.
    if (GetPercentDone() != before) {
        UpdateControlCanvas();
        Changed();
    }
}

void TVrBitmapDial::SetMinValue(int Value)
{
    if (FMinValue == Value) return;
    FMinValue = Value;
    // A change of range can move the frame without moving Position, so the knob repaints; OnChange
    // fires only if Position had to be pulled into the range.
    if (FPosition < Value)
        SetPosition(Value);
    else
        UpdateControlCanvas();
}

void TVrBitmapDial::SetMaxValue(int Value)
{
    if (FMaxValue == Value) return;
    FMaxValue = Value;
    if (Value < FPosition)
        SetPosition(Value);
    else
        UpdateControlCanvas();
}

void TVrBitmapDial::SetImageCount(int Value)
{
    if (FImageCount == Value) return;
    FImageCount = Value;
    UpdateImage();
}

void TVrBitmapDial::SetBitmapIndex(int Value)
{
    if (FBitmapIndex == Value) return;
    FBitmapIndex = Value;
    UpdateImage();
}

void TVrBitmapDial::SetBitmapList(TVrBitmapList* Value)
{
    FBitmapList->SetList(Value);
    // While loading, the picture waits for Loaded.
    if (!Loading()) UpdateImage();
}

void TVrBitmapDial::Loaded()
{
    TVrGraphicImageControl::Loaded();
    UpdateImage();
}

void TVrBitmapDial::UpdateImage()
{
    // The frame size is cleared first, so with no picture or no frames Paint falls back to filling
    // with Color.
    FImageWidth = FImageHeight = 0;
    FCurrBitmap = FBitmapList->GetBitmap(FBitmapIndex);
    if (!FCurrBitmap || FImageCount <= 0) {
        UpdateControlCanvas();
        return;
    }
    // Integer division: a 320-pixel strip of 10 frames gives 32-pixel frames, and any remainder at
    // the right is never shown.
    FImageWidth = FCurrBitmap->width() / FImageCount;
    FImageHeight = FCurrBitmap->height();
    UpdateControlBounds();
}

bool TVrBitmapDial::CanAutoSize(int& NewWidth, int& NewHeight)
{
    // The width follows the frame only where the alignment leaves the width free, and the height
    // likewise; a frame size of 0 leaves the proposed size.
    if ((Align() == alNone || Align() == alLeft || Align() == alRight) && FImageWidth > 0) NewWidth = FImageWidth;
    if ((Align() == alNone || Align() == alTop || Align() == alBottom) && FImageHeight > 0) NewHeight = FImageHeight;
    return true;
}

void TVrBitmapDial::Paint()
{
    const int index = FrameIndex();
    ClearBitmapCanvas();
    QPainter& canvas = GetBitmapCanvas();
    if (FCurrBitmap && FImageCount > 0 && FImageWidth > 0) {
        // Frame 3 of 32-pixel frames is taken from x = 96 and, in a 50 × 50 knob, drawn at (9, 9).
        const QRect src(index * FImageWidth, 0, FImageWidth, FImageHeight);
        const QRect dest((width() - FImageWidth) / 2, (height() - FImageHeight) / 2, FImageWidth, FImageHeight);
        if (Transparent()) DrawBitmap(canvas, dest, *FCurrBitmap, Color(), true, src);
        else drawPicturePart(canvas, dest, *FCurrBitmap, src);
    } else {
        canvas.fillRect(rect(), VrColor(Color()));
    }
    ShowDesignFrame(canvas);
    TVrGraphicImageControl::Paint();
}

void TVrBitmapDial::mousePressEvent(QMouseEvent* event)
{
    TVrGraphicImageControl::mousePressEvent(event);
    event->accept();
    const QPoint pos = event->position().toPoint();
    FMouse = pos;
    const int p = GetPercentDone();
    // FPoint is the press point less the offset of the current percent along each side. 40 % of a
    // 100-pixel width with a press at x 70 gives 30; a move to x 80 then reads 50 %, so the knob
    // turns from where it stood and does not jump to the pointer.
    FPoint = QPoint(pos.x() - SolveForX(p, width()), pos.y() - SolveForX(p, height()));
    FDragging = FStyle == dsLeftRightMove || FStyle == dsTopBottomMove;
    if (FDragging && FHideCursor) setCursor(Qt::BlankCursor);
    if (FStyle == dsButtonClick) {
        // Each step is taken in 64 bits and clamped to int; SetPosition then clamps it to the
        // range.
        if (event->button() == Qt::LeftButton)
            SetPosition(int(std::clamp<int64_t>(int64_t(FPosition) + FIncrement, INT_MIN, INT_MAX)));
        else if (event->button() == Qt::RightButton)
            SetPosition(int(std::clamp<int64_t>(int64_t(FPosition) - FIncrement, INT_MIN, INT_MAX)));
    }
}

void TVrBitmapDial::mouseMoveEvent(QMouseEvent* event)
{
    TVrGraphicImageControl::mouseMoveEvent(event);
    event->accept();
    if (!FDragging) return;
    const QPoint pos = event->position().toPoint();
    int p = 0;
    if (FStyle == dsLeftRightMove)
        p = SolveForY(pos.x() - FPoint.x(), width());
    else if (FStyle == dsTopBottomMove)
        p = SolveForY(pos.y() - FPoint.y(), height());
    // The percent maps back onto the range from MinValue, in 64 bits for the same reason as in
    // GetPercentDone.
    const int64_t value = int64_t(FMinValue) + SolveForX(p, int64_t(FMaxValue) - FMinValue);
    SetPosition(int(std::clamp<int64_t>(value, INT_MIN, INT_MAX)));
}

void TVrBitmapDial::mouseReleaseEvent(QMouseEvent* event)
{
    if (FDragging) {
        FDragging = false;
        if (FHideCursor) unsetCursor();
        // The pointer goes back to the press point, so after a drag with the cursor hidden it
        // reappears where the button went down.
        QCursor::setPos(mapToGlobal(FMouse));
    }
    TVrGraphicImageControl::mouseReleaseEvent(event);
    event->accept();
}

void TVrBitmapDial::mouseDoubleClickEvent(QMouseEvent* event)
{
    // the owner's double-click action first, so that a drag begun by the press starts from it
    if (event->button() == Qt::LeftButton) emit OnDblClick(this);
    // Qt sends the double click in place of the second press, so this gives that press its usual
    // effect, such as a second Increment step in dsButtonClick.
    mousePressEvent(event);
}
