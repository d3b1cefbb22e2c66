/*
 * Models the configuration dialog. The constructor ties the audio, controller and settings page
 * models to this model's signals and to the engine's device worker. create(), activate(), ok(),
 * cancel() and closed() then run their steps over those pages in a fixed order. create, activate,
 * ok and cancel each begin by pausing the main loop through mmain(false), and only closed() lifts
 * the pause. The controller lists' handlers are detached around steps that fill or mark them, so
 * marks set there do not rewrite the pending choices through change(). ok() stores nothing until
 * every check has passed.
 */
#include "mainwindow/config/configdialogmodel.h"

#include "base/mainservices.h"
#include "mainwindow/config/configengine.h"
#include "mainwindow/config/configprompts.h"
#include "mainwindow/config/pendingchoices.h"

// services.engine, services.prompts and services.pending are dereferenced here, so none of them
// may be null. The hooks capture `this`, which is safe because the page models are members and are
// destroyed with this model.
ConfigDialogModel::ConfigDialogModel(const Services& services, QObject* parent)
    : QObject(parent), audio(*services.engine, *services.prompts,
                             AudioSetupPage::Hooks{
                                 [this] { settings.hidePlaceholders(); },
                                 [this] { activate(); },
                                 [this](bool on) { emit busy(on); },
                                 [this] { front(TabSheet1); },
                                 [this](const QString& name) { emit focusRequested(name); },
                                 [this] { emit changed(); },
                             }),
      controllers(services.midi, services.midiReader, services.hid, *services.pending,
                  services.engine->soundcfg(), services.profile),
      settings(*services.engine, *services.pending, services.profile), s_(services) {
    controllers.busy = [this](bool on) { emit busy(on); };
    controllers.portsShown = [this] { emit changed(); };
    ConfigEngine* engine = services.engine;
    // Captures the engine rather than `this`, so controller reads queue on the same worker as the
    // audio lists and the output set-ups, in order with them.
    controllers.deviceWork = [engine](std::function<void()> job, std::function<void()> then) {
        engine->deviceWork(std::move(job), std::move(then));
    };
}

ConfigDialogModel::~ConfigDialogModel() = default;

QString ConfigDialogModel::pageCaption(int p) {
    static const char* const captions[] = {
        "Audio Setup",     "Rec / Mic",      "AUtomix/Brake",      "Samples",
        "Midi Controller", "HID Controller", "System Performance", "Skin"};
    // A page outside 0..kPages-1 gives an empty caption; for example, pageCaption(8) is empty.
    return p >= 0 && p < kPages ? QString::fromLatin1(captions[p]) : QString();
}

bool ConfigDialogModel::pageShown(int p) {
    // TabSheet8 (Rec / Mic) and TabSheet4 (Skin) are never shown as tabs.
    return p != TabSheet8 && p != TabSheet4;
}

void ConfigDialogModel::mmain(bool on) { s_.main.mmain(on); }

void ConfigDialogModel::front(int p) {
    page = p;
    emit changed();
}

void ConfigDialogModel::create() {
    mmain(false);
    myapplicationdir = s_.profile;
    // the six change events detached while the lists fill
    controllers.detach();
    // The pending map choice is cleared before fillMaps, so it stays empty when the stored file is
    // not found.
    s_.pending->controladora.clear();
    controllers.refreshHidDevices();
    settings.fillSkins();
    controllers.fillCreation();
    controllers.attach();
    settings.fill(false);
    // With a reader, the creation's port list may arrive after this function returns.
    controllers.readMidiPorts(ControllerPages::PortFill::creation);
    audio.cambio();
    // the device lists as they are now, read on the device worker
    audio.readLists();
    emit changed();
}

void ConfigDialogModel::activate() {
    mmain(false);
    // The activation's port read goes first. When it arrives, takePorts marks the stored ports
    // itself.
    controllers.readMidiPorts(ControllerPages::PortFill::activation);
    settings.fill(true);
    audio.pressStoredDriver();
    audio.cambio();
    audio.selectStored();
    settings.fillPerformance();
    // With the handlers detached, setCheck in checkStored marks entries without change() running,
    // and checkStored sets the pending choice directly.
    controllers.detach();
    settings.fillRecording();
    settings.checkStoredSkin();
    controllers.checkStored();
    controllers.attach();
    emit changed();
}

bool ConfigDialogModel::ok() {
    mmain(false);
    // every check first: nothing is stored when one fails
    if (const int bad = settings.badFadeTime()) {
        s_.prompts->warn(
            bad == 1
                ? QStringLiteral("Down volume when remain (seconds): give a whole number of 0 or more.")
                : QStringLiteral("Launch song when remain (seconds): give a whole number of 0 or more."));
        front(TabSheet6);
        emit focusRequested(bad == 1 ? QStringLiteral("auto1") : QStringLiteral("auto2"));
        return false;
    }
    // lists that have not arrived: the stored audio choices stand as they are
    if (!audio.waiting && (!audio.compruebosalidas() || !audio.selectionsComplete())) {
        emit changed();
        return false;
    }
    if (!audio.waiting) audio.store();
    settings.storePerformance();
    settings.storeRecording();
    // graboconfig, the dialog's own save step
    settings.storeValues();
    controllers.store();
    settings.storeRecording();
    // cambioskin keeps what storeSkin reports, for the window to re-apply the skin after the
    // dialog closes.
    cambioskin = settings.storeSkin();
    emit closeRequested(true);
    return true;
}

void ConfigDialogModel::cancel() {
    mmain(false);
    emit closeRequested(false);
}

void ConfigDialogModel::closed() {
    // The pending MIDI read is cancelled so its answer does not fill the lists after the dialog
    // has closed.
    controllers.stopReading();
    mmain(true);
}
