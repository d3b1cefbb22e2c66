/*
 * Implements the base skinned control. The constructor and SetParent accept only a TVsSkin parent.
 * UpdateGraphic finds the named graphic through that surface, and every change to the clip or the
 * bounds goes through UpdateBounds, which reapplies the geometry and repaints. Painting builds on
 * a cache: PaintBackImage cuts the surface background at the control's place once, a subclass's
 * Paint composes FBitmap over a copy of it, and paintEvent puts FBitmap on the screen. Cursor
 * tracking swaps the cursor while remembering the one set from outside.
 */
#include "snkins/vs/tvsskingraphiccontrol.h"

#include <QPaintEvent>
#include <QPainter>

#include "snkins/colorref.h"
#include "snkins/vs/screenpicture.h"
#include "snkins/vs/skinerror.h"
#include "snkins/vs/tvsgraphic.h"
#include "snkins/vs/tvsini.h"
#include "snkins/vs/tvsskin.h"

namespace {

// A null parent passes, so a control can be made first and placed later through SetParent.
QWidget* checkedSkin(QWidget* parent)
{
    if (parent && !qobject_cast<TVsSkin*>(parent))
        throw SkinError(QStringLiteral("Control needs to be placed on a TVsSkin component."));
    return parent;
}

}  // namespace

TVsSkinGraphicControl::TVsSkinGraphicControl(QWidget* parent)
    : SkinWidget(checkedSkin(parent)),
      FSkin(qobject_cast<TVsSkin*>(parent)),
      FClipRect(new TVsClipRect(this)),
      FMaskColor(clNone),
      FDesignColor(0x0000FF)  // red
{
    // every pixel is composed here: the surface is never repainted under the control
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    // Every change of the clip rectangle reaches UpdateBounds, so a subclass that sizes itself
    // from its clip follows the new clip.
    connect(FClipRect, &TVsPersistent::OnChange, this, [this] { ClipChanged(); });
}

TVsSkinGraphicControl::~TVsSkinGraphicControl() = default;

void TVsSkinGraphicControl::SetParent(QWidget* parent)
{
    // The check runs before any state changes, so an invalid parent throws and leaves the control
    // where it was.
    checkedSkin(parent);
    // Qt hides a widget that is given a new parent, so visibility is recorded first and restored
    // on the new surface.
    const bool shown = !isHidden();
    setParent(parent);
    FSkin = qobject_cast<TVsSkin*>(parent);
    // The cached background was cut from the old surface.
    FBackValid = false;
    if (parent && shown) show();
}

void TVsSkinGraphicControl::SetBounds(int left, int top, int width, int height)
{
    // A negative size becomes 0; for example, a width of -5 gives an empty control rather than an
    // invalid rectangle.
    setGeometry(left, top, qMax(width, 0), qMax(height, 0));
}

QSize TVsSkinGraphicControl::ClipOnGraphic() const
{
    // Example: a clip of (10,0,50,20) on a 40x30 bitmap intersects to (10,0,30,20), which gives
    // 30x20.
    return FGraphic ? FClipRect->BoundsRect().intersected(FGraphic->Bitmap().rect()).size() : QSize();
}

void TVsSkinGraphicControl::SetGraphicName(const QString& name)
{
    if (name == FGraphicName) return;
    FGraphicName = name;
    UpdateGraphic(true);
}

void TVsSkinGraphicControl::SetMaskColor(uint32_t color)
{
    if (color == FMaskColor) return;
    FMaskColor = color;
    RepaintControl();
}

void TVsSkinGraphicControl::SetCursorTracking(bool on)
{
    if (on == FCursorTracking) return;
    FCursorTracking = on;
    // Turning tracking on shows the default cursor at once; turning it off restores FRefCursor,
    // the last cursor set from outside.
    if (on) UpdateCursor(QCursor());
    else setCursor(FRefCursor);
}

void TVsSkinGraphicControl::EndUpdate()
{
    // An unmatched EndUpdate never drives the count below 0.
    if (FUpdateCount > 0) --FUpdateCount;
    RepaintControl();
}

void TVsSkinGraphicControl::RepaintControl()
{
    if (FUpdateCount == 0) update();
}

void TVsSkinGraphicControl::UpdateGraphic(bool ResetClip)
{
    // The name is looked up again each time, so a renamed or reloaded graphic is picked up;
    // without a surface the control has no graphic.
    FGraphic = FSkin ? FSkin->GetGraphic(FGraphicName) : nullptr;
    FBackValid = false;
    if (FGraphic && ResetClip) {
        FClipRect->SetBounds(0, 0, Gw(FGraphic), Gh(FGraphic));  // re-applies the bounds when it changes
    }
    // This also covers a clip that did not change, in which case the clip emits no change signal.
    UpdateBounds();
}

void TVsSkinGraphicControl::UpdateBounds()
{
    const QRect before = geometry();
    SetBounds(before.x(), before.y(), before.width(), before.height());
    // A changed size already repaints through the resize, so only an unchanged size needs a
    // repaint asked for.
    if (geometry().size() == before.size()) RepaintControl();
}

void TVsSkinGraphicControl::ClipChanged() { UpdateBounds(); }

void TVsSkinGraphicControl::GetGraphicBitmap(QImage& bitmap) const
{
    bitmap = FGraphic ? FGraphic->Bitmap() : QImage();
}

void TVsSkinGraphicControl::GetGraphicNames(QStringList& list) const
{
    list.clear();
    if (FSkin) FSkin->GetGraphicNames(list);
}

void TVsSkinGraphicControl::WriteConfig(TVsIni& ini) const
{
    const QString section = objectName();
    ini.WriteRect(section, QStringLiteral("Rect"), geometry());
    ini.WriteDefaultString(section, QStringLiteral("Hint"), QString(), Hint());
    ini.WriteDefaultBool(section, QStringLiteral("ShowHint"), false, ShowHint());
    ini.WriteRect(section, QStringLiteral("ClipRect"), FClipRect->BoundsRect());
    ini.WriteColor(section, QStringLiteral("MaskColor"), FMaskColor);
}

void TVsSkinGraphicControl::ReadConfig(const TVsIni& ini)
{
    const QString section = objectName();
    // The clip is read before "Rect", so a subclass that imposes its size from the clip sizes
    // itself against the new clip.
    FClipRect->SetBoundsRect(ini.ReadRect(section, QStringLiteral("ClipRect"), QRect()));
    SetMaskColor(ini.ReadColor(section, QStringLiteral("MaskColor"), clNone));
    SetBoundsRect(ini.ReadRect(section, QStringLiteral("Rect"), geometry()));
    SetHint(ini.ReadString(section, QStringLiteral("Hint"), QString()));
    SetShowHint(ini.ReadBool(section, QStringLiteral("ShowHint"), false));
}

void TVsSkinGraphicControl::DrawTransparent(QImage& dest, const QPoint& at, const QImage& source, const QRect& src,
                                            uint32_t maskColor)
{
    // the part of `src` that lies inside the source and, moved to `at`, inside the destination
    QRect from = src.intersected(source.rect());
    // Example: src (5,5,10,10) drawn at (-3,0) moves to (-3,0,10,10) and is cut to (0,0,7,10);
    // moving that back gives from = (8,5,7,10), so both rectangles are trimmed alike.
    QRect to = from.translated(at - src.topLeft()).intersected(dest.rect());
    from = to.translated(src.topLeft() - at);
    if (to.isEmpty()) return;
    // The scanlines below are read and written as 32-bit QRgb words, which needs these formats.
    if (dest.format() != QImage::Format_RGB32) dest = dest.convertToFormat(QImage::Format_RGB32);
    const QImage s = source.format() == QImage::Format_RGB32 || source.format() == QImage::Format_ARGB32
                         ? source
                         : source.convertToFormat(QImage::Format_RGB32);
    const bool opaque = maskColor == clNone;
    const QRgb key = colorFromRef(maskColor).rgb() & 0xFFFFFF;
    // A colour with a nonzero high byte never equals a 24-bit pixel, so it makes nothing
    // transparent.
    const bool keyUsable = (maskColor >> 24) == 0;  // a system colour never matches a pixel
    for (int y = 0; y < to.height(); ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(s.constScanLine(from.y() + y)) + from.x();
        QRgb* out = reinterpret_cast<QRgb*>(dest.scanLine(to.y() + y)) + to.x();
        for (int x = 0; x < to.width(); ++x) {
            const QRgb p = in[x] & 0xFFFFFF;
            // The alpha is forced opaque, so the RGB32 destination stays fully covered.
            if (opaque || !keyUsable || p != key) out[x] = 0xFF000000u | p;
        }
    }
}

void TVsSkinGraphicControl::DrawPicture(QImage& dest, const QPoint& at, const QImage& picture, const QRect& src,
                                        uint32_t maskColor)
{
    // At a ratio of 1, points and pixels coincide.
    const qreal ratio = dest.devicePixelRatio();
    if (ratio == 1.0) {
        DrawTransparent(dest, at, picture, src, maskColor);
        return;
    }
    const QRect from = src & picture.rect();
    if (from.isEmpty()) return;
    const ScreenPart part = screenPart(picture, from, ratio);
    // If the picture trimmed src on its left or top, the drawing point moves by the same amount
    // before conversion to screen pixels.
    DrawTransparent(dest, screenPixels(at + from.topLeft() - src.topLeft(), ratio), part.image, part.rect, maskColor);
}

void TVsSkinGraphicControl::PaintBackImage()
{
    const qreal ratio = devicePixelRatioF();
    // The cache is rebuilt after an invalidation, after the control moved or resized, or when the
    // canvas no longer matches the size and pixel ratio, for example after a move to another
    // screen.
    if (!FBackValid || FBackRect != geometry() || !isScreenCanvas(FBackImage, size(), ratio)) {
        FBackImage = screenCanvas(size(), ratio, QImage::Format_RGB32);
        // The window colour covers any part that the surface graphic does not reach.
        FBackImage.fill(palette().color(QPalette::Window));
        if (FSkin && FSkin->Graphic())
            DrawPicture(FBackImage, QPoint(0, 0), FSkin->Graphic()->Bitmap(), geometry(), clNone);
        FBackValid = true;
        FBackRect = geometry();
    }
    // The copy lets Paint draw on FBitmap while FBackImage keeps the clean background.
    FBitmap = FBackImage;
}

void TVsSkinGraphicControl::paintEvent(QPaintEvent*)
{
    if (width() <= 0 || height() <= 0) return;
    Paint();
    QPainter p(this);
    drawScreenImage(p, QPointF(0, 0), FBitmap);
}

void TVsSkinGraphicControl::MouseLeave() { UpdateCursor(QCursor()); }

void TVsSkinGraphicControl::UpdateCursor(const QCursor& cursor)
{
    // FSettingCursor tells event() that the control itself changed the cursor, so FRefCursor keeps
    // the cursor set from outside.
    if (!FCursorTracking || Designing()) return;
    FSettingCursor = true;
    setCursor(cursor);
    FSettingCursor = false;
}

void TVsSkinGraphicControl::leaveEvent(QEvent*) { MouseLeave(); }

void TVsSkinGraphicControl::changeEvent(QEvent* e)
{
    // Subclasses draw enabled and disabled states differently (the slider uses a second cell), so
    // the look must be redrawn.
    if (e->type() == QEvent::EnabledChange) RepaintControl();
    SkinWidget::changeEvent(e);
}

bool TVsSkinGraphicControl::event(QEvent* e)
{
    if (e->type() == QEvent::CursorChange && !FSettingCursor) FRefCursor = cursor();
    return SkinWidget::event(e);
}
