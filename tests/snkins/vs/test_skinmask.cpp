// The window region cut by the mask colour, its serialised form, and the surface that
// applies it to its form.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QLabel>
#include <QStringList>

#include "snkins/colorref.h"
#include "snkins/vs/skinerror.h"
#include "snkins/vs/trgndata.h"
#include "snkins/vs/tvsbutton.h"
#include "snkins/vs/vsmask.h"
#include "tests/snkins/vs/skinrig.h"

namespace {

// An image from rows of text: 'F' fuchsia, '.' grey.
QImage rows(std::initializer_list<const char*> lines)
{
    // The height is the number of strings and the width is the length of the first one, so the
    // list must not be empty and no later row may be shorter than the first.
    const int h = int(lines.size()), w = int(strlen(*lines.begin()));
    QImage img(w, h, QImage::Format_RGB32);
    int y = 0;
    for (const char* line : lines) {
        // Only 'F' becomes the key colour; any other character becomes the same grey, so '.' is
        // only a convention.
        for (int x = 0; x < w; ++x) img.setPixel(x, y, line[x] == 'F' ? kKey.rgb() : qRgb(60, 60, 60));
        ++y;
    }
    return img;
}

// QRegion keeps its rectangles in its own banded order, so a region built from a list in any order
// compares equal to the one ExtGenerateMask produces.
QRegion rects(std::initializer_list<QRect> list)
{
    QRegion r;
    for (const QRect& rect : list) r += rect;
    return r;
}

struct Fixture : testing::Test {
    void SetUp() override { ensureApp(); }
};
using SkinMask = Fixture;

}  // namespace

// Each case checks both the region and its rectangle count, so the test catches a mask that covers
// the right pixels but splits them differently.
TEST_F(SkinMask, RegionIsExactlyTheRunsOfNonMaskPixels)
{
    const struct {
        const char* what;
        QImage image;
        QPoint offset;
        QRegion expected;
        int rectCount;
    } cases[] = {
        {"all mask colour", rows({"FFF", "FFF"}), {0, 0}, QRegion(), 0},
        {"one pixel in the last column", rows({"FFFF.", "FFFFF"}), {0, 0}, QRegion(4, 0, 1, 1), 1},
        {"one pixel in the first column", rows({".FFF"}), {0, 0}, QRegion(0, 0, 1, 1), 1},
        {"a single pixel image", rows({"."}), {0, 0}, QRegion(0, 0, 1, 1), 1},
        {"no mask at all", rows({"...", "..."}), {0, 0}, QRegion(0, 0, 3, 2), 1},
        {"rows alike form one band", rows({".F.", ".F.", "...", ".F."}), {0, 0},
         rects({{0, 0, 1, 2}, {2, 0, 1, 2}, {0, 2, 3, 1}, {0, 3, 1, 1}, {2, 3, 1, 1}}), 5},
        {"runs and gaps", rows({"F..F...F", "........", "FFFFFFF."}), {0, 0},
         rects({{1, 0, 2, 1}, {4, 0, 3, 1}, {0, 1, 8, 1}, {7, 2, 1, 1}}), 4},
        {"alternating", rows({".F.F."}), {0, 0}, rects({{0, 0, 1, 1}, {2, 0, 1, 1}, {4, 0, 1, 1}}), 3},
        {"moved by the offset", rows({"F.", ".F"}), {10, 20}, rects({{11, 20, 1, 1}, {10, 21, 1, 1}}), 2},
    };
    for (const auto& c : cases) {
        // The offset moves every rectangle. In "moved by the offset", the pixel at (1,0) becomes
        // (11,20).
        const QRegion region = ExtGenerateMask(c.offset.x(), c.offset.y(), c.image, kKey.rgb());
        EXPECT_EQ(region, c.expected) << c.what;
        // The count pins down the merging. In "rows alike", rows 0 and 1 are equal and give two
        // 1x2 rectangles. Row 2 is one 3x1 run and row 3 gives two 1x1 runs, so there are 5
        // rectangles in all.
        EXPECT_EQ(region.rectCount(), c.rectCount) << c.what;
    }
}

TEST_F(SkinMask, PixelsCompareAsRgbWhateverTheirAlphaOrFormat)
{
    QImage img = rows({".FF."}).convertToFormat(QImage::Format_ARGB32);
    // Alpha is ignored when comparing with the key, so columns 1 and 2 both drop out and columns 0
    // and 3 remain.
    img.setPixel(1, 0, qRgba(255, 0, 255, 0));  // see-through fuchsia is still fuchsia
    EXPECT_EQ(ExtGenerateMask(0, 0, img, kKey.rgb()), rects({{0, 0, 1, 1}, {3, 0, 1, 1}}));
    const QImage rgb888 = rows({"F..F"}).convertToFormat(QImage::Format_RGB888);
    // The key is passed with its alpha bits set and still matches a 24-bit image, leaving the run
    // from column 1 to column 2.
    EXPECT_EQ(ExtGenerateMask(0, 0, rgb888, kKey.rgb() | 0xFF000000u), QRegion(1, 0, 2, 1));
    // A null image gives an empty region rather than failing.
    EXPECT_TRUE(ExtGenerateMask(0, 0, QImage(), kKey.rgb()).isEmpty());
}

// A picture with its transparent colour cut out: the key's pixels see-through whatever their
// alpha or the picture's format, every other pixel as it was; only the part asked for.
TEST_F(SkinMask, KeyedImageCutsTheKeyColourOut)
{
    QImage argb = rows({"F.F."}).convertToFormat(QImage::Format_ARGB32);
    argb.setPixel(2, 0, qRgba(255, 0, 255, 128));  // half see-through fuchsia is still fuchsia
    const struct {
        const char* what;
        QImage image;
        QRect src;
        const char* shown;  // '.' shown as it was, ' ' see-through
    } cases[] = {
        {"the whole picture", rows({"F..F", ".FF."}), QRect(), " .. |.  ."},
        {"a part", rows({"F..F", ".FF."}), QRect(1, 0, 2, 2), "..|  "},
        {"any alpha", argb, QRect(), " . ."},
        {"a 24-bit picture", rows({"FF.."}).convertToFormat(QImage::Format_RGB888), QRect(), "  .."},
    };
    for (const auto& c : cases) {
        // The key carries full alpha, which must not stop it matching. A null source rectangle
        // means the whole picture.
        const QImage out = KeyedImage(c.image, kKey.rgb() | 0xFF000000u, c.src);
        // The expected pixels come from the same part of the source that KeyedImage was asked to
        // cut.
        const QImage in = c.src.isNull() ? c.image : c.image.copy(c.src);
        EXPECT_EQ(out.format(), QImage::Format_ARGB32_Premultiplied) << c.what;
        ASSERT_EQ(out.size(), in.size()) << c.what;
        // Rows of the expected pattern are separated by '|', matching the picture's height.
        const QStringList lines = QString::fromLatin1(c.shown).split(QLatin1Char('|'));
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x) {
                // A see-through pixel must be exactly 0, and every other pixel must be its source
                // colour made fully opaque.
                const QRgb want = lines[y][x] == QLatin1Char(' ') ? 0 : in.pixel(x, y) | 0xFF000000u;
                EXPECT_EQ(out.pixel(x, y), want) << c.what << " at " << x << "," << y;
            }
    }
    // With no rectangle given the whole picture is meant. A null picture gives a null result.
    EXPECT_TRUE(KeyedImage(QImage(), kKey.rgb()).isNull());
}

TEST_F(SkinMask, RegionDataRoundTripsThroughAStream)
{
    const QRegion region = ExtGenerateMask(3, 4, rows({"F..F...F", "........", "FFFFFFF."}), kKey.rgb());
    TRgnData data;
    data.SetRegion(region);
    // For these four rectangles the expected size is 32 + 16 * 4 = 96 bytes.
    EXPECT_EQ(data.Size(), 32 + 16 * region.rectCount());
    EXPECT_EQ(data.CreateRegion(), region);
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    data.SaveToStream(out);
    // The stream holds 4 bytes more than the data, so this buffer writes 100 bytes.
    EXPECT_EQ(bytes.size(), 4 + data.Size());

    TRgnData back;
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    back.LoadFromStream(in);
    EXPECT_EQ(back.Buffer(), data.Buffer());
    EXPECT_EQ(back.CreateRegion(), region);

    // a short stream throws; malformed data gives no region rather than a wrong one
    QBuffer cut;
    // Dropping the final byte leaves the stream one byte short of what LoadFromStream reads, so it
    // throws SkinError.
    cut.setData(bytes.left(bytes.size() - 1));
    cut.open(QIODevice::ReadOnly);
    EXPECT_THROW(back.LoadFromStream(cut), SkinError);
    TRgnData bad = data;
    bad.SetSize(40);  // claims more rectangles than it holds
    EXPECT_TRUE(bad.CreateRegion().isEmpty());
    // Clear leaves data empty and able to create only an empty region.
    data.Clear();
    EXPECT_TRUE(data.IsEmpty());
    EXPECT_TRUE(data.CreateRegion().isEmpty());

    // rectangles out of order (written by someone else) still make their region
    TRgnData two;
    two.SetRegion(rects({{0, 0, 2, 1}, {5, 3, 2, 2}}));
    QByteArray raw = two.Buffer();
    // The buffer holds two 16-byte records from byte 32 onward, so rotating at byte 48 swaps them.
    std::rotate(raw.begin() + 32, raw.begin() + 48, raw.end());
    QBuffer swapped;
    // The four bytes in front of the rotated buffer stand where SaveToStream put its 4 extra
    // bytes.
    swapped.setData(QByteArray::fromRawData("\x40\0\0\0", 4) + raw);
    swapped.open(QIODevice::ReadOnly);
    TRgnData unordered;
    unordered.LoadFromStream(swapped);
    // The bytes differ, yet both buffers build the same region.
    EXPECT_NE(unordered.Buffer(), two.Buffer());
    EXPECT_EQ(unordered.CreateRegion(), two.CreateRegion());
}

TEST_F(SkinMask, SurfaceCutsTheFormToTheBackground)
{
    SkinRig rig;
    rig.skin->SetMaskColor(clFuchsia);
    const QImage& back = rig.skin->Graphic()->Bitmap();
    EXPECT_TRUE(rig.skin->RegionApplied());
    // The form's mask is exactly the region cut from the surface's background with the key, offset
    // (0,0).
    EXPECT_EQ(rig.form->mask(), ExtGenerateMask(0, 0, back, kKey.rgb()));
    EXPECT_FALSE(rig.form->mask().contains(QPoint(0, 0)));
    EXPECT_FALSE(rig.form->mask().contains(QPoint(199, 99)));
    EXPECT_TRUE(rig.form->mask().contains(QPoint(10, 0)));
    EXPECT_TRUE(rig.form->mask().contains(QPoint(100, 50)));
    // Cutting also sizes the form to the 200 x 100 background and takes away its frame.
    EXPECT_EQ(rig.form->size(), QSize(200, 100));
    EXPECT_TRUE(rig.form->windowFlags() & Qt::FramelessWindowHint);

    // no mask colour: rectangular again
    rig.skin->SetMaskColor(clNone);
    // Clearing the mask colour removes the applied region, the form's mask and the stored region
    // data together.
    EXPECT_FALSE(rig.skin->RegionApplied());
    EXPECT_TRUE(rig.form->mask().isEmpty());
    EXPECT_TRUE(rig.skin->RgnData().IsEmpty());

    // a system colour matches no pixel: the whole background
    rig.skin->SetMaskColor(0xFF00000F);
    // No pixel matches this colour, so the form is masked to the full background rectangle instead
    // of being left unmasked.
    EXPECT_EQ(rig.form->mask(), QRegion(0, 0, 200, 100));
}

TEST_F(SkinMask, AllMaskBackgroundOrNoComposerLeavesTheFormRectangular)
{
    SkinRig rig;
    rig.skin->SetMaskColor(clFuchsia);
    ASSERT_TRUE(rig.skin->RegionApplied());
    // A background made entirely of the key cuts to an empty region. The surface then applies
    // none, although the form still takes the picture's 40 x 30 size.
    addGraphic(*rig.composer, QStringLiteral("pink.bmp"), backgroundPicture(40, 30, kKey, 0));
    rig.skin->SetGraphicName(QStringLiteral("pink.bmp"));
    EXPECT_TRUE(rig.skin->RgnData().IsEmpty());
    EXPECT_FALSE(rig.skin->RegionApplied());
    EXPECT_TRUE(rig.form->mask().isEmpty());
    EXPECT_EQ(rig.form->size(), QSize(40, 30));

    // Switching back to the rig's background cuts and applies the region again.
    rig.skin->SetGraphicName(QStringLiteral("fondo.bmp"));
    ASSERT_TRUE(rig.skin->RegionApplied());
    // Removing the composer drops the graphic, and with it the region.
    rig.skin->SetComposer(nullptr);
    EXPECT_EQ(rig.skin->Graphic(), nullptr);
    EXPECT_FALSE(rig.skin->RegionApplied());
    EXPECT_TRUE(rig.form->mask().isEmpty());
    // without a graphic the surface keeps its size
    EXPECT_EQ(rig.skin->size(), QSize(200, 100));
}

TEST_F(SkinMask, ComposerChangesAndDestructionReachTheSurface)
{
    SkinRig rig;
    rig.skin->SetMaskColor(clFuchsia);
    // a new background under the same name: region and size follow at once
    TVsGraphic g;
    g.SetName(QStringLiteral("fondo.bmp"));
    g.SetBitmap(backgroundPicture(120, 80, Qt::darkGray, 5));
    // Replacing item 0 with a graphic of the same name reaches the surface at once, resizing the
    // form to 120 x 80 and recutting its mask.
    rig.composer->Graphics()->SetItems(0, &g);
    EXPECT_EQ(rig.form->size(), QSize(120, 80));
    EXPECT_FALSE(rig.form->mask().contains(QPoint(119, 79)));

    // The composer and graphic pointers clear as soon as the composer is deleted, while removing
    // the region waits for the event loop.
    delete rig.composer;
    EXPECT_EQ(rig.skin->Composer(), nullptr);
    EXPECT_EQ(rig.skin->Graphic(), nullptr);
    QApplication::processEvents();  // the surface refreshes once the composer is gone
    EXPECT_FALSE(rig.skin->RegionApplied());
    EXPECT_TRUE(rig.form->mask().isEmpty());
}

TEST_F(SkinMask, SurfaceStaysAtTheOriginWithTheBackgroundsSize)
{
    SkinRig rig;
    // While a background is shown, the requested position and size are ignored: the surface stays
    // at (0,0) with the picture's 200 x 100.
    rig.skin->SetBounds(50, 50, 10, 10);
    EXPECT_EQ(rig.skin->geometry(), QRect(0, 0, 200, 100));
    rig.skin->SetGraphicName(QStringLiteral("nothing.bmp"));
    // Without a graphic the requested size is kept, but the position is still forced to the
    // origin.
    rig.skin->SetBounds(50, 50, 300, 200);
    EXPECT_EQ(rig.skin->geometry(), QRect(0, 0, 300, 200));
}

TEST_F(SkinMask, SurfaceUpdateBracketCutsOnce)
{
    SkinRig rig;
    // The update brackets nest, so only the outermost EndUpdate cuts and resizes.
    rig.skin->BeginUpdate();
    rig.skin->SetMaskColor(clFuchsia);
    rig.skin->BeginUpdate();
    rig.skin->SetGraphicName(QStringLiteral("boton.bmp"));
    rig.skin->EndUpdate();
    // The inner EndUpdate has applied nothing yet.
    EXPECT_FALSE(rig.skin->RegionApplied());
    EXPECT_EQ(rig.form->size(), QSize(200, 100));
    rig.skin->EndUpdate();
    EXPECT_TRUE(rig.skin->RegionApplied());
    // The size now comes from boton.bmp, five 20 x 10 cells side by side, which gives 100 x 10.
    EXPECT_EQ(rig.form->size(), QSize(100, 10));
}

TEST_F(SkinMask, WrongParentsFail)
{
    ensureApp();
    QWidget form;
    QLabel panel(&form);
    try {
        // A surface whose parent is not a form throws SkinError from its constructor, and the
        // check at the next step shows no child is left under the panel.
        TVsSkin skin(&panel);
        FAIL() << "a surface was placed on a panel";
    } catch (const SkinError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("TVsSkin needs to be placed on a form."));
    }
    EXPECT_TRUE(panel.children().isEmpty());
    TVsSkin loose;
    // A rejected SetParent leaves the surface without a parent, and a form is then accepted.
    EXPECT_THROW(loose.SetParent(&panel), SkinError);
    EXPECT_EQ(loose.parentWidget(), nullptr);
    loose.SetParent(&form);
    EXPECT_EQ(loose.ParentForm(), &form);
    try {
        // A control must sit on a surface, so placing it on the form directly throws.
        TVsButton button(&form);
        FAIL() << "a button was placed on a form";
    } catch (const SkinError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Control needs to be placed on a TVsSkin component."));
    }
    TVsButton button;
    // A button, like the surface, refuses a panel through SetParent but accepts a surface.
    EXPECT_THROW(button.SetParent(&panel), SkinError);
    button.SetParent(&loose);
    EXPECT_EQ(button.Skin(), &loose);
}
