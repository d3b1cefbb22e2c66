/*
 * The skinned image control. SetBounds places it by its alignment within the surface's size, or,
 * when unaligned and auto-sized, gives it the size of its clip on the graphic. Paint puts down the
 * background and then draws the clip over it, either stretched to the whole control or placed at
 * the corner or the centre. A left press can start moving the window.
 */
#include "snkins/vs/tvsimage.h"

#include <QWindow>

#include "snkins/vs/screenpicture.h"
#include "snkins/vs/tvsgraphic.h"
#include "snkins/vs/tvsskin.h"
#include "snkins/windowmove.h"

TVsImage::TVsImage(QWidget* parent) : TVsSkinGraphicControl(parent) { SetBounds(0, 0, 60, 60); }

void TVsImage::SetAutoSize(bool on)
{
    if (on == FAutoSize) return;
    FAutoSize = on;
    UpdateBounds();
}

void TVsImage::SetCenter(bool on)
{
    if (on == FCenter) return;
    FCenter = on;
    RepaintControl();
}

void TVsImage::SetStretch(bool on)
{
    if (on == FStretch) return;
    FStretch = on;
    RepaintControl();
}

void TVsImage::SetAlign(TAlign align)
{
    if (align == FAlign) return;
    FAlign = align;
    UpdateBounds();
}

void TVsImage::SetBounds(int left, int top, int width, int height)
{
    // Without a surface the asked size is the room, so an alignment then only moves the control to
    // the corner.
    const QSize room = Skin() ? Skin()->size() : QSize(width, height);
    switch (FAlign) {
    case alTop: left = 0, top = 0, width = room.width(); break;
    // Bottom and right keep the asked height or width and push the control against that edge.
    case alBottom: left = 0, top = room.height() - height, width = room.width(); break;
    case alLeft: left = 0, top = 0, height = room.height(); break;
    case alRight: left = room.width() - width, top = 0, height = room.height(); break;
    case alClient: left = 0, top = 0, width = room.width(), height = room.height(); break;
    case alNone:
        // Auto-size applies only to an unaligned control and only when the clip on the graphic is
        // not empty; otherwise the asked size stays.
        if (const QSize clip = ClipOnGraphic(); FAutoSize && !clip.isEmpty()) {
            width = clip.width();
            height = clip.height();
        }
        break;
    }
    TVsSkinGraphicControl::SetBounds(left, top, width, height);
}

void TVsImage::Paint()
{
    PaintBackImage();
    if (!Graphic()) return;
    const QImage& bitmap = Graphic()->Bitmap();
    const QRect clip = ClipRect()->BoundsRect();
    if (FStretch) {
        // only the part of the clip the graphic has; nearest pixels keep the mask colour exact
        const QRect from = clip.intersected(bitmap.rect());
        if (from.isEmpty()) return;
        const qreal ratio = FBitmap.devicePixelRatio();
        // The part comes from the twin at the canvas's ratio when there is one, otherwise scaled
        // up; either way it is then scaled to the control's size in pixels.
        const ScreenPart part = screenPart(bitmap, from, ratio);
        const QImage scaled = part.image.copy(part.rect).scaled(screenPixels(size(), ratio), Qt::IgnoreAspectRatio,
                                                                Qt::FastTransformation);
        DrawTransparent(FBitmap, QPoint(0, 0), scaled, scaled.rect(), MaskColor());
    } else {
        // Integer halves; a clip larger than the control gives a negative offset, which cuts the
        // clip on both sides.
        const QPoint at = FCenter ? QPoint((width() - clip.width()) / 2, (height() - clip.height()) / 2) : QPoint(0, 0);
        DrawPicture(FBitmap, at, bitmap, clip, MaskColor());
    }
}

void TVsImage::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)
{
    TVsSkinGraphicControl::MouseDown(button, shift, x, y);
    // Other buttons, or FFormDrag off, stop once the base has fired the mouse event.
    if (button != Qt::LeftButton || !FFormDrag) return;
    startWindowMove(window()->windowHandle());
}
