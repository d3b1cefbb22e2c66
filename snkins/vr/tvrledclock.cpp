/*
 * Paints the LED clock and keeps its time. OnTimerEvent reads the time source, repaints only when
 * the visible time changed, then fires the change signals and the alarm. Paint layers the
 * background, the twelve hour marks, the digits and the seconds ring onto the back buffer. The
 * digits pass through CharacterPlaces, DigitsRect, FitScale and DrawnSpacing, which shrink them
 * about the centre when they would leave the round face. PaintLed then draws each lit dot from the
 * font table, shifting the rows by Slide for the slant.
 */
#include "snkins/vr/tvrledclock.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "snkins/vr/vrfunctions.h"
#include "snkins/vs/screenpicture.h"

// Indexed by character (digits, then the colon at 10) and by row; PaintLed tests bits 0 to 5 of
// each row.
const uint8_t charstate[11][9] = {
    {0x1E, 0x21, 0x21, 0x21, 0x21, 0x21, 0x21, 0x21, 0x1E},  // 0
    {0x01, 0x01, 0x01, 0x01, 0x00, 0x01, 0x01, 0x01, 0x01},  // 1
    {0x1E, 0x01, 0x01, 0x01, 0x1E, 0x20, 0x20, 0x20, 0x1E},  // 2
    {0x1E, 0x01, 0x01, 0x01, 0x1E, 0x01, 0x01, 0x01, 0x1E},  // 3
    {0x21, 0x21, 0x21, 0x21, 0x1E, 0x01, 0x01, 0x01, 0x01},  // 4
    {0x1E, 0x20, 0x20, 0x20, 0x1E, 0x01, 0x01, 0x01, 0x1E},  // 5
    {0x1E, 0x20, 0x20, 0x20, 0x1E, 0x21, 0x21, 0x21, 0x1E},  // 6
    {0x1E, 0x01, 0x01, 0x01, 0x00, 0x01, 0x01, 0x01, 0x01},  // 7
    {0x1E, 0x21, 0x21, 0x21, 0x1E, 0x21, 0x21, 0x21, 0x1E},  // 8
    {0x1E, 0x21, 0x21, 0x21, 0x1E, 0x01, 0x01, 0x01, 0x1E},  // 9
    {0x00, 0x00, 0x00, 0x04, 0x04, 0x00, 0x00, 0x00, 0x00},  // :
};

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// std::nearbyint uses the current rounding mode, which by default rounds halves to even.
int nearest(double v) { return int(std::nearbyint(v)); }

}  // namespace

TVrLedClock::TVrLedClock(QWidget* parent, TimeSource source)
    : TVrGraphicImageControl(parent), FSource(std::move(source)), FTimer(new TVrTimer(this))
{
    // Calling an empty std::function throws, so the system clock is put in as the source.
    if (!FSource) FSource = [] { return QDateTime::currentDateTime(); };
    SetColor(clBlack);
    resize(200, 200);
    // The timer starts off and SetActive turns it on; the first OnTimerEvent fills the time fields
    // so the clock shows a time before any tick.
    FTimer->SetEnabled(false);
    connect(FTimer, &TVrTimer::OnTimer, this, &TVrLedClock::OnTimerEvent);
    OnTimerEvent();
}

void TVrLedClock::SetActive(bool Value)
{
    if (FActive == Value) return;
    FActive = Value;
    FTimer->SetEnabled(Value);
}

void TVrLedClock::Loaded()
{
    TVrGraphicImageControl::Loaded();
    // An active clock reads the time at once rather than waiting for the next tick.
    if (FActive) OnTimerEvent();
}

void TVrLedClock::OnTimerEvent()
{
    const int oldHours = FHours, oldMinutes = FMinutes, oldSeconds = FSeconds;
    const QDateTime now = FSource();
    const QTime t = now.time();
    FHours = uint8_t(t.hour());
    FMinutes = uint8_t(t.minute());
    FSeconds = uint8_t(t.second());
    const QTime alarm = FAlarmTime.time();
    // Fields are compared, so the alarm fires only on a tick that lands on the alarm's very second
    // and date; milliseconds play no part.
    const bool due = FEnableAlarm && FAlarmTime.date() == now.date() && alarm.hour() == FHours &&
                     alarm.minute() == FMinutes && alarm.second() == FSeconds;
    // Without the seconds ring, a change in seconds alone does not repaint, since the digits show
    // only hours and minutes.
    if ((FSecondsIndicator && FSeconds != oldSeconds) || FMinutes != oldMinutes) UpdateControlCanvas();
    if (FHours != oldHours) HoursChanged();
    if (FMinutes != oldMinutes) MinutesChanged();
    if (FSeconds != oldSeconds) SecondsChanged();
    if (due) emit OnAlarm(this);
}

void TVrLedClock::SetHours(uint8_t Value)
{
    FHours = Value;
    UpdateControlCanvas();
}

void TVrLedClock::SetMinutes(uint8_t Value) { SetAndRepaint(FMinutes, Value); }
void TVrLedClock::SetSeconds(uint8_t Value) { SetAndRepaint(FSeconds, Value); }

void TVrLedClock::SetTime(const QDateTime& Value)
{
    // FTime keeps the full value; only its hour, minute and second reach the display, and the next
    // tick of an active clock overwrites them.
    FTime = Value;
    const QTime t = Value.time();
    SetHours(uint8_t(t.hour()));
    SetMinutes(uint8_t(t.minute()));
    SetSeconds(uint8_t(t.second()));
}

void TVrLedClock::SetBackground(const QImage& Value)
{
    FBackground = Value;
    UpdateControlCanvas();
}

void TVrLedClock::SetTickWidth(int Value)
{
    if (Value <= 0) return;
    SetAndRepaint(FTickWidth, Value);
}

QString TVrLedClock::TimeText() const
{
    // In 12-hour mode 13 to 23 become 1 to 11, while 0 and 12 stay as they are: 15 shows as 03 and
    // 0 shows as 00.
    const int h = FHourFormat == hfmt12h && FHours > 12 ? FHours - 12 : FHours;
    // Both fields are padded to two digits, so in-range times always give five characters.
    return QStringLiteral("%1:%2").arg(h, 2, 10, QLatin1Char('0')).arg(int(FMinutes), 2, 10, QLatin1Char('0'));
}

int TVrLedClock::Slide(int offset) const
{
    // With angle 10, LedSize 3 and row 8, the offset is 24 and tan 10° is about 0.176, so v is
    // about 4.23 and the slide is 4. At 90° the double tangent is huge but finite, and the int
    // range check returns 0.
    const double v = std::tan(FTextAngle * std::numbers::pi / 180.0) * offset;
    if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<int>::max()) return 0;
    return nearest(v);
}

void TVrLedClock::PaintLed(QPainter& canvas, int x, int y, QChar c, qreal ratio)
{
    // Any other character falls outside 0 to 10 and draws nothing.
    const int index = c == QLatin1Char(':') ? 10 : c.unicode() - '0';
    if (index < 0 || index > 10) return;
    const int s = FLedSize;
    // Each dot edge is scaled from points and rounded to whole canvas pixels.
    const auto pixel = [ratio](int v) { return std::round(v * ratio); };
    for (int i = 0; i < 9; ++i) {
        const int d = Slide(s * i);
        const uint8_t row = charstate[index][i];
        for (int j = 0; j < 6; ++j) {
            if (!(row & (1 << j))) continue;
            // Columns run leftwards from x - s at a pitch of s + 1, and rows run down at the same
            // pitch. A positive slide moves the lower rows left, so the text leans right.
            const int left = x - s - j * (s + 1) - d, top = y + i * (s + 1);
            canvas.drawEllipse(QRectF(QPointF(pixel(left), pixel(top)), QPointF(pixel(left + s + 1), pixel(top + s))));
        }
    }
}

// Where each character's right edge stands: the first from the clock's width, the next one a
// digit and `spacing` further, or half a digit before and after the colon.
std::vector<int> TVrLedClock::CharacterPlaces(const QString& text, int spacing) const
{
    // W is a digit's width, five pitches. With width 200, LedSize 3 and spacing 8: W = 20 and x =
    // (200 - 135) / 2 + 20 = 52. The places come out as 52, 80, colon at 97, 118 and 146.
    const int W = 5 * FLedSize + 5;
    std::vector<int> places;
    int x = (width() - (W + spacing - 1) * 5) / 2 + W + FTextOffsetX;
    for (int k = 0; k < text.size(); ++k) {
        const bool colon = text[k] == QLatin1Char(':');
        places.push_back(colon ? x + W / 2 - FLedSize : x);
        x += k + 1 < text.size() && text[k + 1] == QLatin1Char(':') ? W / 2 : spacing + W;
    }
    return places;
}

QRect TVrLedClock::DigitsRect(int spacing) const
{
    const std::vector<int> places = CharacterPlaces(TimeText(), spacing);
    const int s = FLedSize;
    // Nine rows span eight pitches plus one dot height; that block is centred vertically, then
    // moved by FTextOffsetY.
    const int y = (height() - 8 * (s + 1)) / 2 + FTextOffsetY;
    // the dots of six columns, nine rows, the slant moving the lower rows
    const int slide = Slide(s * 8);
    // A positive slide widens the box on the left through the lowest row; a negative slide widens
    // it on the right.
    const int left = places.front() - s - 5 * (s + 1) - std::max(slide, 0);
    const int right = places.back() + 1 - std::min(slide, 0);
    return QRect(QPoint(left, y), QPoint(right, y + 8 * (s + 1) + s));
}

double TVrLedClock::FitScale(const QRect& digits) const
{
    // digits inside the clock's rectangle are drawn as designed (the designed sizes keep their
    // dots inside the face); wider ones are fitted to the ellipse of the face, a pixel inside
    // the clock's rectangle
    if (rect().contains(digits)) return 1;
    // These are the face's semi-axes, a pixel inside the rectangle. far is the largest normalised
    // distance of a box corner. On a 200×200 clock a = b = 99, and a corner at (120, 20) from the
    // centre gives far ≈ 1.23 and a scale of about 0.81.
    const double a = width() / 2.0 - 1, b = height() / 2.0 - 1;
    // A clock two pixels or less across has no usable face, so the digits stay unscaled.
    if (a <= 0 || b <= 0) return 1;
    const QRectF r = QRectF(digits).translated(-width() / 2.0, -height() / 2.0);
    double far = 0;
    for (const QPointF& p : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()})
        far = std::max(far, std::hypot(p.x() / a, p.y() / b));
    return far > 1 ? 1 / far : 1;
}

// The spacing is widened only when the digits at FSpacing would be shrunk: LedSize 3 with Spacing
// 4 becomes 6.
int TVrLedClock::DrawnSpacing() const
{
    // digits drawn smaller keep a gap of a dot's pitch between them, so they do not run together
    return FitScale(DigitsRect(FSpacing)) < 1 ? std::max(FSpacing, FLedSize + 3) : FSpacing;
}

void TVrLedClock::DrawLeds(QPainter& canvas)
{
    const int H = 8 * (FLedSize + 1);
    const QString text = TimeText();
    // The scale is measured again with the spacing actually drawn, because a wider gap widens the
    // box.
    const int spacing = DrawnSpacing();
    const std::vector<int> places = CharacterPlaces(text, spacing);
    const int y = (height() - H) / 2 + FTextOffsetY;
    // digits wider than the face, whose dots cannot get smaller than a pixel, are drawn
    // smaller about the clock's centre
    const double f = FitScale(DigitsRect(spacing));
    canvas.save();
    // the dots in the canvas's pixels, a pixel of outline as on a screen of a pixel a point: on
    // finer pixels the digits keep the gaps of their design
    qreal ratio = paintRatio(canvas);
    // When shrinking, the painter stays in points and PaintLed rounds at ratio 1. Otherwise the
    // painter is moved into device pixels, and PaintLed multiplies by ratio itself.
    if (f < 1) {
        canvas.translate(width() / 2.0, height() / 2.0);
        canvas.scale(f, f);
        canvas.translate(-width() / 2.0, -height() / 2.0);
        ratio = 1.0;
    } else if (ratio != 1.0) {
        canvas.scale(1 / ratio, 1 / ratio);
    }
    canvas.setBrush(VrColor(FHoursColor));
    canvas.setPen(QPen(VrColor(FHoursOutline), 1));
    for (int k = 0; k < text.size(); ++k) PaintLed(canvas, places[size_t(k)], y, text[k], ratio);
    canvas.restore();
}

void TVrLedClock::Paint()
{
    ClearBitmapCanvas();
    QPainter& canvas = GetBitmapCanvas();
    if (!FBackground.isNull())
        DrawBitmap(canvas, rect(), FBackground, Color(), Transparent(), BitmapRect(FBackground));
    canvas.setRenderHint(QPainter::Antialiasing);
    const int cx = width() / 2, cy = height() / 2;
    // Room is kept inside the shorter half-side for a 10-point margin, the second dots and the
    // tick marks. On 200×200 with SecWidth 2 and TickWidth 2 this gives 100 - 10 - 12 = 78.
    const int R = std::min(cx, cy) - 10 - 2 * (2 * FSecWidth + FTickWidth);
    if (FHourMarks) {
        canvas.setPen(QPen(VrColor(FTickOutline), 1));
        canvas.setBrush(VrColor(FTickColor));
        for (int i = 0; i < 12; ++i) {
            const double a = (i + 9) * kTwoPi / 12;
            canvas.drawEllipse(QPointF(cx - nearest(R * std::cos(a)), cy - nearest(R * std::sin(a))), FTickWidth,
                               FTickWidth);
        }
    }
    DrawLeds(canvas);
    if (FSecondsIndicator) {
        canvas.setPen(QPen(VrColor(FSecOutline), 1));
        canvas.setBrush(VrColor(FSecHandColor));
        // The seconds ring sits inside the hour marks by a second dot's diameter plus a tick
        // radius: 78 - 4 - 2 = 72 in the example above.
        const int r = R - 2 * FSecWidth - FTickWidth;
        for (int i = 0; i <= FSeconds; ++i) {
            // At i = 0 the angle puts the dot at (cx, cy - r), and rising i moves right. FSeconds
            // + 1 dots are drawn, so one shows even at second 0.
            const double a = (i + 15) * kTwoPi / 60;
            canvas.drawEllipse(QPointF(cx - nearest(r * std::cos(a)), cy - nearest(r * std::sin(a))), FSecWidth,
                               FSecWidth);
        }
    }
    // Closes the back buffer and copies it to the destination.
    TVrGraphicImageControl::Paint();
}
