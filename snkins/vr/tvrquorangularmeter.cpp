/*
 * Draws the quadrant meter, keeping its scale in cached images. BuildMeterImage renders the
 * coloured zones, ticks, labels, caption and mode text into FScaleImage. ComposeTimes then draws
 * the remain and elapsed times over a copy of it: FMeterImage normally, or the colour-keyed
 * FMeterKeyed when Transparent. Paint copies the cached picture and draws the needle each time,
 * taking the hub from a sprite that is redrawn only when its key changes. Setters rebuild through
 * DrawMeterImage, which does nothing while loading. The position falls towards zero through
 * FChangeTimer or FrameStep, and a higher peak lifts it at once.
 */
#include "snkins/vr/tvrquorangularmeter.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPolygonF>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "snkins/vr/evrexception.h"
#include "snkins/vr/vrfunctions.h"
#include "snkins/vs/screenpicture.h"

namespace {

constexpr double kDegToRad = std::numbers::pi / 180.0;
constexpr int kMaxDecimals = 18;  // as many digits as a double can show

// a point on the pixel grid, at the pixel's centre for antialiased drawing
QPointF centre(const QPoint& p) { return QPointF(p.x() + 0.5, p.y() + 0.5); }

// drawText takes a baseline, so adding the ascent makes top the text's top edge.
void drawTextAt(QPainter& p, int left, int top, const QString& text)
{
    p.drawText(left, top + QFontMetrics(p.font()).ascent(), text);
}

}  // namespace

TVrQuorAngularMeter::TVrQuorAngularMeter(QWidget* parent) : TVrGraphicImageControl(parent)
{
    // FMeterImage is still null here, so the change hooks these setters reach skip rebuilding; the
    // one build comes at the end.
    SetColor(clBlack);
    KitFont white = Font();
    white.Color = clWhite;
    SetFont(white);
    FLabelsFont = white;
    lfont.Font = rfont.Font = efont.Font = Font().Font;
    resize(310, 250);
    // Each tick removes 500 from the position, which is 20000 a second.
    FChangeTimer.setInterval(25);
    connect(&FChangeTimer, &QTimer::timeout, this, &TVrQuorAngularMeter::OnChangeTimer);
    DrawMeterImage();
}

void TVrQuorAngularMeter::SetPosition(double Value)
{
    // The value is clamped into [Min, Max]; the setter repaints and calls Changed even when the
    // value is unchanged.
    if (Value < FMinValue) Value = FMinValue;
    if (Value > FMaxValue) Value = FMaxValue;
    FPosition = Value;
    UpdateControlCanvas();
    Changed();
}

void TVrQuorAngularMeter::SetMinValue(double Value)
{
    if (FMinValue == Value) return;
    // The range is not checked while loading, so Min and Max may be set in any order. After
    // loading, a minimum above the maximum throws and nothing changes.
    if (!Loading() && Value > FMaxValue) throw EVrException("Value out of range.");
    FMinValue = Value;
    // The position is raised to the new minimum without calling Changed.
    if (Value > FPosition) FPosition = Value;
    DrawMeterImage();
}

void TVrQuorAngularMeter::SetMaxValue(double Value)
{
    if (FMaxValue == Value) return;
    if (!Loading() && Value < FMinValue) throw EVrException("Value out of range.");
    FMaxValue = Value;
    if (Value < FPosition) FPosition = Value;
    DrawMeterImage();
}

void TVrQuorAngularMeter::SetPico(int Value)
{
    // A peak above the position lifts it at once and sets fcaida; a lower peak only records
    // newpico.
    newpico = Value;
    if (Value > FPosition) {
        SetPosition(Value);
        fcaida = 1;
    }
}

void TVrQuorAngularMeter::FrameStep(double ms, int Value)
{
    FLastFrame.start();
    // the fall timer starts its interval again: it steps only once frames stop, and does not
    // wake the event loop for nothing while they come
    if (ttimerena) FChangeTimer.start();
    newpico = Value;
    // The fall scales with frame time at the timer's rate of 500 per 25 ms. A 50 ms frame from
    // 3000 gives 2000, floored at 0, and a Value above that replaces it.
    double p = std::max(FPosition - 500.0 * std::max(ms, 0.0) / 25.0, 0.0);
    if (Value > p) {
        p = Value;
        fcaida = 1;
    }
    if (p != FPosition) SetPosition(p);
}

void TVrQuorAngularMeter::settimerenabled(bool Value)
{
    ttimerena = Value;
    if (Value)
        FChangeTimer.start();
    else
        FChangeTimer.stop();
}

void TVrQuorAngularMeter::OnChangeTimer()
{
    // the frames give the fall while they come
    if (FLastFrame.isValid() && FLastFrame.elapsed() < 2 * FChangeTimer.interval()) return;
    if (FPosition != 0) SetPosition(std::max(FPosition - 500, 0.0));
}

TColor TVrQuorAngularMeter::ColorZone(int Index) const
{
    // Any index other than 1 or 2 reads zone 3, while SetColorZone ignores indexes outside 1 to 3.
    return Index == 1 ? FColorZone1 : Index == 2 ? FColorZone2 : FColorZone3;
}

void TVrQuorAngularMeter::SetColorZone(int Index, TColor Value)
{
    if (Index < 1 || Index > 3) return;
    (Index == 1 ? FColorZone1 : Index == 2 ? FColorZone2 : FColorZone3) = Value;
    DrawMeterImage();
}

void TVrQuorAngularMeter::SetPercent1(TVrPercentInt Value)
{
    if (FPercent1 == Value) return;
    // After loading, the two zones are held to 100 percent together: with Percent2 at 60, a Value
    // of 50 becomes 40. While loading the value is kept as given.
    if (!Loading() && Value + FPercent2 > 100) Value = TVrPercentInt(100 - std::min<int>(FPercent2, 100));
    FPercent1 = Value;
    DrawMeterImage();
}

void TVrQuorAngularMeter::SetPercent2(TVrPercentInt Value)
{
    if (FPercent2 == Value) return;
    if (!Loading() && Value + FPercent1 > 100) Value = TVrPercentInt(100 - std::min<int>(FPercent1, 100));
    FPercent2 = Value;
    DrawMeterImage();
}

void TVrQuorAngularMeter::Loaded()
{
    TVrGraphicImageControl::Loaded();
    DrawMeterImage();
}

void TVrQuorAngularMeter::TextChanged()
{
    TVrGraphicImageControl::TextChanged();
    // Before the first build FMeterImage is null and the rebuild is skipped.
    if (!FMeterImage.isNull()) DrawMeterImage();
}

void TVrQuorAngularMeter::FontChanged()
{
    TVrGraphicImageControl::FontChanged();
    if (!FMeterImage.isNull()) DrawMeterImage();
}

void TVrQuorAngularMeter::ColorChanged()
{
    if (!FMeterImage.isNull()) DrawMeterImage();
}

void TVrQuorAngularMeter::changeEvent(QEvent* event)
{
    TVrGraphicImageControl::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && !FMeterImage.isNull()) DrawMeterImage();
}

void TVrQuorAngularMeter::resizeEvent(QResizeEvent* event)
{
    TVrGraphicImageControl::resizeEvent(event);
    // While loading, the rebuild is left to Loaded.
    if (!FMeterImage.isNull() && !Loading()) DrawMeterImage();
}

int TVrQuorAngularMeter::GetRadius() const
{
    // A negative FRadius means the smaller of WDiv2 and HDiv2; FSpacing comes off either way.
    return (FRadius < 0 ? std::min(WDiv2(), HDiv2()) : FRadius) - FSpacing;
}

QPoint TVrQuorAngularMeter::Rotate(double r, double a) const
{
    const double rad = a * kDegToRad;
    // Angle 0 points up and grows clockwise. trunc rounds toward zero, so points left of or above
    // the centre land up to a pixel nearer it.
    return QPoint(WDiv2() + int(std::trunc(r * std::sin(rad))), HDiv2() - int(std::trunc(r * std::cos(rad))));
}

double TVrQuorAngularMeter::NeedleAngle() const
{
    // With a start of 225 and an AngleOffset of 90, a position halfway through the range gives
    // 270.
    const double start = FAngle + 180.0;
    const double range = FMaxValue - FMinValue;
    // An empty range would divide by zero, so the needle rests at the start.
    if (range == 0) return start;
    return start + FAngleOffset * (FPosition - FMinValue) / range;
}

void TVrQuorAngularMeter::DrawMeterImage()
{
    if (Loading()) return;
    BuildMeterImage();
    UpdateControlCanvas();
}

void TVrQuorAngularMeter::retime(QString& field, const QString& value)
{
    field = value;
    // While loading only the text is stored.
    if (Loading()) return;
    // the times are drawn at the next paint: they change more often than frames are shown
    if (!ScaleFits()) BuildMeterImage();
    else FTimesStale = true;
    UpdateControlCanvas();
}

bool TVrQuorAngularMeter::ScaleFits() const
{
    // expandedTo(1, 1) matches the size BuildMeterImage uses, so a zero-sized widget still
    // compares against a one-pixel image.
    return isScreenCanvas(FScaleImage, size().expandedTo(QSize(1, 1)), devicePixelRatioF());
}

void TVrQuorAngularMeter::BuildMeterImage()
{
    FScaleImage = screenCanvas(size().expandedTo(QSize(1, 1)), devicePixelRatioF(), QImage::Format_RGB32);
    const QColor background = VrColor(Color());
    FScaleImage.fill(background);
    QPainter p(&FScaleImage);
    p.setRenderHint(QPainter::Antialiasing);

    const int R = GetRadius();
    const double S = FAngle + 180.0, E = S + FAngleOffset;
    // Zone bounds are in degrees: S 225, AngleOffset 90, Percent1 50 and Percent2 30 give Z1 =
    // 270, Z2 = 297 and zone 3 up to E = 315.
    double Z1 = S + FPercent1 * 0.01 * FAngleOffset;
    double Z2 = Z1 + FPercent2 * 0.01 * FAngleOffset;
    const double outer = R + FTicksMax;
    const QRectF pie(WDiv2() - outer, HDiv2() - outer, 2 * outer, 2 * outer);
    // Qt counts angles counter-clockwise from three o'clock, in sixteenths of a degree
    auto slice = [&](TColor c, double from, double to) {
        p.setPen(VrColor(c));
        p.setBrush(VrColor(c));
        // The meter's angles (0 up, clockwise) become Qt's: the start is 90 - from, and the span
        // is negative so it runs clockwise.
        p.drawPie(pie, int(std::lround((90.0 - from) * 16)), -int(std::lround((to - from) * 16)));
    };
    if (FPercent1 > 0)
        slice(FColorZone1, S, Z1);
    else
        Z1 = S;
    if (FPercent2 > 0)
        slice(FColorZone2, Z1, Z2);
    else
        Z2 = Z1;
    // Zone 3 fills the rest and is skipped when the first two reach 100.
    if (FPercent1 + FPercent2 < 100) slice(FColorZone3, Z2, E);
    p.setPen(background);
    p.setBrush(background);
    // Covers the pies' middle, leaving only a coloured band from R - 2 out to R + TicksMax.
    p.drawEllipse(QPointF(WDiv2(), HDiv2()), R - 2, R - 2);

    if (FTicks >= 1) {
        p.setPen(QPen(VrColor(FTicksColor), 1));
        for (int i = 0; i <= FTicks; ++i) {
            // FTicks intervals give FTicks + 1 ticks, with both ends included.
            const double a = S + double(i) * FAngleOffset / FTicks;
            // every tick is short when TicksEnlarge is 0
            const bool large = FTicksEnlarge >= 1 && i % FTicksEnlarge == 0;
            p.drawLine(centre(Rotate(R, a)), centre(Rotate(R + (large ? FTicksMax : FTicksMin), a)));
        }
    }

    p.setBrush(Qt::NoBrush);
    if (FLabels >= 1) {
        p.setFont(FLabelsFont.Font);
        p.setPen(VrColor(FLabelsFont.Color));
        const QFontMetrics fm(FLabelsFont.Font);
        const int decimals = std::clamp(FDecimals, 0, kMaxDecimals);
        for (int i = 0; i <= FLabels; ++i) {
            const QString text =
                QString::asprintf("%.*f", decimals, FMinValue + i * (FMaxValue - FMinValue) / FLabels);
            const QPoint at = Rotate(R + FLabelsOffset, S + double(i) * FAngleOffset / FLabels);
            // Each label is centred on its rotated point.
            drawTextAt(p, at.x() - fm.horizontalAdvance(text) / 2, at.y() - fm.height() / 2, text);
        }
    }

    const int textTop = height() / 2 + FNeedleBaseWidth;
    p.setFont(Font().Font);
    p.setPen(VrColor(Font().Color));
    {
        const QFontMetrics fm(Font().Font);
        int y = textTop + FCaptionYOffset;
        // The caption is split at '|'. An empty line advances by the ink height of "gW" rather
        // than the full line height.
        for (const QString& line : Caption().split(QLatin1Char('|'))) {
            if (line.isEmpty()) {
                y += fm.boundingRect(QStringLiteral("gW")).height();
                continue;
            }
            drawTextAt(p, WDiv2() + FCaptionXOffset - fm.horizontalAdvance(line) / 2, y, line);
            y += fm.height();
        }
    }
    if (enamodo) {
        p.setFont(lfont.Font);
        p.setPen(VrColor(lfont.Color));
        drawTextAt(p, width() / 2 + FCaptionXOffset - QFontMetrics(lfont.Font).horizontalAdvance(ttexto) / 2,
                   textTop + FCaptionYOffset, ttexto);
    }
    p.end();
    // The keyed copy belongs to the old scale; clearing it makes ComposeTimes key the new one.
    FScaleKeyed = QImage();
    ComposeTimes();
}

void TVrQuorAngularMeter::ComposeTimes()
{
    FTimesStale = false;
    // Records which mode the times were composed for, so Paint recomposes when Transparent is
    // toggled.
    FTimesKeyed = Transparent();
    QImage* onto = &FMeterImage;
    if (FTimesKeyed) {
        // the times over the scale with its Color left out, the scale keyed once and not at every
        // new time: drawn on see-through pixels, their edges blend with what lies beneath
        if (FScaleKeyed.isNull()) FScaleKeyed = KeyedImage(FScaleImage, VrColor(Color()).rgb());
        // FMeterImage shares the scale without drawing on it. The times go onto a deep copy of the
        // keyed scale, so FScaleKeyed stays free of them for the next compose.
        FMeterImage = FScaleImage;
        FMeterKeyed = FScaleKeyed.copy();
        onto = &FMeterKeyed;
    } else {
        // A deep copy, so drawing the times never reaches FScaleImage.
        FMeterImage = FScaleImage.copy();
        FMeterKeyed = QImage();
    }
    QPainter p(onto);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    const int textTop = height() / 2 + FNeedleBaseWidth;
    if (enarem) {
        p.setFont(rfont.Font);
        p.setPen(VrColor(rfont.Color));
        // The remain and elapsed texts are placed from the left edge by their offsets, not
        // centred.
        drawTextAt(p, FRemainXOffset, textTop + FRemainYOffset, tremain);
    }
    if (enaela) {
        p.setFont(efont.Font);
        p.setPen(VrColor(efont.Color));
        drawTextAt(p, FElapsedXOffset, textTop + FElapsedYOffset, telapsed);
    }
}

void TVrQuorAngularMeter::ClearBitmapCanvas()
{
    // an opaque meter's scale covers the whole surface: no fill beneath it
    if (Transparent() || !isScreenCanvas(FMeterImage, size(), devicePixelRatioF()))
        TVrGraphicImageControl::ClearBitmapCanvas();
    else
        GetBitmapCanvas().setBrush(VrColor(Color()));
}

void TVrQuorAngularMeter::Paint()
{
    // a hidden control is resized without a resize event
    if (!ScaleFits() && !Loading()) BuildMeterImage();
    // Recomposes when the times changed or Transparent was toggled since the last compose.
    if (FTimesStale || FTimesKeyed != Transparent()) ComposeTimes();
    ClearBitmapCanvas();
    QPainter& canvas = GetBitmapCanvas();
    if (Transparent()) {
        drawScreenImage(canvas, QPointF(0, 0), FMeterKeyed);
    } else {
        drawScreenImage(canvas, QPointF(0, 0), FMeterImage);
    }

    canvas.setRenderHint(QPainter::Antialiasing);
    // A negative NeedleLength follows the scale radius.
    const int L = FNeedleLength >= 0 ? FNeedleLength : GetRadius();
    const double a = NeedleAngle();
    const QColor needle = VrColor(FNeedleColor);
    canvas.setPen(needle);
    canvas.setBrush(needle);
    // The tip lies L out along the needle angle, and the base corners lie half the base width out
    // at ±90° from it.
    const QPointF tri[3] = {centre(Rotate(L, a)), centre(Rotate(FNeedleBaseWidth / 2, a - 90)),
                            centre(Rotate(FNeedleBaseWidth / 2, a + 90))};
    canvas.drawPolygon(tri, 3);
    // the hub does not move: a sprite of it saves two smoothed circles a paint
    const qreal ratio = devicePixelRatioF();
    // The key holds every input of the sprite, the pixel ratio kept to thousandths; any change
    // redraws it.
    const QList<int> key{int(Color2RGB(FNeedleColor)), FNeedleBaseWidth, int(Color2RGB(FCenterDotColor)),
                         FCenterDotWidth, int(std::lround(ratio * 1000))};
    // The larger circle plus a 2-pixel margin for antialiasing: a base width of 8 gives r = 10 and
    // a 21×21 sprite.
    const int r = std::max({FNeedleBaseWidth, FCenterDotWidth, 0}) + 2;
    if (key != FHubKey) {
        FHubKey = key;
        FHub = screenCanvas(QSize(2 * r + 1, 2 * r + 1), ratio, QImage::Format_ARGB32_Premultiplied);
        FHub.fill(Qt::transparent);
        QPainter p(&FHub);
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF c(r + 0.5, r + 0.5);  // the hub pixel's centre, as on the surface
        p.setPen(needle);
        p.setBrush(needle);
        p.drawEllipse(c, FNeedleBaseWidth, FNeedleBaseWidth);
        p.setPen(VrColor(FCenterDotColor));
        p.setBrush(VrColor(FCenterDotColor));
        p.drawEllipse(c, FCenterDotWidth, FCenterDotWidth);
    }
    // The sprite's centre pixel lands on the hub, with the same half-pixel offset the needle uses.
    drawScreenImage(canvas, QPointF(WDiv2() - r, HDiv2() - r), FHub);
    // Closes the back buffer and copies it to the destination.
    TVrGraphicImageControl::Paint();
}
