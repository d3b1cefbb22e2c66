// The two HID controllers as the main window connects them: the drivers (made at the first
// activation), their set-up from the configuration (inicializahidfile, inicializahidfile2), the
// button handlers that turn driver events into input events for the dispatcher
// (hIDCONTROL1Button, Hidcontrol2Button), the display update (updatehiddisplay,
// updatehiddisplay2), the light-timer step and the lights that mirror the surface. One
// implementation serves both controllers. UI thread only.
#pragma once

#include <functional>
#include <memory>

#include <QByteArray>
#include <QString>

#include "controllers/hid/tostrelhid.h"
#include "base/ostrelli.h"

class ControllerSurface;
class ControllerTables;
class DispatcherState;
class PSoundConfig;
class TControladora;
class TInfo;
class THidDisplay;

class HidControllers {
public:
    // `lightText`: the surface's lights as ControllerLights gives them (242 characters "0"/"1"),
    // mirrored onto a device once its set-up is done.
    HidControllers(ControllerTables& tables, DispatcherState& state, ControllerSurface& surface, PSoundConfig& config,
                   TInfo& bp, std::function<void(TInfo&)> updatecontroler, std::function<QString()> lightText,
                   hid::Backend& backend, const QString& profile = GetUserProfile());
    ~HidControllers();
    HidControllers(const HidControllers&) = delete;
    HidControllers& operator=(const HidControllers&) = delete;

    // The first activation: both drivers are made and their device events bound.
    void createDrivers();
    // At every activation and after the configuration dialog: each controller whose device name
    // (porthid, porthid2) is neither "-" nor empty is switched on and set up; the others off.
    // A controller whose device is not plugged in is set up when the device arrives. A set-up
    // loads the definition file, takes the deck of the headphone cue, and leaves the lights that
    // mirror the surface set for the next light update.
    //
    // A definition that cannot be read is told in a box once: the same failure again (same device
    // name, file name and contents) goes to stderr, until the configuration dialog closes
    // (dialogClosed), which lets the next failure of each controller show its box once more. A
    // device that cannot be opened (no access to it, see the README's "HID controllers") is told
    // the same way: once per device name, device and reason, again after the dialog.
    void setUp();
    // The configuration dialog closed: its own set-ups, and the activation after it, follow.
    void dialogClosed();
    // The window's close: both switched off and freed.
    void close();

    void inicializahidfile(const QString& name);
    void inicializahidfile2(const QString& name);
    void hIDCONTROL1Button(TOstrelHid* sender, bool status, int midichannel, int adata1, int adata2);
    void Hidcontrol2Button(TOstrelHid* sender, bool status, int midichannel, int adata1, int adata2);
    void updatehiddisplay(int deck);
    void updatehiddisplay2(int deck);

    // The HID part of the light timer: each driver holding a device sends its lights, or, with a
    // character display, both scroll positions advance and its display is updated.
    void Timer3Step();
    // The lights that mirror the surface: each enabled driver holding a device takes the state of
    // every light position's output code from `text` (242 characters "0"/"1"); sent by the
    // driver's next light update.
    void mirrorLights(const QString& text);

    // The driver of controller 1 or 2 when it exists and holds a device.
    TOstrelHid* live(int controller) const;

    std::unique_ptr<TOstrelHid> hidcontrol1;
    std::unique_ptr<TOstrelHid2> Hidcontrol2;
    std::unique_ptr<TControladora> controla;
    int loaderPauseMs = 10;
    // definition loads by controller (1, 2) since the drivers were made
    int loads(int controller) const { return loads_[controller == 2 ? 1 : 0]; }

private:
    void inicializa(int n, const QString& name);
    // The set-up's steps once its device is checked out: the definition, the start strings and
    // the first lights.
    void setUpDevice(int n);
    void button(int n, int midichannel, int adata1, int adata2);
    void display(int n, int deck);
    void deckFields(TOstrelHid& d, const THidDisplay& hd, int deck);
    void mirror(int n, const QString& text);
    // what a load of controller n's definition failing would be told for: the device name, the
    // file name and the file's contents
    QByteArray failureKey(int n) const;
    void loadFailed(int n, const QByteArray& key, const QString& message);
    // controller n's device was found but would not open
    void openFailed(int n, const HidDevice& device, const QString& reason);

    ControllerTables& tables_;
    DispatcherState& state_;
    ControllerSurface& surface_;
    PSoundConfig& config_;
    TInfo& bp_;
    std::function<void(TInfo&)> updatecontroler_;
    std::function<QString()> lightText_;
    hid::Backend& backend_;
    QString profile_;
    // a set-up whose device was not there yet, by controller
    bool waiting_[2] = {false, false};
    int loads_[2] = {0, 0};
    // One kind of failure of one controller, told in a box once: `last` the failure last told
    // (empty: none since the last success), `next` whether the next one is told whatever it is.
    struct TellOnce {
        QByteArray last;
        bool next = false;
        // true when the failure `key` is to be told in a box; it becomes the last told
        bool box(const QByteArray& key);
    };
    TellOnce definitionTold_[2], openTold_[2];
};
