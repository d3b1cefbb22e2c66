/*
 * Draws a ruler picture stretched over the control and, on top, one frame cut from a two-frame
 * thumb picture, and turns left-button drags back into positions. difference() gives the
 * pixels-per-unit scale that both paintEvent and moveTo use, so a zero scale stops both drawing
 * and dragging. paintEvent draws only FThumb1: a press swaps the normal and pressed frames and
 * sets FChanged, and release swaps them back, while FThumbsSwapped lets makeThumbs keep that state
 * when it rebuilds the frames. SetPosition, SetMaxvalue and SetMinvalue keep FPosition inside the
 * range, and FPositioni holds the drawn twin, mirrored when Inversed.
 */
#include "snkins/quor/tnslider.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <cmath>
#include <cstdlib>

#include "snkins/quor/kitpicture.h"
#include "snkins/vs/screenpicture.h"

namespace {
// Example of the rounding: 2.5 gives 2, 3.5 gives 4, 3.6 gives 4.
int nearest(double v) { return int(std::lrint(v)); }  // halves to even
}  // namespace

TnSlider::TnSlider(QWidget* parent) : QWidget(parent)
{
    // Tells Qt the paint event covers the whole widget, so no background is erased before
    // paintEvent runs.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // it takes the focus (the window watches it enter) but moves by the mouse only
    setFocusPolicy(Qt::StrongFocus);
    // Starting size only; with AutoSize the ruler set on the next line replaces it with the
    // picture's size.
    resize(191, 11);
    SetImageRuler(kitPicture("JvSliderRULER"));
    SetImageThumb(kitPicture("JvSliderTHUMB"));
    // once the host has set its fields: split the thumb picture again and recompute
    QTimer::singleShot(10, this, [this] { SetImageThumb(QImage(FImageThumb)); });
}

double TnSlider::difference() const
{
    // Units the slider spans. Example: min -50 and max 50 give 100. A vertical slider with min 10
    // and max 60 subtracts the positive minimum and gives 50, while the horizontal branch always
    // adds the magnitudes.
    const int range = Horizontal ? std::abs(FMaxvalue) + std::abs(FMinvalue)
                      : FMinvalue > 0 ? std::abs(FMaxvalue) - std::abs(FMinvalue)
                                      : std::abs(FMaxvalue) + std::abs(FMinvalue);
    // Pixels the thumb's leading edge can travel. Example: width 191 less an 11-pixel thumb leaves
    // 180 pixels, which over a range of 100 is 1.8 pixels per unit.
    const int room = Horizontal ? width() - thumbWidth() : height() - thumbHeight();
    // a range or a control of size 0 leaves no scale: nothing is drawn and drags do nothing
    if (range == 0 || width() <= 0 || height() <= 0) return 0;
    return double(room) / range;
}

void TnSlider::applyAutoSize()
{
    // A ruler with a zero side never resizes the control, so it keeps its current size.
    if (AutoSize && FImageRuler.width() > 0 && FImageRuler.height() > 0) resize(FImageRuler.size());
}

void TnSlider::SetImageRuler(const QImage& value)
{
    // A null picture is ignored and the previous ruler stays, which by default is the
    // constructor's kit picture.
    if (value.isNull()) return;
    FImageRuler = value;
    applyAutoSize();
    update();
}

void TnSlider::SetImageThumb(const QImage& value)
{
    FImageThumb = value;
    // A new picture always starts with its left frame as the drawn one.
    FThumbsSwapped = false;
    // Frames are cut at the widget's current device pixel ratio. paintEvent rebuilds them when the
    // painter's ratio differs.
    makeThumbs(devicePixelRatioF());
    update();
}

void TnSlider::makeThumbs(qreal ratio)
{
    const QImage& value = FImageThumb;
    // Each frame is half the picture, so an odd width drops the last column. Example: 21 pixels
    // give two 10-pixel frames at x 0 and x 10.
    const int half = value.width() / 2;
    if (half <= 0 || value.height() <= 0) {
        FThumb1 = FThumb2 = QImage();
        FThumbSize = QSize();
        return;
    }
    FThumbSize = QSize(half, value.height());
    // each frame keyed by its own bottom-left colour
    const auto frame = [&](int left) {
        const QRect cell(left, 0, half, value.height());
        const ScreenPart shown = screenPart(value, cell, ratio);
        // The key colour comes from the frame cut out of FImageThumb itself, not from the
        // screen-ratio image.
        return KeyedImage(shown.image, bottomLeftColour(value.copy(cell)), shown.rect);
    };
    FThumb1 = frame(0);
    FThumb2 = frame(half);
    // Keeps the press state across a rebuild: if a press had swapped the frames, the pressed frame
    // stays in FThumb1.
    if (FThumbsSwapped) std::swap(FThumb1, FThumb2);
}

int TnSlider::clampToRange(int v) const
{
    // Max is applied before min, so if Minvalue is above Maxvalue every value becomes Minvalue.
    if (v > FMaxvalue) v = FMaxvalue;
    if (v < FMinvalue) v = FMinvalue;
    return v;
}

void TnSlider::SetPosition(int value)
{
    value = clampToRange(value);
    FPosition = value;
    FPositioni = value;
    if (finversed)
        FPositioni = clampToRange(2 * FMaxvalue - value - std::abs(FMinvalue) - std::abs(FMaxvalue));
    // Fires even when the value did not change. SetMaxvalue and SetMinvalue also fire it through
    // this call.
    emit Onchange();
    // No repaint is requested here during a drag, because moveTo requests its own after every
    // step.
    if (!FTracking) update();
}

void TnSlider::SetMaxvalue(int value)
{
    FMaxvalue = value;
    if (FPosition > value) FPosition = value;
    // Re-clamps against both bounds and derives FPositioni again.
    SetPosition(FPosition);
}

void TnSlider::SetMinvalue(int value)
{
    FMinvalue = value;
    if (FPosition < value) FPosition = value;
    SetPosition(FPosition);
}

void TnSlider::SetInversed(bool value)
{
    // FPositioni is not recomputed here. The mirror takes effect at the next SetPosition or
    // vertical drag.
    finversed = value;
    if (!FTracking) update();
}

void TnSlider::paintEvent(QPaintEvent*)
{
    const double pixels = difference();
    // With no scale or no ruler nothing at all is painted, not even the ruler.
    if (pixels == 0 || FImageRuler.isNull()) return;
    QPainter p(this);
    drawPicturePart(p, rect(), FImageRuler, FImageRuler.rect());
    if (FThumb1.isNull()) return;
    // the window moved to a screen of other pixels
    if (FThumb1.devicePixelRatio() != paintRatio(p)) makeThumbs(paintRatio(p));
    const int tw = thumbWidth(), th = thumbHeight();
    int x, y;
    if (Horizontal) {
        // Horizontal: the left edge is position times scale, so position 50 at 1.8 pixels per unit
        // gives x 90. The thumb is centred across the control, or pinned to the top when it is
        // taller than the control.
        x = nearest(FPosition * pixels);
        y = th > height() ? 0 : (height() - th) / 2;
        FFrom = y;
    } else {
        x = tw > width() ? 0 : (width() - tw) / 2;
        // Vertical uses the drawn position measured from the minimum. Example: min -50, position
        // 10 and scale 2 give (50+10)×2 = 120. With a minimum of 1 or more the minimum is
        // subtracted instead, so min 10 and position 30 give 20 times the scale.
        y = FMinvalue < 1 ? nearest((std::abs(FMinvalue) + FPositioni) * pixels)
                          : nearest(pixels * (FPositioni - FMinvalue));
        FFrom = x;
    }
    p.drawImage(QRect(x, y, tw, th), FThumb1);
    // mousePressEvent uses this rectangle to tell a press on the thumb from one beside it.
    thumbrect = QRect(x, y, tw, th);
    FClicked = false;
}

void TnSlider::moveTo(Qt::MouseButtons buttons, int x, int y)
{
    const double pixels = difference();
    // A step counts only while tracking, with the left button held and a non-zero scale. A point
    // on row 0 or column 0 is also dropped.
    if (!FTracking || !(buttons & Qt::LeftButton) || x == 0 || y == 0 || pixels == 0) return;
    const int tw = thumbWidth(), th = thumbHeight();
    if (Horizontal) {
        // The inverse of paintEvent: centre the thumb on the pointer, divide by the scale, round,
        // then take off abs(min). Example: x 100, an 11-pixel thumb and scale 1.8 give 95/1.8 =
        // 52.8, rounded to 53, which stays 53 with min 0.
        const int p = clampToRange(nearest((x - tw / 2) / pixels) - std::abs(FMinvalue));
        FPositioni = p;
        FPosition = p;
    } else {
        int p = nearest((y - th / 2) / pixels);
        // p counts from the top and q from the bottom. With Inversed the host position takes q,
        // while FPositioni keeps p because paintEvent draws from it.
        int q = nearest((height() - y - th / 2) / pixels);
        // Both branches come to FMinvalue itself: a positive minimum is added as is, and for a
        // non-positive one -abs gives the same value.
        const int shift = FMinvalue > 0 ? std::abs(FMinvalue) : -std::abs(FMinvalue);
        p = clampToRange(p + shift);
        q = clampToRange(q + shift);
        FPositioni = p;
        FPosition = finversed ? q : p;
    }
    // Fires on every accepted drag step, clamped or not.
    emit Onchange();
    update();
}

void TnSlider::mousePressEvent(QMouseEvent* e)
{
    const QPoint at = e->position().toPoint();
    FTracking = true;
    emit OnBeginChange();
    // Only the first press of a session swaps to the pressed frame. FChanged stays set until
    // release, so a second press before then does not swap again.
    if (!FChanged) {
        swapThumbs();
        // With Onlythumbclick off, any press jumps the thumb under the pointer.
        if (!thumbclick) {
            moveTo(e->buttons(), at.x(), at.y());
            FChanged = true;
        } else {
            // Only the slider's own axis is checked; a press above or below a horizontal thumb
            // still counts as on it.
            const bool beside = Horizontal ? at.x() < thumbrect.left() || at.x() > thumbrect.left() + thumbWidth()
                                           : at.y() < thumbrect.top() || at.y() > thumbrect.top() + thumbHeight();
            if (beside) {
                // a press beside the thumb is its own release; the normal frame shows again
                swapThumbs();
                // FChanged is still false here, so release does not swap again. It clears tracking
                // and emits OnStopChanged right after OnBeginChange.
                release();
                return;
            }
            moveTo(e->buttons(), at.x(), at.y());
            FChanged = true;
        }
    }
    update();
}

void TnSlider::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint at = e->position().toPoint();
    // Without a press this does nothing, because moveTo returns while FTracking is false.
    moveTo(e->buttons(), at.x(), at.y());
}

void TnSlider::release()
{
    FTracking = false;
    // Only a session that swapped the frames swaps them back, which keeps the frames paired with
    // FThumbsSwapped.
    if (FChanged) {
        swapThumbs();
        FChanged = false;
    }
    update();
    // Tracking is already off, so a handler that calls SetPosition here does get a repaint.
    emit OnStopChanged();
}

void TnSlider::mouseReleaseEvent(QMouseEvent*)
{
    if (!FTracking) return;  // the press was already released beside the thumb
    release();
}
