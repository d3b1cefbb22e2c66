/*
 * Builds the live widget for one control section of a form, chosen by its class name. The
 * instrument-kit controls go through a load bracket: BeginLoad and bounds first, then fields, then
 * Loaded, and only then the position. The other controls are configured directly through their
 * setters or public fields. Lengths the form data gives are used as they stand, while built-in
 * fallback lengths pass through the DpiRescale. A font family loaded once is shared by textFont
 * and setCaptionLook, and applyKitPosition later moves an existing control by its type.
 */
#include "mainwindow/form/formkitcontrols.h"

#include <QFontDatabase>
#include <QWidget>

#include "mainwindow/form/formlook.h"
#include "snkins/colorref.h"
#include "snkins/quor/tjvswitch2.h"
#include "snkins/quor/tnslider.h"
#include "snkins/quor/tquorbutton.h"
#include "snkins/quor/tquordial.h"
#include "snkins/quor/tquorpanel.h"
#include "snkins/vr/trled.h"
#include "snkins/vr/tvrbitmapdial.h"
#include "snkins/vr/tvrbitmaplist.h"
#include "snkins/vr/tvrcompass.h"
#include "snkins/vr/tvrled.h"
#include "snkins/vr/tvrledclock.h"
#include "snkins/vr/tvrprogressbar.h"
#include "snkins/vr/tvrquorangularmeter.h"

namespace {

const QColor kWindow(0x21, 0x21, 0x21);
const char* const kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf";

// A number the form data gives the control, or `fallback` when it gives none.
int number(const FormData::Control& c, const char* key, int fallback)
{
    // A missing key or a text that is no number leaves ok false, so the fallback wins; for
    // example, with no "Angle" the meter keeps its own Angle().
    bool ok = false;
    const int v = c.raw.value(QLatin1String(key)).toInt(&ok);
    return ok ? v : fallback;
}

// A length the form data gives the control (already at the form's scale), or `fallback`, a
// designed length, rescaled.
int length(const FormData::Control& c, const char* key, int fallback, const DpiRescale& s)
{
    bool ok = false;
    const int v = c.raw.value(QLatin1String(key)).toInt(&ok);
    // Only the fallback is rescaled, because a value from the data is already at the form's scale.
    return ok ? v : s(fallback);
}

// A text font of the form: bold, `pixels` high, in `color` (0xBBGGRR).
KitFont textFont(int pixels, TColor color)
{
    KitFont f;
    // An empty family leaves the font's default family in place, so the text still draws when the
    // face failed to load.
    if (!formFontFamily().isEmpty()) f.Font.setFamily(formFontFamily());
    f.Font.setBold(true);
    // The size is set in pixels, not points, so text height follows the form's pixel lengths.
    f.Font.setPixelSize(pixels);
    f.Color = color;
    return f;
}

// The kit's instrument controls share the load bracket: fields first, one set-up at Loaded.
template <class T>
T* instrument(const FormData::Control& c, QWidget* parent)
{
    auto* w = new T(parent);
    // BeginLoad comes before any setter, so the setters only store fields; each caller must end
    // the bracket with Loaded().
    w->BeginLoad();
    w->SetBounds(c.rect.x(), c.rect.y(), c.rect.width(), c.rect.height());
    // The flag is only set when true, so the control's default stands otherwise.
    if (c.transparent) w->SetTransparent(true);
    return w;
}

}  // namespace

QString formFontFamily()
{
    // The static lambda runs once, on the first call. A failed load (id < 0) or a font with no
    // families caches an empty string, and the load is never tried again.
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(kFontFile));
        const QStringList f = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        return f.isEmpty() ? QString() : f.first();
    }();
    return family;
}

QWidget* createKitControl(const FormData::Control& c, QWidget* parent, TVrBitmapList* list,
                          const GraphicSource& graphics, const GraphicSource& pictures, const DpiRescale& scale)
{
    // The class name alone picks the branch; a name with no branch falls through to the null
    // return.
    const QString& k = c.cls;
    if (k == QLatin1String("TVrBitmapDial")) {
        auto* d = instrument<TVrBitmapDial>(c, parent);
        // the strips' see-through colour: what is not knob is left out
        d->SetColor(clFuchsia);
        d->SetBitmapList(list);
        d->SetBitmapIndex(c.bitmapIndex);
        d->SetImageCount(c.imageCount);
        // minValue is dereferenced whenever maxValue is set, so the form data must give both or
        // neither.
        if (c.maxValue) {
            d->SetMaxValue(*c.maxValue);
            d->SetMinValue(*c.minValue);
        }
        // The position is applied after Loaded(), once the range above is in force.
        d->Loaded();
        if (c.position) d->SetPosition(*c.position);
        return d;
    }
    if (k == QLatin1String("TVrQuorAngularMeter")) {
        auto* m = instrument<TVrQuorAngularMeter>(c, parent);
        // the face picture beneath is the plate; the meter draws the scale, the needle, the
        // state word and the times, at the places the form data gives for its size
        if (c.maxValue) {
            m->SetMaxValue(*c.maxValue);
            m->SetMinValue(*c.minValue);
        }
        m->SetLabels(0);
        m->SetDecimals(0);
        m->SetSpacing(length(c, "Spacing", m->Spacing(), scale));
        m->SetRadius(length(c, "Radius", m->Radius(), scale));
        m->SetAngle(number(c, "Angle", m->Angle()));
        m->SetAngleOffset(number(c, "AngleOffset", m->AngleOffset()));
        // Unlike the neighbouring keys, the fallback here is a literal 10 rather than the meter's
        // own Ticks().
        m->SetTicks(number(c, "Ticks", 10));
        m->SetTicksEnlarge(number(c, "TicksEnlarge", m->TicksEnlarge()));
        m->SetTicksMin(number(c, "TicksMin", m->TicksMin()));
        m->SetTicksMax(number(c, "TicksMax", m->TicksMax()));
        m->SetTicksColor(colorToRef(QColor(0x70, 0x70, 0x70)));
        m->SetColorZone(1, colorToRef(QColor(0x20, 0xC0, 0x40)));
        m->SetColorZone(2, colorToRef(QColor(0xF0, 0xD0, 0x20)));
        m->SetColorZone(3, colorToRef(QColor(0xFF, 0x30, 0x30)));
        m->SetNeedleColor(colorToRef(QColor(0xF0, 0xF0, 0xF0)));
        m->SetNeedleLength(length(c, "NeedleLength", m->NeedleLength(), scale));
        m->SetNeedleBaseWidth(length(c, "NeedleBaseWidth", m->NeedleBaseWidth(), scale));
        m->SetCaptionYOffset(length(c, "CaptionYOffset", 0, scale));
        // The face is replaced but the meter's current text colour is kept. The designed 9-pixel
        // size is rescaled only when no CaptionFontSize is given.
        m->SetFont(textFont(length(c, "CaptionFontSize", 9, scale), m->Font().Color));
        m->SetCaption(c.caption);
        // the deck's remaining and elapsed time under the hub
        m->Setenable_remain(number(c, "EnableRemain", 0) == 1);
        m->setfontremain(textFont(length(c, "RemainFontSize", 11, scale), colorToRef(QColor(0xDD, 0xDD, 0xDD))));
        m->SetRemainXOffset(length(c, "RemainXOffset", 0, scale));
        m->SetRemainYOffset(length(c, "RemainYOffset", 0, scale));
        m->Setenable_elapsed(number(c, "EnableElapsed", 0) == 1);
        m->setfontelapsed(textFont(length(c, "ElapsedFontSize", 9, scale), colorToRef(QColor(0xA0, 0xA0, 0xA0))));
        m->SetElapsedXOffset(length(c, "ElapsedXOffset", 0, scale));
        m->SetElapsedYOffset(length(c, "ElapsedYOffset", 0, scale));
        m->Loaded();
        if (c.position) m->SetPosition(*c.position);
        return m;
    }
    if (k == QLatin1String("TVrLed")) {
        auto* l = instrument<TVrLed>(c, parent);
        l->Loaded();
        return l;
    }
    if (k == QLatin1String("TVrCompass")) {
        auto* m = instrument<TVrCompass>(c, parent);
        m->SetNeedleColor(colorToRef(QColor(0xF0, 0xF0, 0xF0)));
        m->SetCircleColor(colorToRef(QColor(0x1A, 0x1A, 0x1A)));
        m->SetCircleOutlineColor(colorToRef(QColor(0x3A, 0x3A, 0x3A)));
        // The needle length comes from the already scaled width: a 40-pixel-wide compass gets 40 /
        // 2 - 2 = 18.
        m->SetNeedleLength(c.rect.width() / 2 - 2);
        m->Loaded();
        return m;
    }
    if (k == QLatin1String("TVrLedClock")) {
        auto* m = instrument<TVrLedClock>(c, parent);
        m->SetHoursColor(colorToRef(QColor(0xDD, 0xDD, 0xDD)));
        // at one pixel a dot, the outline is most of what shows
        m->SetHoursOutline(colorToRef(QColor(0xDD, 0xDD, 0xDD)));
        m->SetTickColor(colorToRef(QColor(0x80, 0x80, 0x80)));
        m->SetTickOutline(colorToRef(QColor(0x40, 0x40, 0x40)));
        // the digits, hour marks and second dots at the sizes the clock's size needs
        m->SetLedSize(length(c, "LedSize", m->LedSize(), scale));
        m->SetSpacing(length(c, "Spacing", m->Spacing(), scale));
        m->SetTextAngle(number(c, "TextAngle", m->TextAngle()));
        m->SetTextOffsetX(length(c, "TextOffsetX", 0, scale));
        m->SetTextOffsetY(length(c, "TextOffsetY", 0, scale));
        m->SetSecWidth(length(c, "SecWidth", m->SecWidth(), scale));
        m->SetTickWidth(length(c, "TickWidth", m->TickWidth(), scale));
        // The fallback 1 turns hour marks on when the key is absent; any other number turns them
        // off.
        m->SetHourMarks(number(c, "HourMarks", 1) == 1);
        m->SetSecondsIndicator(number(c, "SecondsIndicator", 1) == 1);
        m->Loaded();
        // Active is compared as text and after Loaded(): only "1" starts the clock, and an absent
        // key leaves it inactive.
        m->SetActive(c.raw.value(QStringLiteral("Active")) == QLatin1String("1"));
        return m;
    }
    if (k == QLatin1String("TVrProgressBar")) {
        auto* m = instrument<TVrProgressBar>(c, parent);
        if (c.maxValue) {
            m->SetMaxValue(*c.maxValue);
            m->SetMinValue(*c.minValue);
        }
        m->Loaded();
        if (c.position) m->SetPosition(*c.position);
        return m;
    }
    // TRLed takes no load bracket. Its geometry goes straight through setGeometry, only a maximum
    // is set, and it has no transparency step.
    if (k == QLatin1String("TRLed")) {
        auto* m = new TRLed(parent);
        m->setGeometry(c.rect);
        // Any orientation other than "vertical", an empty one included, gives horizontal.
        m->SetOrientation(c.orientation == QLatin1String("vertical") ? trVertical : trHorizontal);
        if (c.maxValue) m->SetMaxValue(*c.maxValue);
        m->SetBackColor(colorToRef(QColor(0x0C, 0x0C, 0x0C)));
        if (c.position) m->SetPosition(*c.position);
        return m;
    }
    if (k == QLatin1String("TQuorDial")) {
        auto* m = new TQuorDial(parent);
        m->setGeometry(c.rect);
        // These reads take no ok flag, so an absent key sets 0.
        m->setfstep(c.raw.value(QStringLiteral("Step")).toInt());
        m->maxvalue = c.raw.value(QStringLiteral("MaxValue")).toInt();
        m->NDivide = c.raw.value(QStringLiteral("Notches")).toInt();
        const QImage platter = pictures(c.picture);
        // A null platter picture leaves the dial's own image in place.
        if (!platter.isNull()) m->setfimage(platter);
        // For this dial the position goes to setfcount.
        if (c.position) m->setfcount(*c.position);
        return m;
    }
    if (k == QLatin1String("TquorButton")) {
        auto* b = new TquorButton(parent);
        // Any style other than "bsButton" makes a switch.
        b->Style = c.style == QLatin1String("bsButton") ? TquorButton::bsButton : TquorButton::bsSwitch;
        b->GraphicName = c.graphic;
        b->setGrafico(graphics(c.graphic));
        b->SetClipRect(QRect(0, 0, 0, 0));
        b->SetMaskColor(QColor(0xFF, 0x00, 0xFF));
        b->Setnumber(1);
        b->SetBounds(c.rect.x(), c.rect.y(), c.rect.width(), c.rect.height());
        // Tag is only written when the data gives one.
        if (c.tag) b->Tag = *c.tag;
        if (!c.caption.isEmpty()) b->setcaption(c.caption);
        b->SetDown(c.down);
        return b;
    }
    if (k == QLatin1String("TnSlider")) {
        auto* s = new TnSlider(parent);
        // Horizontal is the default, and only "vertical" turns the slider upright.
        s->Horizontal = c.orientation != QLatin1String("vertical");
        s->AutoSize = false;
        s->setGeometry(c.rect);
        s->SetImageRuler(graphics(c.raw.value(QStringLiteral("Ruler"))));
        s->SetImageThumb(graphics(c.raw.value(QStringLiteral("Thumb"))));
        if (c.maxValue) {
            s->SetMaxvalue(*c.maxValue);
            s->SetMinvalue(*c.minValue);
        }
        s->SetInversed(c.inversed);
        if (c.position) s->SetPosition(*c.position);
        return s;
    }
    if (k == QLatin1String("Tjvswitch2")) {
        auto* s = new Tjvswitch2(parent);
        s->setGeometry(c.rect);
        // The glyph numbers are indexes into the bitmap list, and absent keys give index 0.
        const int off = c.raw.value(QStringLiteral("GlyphOff")).toInt();
        const int on = c.raw.value(QStringLiteral("GlyphOn")).toInt();
        // With no list, or no bitmap at that index, the glyph is left unset.
        if (QImage* g = list ? list->GetBitmap(off) : nullptr) s->setGlyphOff(*g);
        if (QImage* g = list ? list->GetBitmap(on) : nullptr) s->setGlyphOn(*g);
        s->setTransparentColor(0, qRgb(0xFF, 0x00, 0xFF));
        s->setTransparentColor(1, qRgb(0xFF, 0x00, 0xFF));
        s->setTextPosition(Tjvswitch2::tpNone);
        s->setBorderStyle(Tjvswitch2::bsNone);
        s->setShowFocus(false);
        // The switch's own colour is the module's dark window colour.
        s->setColor(kWindow);
        return s;
    }
    if (k == QLatin1String("TQuorPanel")) {
        auto* p = new TQuorPanel(parent);
        p->setGeometry(c.rect);
        // A section with no colour gets black. The same colour goes to the field read by init()
        // and, after init(), to setColor.
        const QColor back = c.color.value_or(QColor(0, 0, 0));
        p->tbackcolor = back;
        p->tcaptioncolor = QColor(0x2A, 0x2A, 0x2A);
        p->tcaptionfcolor = QColor(0xC0, 0xC0, 0xC0);
        p->tpencolor = QColor(0x3A, 0x3A, 0x3A);
        p->ttitlecaption = c.title;
        p->init();
        p->setColor(back);
        p->setbordercolor(QColor(0x3A, 0x3A, 0x3A));
        // The title bar shows only when the data gives a title.
        p->SetShowtitle(!c.title.isEmpty());
        return p;
    }
    // Null tells the caller that the section is not a kit class.
    return nullptr;
}

void setCaptionLook(QWidget* w, const QString& look, int pixels, const DpiRescale& scale)
{
    // Any widget that is not a picture button is left untouched.
    auto* b = qobject_cast<TquorButton*>(w);
    if (!b) return;
    // The look's button cells map as 0 to up, 1 to down and 4 to hover; cell 2 goes to the
    // disabled palette below.
    b->setcaption_colorup(formlook::buttonCell(look, 0).text);
    b->setcaption_colordown(formlook::buttonCell(look, 1).text);
    b->setcaption_colorover(formlook::buttonCell(look, 4).text);
    // the disabled faces take the palette's colour
    QPalette pal = b->palette();
    pal.setColor(QPalette::Disabled, QPalette::WindowText, formlook::buttonCell(look, 2).text);
    b->setPalette(pal);
    // 12 pixels, the smallest size whose capitals stand 9 pixels high, narrowed to three quarters
    // as the art generator narrows a caption too wide for its button: a sample's name of eight
    // capitals fits a pad
    QFont f = b->font();
    if (!formFontFamily().isEmpty()) f.setFamily(formFontFamily());
    f.setBold(true);
    // A size of 0 or less falls back to 12 pixels, rescaled for the form.
    f.setPixelSize(pixels > 0 ? pixels : scale(12));
    // A QFont stretch of 75 is 75 % of normal width.
    f.setStretch(75);
    b->setFont(f);
}

void applyKitPosition(QWidget* w, int position)
{
    // Widgets of any other type, a clock or a panel for instance, are left as they are.
    if (auto* d = qobject_cast<TVrBitmapDial*>(w)) d->SetPosition(position);
    else if (auto* s = qobject_cast<TnSlider*>(w)) s->SetPosition(position);
    else if (auto* r = qobject_cast<TRLed*>(w)) r->SetPosition(position);
    else if (auto* p = qobject_cast<TVrProgressBar*>(w)) p->SetPosition(position);
}

TVrBitmapList* createBitmapList(QObject* owner, const QString& name, const QString& stream)
{
    auto* list = new TVrBitmapList(owner);
    list->setObjectName(name);
    // A failed load throws after the list is already parented to owner, so the owner still deletes
    // it.
    list->Bitmaps()->LoadFromFile(stream);
    return list;
}

// The header only forward-declares TVrBitmapList, so callers there cannot convert it to QObject
// themselves; this source sees the full class and can.
QObject* bitmapListObject(TVrBitmapList* list) { return list; }
