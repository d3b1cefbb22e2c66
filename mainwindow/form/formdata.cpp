/*
 * Reads a skin description file through TVsIni into typed records: graphics keyed by lower-case
 * name, bitmaps in index order, background drawings, views and width modes, and controls indexed
 * by lower-case name. The constructor walks the sections once and picks a record kind from each
 * section's name. After every section is read, it checks that each name a view or a Parent key
 * gives is a control, and throws if not. scale then rewrites every length through one function and
 * writes the scaled Rect and ClipRect back into the INI, so readers of ini() see the same places
 * as the records. Every lookup ignores case.
 */
#include "mainwindow/form/formdata.h"

#include <stdexcept>

#include "snkins/colorref.h"
#include "snkins/vs/skinerror.h"
#include "snkins/vs/tvsini.h"
#include "snkins/vs/vssysutils.h"

namespace {

// Throws with the section, key and offending value in the message; being noreturn, callers need no
// value after calling it.
[[noreturn]] void bad(const QString& section, const QString& key, const QString& value)
{
    throw std::runtime_error(
        QStringLiteral("form data: [%1] %2=%3 is not usable").arg(section, key, value).toStdString());
}

// Splits on commas, drops empty parts and trims each one: "10, 20" gives ["10","20"], but "a, ,b"
// keeps a blank middle entry because " " is only trimmed after the split.
QStringList list(const QString& text)
{
    QStringList out;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) out << part.trimmed();
    return out;
}

// The trimmed text must be a whole integer: " 12 " gives 12, while "12px" or an empty string
// throws.
int toInt(const QString& section, const QString& key, const QString& text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok) bad(section, key, text);
    return v;
}

// Needs exactly two parts, so "16,16" gives 16 x 16. An empty or missing Cell gives zero parts and
// throws, so every Graphic and Bitmap section must have a Cell.
QSize toSize(const QString& section, const QString& key, const QString& text)
{
    const QStringList p = list(text);
    if (p.size() != 2) bad(section, key, text);
    return QSize(toInt(section, key, p[0]), toInt(section, key, p[1]));
}

QColor toColor(const TVsIni& ini, const QString& section, const QString& key)
{
    // the skin description file's r,g,b, kept as 0xBBGGRR and converted once
    return colorFromRef(ini.ReadColor(section, key, 0));
}

}  // namespace

// A linear, case-insensitive search that returns the first entry. The constructor groups keys by
// exact case, so "Btn.Rect" and "btn.Top" form two entries, and only the first is found here.
const QMap<QString, QString>* FormData::View::find(const QString& control) const
{
    for (const auto& entry : controls)
        if (entry.first.compare(control, Qt::CaseInsensitive) == 0) return &entry.second;
    return nullptr;
}

// FIni is a raw owned pointer. If the constructor throws, the destructor does not run, so the
// catch below deletes it before rethrowing.
FormData::FormData(const QString& fileName) : FFileName(fileName), FIni(nullptr)
{
    FIni = new TVsIni(fileName);
    try {
        // A file with no sections at all counts as unreadable form data.
        if (FIni->ReadSections().isEmpty()) throw SkinError(QStringLiteral("No form data in ") + fileName);
        for (const QString& section : FIni->ReadSections()) {
            if (section.startsWith(QLatin1String("Graphic "))) {
                Graphic g;
                // Drops the 8 characters of "Graphic ". The graphic is stored under its lower-case
                // name, so a later section whose name differs only in case replaces an earlier
                // one.
                g.name = section.mid(8);
                g.kind = FIni->ReadString(section, QStringLiteral("Kind"), QString());
                g.cell = toSize(section, QStringLiteral("Cell"), FIni->ReadString(section, QStringLiteral("Cell"), QString()));
                // The number of cells across the strip: 5 for "button", 2 for "thumb", 1 for any
                // other kind.
                g.cells = g.kind == QLatin1String("button") ? 5 : g.kind == QLatin1String("thumb") ? 2 : 1;
                g.look = FIni->ReadString(section, QStringLiteral("Look"), QStringLiteral("neutral"));
                g.caption = FIni->ReadString(section, QStringLiteral("Caption"), QString());
                g.symbol = FIni->ReadString(section, QStringLiteral("Symbol"), QString());
                g.style = FIni->ReadString(section, QStringLiteral("Style"), QString());
                g.lit = FIni->ReadString(section, QStringLiteral("Lit"), QString());
                g.vertical = FIni->ReadBool(section, QStringLiteral("Vertical"), false);
                if (FIni->ValueExists(section, QStringLiteral("Backing")))
                    g.backing = toColor(*FIni, section, QStringLiteral("Backing"));
                FGraphics.insert(g.name.toLower(), g);
            } else if (section.startsWith(QLatin1String("Bitmap "))) {
                Bitmap b;
                // The index comes from the section name, so "Bitmap 3" gives 3.
                b.index = toInt(section, QStringLiteral("index"), section.mid(7));
                b.kind = FIni->ReadString(section, QStringLiteral("Kind"), QString());
                b.cell = toSize(section, QStringLiteral("Cell"), FIni->ReadString(section, QStringLiteral("Cell"), QString()));
                b.frames = FIni->ReadInteger(section, QStringLiteral("Frames"), 1);
                b.state = FIni->ReadInteger(section, QStringLiteral("State"), 0);
                b.look = FIni->ReadString(section, QStringLiteral("Look"), QString());
                b.arc = FIni->ReadString(section, QStringLiteral("Arc"), QString());
                // Bitmaps must appear as Bitmap 0, Bitmap 1, and so on, in file order. A gap, a
                // repeat or a step backwards throws, which keeps an entry's index equal to its
                // list position.
                if (b.index != FBitmaps.size()) bad(section, QStringLiteral("index"), section.mid(7));
                FBitmaps << b;
            } else if (section.startsWith(QLatin1String("Decor "))) {
                Decor d;
                d.id = section.mid(6);
                d.kind = FIni->ReadString(section, QStringLiteral("Kind"), QString());
                d.rect = FIni->ReadRect(section, QStringLiteral("Rect"), QRect());
                d.text = FIni->ReadString(section, QStringLiteral("Text"), QString());
                d.look = FIni->ReadString(section, QStringLiteral("Look"), QString());
                d.align = FIni->ReadString(section, QStringLiteral("Align"), QStringLiteral("center"));
                d.size = FIni->ReadInteger(section, QStringLiteral("Size"), 12);
                FDecor << d;
            } else if (section.startsWith(QLatin1String("View ")) || section == QLatin1String("Wide") ||
                       section == QLatin1String("Narrow")) {
                View v;
                // "View Essential" becomes "Essential", while "Wide" and "Narrow" keep their
                // section names.
                v.name = section.startsWith(QLatin1String("View ")) ? section.mid(5) : section;
                for (const QString& key : FIni->ReadSection(section)) {
                    const QString value = FIni->ReadString(section, key, QString());
                    // The key is split at its first dot: "btnplay1.Rect" sets key "Rect" of
                    // control "btnplay1". A key without a dot, such as "RowTop", is a view-wide
                    // value.
                    const qsizetype dot = key.indexOf(QLatin1Char('.'));
                    if (dot < 0) {
                        v.globals.insert(key, value);
                        continue;
                    }
                    const QString ctl = key.left(dot), what = key.mid(dot + 1);
                    // Controls keep the order in which their first key appears in the section.
                    auto it = std::find_if(v.controls.begin(), v.controls.end(),
                                           [&](const auto& e) { return e.first == ctl; });
                    if (it == v.controls.end()) {
                        v.controls.append({ctl, {}});
                        it = v.controls.end() - 1;
                    }
                    it->second.insert(what, value);
                }
                FViews << v;
            } else if (section != QLatin1String("Defaults") &&
                       FIni->ValueExists(section, QStringLiteral("Class"))) {
                // Only a section with a Class key, other than Defaults, becomes a control; any
                // other section is ignored.
                readControl(section);
            }
        }
        // These checks run after the loop because a view or a child may come before the control it
        // names. An empty Parent means a top-level control.
        for (const View& v : FViews)
            for (const auto& e : v.controls)
                if (!control(e.first)) bad(QStringLiteral("View ") + v.name, e.first, QStringLiteral("(no such control)"));
        for (const Control& c : FControls)
            if (!c.parent.isEmpty() && !control(c.parent)) bad(c.name, QStringLiteral("Parent"), c.parent);
    } catch (...) {
        delete FIni;
        throw;
    }
}

FormData::~FormData() { delete FIni; }

void FormData::scale(const std::function<int(int)>& s)
{
    const auto rect = [&](const QRect& r) { return QRect(s(r.x()), s(r.y()), s(r.width()), s(r.height())); };
    // a strip of `cells` keeps whole cells
    const auto cellWidth = [&](int w, int cells) { return cells > 1 && w % cells == 0 ? cells * s(w / cells) : s(w); };
    // Graphic and bitmap sizes derive from cell times count, so scaling only the cell keeps them
    // whole multiples.
    for (Graphic& g : FGraphics) g.cell = QSize(s(g.cell.width()), s(g.cell.height()));
    for (Bitmap& b : FBitmaps) b.cell = QSize(s(b.cell.width()), s(b.cell.height()));
    for (Decor& d : FDecor) {
        d.rect = rect(d.rect);
        d.size = s(d.size);
    }
    static const char* const lengths[] = {
        "Spacing",        "Radius",        "NeedleLength",  "NeedleBaseWidth", "CaptionYOffset", "CaptionFontSize",
        "RemainFontSize", "RemainXOffset", "RemainYOffset", "ElapsedFontSize", "ElapsedXOffset", "ElapsedYOffset",
        "LedSize",        "TextOffsetX",   "TextOffsetY",   "SecWidth",        "TickWidth",      "FontSize"};
    for (Control& c : FControls) {
        const Graphic* g = c.graphic.isEmpty() ? nullptr : graphic(c.graphic);
        const int cells = g ? g->cells : 1;
        if (c.raw.contains(QStringLiteral("Rect"))) {
            c.rect = rect(c.rect);
            // The scaled place is written back because skinned controls read Rect from the INI.
            // designedRect keeps the unscaled value.
            FIni->WriteRect(c.name, QStringLiteral("Rect"), c.rect);
        }
        if (c.raw.contains(QStringLiteral("ClipRect"))) {
            c.clip = QRect(s(c.clip.x()), s(c.clip.y()), cellWidth(c.clip.width(), cells), s(c.clip.height()));
            FIni->WriteRect(c.name, QStringLiteral("ClipRect"), c.clip);
        }
        // A font size of 0 means none was given and stays 0; any other size becomes at least 1.
        c.fontSize = c.fontSize > 0 ? std::max(1, s(c.fontSize)) : 0;
        for (const char* key : lengths) {
            const QString k = QString::fromLatin1(key);
            bool ok = false;
            // Only keys that read as an integer are rescaled. For example, if s(3) = 4 then -3
            // becomes -4, and if s(1) = 0 then 1 stays 1.
            const int v = c.raw.value(k).toInt(&ok);
            // a length keeps its sign: an offset upwards stays upwards, one pixel at least
            if (ok) c.raw.insert(k, QString::number(v == 0 ? 0 : v < 0 ? -std::max(1, s(-v)) : std::max(1, s(v))));
        }
    }
    for (View& v : FViews) {
        // Only the view-wide values that read as an integer are rescaled; any other value stays as
        // written.
        for (const char* key : {"MaxWidth", "StripFrom", "RowTop", "BrowserTop", "Width"}) {
            const QString k = QString::fromLatin1(key);
            bool ok = false;
            const int n = v.globals.value(k).toInt(&ok);
            if (ok) v.globals.insert(k, QString::number(s(n)));
        }
        for (auto& [name, keys] : v.controls) {
            if (keys.contains(QStringLiteral("Rect"))) {
                const QStringList p = keys.value(QStringLiteral("Rect")).split(QLatin1Char(','));
                QStringList out;
                // Each comma-separated part of the rectangle is scaled on its own; a part that is
                // not a number is read as 0 before scaling.
                for (const QString& n : p) out << QString::number(s(n.trimmed().toInt()));
                keys.insert(QStringLiteral("Rect"), out.join(QLatin1Char(',')));
            }
            if (keys.contains(QStringLiteral("Top")))
                keys.insert(QStringLiteral("Top"), QString::number(s(keys.value(QStringLiteral("Top")).toInt())));
        }
    }
}

// The section name is the control's name. Every key is first copied into raw so that uncommon keys
// remain reachable, and then the typed fields are read.
void FormData::readControl(const QString& s)
{
    const TVsIni& ini = *FIni;
    auto str = [&](const char* key) { return ini.ReadString(s, QString::fromLatin1(key), QString()); };
    auto has = [&](const char* key) { return ini.ValueExists(s, QString::fromLatin1(key)); };
    Control c;
    c.name = s;
    for (const QString& key : ini.ReadSection(s)) c.raw.insert(key, ini.ReadString(s, key, QString()));
    c.cls = str("Class");
    c.parent = str("Parent");
    c.concern = str("Concern");
    // Rect and designedRect start equal; only scale changes rect.
    if (has("Rect")) c.rect = c.designedRect = ini.ReadRect(s, QStringLiteral("Rect"), QRect());
    c.graphic = str("GraphicName");
    if (has("ClipRect")) c.clip = ini.ReadRect(s, QStringLiteral("ClipRect"), QRect());
    c.hasMask = has("MaskColor");
    c.direction = ini.ReadInteger(s, QStringLiteral("Direction"), 0);
    c.style = str("Style");
    if (has("Tag")) c.tag = ini.ReadInteger(s, QStringLiteral("Tag"), 0);
    c.hint = str("Hint");
    c.caption = str("Caption");
    // Range must be two integers with the minimum strictly below the maximum: "0,100" is accepted,
    // while "5,5" or "7" throws.
    if (has("Range")) {
        const QStringList r = list(str("Range"));
        if (r.size() != 2) bad(s, QStringLiteral("Range"), str("Range"));
        c.minValue = toInt(s, QStringLiteral("Range"), r[0]);
        c.maxValue = toInt(s, QStringLiteral("Range"), r[1]);
        if (*c.minValue >= *c.maxValue) bad(s, QStringLiteral("Range"), str("Range"));
    }
    if (has("Position")) c.position = ini.ReadInteger(s, QStringLiteral("Position"), 0);
    c.visible = ini.ReadBool(s, QStringLiteral("Visible"), true);
    c.enabled = ini.ReadBool(s, QStringLiteral("Enabled"), true);
    c.down = ini.ReadBool(s, QStringLiteral("Down"), false);
    c.anchors = list(str("Anchors"));
    c.overlays = list(str("Overlays"));
    c.backdrop = ini.ReadBool(s, QStringLiteral("Backdrop"), false);
    c.bitmapList = str("BitmapList");
    // -1 marks a control that names no bitmap index.
    c.bitmapIndex = ini.ReadInteger(s, QStringLiteral("BitmapIndex"), -1);
    c.imageCount = ini.ReadInteger(s, QStringLiteral("ImageCount"), 0);
    c.picture = str("Picture");
    if (has("Color")) c.color = toColor(ini, s, QStringLiteral("Color"));
    if (has("FontColor")) c.fontColor = toColor(ini, s, QStringLiteral("FontColor"));
    if (has("Border")) c.border = toColor(ini, s, QStringLiteral("Border"));
    c.strip = ini.ReadBool(s, QStringLiteral("Strip"), false);
    c.elide = ini.ReadBool(s, QStringLiteral("Elide"), false);
    c.fontSize = ini.ReadInteger(s, QStringLiteral("FontSize"), 0);
    c.align = str("Align");
    c.alignment = str("Alignment");
    c.orientation = str("Orientation");
    c.popupMenu = str("PopupMenu");
    c.title = str("Title");
    c.stretch = str("Stretch");
    c.round = ini.ReadInteger(s, QStringLiteral("Round"), 0);
    c.transparent = ini.ReadBool(s, QStringLiteral("Transparent"), false);
    c.inversed = ini.ReadBool(s, QStringLiteral("Inversed"), false);
    c.items = list(str("Items"));
    c.itemTags = list(str("ItemTags"));
    c.interval = ini.ReadInteger(s, QStringLiteral("Interval"), 0);
    // The case-insensitive duplicate check comes before the append. The index stored is the list
    // size before the append, which is the position the new control takes.
    if (FIndex.contains(s.toLower())) bad(s, QStringLiteral("(section)"), QStringLiteral("twice"));
    FIndex.insert(s.toLower(), int(FControls.size()));
    FControls << c;
}

const FormData::Control* FormData::control(const QString& name) const
{
    // Returns null for a name that no control section has.
    const auto it = FIndex.constFind(name.toLower());
    return it == FIndex.constEnd() ? nullptr : &FControls.at(*it);
}

// A linear scan in file order. An empty parent matches the controls that give no Parent.
QList<const FormData::Control*> FormData::children(const QString& parent) const
{
    QList<const Control*> out;
    for (const Control& c : FControls)
        if (c.parent.compare(parent, Qt::CaseInsensitive) == 0) out << &c;
    return out;
}

const FormData::Graphic* FormData::graphic(const QString& name) const
{
    const auto it = FGraphics.constFind(name.toLower());
    return it == FGraphics.constEnd() ? nullptr : &*it;
}

// The first view whose name matches, ignoring case, or null.
const FormData::View* FormData::view(const QString& name) const
{
    for (const View& v : FViews)
        if (v.name.compare(name, Qt::CaseInsensitive) == 0) return &v;
    return nullptr;
}

QStringList FormData::viewNames() const
{
    QStringList out;
    for (const View& v : FViews) out << v.name;
    return out;
}

QRect FormData::surfaceRect(const Control& c) const
{
    // Adds each ancestor's top-left corner until reaching the surface section, a control of class
    // Tform1, or a parent name that is not found. For example, a control at (5,5) in a panel at
    // (100,200) whose parent is VsSkin1 gives (105,205); the surface's own place is never added.
    QRect r = c.rect;
    const Control* p = control(c.parent);
    while (p && p->name.compare(surfaceName(), Qt::CaseInsensitive) != 0 && p->cls != QLatin1String("Tform1")) {
        r.translate(p->rect.topLeft());
        p = control(p->parent);
    }
    return r;
}
