/*
 * Holds the settings pages' values (samples, automix and brake, recording, performance, skin) as
 * plain text fields and selectors between the configuration and the dialog. The fills copy the
 * configuration in, mapping stored numbers onto list indexes through the value tables; the click
 * handlers edit that state; the store methods write it back, turning indexes into values again. In
 * the configuration an unset sample is the placeholder string, shown as an empty box and restored
 * for empty boxes at store. A checked skin becomes the pending choice at once, and storeSkin
 * writes it at OK.
 */
#include "mainwindow/config/settingspages.h"

#include <QDir>

#include "controllers/profilepath.h"
#include "base/psoundconfig.h"
#include "mainwindow/config/configengine.h"
#include "mainwindow/config/pendingchoices.h"

namespace {

// Marks an unset sample in the configuration; boxes never show it, since hidePlaceholders clears
// it after each fill.
const QString kUnset = QStringLiteral("xxx");
// Index-to-value tables: entry i of a selector stands for value i here, so the constructor's item
// texts must keep the same order.
const int kBrakes[] = {5, 10, 15};
const int kPitches[] = {4, 8, 10, 12, 16, 32};
const int kCuts[] = {-60, -50, -40};

// An empty box and the placeholder both count as unset.
bool unset(const QString& s) {
    return s.isEmpty() || s == kUnset;
}

} // namespace

SettingsPages::SettingsPages(ConfigEngine& engine, PendingChoices& pending, const QString& profile)
    : engine_(engine), pending_(pending), profile_(profile) {
    cbrake.items = {QStringLiteral("5"), QStringLiteral("10"), QStringLiteral("15")};
    // Entry 1, that is 10 seconds, until a fill finds the stored brake in kBrakes.
    cbrake.index = 1;
    for (int p : kPitches)
        bend.items << QString::number(p);
    keylockonoff.items = {QStringLiteral("No"), QStringLiteral("Yes")};
    cutedb.items = {QStringLiteral("-60 dB Hard"), QStringLiteral("-50 dB Medium"),
                    QStringLiteral("-40 dB Soft")};
    cutedb.index = 0;
    updatescom.items = {QStringLiteral("No"), QStringLiteral("Yes")};
    record_sel.items = {QStringLiteral("External ( Line In)"), QStringLiteral("Internal (What you hear)"),
                        QString()};
}

PSoundConfig& SettingsPages::cfg() const {
    return engine_.soundcfg();
}

// Rows 1 to 6 name their own file (row 3 gives "samples/POLICE.mp3" under the profile); any other
// row gives an empty string.
QString SettingsPages::defaultSample(const QString& profile, int row) {
    static const char* const files[] = {"ALARM 1.mp3", "ALARM 2.mp3",  "POLICE.mp3",
                                        "SPIRAL.mp3",  "THRILL 1.mp3", "THRILL 2.mp3"};
    if (row < 1 || row > 6) return QString();
    // in the profile's own spelling of the folder and file when they exist
    return ProfilePath::find(profile, QStringLiteral("samples/") + QString::fromLatin1(files[row - 1]));
}

// ---- fills

void SettingsPages::fill(bool activation) {
    PSoundConfig& c = cfg();
    for (int i = 0; i < 6; ++i)
        s[size_t(i)] = c.sample(i + 1)->get();
    auto1 = QString::number(int(c.dr));
    auto2 = QString::number(int(c.lr));

    // A stored brake found in none of the three entries leaves the index as it was.
    for (int i = 0; i < 3; ++i)
        if (c.brake == kBrakes[i]) cbrake.setIndex(i);

    // a range that is none of the list's is shown and stored as it stands
    bend.items.clear();
    for (int p : kPitches)
        bend.items << QString::number(p);
    // Starts at -1 so a pitch found nowhere can be told apart: pitch 20 appends "20" as entry 6
    // and selects it, and storeValues reads 20 back from that entry's text.
    bend.index = -1;
    for (int i = 0; i < 6; ++i)
        if (c.pitch == kPitches[i]) bend.setIndex(i);
    if (bend.index < 0) {
        bend.items << QString::number(int(c.pitch));
        bend.setIndex(int(bend.items.size()) - 1);
    }

    keylockonoff.setIndex(c.usekeylock ? 1 : 0);
    updatescom.setIndex(c.micout != 0 ? 1 : 0);
    record_sel.setIndex(c.recinternal ? 1 : 0);
    // The cut level is read only on activation; any other fill keeps the current choice.
    if (activation)
        for (int i = 0; i < 3; ++i)
            if (c.cutdb == kCuts[i]) cutedb.setIndex(i);

    // Defaults come only when all six are unset, so a single chosen sample leaves the others
    // empty.
    bool allUnset = true;
    for (const QString& box : s)
        allUnset = allUnset && unset(box);
    if (allUnset)
        for (int i = 0; i < 6; ++i)
            s[size_t(i)] = defaultSample(profile_, i + 1);
    hidePlaceholders();
}

void SettingsPages::hidePlaceholders() {
    for (QString& box : s)
        if (box == kUnset) box.clear();
}

void SettingsPages::fillPerformance() {
    const int com = cfg().com;
    // A stored value outside 0..2 shows as the first choice.
    performance = com >= 0 && com <= 2 ? com : 0;
}

void SettingsPages::fillRecording() {
    // The names and the chosen index both come from the engine, not from the configuration.
    ComboBox2.setItems(engine_.recordNames());
    ComboBox2.setIndex(engine_.recds());
}

void SettingsPages::fillSkins() {
    ListView2.clear();
    const QString folder = ProfilePath::find(profile_, QStringLiteral("skin"));
    const QDir dir(folder);
    if (!folder.isEmpty() && dir.exists()) {
        const QStringList files = dir.entryList({QStringLiteral("*.ini")}, QDir::Files | QDir::Readable,
                                                QDir::Name | QDir::IgnoreCase);
        for (const QString& f : files)
            ListView2.add(f.left(f.size() - 4).toUpper());
    }
    checkStoredSkin();
}

void SettingsPages::checkStoredSkin() {
    // A stored skin missing from the list checks nothing; one already checked only becomes the
    // pending choice again.
    const int i = ListView2.indexOf(cfg().skin);
    if (i < 0) return;
    if (ListView2.isChecked(i))
        pending_.skin = ListView2.items[i];
    else
        setSkinCheck(i, true);
}

void SettingsPages::setSkinCheck(int index, bool on) {
    // An index out of range or an unchanged mark does nothing. Clearing a mark leaves the pending
    // skin as it was; checking one clears all others, so at most one entry is ever checked.
    if (index < 0 || index >= ListView2.size() || ListView2.checked[size_t(index)] == on) return;
    ListView2.checked[size_t(index)] = on;
    if (!on) return;
    for (int j = 0; j < ListView2.size(); ++j)
        if (j != index) ListView2.checked[size_t(j)] = false;
    pending_.skin = ListView2.items[index];
}

// ---- sample buttons

void SettingsPages::jb1Click(int row, const QString& pickedFile) {
    // An empty pick, such as a cancelled file dialog, keeps the box as it was.
    if (row < 1 || row > 6 || pickedFile.isEmpty()) return;
    s[size_t(row - 1)] = pickedFile;
}

void SettingsPages::JvHTButton3Click(int row) {
    if (row >= 1 && row <= 6) s[size_t(row - 1)].clear();
}

// ---- OK

bool SettingsPages::fadeTime(const QString& text, int* value) {
    // Decimal only, with blanks trimmed: " 12 " gives 12, while "-3", "1.5" and "" fail and leave
    // value unwritten.
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    if (!ok || v < 0) return false;
    if (value) *value = v;
    return true;
}

// Names the first field that fails, 1 or 2, or gives 0 when both parse.
int SettingsPages::badFadeTime() const {
    if (!fadeTime(auto1, nullptr)) return 1;
    if (!fadeTime(auto2, nullptr)) return 2;
    return 0;
}

void SettingsPages::storePerformance() {
    cfg().com = performance;
}

void SettingsPages::storeRecording() {
    PSoundConfig& c = cfg();
    c.usekeylock = true;
    c.micout = updatescom.index == 1 ? 1 : 0;
    // Any index other than 0, including the empty third entry, stores internal recording.
    c.recinternal = record_sel.index != 0;
    c.recnum = ComboBox2.index;
    engine_.setRecds(c.recnum);
}

void SettingsPages::storeValues() {
    PSoundConfig& c = cfg();
    for (int i = 0; i < 6; ++i) {
        QString& box = s[size_t(i)];
        // The box itself takes the placeholder, so the model and the configuration both read it as
        // unset afterwards.
        if (box.isEmpty()) box = kUnset;
        *c.sample(i + 1) = box;
    }
    int v = 0;
    // An invalid fade text leaves the stored value unchanged; badFadeTime reports it.
    if (fadeTime(auto1, &v)) c.dr = v;
    if (fadeTime(auto2, &v)) c.lr = v;
    // With no selection, 0 is stored.
    c.brake = cbrake.has(cbrake.index) ? kBrakes[cbrake.index] : 0;
    c.pitch = bend.has(bend.index) ? bend.text().toInt() : 0;
    c.cutdb = cutedb.has(cutedb.index) ? kCuts[cutedb.index] : 0;
}

bool SettingsPages::storeSkin() {
    // Returns true only when the chosen skin differs from the stored one; having no choice stores
    // "-".
    if (pending_.skin.isEmpty()) pending_.skin = QStringLiteral("-");
    if (pending_.skin == cfg().skin.get()) return false;
    cfg().skin = pending_.skin;
    return true;
}
