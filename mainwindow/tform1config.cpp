// The configuration bridge: the configuration row into the engine and the window
// (asignoconfig), the configuration button (bconfigMouseDown) and the first activation's
// configuration dialog. The window is the bridge's host: the dialog, the MIDI and HID
// controllers, the row, the skin, the presets and the outputs. The row written at shut-down,
// with the window's own state, is the shut-down's (graboconfigRow); the bridge writes the row
// as the dialog left it.
#include <mutex>

#include <QFileInfo>

#include "controllers/profilepath.h"
#include "engine/audiobase.h"
#include "engine/carga.h"
#include "library/tmsql.h"
#include "mainwindow/logic/configrow.h"
#include "mainwindow/logic/labelview.h"
#include "mainwindow/logic/positionview.h"
#include "mainwindow/logic/recordingcontrols.h"
#include "mainwindow/logic/splashview.h"
#include "mainwindow/tform1.h"
#include "controllers/controllerset.h"
#include "mainwindow/config/audiobaseconfigengine.h"
#include "mainwindow/config/configbridge.h"
#include "mainwindow/config/configbridgehost.h"
#include "mainwindow/config/confighiddriver.h"
#include "mainwindow/config/midicontrollersports.h"
#include "mainwindow/config/midiportreader.h"
#include "mainwindow/config/tfnewconfig.h"
#include "mainwindow/logic/buttonview.h"
#include "platform/midi/midiportcatalog.h"
#include "platform/midi/rtmidibackend.h"
#include "platform/sys/displaycatchup.h"
#include "snkins/vs/tvsbutton.h"

void Tform1::asignoconfig()
{
    if (!adj || !quorsql) return;
    PSoundConfig& cfg = *adj->soundcfg;

    // the stored row (the pitch sliders' positions read first)
    const int pitchA = deckA.trackfrequency ? deckA.trackfrequency->position() : 63;
    const int pitchB = deckB.trackfrequency ? deckB.trackfrequency->position() : 63;
    if (!ConfigRow::read(*quorsql, cfg))
        tell(QStringLiteral("The stored settings could not be read. The default settings are used."));

    // the sampler files: six files that exist, or the six default samples
    static const char* const defaults[] = {"ALARM 1.mp3", "ALARM 2.mp3", "POLICE.mp3",
                                           "SPIRAL.mp3",  "THRILL 1.mp3", "THRILL 2.mp3"};
    bool usable = true;
    for (int i = 1; i <= 6; ++i) {
        const QString file = cfg.sample(i)->get();
        sp[size_t(i - 1)] = file;
        if (file.isEmpty() || file == QLatin1String("xxx") || !QFileInfo(file).isFile()) usable = false;
    }
    if (!usable)
        for (int i = 0; i < 6; ++i)
            sp[size_t(i)] = ProfilePath::find(myApplicationdir, QStringLiteral("samples/") + QLatin1String(defaults[i]));

    sampleCaptions();

    // the fade times
    if (PositionView* ffout = positionView(QStringLiteral("ffout"))) ffout->setPosition(cfg.dr);
    if (PositionView* ffin = positionView(QStringLiteral("ffin"))) ffin->setPosition(cfg.lr);

    // the pitch range on both decks: its labels, each pitch slider at the pitch its deck keeps
    const QString range = QString::number(cfg.pitch) + QLatin1Char('%');
    for (DeckControls* d : {&deckA, &deckB})
        if (d->lpitp) d->lpitp->setCaption(range);
    for (DeckControls* d : {&deckA, &deckB}) {
        carga* p = d->player();
        PositionView* slider = d->trackfrequency;
        if (!p || !slider) continue;
        const int position = p->SetPitchv(cfg.pitch);
        if (slider->position() == 127) slider->setPosition(126);
        if (slider->position() == 0) slider->setPosition(1);
        slider->setPosition(position);
        if (!p->loaded) slider->setPosition(d->deck == 1 ? pitchA : pitchB);
    }
    for (DeckControls* d : {&deckA, &deckB})
        if (d->lpitp) d->lpitp->setCaption(range);
}

// ---- the bridge's host

class Tform1::ConfigHost : public ConfigBridgeHost {
  public:
    explicit ConfigHost(Tform1& w) : w_(w) {}
    ~ConfigHost() override {
        // the dialog holds the adapters below
        delete w_.fnewconfig.data();
    }

    PSoundConfig& soundcfg() override { return *w_.adj->soundcfg; }

    bool configButtonOpen() const override {
        const auto* b = w_.get<TVsButton>(QStringLiteral("bconfig"));
        return b && b->GraphicName() == QLatin1String("tconfigon.bmp");
    }
    void setConfigButton(bool open) override {
        if (auto* b = w_.get<TVsButton>(QStringLiteral("bconfig"))) {
            b->SetGraphicName(QLatin1String(open ? "tconfigon.bmp" : "tconfigoff.bmp"));
            // the press that opened the dialog saw no release: the dialog took it
            if (!open) b->Release();
        }
        if (ButtonView* v = w_.buttonView(QStringLiteral("bconfig")); v && !open) v->setDown(false);
    }

    void createDialog() override {
        delete w_.fnewconfig.data();
        engine_ = std::make_unique<AudiobaseConfigEngine>(*w_.adj);
        // made once: a read the last dialog left under way serves the next one
        if (w_.set && !ports_) {
            ports_ = std::make_unique<MidiControllersPorts>(w_.set->midi, backend());
            // the MIDI list is read on the engine's device worker, in order with the audio lists
            audiobase* engine = w_.adj.get();
            reader_ = std::make_unique<MidiPortReader>(*ports_, [engine](std::function<void()> job, std::function<void()> then) {
                engine->ondeviceworker(std::move(job), std::move(then));
            });
        }
        // the HID controller page lists the first HID driver's devices
        TOstrelHid* driver = w_.set ? w_.set->hid.hidcontrol1.get() : nullptr;
        hid_ = driver ? std::make_unique<HidDriverList<TOstrelHid>>(*driver) : nullptr;
        ConfigDialogModel::Services s{.main = w_};
        s.engine = engine_.get();
        s.midi = ports_.get();
        s.midiReader = reader_.get();
        s.hid = hid_.get();
        s.profile = w_.myApplicationdir;
        s.stagedPages = true;
        w_.fnewconfig = new Tfnewconfig(&w_, s);
    }
    void showDialog(std::function<void(bool cambioskin)> closed) override {
        Tfnewconfig* d = w_.fnewconfig;
        if (!d) return;
        QObject::connect(d, &Tfnewconfig::configClosed, &w_, [this, closed = std::move(closed)](bool, bool cambioskin) {
            // a definition file that cannot be read is told once more by the set-ups that follow
            if (w_.set) w_.set->hid.dialogClosed();
            closed(cambioskin);
        });
        d->setWindowModality(Qt::WindowModal);
        d->openSoon();
    }

    // the splash went when the window was shown
    void hideSplash() override {}
    void raiseWindow() override {
        w_.raise();
        w_.activateWindow();
    }

    void closeMidiPorts() override {
        if (!w_.set) return;
        MidiControllers& m = w_.set->midi;
        if (m.MidiOutput1) m.MidiOutput1->Close();
        if (m.MidiInput1) m.MidiInput1->Close();
        if (m.MidiOutput2) m.MidiOutput2->Close();
        if (m.MidiInput2) m.MidiInput2->Close();
    }
    // new, closed port objects (the old ones stopped and freed by the controllers)
    void replaceMidiInputs() override {
        if (w_.set) w_.set->midi.recreatePorts();
    }
    void resetDisplays() override {
        if (!w_.set) return;
        w_.set->tables.CHARDISPLAY1 = w_.set->tables.CHARDISPLAY2 = 0;
        resetDisplayCounters();
    }
    void resetDisplayCounters() override {
        w_.state.changedis1 = w_.state.changedis2 = 0;
    }

    void writeRow() override {
        if (w_.quorsql) w_.quorsql->graboconfig(*w_.adj->soundcfg);
    }
    void asignoconfig() override { w_.asignoconfig(); }
    // The port lists (a client of every MIDI service opened and closed) are read, and the stored
    // ports opened, on the engine's device worker; the set-up follows on the UI thread with them.
    void setUpMidi() override {
        if (!w_.set) return;
        struct Ports {
            std::mutex m;
            MidiControllers::Chosen chosen[2];
            MidiControllers::Opened opened[2];
        };
        auto ports = std::make_shared<Ports>();
        const QString names[2] = {w_.adj->soundcfg->portconin.get(), w_.adj->soundcfg->portconin2.get()};
        midi::Backend* backend = &this->backend();
        std::weak_ptr<int> alive = alive_;
        w_.adj->ondeviceworker(
            [ports, backend, n1 = names[0], n2 = names[1]] {
                MidiControllers::PortLists lists;
                if (!MidiControllers::noPort(n1) || !MidiControllers::noPort(n2))
                    lists = midi::MidiPortCatalog::inputsAndOutputs(*backend);
                MidiControllers::Chosen chosen[2] = {MidiControllers::choose(n1, lists), MidiControllers::choose(n2, lists)};
                MidiControllers::Opened opened[2] = {MidiControllers::openPorts(*backend, chosen[0]),
                                                     MidiControllers::openPorts(*backend, chosen[1])};
                const std::lock_guard<std::mutex> l(ports->m);
                for (int i = 0; i < 2; ++i) {
                    ports->chosen[i] = std::move(chosen[i]);
                    ports->opened[i] = std::move(opened[i]);
                }
            },
            [this, ports, alive] {
                const std::lock_guard<std::mutex> l(ports->m);
                if (alive.expired() || !w_.set) return;
                // a dialog opened meanwhile closed the ports; its own close sets them up again.
                // The ports opened here are closed on the worker, as they were opened.
                if (w_.configBridge && w_.configBridge->open()) {
                    auto unused = std::make_shared<Ports>();
                    for (int i = 0; i < 2; ++i) unused->opened[i] = std::move(ports->opened[i]);
                    w_.adj->ondeviceworker([unused]() mutable { unused.reset(); }, {});
                    return;
                }
                w_.set->midi.inicializamidifile(ports->chosen[0], std::move(ports->opened[0]));
                w_.set->midi.inicializamidifile2(ports->chosen[1], std::move(ports->opened[1]));
            });
    }
    void setUpHid() override { w_.setUpHidControllers(); }
    void clearLights() override {
        w_.state.luces.clear();
    }
    // the splash over the window while its width mode is applied again; then no centre
    // selector is lit
    void changeSkin() override {
        if (w_.options_.splash) w_.options_.splash->skinChange(true);
        w_.maximizo();
        if (w_.options_.splash) w_.options_.splash->skinChange(false);
        for (const char* b : {"bmix", "bsampler", "bfx", "bax"})
            if (ButtonView* v = w_.buttonView(QLatin1String(b))) v->setTag(0);
    }
    void applyPreset(int level) override {
        switch (level) {
        case 0: w_.higp(); break;
        case 1: w_.medp(); break;
        case 2: w_.lowp(); break;
        default: break;
        }
    }
    bool stoppedcarga() const override { return w_.adj->stoppedcarga; }
    void stopRecording() override
    {
        if (!w_.adj->grabando) return;
        const QString file = w_.recording ? w_.recording->take() : QString();
        w_.adj->graba(QString(), 0);
        if (ButtonView* rec = w_.buttonView(QStringLiteral("REC"))) rec->setDown(false);
        w_.tell(RecordingControls::stoppedForOutputsText(file));
    }
    // the driver is devicemode's (ALSA exactly when `alsa`)
    void restartOutput(bool, std::function<void()> restarted) override {
        w_.adj->rebuildoutputs([restarted = std::move(restarted)](bool) {
            if (restarted) restarted();
        });
    }
    void playcargas() override { w_.adj->playcargas(); }
    void enableKeylock(bool on) override {
        for (DeckControls* d : {&w_.deckA, &w_.deckB})
            if (d->key) d->key->setEnabled(on);
    }

  private:
    midi::Backend& backend() { return w_.options_.midi ? *w_.options_.midi : midi::RtMidiBackend::instance(); }

    Tform1& w_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0); // what the device worker hands back after this went goes nowhere
    std::unique_ptr<AudiobaseConfigEngine> engine_;
    std::unique_ptr<MidiControllersPorts> ports_;
    std::unique_ptr<MidiPortReader> reader_; // goes first: its worker reads through ports_
    std::unique_ptr<HidDriverList<TOstrelHid>> hid_;
};

void Tform1::wireConfig()
{
    configHost_ = std::make_unique<ConfigHost>(*this);
    configBridge = std::make_unique<ConfigBridge>(*configHost_);
    onMouseDown(QStringLiteral("bconfig"), &Tform1::bconfigMouseDown);
    firstActivationDialog = [this](std::function<void()> then) {
        if (!adj) {
            if (then) then();
            return;
        }
        // made while the display server copies the window's first frame, shown once it is on
        // the screen (a window shown meanwhile waits for that copy)
        configBridge->openAtFirstActivation(std::move(then), [this](std::function<void()> show) {
            sys::whenDisplayCaughtUp(windowHandle(), std::move(show));
        });
    };
}

void Tform1::bconfigMouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int)
{
    if (!adj || shutdown.begun()) return;
    configBridge->bconfigMouseDown();
}
