/*
 * Connects up to two HID controllers to the player: it builds both drivers once, arms each on
 * set-up, and when a device checks out loads its definition file, lights and text strings into the
 * shared tables. Button and pot reports from a driver are turned into the shared TInfo through the
 * input tables and passed to the dispatcher callback. The display code writes times, track, BPM,
 * pitch and scrolling text onto a controller's lights from the surface and the dispatcher state,
 * and mirror copies surface characters onto lights. Which layer is used comes from
 * hidcarga/hidcarga2, set on load from the headphone buttons. Every entry point expects the UI
 * thread.
 */
#include "controllers/hid/hidcontrollers.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <QCryptographicHash>
#include <QFile>

#include "controllers/controllertables.h"
#include "controllers/dispatch/controllersurface.h"
#include "controllers/dispatch/dispatcherstate.h"
#include "controllers/dispatch/tinfo.h"
#include "controllers/profilepath.h"
#include "controllers/tcontroladora.h"
#include "base/psoundconfig.h"
#include "platform/sys/threadrules.h"

namespace {

constexpr int kMirrored = 170;  // light positions that mirror the surface
constexpr int kLayer = 300;     // deck B's layer in single mode

bool noName(const QString& s) { return s.isEmpty() || s == QLatin1String("-"); }

}  // namespace

HidControllers::HidControllers(ControllerTables& tables, DispatcherState& state, ControllerSurface& surface,
                               PSoundConfig& config, TInfo& bp, std::function<void(TInfo&)> updatecontroler,
                               std::function<QString()> lightText, hid::Backend& backend, const QString& profile)
    : tables_(tables),
      state_(state),
      surface_(surface),
      config_(config),
      bp_(bp),
      updatecontroler_(std::move(updatecontroler)),
      lightText_(std::move(lightText)),
      backend_(backend),
      profile_(profile)
{
    // Both callbacks are called later without a check, so an empty one stops the program here.
    if (!updatecontroler_ || !lightText_) qFatal("HidControllers: the dispatcher or the surface's lights not bound");
}

HidControllers::~HidControllers() { close(); }

void HidControllers::createDrivers()
{
    threads::uiThreadOnly();
    // Drivers are made only once; calling createDrivers again only rebinds the callbacks and the
    // table pointers.
    if (!hidcontrol1) {
        hidcontrol1 = std::make_unique<TOstrelHid>(backend_);
        hidcontrol1->activo();
    }
    if (!Hidcontrol2) {
        Hidcontrol2 = std::make_unique<TOstrelHid2>(backend_);
        Hidcontrol2->activo();
    }
    for (int n = 1; n <= 2; ++n) {
        TOstrelHid* d = n == 1 ? hidcontrol1.get() : static_cast<TOstrelHid*>(Hidcontrol2.get());
        d->OnOpenFailed = [this, n](HidDevice& device, const QString& reason) { openFailed(n, device, reason); };
        // A check-out forgets the last open failure, so the next one is shown again. It sets the
        // device up only when inicializa armed it.
        d->OnCheckOut = [this, n](TOstrelHid*) {
            openTold_[n - 1].last.clear();
            if (!waiting_[n - 1]) return;
            waiting_[n - 1] = false;
            setUpDevice(n);
        };
    }
    tables_.hidcontrol1 = hidcontrol1.get();
    tables_.Hidcontrol2 = Hidcontrol2.get();
}

void HidControllers::close()
{
    threads::uiThreadOnly();
    // Waiting is cleared first so that no check-out sets up a device being closed. The table
    // pointers are cleared before the drivers are destroyed, so nothing reaches a freed driver
    // through the tables.
    waiting_[0] = waiting_[1] = false;
    tables_.hidcontrol1 = nullptr;
    tables_.Hidcontrol2 = nullptr;
    if (hidcontrol1) hidcontrol1->setfenabled(false);
    if (Hidcontrol2) Hidcontrol2->setfenabled(false);
    hidcontrol1.reset();
    Hidcontrol2.reset();
}

void HidControllers::setUp()
{
    threads::uiThreadOnly();
    for (int n = 1; n <= 2; ++n) {
        TOstrelHid* d = n == 1 ? hidcontrol1.get() : static_cast<TOstrelHid*>(Hidcontrol2.get());
        if (!d) continue;
        const QString name = n == 1 ? config_.porthid.get() : config_.porthid2.get();
        // An empty or "-" port name disables the driver and checks its device back in.
        if (!noName(name)) {
            // input on first: the set-up's first lights go out, and a device plugged in later is taken
            d->setfenabled(true);
            inicializa(n, name);
        } else {
            waiting_[n - 1] = false;
            d->setfenabled(false);
            d->CheckIn(d->hercules);
        }
    }
}

void HidControllers::dialogClosed()
{
    // Both controllers' message boxes are marked so the next failure is shown even when its key
    // matches the last one.
    for (TellOnce* t : {definitionTold_, openTold_}) t[0].next = t[1].next = true;
}

bool HidControllers::TellOnce::box(const QByteArray& key)
{
    // A box is shown when a dialog has closed since the last one or the key differs; otherwise the
    // caller only writes to stderr.
    if (!next && last == key) return false;
    last = key;
    next = false;
    return true;
}

void HidControllers::inicializahidfile(const QString& name) { inicializa(1, name); }

void HidControllers::inicializahidfile2(const QString& name) { inicializa(2, name); }

void HidControllers::inicializa(int n, const QString& name)
{
    threads::uiThreadOnly();
    TOstrelHid* d = n == 1 ? hidcontrol1.get() : static_cast<TOstrelHid*>(Hidcontrol2.get());
    if (!d) return;
    d->limpialista();
    d->Enumerate();
    d->setproname(name);
    // This replaces any FonButton set before, so later reports go straight to button().
    d->FonButton = [this, n](TOstrelHid*, bool, int channel, int a1, int a2) { button(n, channel, a1, a2); };
    // the device's check-out runs the rest (OnCheckOut), now or when the device is plugged in
    waiting_[n - 1] = true;
    // The device change may check out at once, which runs setUpDevice before this returns.
    d->HidCtlDeviceChange();
}

void HidControllers::setUpDevice(int n)
{
    threads::uiThreadOnly();
    TOstrelHid* d = n == 1 ? hidcontrol1.get() : static_cast<TOstrelHid*>(Hidcontrol2.get());
    // Only a driver that has a device (hercules) is set up.
    if (!d || !d->hercules) return;
    THidDisplay& hd = n == 1 ? tables_.hd : tables_.hd2;
    hd.fixed.fill(QStringLiteral("0"));
    hd.fixedA.fill(QStringLiteral("0"));
    hd.fixedB.fill(QStringLiteral("0"));
    // Only controller 1 resets the jog adjustments and the bend flags.
    if (n == 1) {
        hd.ajustea = hd.ajusteb = 0;
        tables_.ajustea = tables_.ajusteb = 0;
        tables_.nobenda = tables_.nobendb = false;
    }

    // Each load makes a new loader and drops the previous one.
    controla = std::make_unique<TControladora>(tables_, surface_, profile_);
    controla->pauseMs = loaderPauseMs;
    const QByteArray key = failureKey(n);
    bool failed = false;
    // key and failed are captured by reference, so showError must be cleared (as done just below)
    // before this function returns.
    controla->showError = [this, n, &key, &failed](const QString& message) {
        failed = true;
        loadFailed(n, key, message);
    };
    if (n == 1) controla->loadhidcontroller(config_.hid.get());
    else controla->loadhidcontroller2(config_.hid2.get());
    controla->showError = nullptr;
    ++loads_[n - 1];
    definitionTold_[n - 1].next = false;
    // A clean load forgets the last failure key, so the same failure is told again if it returns.
    if (!failed) definitionTold_[n - 1].last.clear();

    // the layer of the deck on the headphones (deck A's when none is)
    const bool cueA = surface_.deckHeadphones(0), cueB = surface_.deckHeadphones(1);
    (n == 1 ? state_.hidcarga : state_.hidcarga2) = cueB && !cueA ? 1 : 0;
    surface_.SetDown(SurfaceButton::heada, cueA);
    surface_.SetDown(SurfaceButton::headb, cueB);
    if (!hd.cadenatexto.isEmpty()) d->cadenatexto = hd.cadenatexto;
    if (!hd.cadenaled.isEmpty()) d->cadenaled = hd.cadenaled;
    // The init string runs before and after the LED string. The fixed lights are then written over
    // whatever these strings set.
    if (!hd.cadenaini.isEmpty()) d->ejecutacadena(hd.cadenaini);
    if (!hd.cadenaled.isEmpty()) d->ejecutacadena(hd.cadenaled);
    if (!hd.cadenaini.isEmpty()) d->ejecutacadena(hd.cadenaini);
    for (int p = 0; p < TOstrelHid::kLights; ++p)
        if (!hd.fixed[size_t(p)].isEmpty()) d->lights[size_t(p)] = hd.fixed[size_t(p)];
    d->updatelights();
    // the fixed lights were written over the lights that mirror the surface
    mirror(n, lightText_());
}

// The key holds port, file name and the SHA-1 of the file when it can be read, so editing the
// definition makes a new key and the failure is shown again.
QByteArray HidControllers::failureKey(int n) const
{
    const QString device = n == 1 ? config_.porthid.get() : config_.porthid2.get();
    const QString file = n == 1 ? config_.hid.get() : config_.hid2.get();
    QByteArray key = device.toUtf8() + '\n' + file.toUtf8() + '\n';
    QFile f(ProfilePath::find(profile_, QStringLiteral("devices/HID/") + file));
    if (f.open(QIODevice::ReadOnly)) key += QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex();
    return key;
}

void HidControllers::loadFailed(int n, const QByteArray& key, const QString& message)
{
    const QString file = n == 1 ? config_.hid.get() : config_.hid2.get();
    if (!definitionTold_[n - 1].box(key)) {
        std::fprintf(stderr, "ostrelkorvanta: HID controller %d: %s (%s, told before)\n", n, qPrintable(message),
                     qPrintable(file));
        return;
    }
    surface_.ShowMessage(message);
}

void HidControllers::openFailed(int n, const HidDevice& device, const QString& reason)
{
    const QString name = n == 1 ? config_.porthid.get() : config_.porthid2.get();
    const QString message = QStringLiteral(
                                "Can't open the HID controller %1: %2\nSee \"HID controllers\" in the README: "
                                "its udev rule gives you access to HID controllers.")
                                .arg(name, reason);
    const QByteArray key =
        name.toUtf8() + '\n' + QByteArray::fromStdString(device.info().path) + '\n' + reason.toUtf8();
    if (!openTold_[n - 1].box(key)) {
        // Newlines are replaced so the stderr line stays on one line.
        std::fprintf(stderr, "ostrelkorvanta: HID controller %d: %s (told before)\n", n,
                     qPrintable(QString(message).replace(QLatin1Char('\n'), QLatin1Char(' '))));
        return;
    }
    surface_.ShowMessage(message);
}

// ---- input

void HidControllers::hIDCONTROL1Button(TOstrelHid*, bool, int midichannel, int adata1, int adata2)
{
    threads::uiThreadOnly();
    button(1, midichannel, adata1, adata2);
}

void HidControllers::Hidcontrol2Button(TOstrelHid*, bool, int midichannel, int adata1, int adata2)
{
    threads::uiThreadOnly();
    button(2, midichannel, adata1, adata2);
}

void HidControllers::button(int n, int midichannel, int adata1, int adata2)
{
    threads::uiThreadOnly();
    TInfo& bp = bp_;
    // bp is shared with other inputs, so the pot fields are zeroed first; a button event must not
    // carry the last pot row's bounds.
    bp.invert = bp.value = bp.range = bp.rangelo = bp.rangeup = bp.bajo = bp.alto = 0;
    // adata1 must be positive, and adata1+300 must be below kHidEntries so the layer-B row exists
    // even in layer A.
    if (adata1 <= 0 || adata1 + kLayer >= ControllerTables::kHidEntries) return;
    const THidDisplay& hd = n == 1 ? tables_.hd : tables_.hd2;
    const bool layerB = hd.modo == 0 && (n == 1 ? state_.hidcarga : state_.hidcarga2) != 0;
    const int index = layerB ? adata1 + kLayer : adata1;

    if (midichannel == 144) {
        const auto& table = n == 1 ? tables_.hidinbut : tables_.hid2inbut;
        bp.accion = table[size_t(index)][0];
        // The value comes from the unlayered row, while the action uses the layered one.
        bp.value = table[size_t(adata1)][2];
        // A report of 127 takes the row's press value (for example 63 for an alternate press); any
        // other report is passed as it is.
        bp.valor = adata2 == 127 ? bp.value : adata2;
        updatecontroler_(bp);
    } else if (midichannel == 176) {
        const auto& table = n == 1 ? tables_.hidinpot : tables_.hid2inpot;
        const MappingEntry& e = table[size_t(adata1)];
        bp.accion = table[size_t(index)][0];
        int64_t v = adata2;
        if (bp.setPotRow(e))
            v = v > bp.range ? int64_t(bp.rangelo) + bp.rangeup - v : v + (int64_t(bp.rangelo) - bp.rangeup);
        // An invert of zero or below flips the value against full scale: value 127 and v 27 give
        // 100. The result is worked out in 64 bits, then cut to 32.
        bp.valor = int32_t(bp.invert <= 0 ? int64_t(bp.value) - v : v);
        updatecontroler_(bp);
    }
}

// ---- display

TOstrelHid* HidControllers::live(int controller) const
{
    TOstrelHid* d = controller == 1 ? hidcontrol1.get() : static_cast<TOstrelHid*>(Hidcontrol2.get());
    // The result is null unless the driver exists and has a device.
    return d && d->hercules ? d : nullptr;
}

void HidControllers::updatehiddisplay(int deck) { display(1, deck); }

void HidControllers::updatehiddisplay2(int deck) { display(2, deck); }

void HidControllers::deckFields(TOstrelHid& d, const THidDisplay& hd, int deck)
{
    threads::uiThreadOnly();
    const bool a = deck == 0;
    const QString elapsed = surface_.Caption(a ? SurfaceLabel::lelapsed1 : SurfaceLabel::lelapsed2);
    // Two characters are taken from offsets 2, 5 and 8 of the caption for minutes, seconds and
    // hundredths; the total is written only when the surface gives one.
    d.setLight(a ? hd.dminAstart : hd.dminBstart, elapsed.mid(2, 2));
    d.setLight(a ? hd.dsecAstart : hd.dsecBstart, elapsed.mid(5, 2));
    d.setLight(a ? hd.dmsecAstart : hd.dmsecBstart, elapsed.mid(8, 2));
    const QString total = surface_.deckDuration(deck);
    if (!total.isEmpty()) {
        d.setLight(a ? hd.dminATotstart : hd.dminBTotstart, total.mid(2, 2));
        d.setLight(a ? hd.dsecATotstart : hd.dsecBTotstart, total.mid(5, 2));
        d.setLight(a ? hd.dmsecATotstart : hd.dmsecBTotstart, total.mid(8, 2));
    }
    const QString track = surface_.Caption(a ? SurfaceLabel::track1 : SurfaceLabel::track2);
    const bool none = track == QLatin1String("----") || track.compare(QLatin1String("NEW"), Qt::CaseInsensitive) == 0;
    // "----" or any case of "NEW" shows as "0".
    d.setLight(a ? hd.dtrackAstart : hd.dtrackBstart, none ? QStringLiteral("0") : track);
    const int bpmn = surface_.deckBpmn(deck);
    d.displaydoble(bpmn / 10, a ? hd.dbpmAstart : hd.dbpmBstart, a ? hd.dbpmAlength : hd.dbpmBlength);
    const int pitchn = surface_.deckPitchn(deck);
    // A pitch of zero lights the minus sign, not the plus.
    d.setLight(a ? hd.dpitchsignmasAstart : hd.dpitchsignmasBstart, pitchn > 0 ? QStringLiteral("1") : QStringLiteral("0"));
    d.setLight(a ? hd.dpitchsignmenosAstart : hd.dpitchsignmenosBstart, pitchn > 0 ? QStringLiteral("0") : QStringLiteral("1"));
    d.setLight(a ? hd.dselectorAstart : hd.dselectorBstart, QString::number(a ? state_.selectora : state_.selectorb));
    // Ten times the absolute pitch is masked to 31 bits so it fits an int: pitchn -25 gives 250.
    d.displaydoble(int(std::llabs(int64_t(pitchn) * 10) & 0x7FFFFFFF), a ? hd.dpitchAstart : hd.dpitchBstart,
                   a ? hd.dpitchAlength : hd.dpitchBlength);
    d.updatelights();
}

void HidControllers::display(int n, int deck)
{
    threads::uiThreadOnly();
    TOstrelHid* d = live(n);
    if (!d || !d->fenabled) return;
    const THidDisplay& hd = n == 1 ? tables_.hd : tables_.hd2;
    const auto resetText = [&] {
        if (!hd.cadenaini.isEmpty()) d->ejecutacadena(hd.cadenaini);
    };

    if (hd.modo == 0) {
        // Two-deck mode shows only deck 0 or 1; other deck numbers show nothing.
        if (deck != 0 && deck != 1) return;
        deckFields(*d, hd, deck);
        const bool a = deck == 0;
        const int first = a ? hd.dtextoAstart : hd.dtextoBstart;
        const int last = a ? hd.dtextoAlength : hd.dtextoBlength;
        const QString& selection = a ? state_.selectatxt : state_.selectbtxt;
        QString text;
        if (hd.scrollamos) {
            const QString whole = hd.spaces + selection + (a ? state_.scroll1 : state_.scroll2);
            // halves to the even number; a start below 1 counts as 1
            const int from = std::max(1, int(std::nearbyint(a ? state_.scrollpos1 : state_.scrollpos2)));
            // The length field is used as a character count; a negative one gives empty text.
            text = whole.mid(from - 1, std::max(0, last));
        } else if (!hd.fixtext.isEmpty()) {
            text = hd.spaces + hd.fixtext + (a ? QStringLiteral(" A") : QStringLiteral(" B"));
        } else {
            text = hd.spaces + selection;
        }
        // Controller 1's deck A runs the init string before the text, while every other case runs
        // it after.
        const bool resetFirst = n == 1 && a;
        if (resetFirst) resetText();
        if (first > 0 && last > 0) d->displaytexto(text, first, last);
        if (!resetFirst) resetText();
        return;
    }

    if (hd.cargasingle.isEmpty()) return;
    // Single mode shows deck A only for "A" exactly; any other non-empty value shows deck B.
    const bool a = hd.cargasingle == QLatin1String("A");
    deckFields(*d, hd, a ? 0 : 1);
    const int first = a ? hd.dtextoAstart : hd.dtextoBstart;
    const int last = a ? hd.dtextoAlength : hd.dtextoBlength;
    const QString& selection = a ? state_.selectatxt : state_.selectbtxt;
    if (hd.scrollamos) {
        int& shown = a ? state_.changedis1 : state_.changedis2;
        // While scrolling in single mode the text is written once, then held until
        // changedis1/changedis2 is set back to 0 elsewhere.
        if (shown == 0) {
            if (first > 0 && last > 0) d->displaytexto((hd.spaces + selection).mid(5, selection.size()), first, last);
            shown = 1;
        }
    } else {
        const QString text = hd.fixtext.isEmpty() ? hd.spaces + selection
                                                  : hd.spaces + hd.fixtext + (a ? QStringLiteral(" A") : QStringLiteral(" B"));
        if (first > 0 && last > 0) d->displaytexto(text, first, last);
    }
    resetText();
}

void HidControllers::Timer3Step()
{
    threads::uiThreadOnly();
    for (int n = 1; n <= 2; ++n) {
        TOstrelHid* d = live(n);
        if (!d) continue;
        // A controller with no character display only refreshes its lights; its scroll positions
        // are not advanced.
        if ((n == 1 ? tables_.CHARDISPLAY1 : tables_.CHARDISPLAY2) <= 0) {
            d->updatelights();
            continue;
        }
        // Both positions advance inside the loop, so with two character displays each moves a
        // whole step per tick. A position more than 15 past its text starts over at 0.
        state_.scrollpos1 += 0.5;
        if (state_.scrollpos1 > state_.scroll1.size() + 15) state_.scrollpos1 = 0;
        state_.scrollpos2 += 0.5;
        if (state_.scrollpos2 > state_.scroll2.size() + 15) state_.scrollpos2 = 0;
        // hidcarga is used as the deck number, so the deck on the headphones is the one shown.
        display(n, n == 1 ? state_.hidcarga : state_.hidcarga2);
    }
}

// ---- lights that mirror the surface

void HidControllers::mirrorLights(const QString& text)
{
    threads::uiThreadOnly();
    mirror(1, text);
    mirror(2, text);
}

void HidControllers::mirror(int n, const QString& text)
{
    threads::uiThreadOnly();
    TOstrelHid* d = live(n);
    if (!d || !d->fenabled) return;
    const THidDisplay& hd = n == 1 ? tables_.hd : tables_.hd2;
    const auto& byLight = n == 1 ? tables_.hidourec2 : tables_.hid2ourec2;
    const auto& byCode = n == 1 ? tables_.hidourec : tables_.hid2ourec;
    const bool layerB = hd.modo == 0 && (n == 1 ? state_.hidcarga : state_.hidcarga2) != 0;
    for (int k = 1; k <= kMirrored; ++k) {
        // The row of light k (k+300 in layer B) names the 1-based position in text that the light
        // copies.
        const int c = byLight[size_t(layerB ? k + kLayer : k)][0];
        if (c <= 0 || c >= ControllerTables::kHidEntries || c > text.size()) continue;
        const int32_t light = byCode[size_t(c)][0];
        // Layer B needs a positive code entry; layer A accepts any non-zero one.
        if (layerB ? light > 0 : light != 0) d->setLight(k, text.mid(c - 1, 1));
    }
    // On controller 1 in two-deck mode, the headphone light of the other layer is turned off:
    // sheada in layer B, sheadb in layer A.
    if (n == 1 && hd.modo == 0) d->setLight(layerB ? hd.sheada : hd.sheadb, QStringLiteral("0"));
}
