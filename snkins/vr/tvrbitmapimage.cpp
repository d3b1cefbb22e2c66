/*
 * Shows one picture from a shared bitmap list, picked by BitmapIndex and placed at the corner or
 * centred. When Transparent is set it is drawn with a key colour. The list client reports changes
 * and removals. Paint fetches the picture again each time.
 */
#include "snkins/vr/tvrbitmapimage.h"

#include "snkins/vr/bitmaplistclient.h"
#include "snkins/vr/vrfunctions.h"
#include "snkins/vs/screenpicture.h"

TVrBitmapImage::TVrBitmapImage(QWidget* parent)
    : TVrGraphicImageControl(parent), FBitmapList(new BitmapListClient(this))
{
    resize(105, 105);
    // A change in the list resizes the control to the picture; a removal drops the stored pointer
    // and repaints the empty control.
    connect(FBitmapList, &BitmapListClient::Changed, this, [this] { UpdateControlBounds(); });
    connect(FBitmapList, &BitmapListClient::Removed, this, [this] {
        FBitmap = nullptr;
        UpdateControlCanvas();
    });
}

TVrBitmapList* TVrBitmapImage::BitmapList() const { return FBitmapList->List(); }

void TVrBitmapImage::SetBitmapList(TVrBitmapList* Value)
{
    FBitmapList->SetList(Value);
    UpdateControlCanvas();
}

void TVrBitmapImage::SetBitmapIndex(int Value)
{
    if (FBitmapIndex == Value) return;
    FBitmapIndex = Value;
    UpdateControlBounds();
}

QImage* TVrBitmapImage::GetBitmap() const
{
    return FBitmapList->GetBitmap(FBitmapIndex);
}

QVector<QRgb> TVrBitmapImage::GetPalette() const
{
    const QImage* b = GetBitmap();
    return b ? b->colorTable() : QVector<QRgb>();
}

bool TVrBitmapImage::CanAutoSize(int& NewWidth, int& NewHeight)
{
    const QImage* b = GetBitmap();
    if (!b) return true;
    if (Align() == alNone || Align() == alLeft || Align() == alRight) NewWidth = b->width();
    if (Align() == alNone || Align() == alTop || Align() == alBottom) NewHeight = b->height();
    return true;
}

void TVrBitmapImage::Paint()
{
    // The picture is fetched afresh on each paint, so a new index or list shows without other
    // bookkeeping.
    FBitmap = GetBitmap();
    ClearBitmapCanvas();
    QPainter& canvas = GetBitmapCanvas();
    if (FBitmap && !FBitmap->isNull()) {
        // with Stretch the picture sits unscaled at the corner, like an image that is not centred
        QPoint at(0, 0);
        // A 64-pixel picture in the 105-pixel default control sits at (20, 20).
        if (!FStretch && FCenter) at = QPoint((width() - FBitmap->width()) / 2, (height() - FBitmap->height()) / 2);
        if (Transparent()) {
            // The bottom-left pixel gives the see-through colour.
            const QRgb key = FBitmap->pixel(0, FBitmap->height() - 1);
            const ScreenPart part = screenPart(*FBitmap, FBitmap->rect(), paintRatio(canvas));
            canvas.drawImage(QRect(at, FBitmap->size()), KeyedImage(part.image, key, part.rect));
        } else {
            drawPicture(canvas, at, *FBitmap);
        }
    }
    ShowDesignFrame(canvas);
    TVrGraphicImageControl::Paint();
}
