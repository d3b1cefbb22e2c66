/*
 * The skinned surface. Setting the composer, graphic name or mask colour runs
 * UpdateGraphicControls, which re-resolves the graphic, cuts the form's mask region, refreshes
 * each skinned child and sizes the surface and the form to the graphic. BeginUpdate and EndUpdate
 * hold that pass back until the outermost EndUpdate. Painting fills the window colour only where
 * no opaque picture covers the region, then draws the picture or its screen twin. Hit tests let a
 * press on a see-through control pixel reach the surface, where a left press drags the form.
 */
#include "snkins/vs/tvsskin.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QWindow>

#include "snkins/colorref.h"
#include "snkins/vs/regionblit.h"
#include "snkins/vs/skinerror.h"
#include "snkins/vs/tvscomposer.h"
#include "snkins/vs/tvsini.h"
#include "snkins/vs/tvsskingraphiccontrol.h"
#include "snkins/vs/screenpicture.h"
#include "snkins/vs/vsmask.h"
#include "snkins/windowmove.h"

namespace {

QWidget* checkedForm(QWidget* form)
{
    // A null form passes, so the surface can be placed later.
    if (form && !form->isWindow()) throw SkinError(QStringLiteral("TVsSkin needs to be placed on a form."));
    return form;
}

void makeFrameless(QWidget* form)
{
    if (!form || (form->windowFlags() & Qt::FramelessWindowHint)) return;
    const bool shown = form->isVisible();
    form->setWindowFlag(Qt::FramelessWindowHint, true);  // hides a shown window
    // Shown again only if it was visible before the flag changed.
    if (shown) form->show();
}

// The hourglass while the region is cut, also when cutting fails.
class BusyCursor {
public:
    // Set in the constructor and restored in the destructor, so an exception while cutting still
    // restores the cursor.
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
};

}  // namespace

TVsSkin::TVsSkin(QWidget* form) : SkinWidget(checkedForm(form)), FParentForm(form), FMaskColor(clNone)
{
    // The surface paints every pixel of its paint region itself, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    makeFrameless(form);
    QWidget::setGeometry(0, 0, 300, 200);
    FChangeLink.OnChange = [this](TVsSharedComponent*) { ComposerChanged(); };
}

TVsSkin::~TVsSkin()
{
    // Unlinked so the composer does not notify a surface that is gone.
    if (FComposer) FComposer->RemoveLink(&FChangeLink);
}

void TVsSkin::SetParent(QWidget* form)
{
    checkedForm(form);
    // Read before reparenting, because setParent hides the widget; the surface is shown again only
    // when it is on a form.
    const bool shown = !isHidden();
    setParent(form);
    FParentForm = form;
    makeFrameless(form);
    if (form && shown) show();
    UpdateGraphicControls();
}

void TVsSkin::SetBounds(int, int, int width, int height)
{
    if (FGraphic) {
        // The graphic's size overrides the asked size; the asked left and top are always ignored.
        width = Gw(FGraphic);
        height = Gh(FGraphic);
    }
    const QSize before = size();
    setGeometry(0, 0, qMax(width, 0), qMax(height, 0));
    // Aligned controls recompute their bounds only when the size really changed.
    if (size() == before) return;
    // aligned controls follow the surface's size
    for (QObject* child : children())
        if (auto* control = qobject_cast<TVsSkinGraphicControl*>(child)) control->UpdateBounds();
}

void TVsSkin::SetGraphicName(const QString& name)
{
    if (name == FGraphicName) return;
    FGraphicName = name;
    UpdateGraphicControls();
}

void TVsSkin::SetMaskColor(uint32_t color)
{
    if (color == FMaskColor) return;
    FMaskColor = color;
    UpdateGraphicControls();
}

void TVsSkin::SetComposer(TVsComposer* composer)
{
    if (FComposer) {
        FComposer->RemoveLink(&FChangeLink);
        // Drops the destroyed connection to the old composer as well as its change link.
        disconnect(FComposer, nullptr, this, nullptr);
    }
    FComposer = composer;
    if (composer) {
        composer->InsertLink(&FChangeLink);
        // the graphics are gone with the composer; refresh once the composer is
        connect(composer, &QObject::destroyed, this, &TVsSkin::UpdateGraphicControls, Qt::QueuedConnection);
    }
    UpdateGraphicControls();
}

void TVsSkin::EndUpdate()
{
    // An unmatched EndUpdate does nothing, so the count never goes below zero.
    if (FUpdateCount <= 0) return;
    if (--FUpdateCount == 0) UpdateGraphicControls();
}

void TVsSkin::ComposerChanged() { UpdateGraphicControls(); }

void TVsSkin::UpdateGraphicControls()
{
    // Inside an update bracket the whole pass waits for the outermost EndUpdate.
    if (FUpdateCount > 0) return;
    UpdateGraphic();
    for (QObject* child : children())
        if (auto* control = qobject_cast<TVsSkinGraphicControl*>(child)) control->UpdateGraphic(false);
    // Sizes are set last, after every control has its graphic.
    UpdateBounds();
}

void TVsSkin::UpdateGraphic()
{
    FGraphic = GetGraphic(FGraphicName);
    // Cleared first, so a missing graphic or clNone leaves the form uncut.
    FRgnData.Clear();
    if (FGraphic && FMaskColor != clNone) {
        BusyCursor busy;
        if ((FMaskColor >> 24) != 0) {
            // a system colour matches no pixel: the whole background
            FRgnData.SetRegion(QRegion(x(), y(), Gw(FGraphic), Gh(FGraphic)));
        } else {
            FRgnData.SetRegion(ExtGenerateMask(x(), y(), FGraphic->Bitmap(), colorFromRef(FMaskColor).rgb()));
        }
    }
    UpdateRegion();
}

void TVsSkin::UpdateRegion()
{
    if (!FParentForm) return;
    // The previous mask is cleared before a new one is set; an empty region leaves the form
    // unmasked.
    if (FRgn) {
        FParentForm->clearMask();
        FRgn = false;
    }
    if (!FRgnData.IsEmpty()) {
        FParentForm->setMask(FRgnData.CreateRegion());
        FRgn = true;
    }
}

void TVsSkin::UpdateBounds()
{
    const QRect before = rect();
    SetBounds(x(), y(), width(), height());
    if (FParentForm) FParentForm->resize(size());
    // An unchanged size triggers no resize repaint, so the surface asks for one itself.
    if (rect() == before) update();
}

TVsGraphic* TVsSkin::GetGraphic(const QString& name) const
{
    return FComposer ? FComposer->GetGraphic(name) : nullptr;
}

void TVsSkin::GetGraphicNames(QStringList& list) const
{
    list.clear();
    if (FComposer) FComposer->GetGraphicNames(list);
}

void TVsSkin::PaintGraphic(QPainter& painter, const QRect& rect) const
{
    // The rectangle is read from the graphic and drawn at the painter's origin.
    if (FGraphic) painter.drawImage(QPoint(0, 0), FGraphic->Bitmap(), rect);
}

void TVsSkin::PaintBackImage(QPainter& painter, const QRect& rect) const
{
    if (FGraphic) PaintGraphic(painter, rect);
    else painter.fillRect(QRect(QPoint(0, 0), rect.size()), palette().color(QPalette::Window));
}

void TVsSkin::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    const QImage* picture = FGraphic ? &FGraphic->Bitmap() : nullptr;
    // the window colour only where no opaque picture covers the region: beyond the picture, or
    // everywhere under a picture with see-through pixels
    const QRegion bare = !picture || picture->hasAlphaChannel() ? e->region()
                                                                : e->region() - QRect(QPoint(0, 0), picture->size());
    for (const QRect& r : bare) p.fillRect(r, palette().color(QPalette::Window));
    if (!picture) return;
    // the picture's twin at the screen's pixels where it has one
    const QImage twin = screenTwin(*picture, paintRatio(p));
    // The twin carries its own pixel ratio, so it covers the same points as the picture it
    // replaces.
    drawImageByRects(p, e->region(), QPoint(0, 0), twin.isNull() ? *picture : twin);
}

bool TVsSkin::HitTest(int x, int y)
{
    QWidget* under = childAt(x, y);
    // No child at the point: the pixel is the surface's.
    if (!under) return true;
    auto* skinned = qobject_cast<SkinWidget*>(under);
    // A child that is not a SkinWidget keeps the press; a skinned child passes it to the surface
    // only where its own pixel there is see-through.
    return skinned && !skinned->OwnsPixel(skinned->mapFrom(this, QPoint(x, y)));
}

void TVsSkin::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)
{
    SkinWidget::MouseDown(button, shift, x, y);
    if (button == Qt::LeftButton && FFormDrag) startWindowMove(window()->windowHandle());
}
