/*
 * Draws the LED level meter and moves its level. Setters store values and call Paint, which holds
 * back repaints while loading or inside an update bracket. SetPosition repaints only when the
 * number of lit bars changes. The fall comes either from the 25 ms timer or from FrameStep, which
 * postpones the timer while frames arrive. PaintTo counts the bars again on each paint and colours
 * each one from LitCount and BreakCount.
 */
#include "snkins/vr/trled.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <climits>

#include "snkins/colorref.h"
#include "snkins/vr/vrfunctions.h"

TRLed::TRLed(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    // With the default bar size of 5, a 25 × 152 meter starts with (152 − 2) / 5 = 30 bars.
    resize(25, 152);
    RecalcBarCount();
    FChangeTimer.setInterval(25);
    connect(&FChangeTimer, &QTimer::timeout, this, &TRLed::OnChangeTimer);
    FChangeTimer.start();
}

void TRLed::RecalcBarCount()
{
    const int length = (FOrientation == trVertical ? height() : width()) - 2;
    // A negative length gives 0 bars, and a bar size of 0 gives none rather than a division by
    // zero.
    BarCount = FBarSize > 0 ? std::max(0, length) / FBarSize : 0;
}

int TRLed::Percent() const
{
    if (FMaxValue == 0) return 0;
    // The product is taken in 64 bits so that a large Position cannot overflow; the clamp makes a
    // negative level read 0 % and one beyond a lowered MaxValue read 100 %.
    return int(std::clamp<int64_t>(RoundHalfEven(int64_t(FPosition) * 100, FMaxValue), 0, 100));
}

// With 30 bars at 37 %, 30 × 37 / 100 = 11.1, rounded to 11 lit bars.
int TRLed::LitCount() const { return int(RoundHalfEven(int64_t(BarCount) * Percent(), 100)); }

int TRLed::BreakCount() const { return int(RoundHalfEven(int64_t(BarCount) * FBreakPos, 100)); }

TColor TRLed::BlendColor(TColor c)
{
    c = Color2RGB(c);
    // A channel of 255 becomes 51.
    return ((c & 0xFF) / 5) | ((((c >> 8) & 0xFF) / 5) << 8) | ((((c >> 16) & 0xFF) / 5) << 16);
}

void TRLed::Paint()
{
    if (FLoading || FUpdateCount > 0) return;
    update();
}

void TRLed::SetPosition(int Value)
{
    if (Value > FMaxValue) return;
    // the bars show a new level only when another bar lights or goes out
    const int lit = LitCount();
    FPosition = Value;
    if (LitCount() != lit) Paint();
}

void TRLed::SetPico(int Value)
{
    newpico = Value;
    if (Value > FPosition) SetPosition(Value);
}

void TRLed::FrameStep(double ms, int Value)
{
    // Restarting the running timer pushes its next tick 25 ms away, so the timer's own fall waits
    // until frames stop.
    if (FChangeTimer.isActive()) FChangeTimer.start();
    // A 10 ms frame with a 25 ms interval gives a fall of 200. Fractions carry over in FFallRest:
    // two frames of 0.03 ms give 0 and then 1.
    FFallRest += 500.0 * std::max(ms, 0.0) / FChangeTimer.interval();
    // The clamp comes before the conversion so that a huge ms cannot overflow int.
    const int fall = int(std::min(FFallRest, double(INT_MAX)));
    FFallRest -= fall;
    newpico = Value;
    int p = std::max(FPosition - fall, 0);
    if (Value > p) p = Value;
    if (p != FPosition) SetPosition(p);
}

// With the default MaxValue of 100, one tick empties the meter.
void TRLed::OnChangeTimer() { SetPosition(std::max(FPosition - 500, 0)); }

void TRLed::enabletimer(bool valor)
{
    if (valor)
        FChangeTimer.start();
    else
        FChangeTimer.stop();
}

void TRLed::SetColorLow(TColor Value)
{
    if (FColorLow == Value) return;
    FColorLow = Value;
    Paint();
}

void TRLed::SetColorHi(TColor Value)
{
    FColorHi = Value;
    Paint();
}

void TRLed::SetBackColor(TColor Value)
{
    FBackColor = Value;
    Paint();
}

void TRLed::SetMaxValue(int Value)
{
    if (FMaxValue == Value) return;
    FMaxValue = Value;
    Paint();
}

void TRLed::SetBarSize(uint16_t Value)
{
    const bool accept = FOrientation == trVertical ? Value != FBarSize && Value < height() - 4 : Value < width() - 4;
    if (!accept) return;
    FBarSize = Value;
    RecalcBarCount();
    Paint();
}

void TRLed::SetBreakPos(uint8_t Value)
{
    if (Value >= 155) return;
    FBreakPos = Value;
    Paint();
}

void TRLed::SetOrientation(TTrackBarOrientation Value)
{
    if (FOrientation == Value) return;
    FOrientation = Value;
    // The resize from setGeometry also counts the bars again, but the count is taken here as well
    // because loading or updating skips the swap.
    if (!FLoading && FUpdateCount == 0) setGeometry(x(), y(), height(), width());
    RecalcBarCount();
    Paint();
}

void TRLed::Loaded()
{
    FLoading = false;
    RecalcBarCount();
    Paint();
}

void TRLed::EndUpdate()
{
    --FUpdateCount;
    Paint();
}

void TRLed::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    RecalcBarCount();
}

void TRLed::PaintTo(QPainter& dest)
{
    RecalcBarCount();
    dest.fillRect(rect(), colorFromRef(Color2RGB(FBackColor)));
    const QColor low = colorFromRef(Color2RGB(FColorLow)), hi = colorFromRef(Color2RGB(FColorHi));
    const QColor lowDim = colorFromRef(BlendColor(FColorLow)), hiDim = colorFromRef(BlendColor(FColorHi));
    const int bs = FBarSize;
    if (bs <= 2 || FMaxValue == 0) return;  // BarSize 1 and 2 leave no room for a bar
    const int lit = LitCount(), brk = BreakCount();
    auto colour = [&](int k) {
        // Bars are numbered from 1 at the top, so the lit ones are the highest numbers. With 30
        // bars and 11 lit, bars 20 to 30 light; bars numbered below BreakCount take ColorHi.
        const bool on = k > BarCount - lit;
        return k < brk ? (on ? hi : hiDim) : (on ? low : lowDim);
    };
    if (FOrientation == trVertical) {
        for (int i = 1; i <= BarCount; ++i)
            dest.fillRect(QRect(2, (i - 1) * bs + 2, width() - 4, bs - 2), colour(i));
    } else {
        // Bar i from the left takes the colour of k = BarCount − i, so k runs from BarCount − 1 at
        // the left down to 2 at the right; lit bars gather at the left and ColorHi at the right.
        for (int i = 1; i <= BarCount - 2; ++i)
            dest.fillRect(QRect((i - 1) * bs + 2, 2, bs - 2, height() - 4), colour(BarCount - i));
    }
}

QImage TRLed::RenderImage()
{
    // The size is at least 1 × 1, so a zero-sized control still gives a non-null image.
    QImage out(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    QPainter p(&out);
    PaintTo(p);
    return out;
}

void TRLed::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    PaintTo(p);
}
