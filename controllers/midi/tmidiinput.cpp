/*
 * Turns MIDI bytes arriving on the service's thread into ring messages for one of two controllers.
 * The UI thread selects a port, opens it through openPort() and adopt(), and then lets messages
 * through with Start(); Close() or the destructor shuts them off again. midiInCallback() reaches
 * the object only through a Gate, whose port pointer adopt() sets and Close() clears. take() then
 * checks the static served_ slot, the open state and started_ before it pushes.
 */
#include "controllers/midi/tmidiinput.h"

#include <memory>
#include <thread>

#include "controllers/midi/midiinputring.h"
#include "controllers/midi/portcloser.h"

// Slot 0 serves controller 1 and slot 1 serves controller 2; both start empty, so nothing is
// pushed until an object is constructed.
std::atomic<TMidiInput*> TMidiInput::served_[2] = {nullptr, nullptr};

TMidiInput::TMidiInput(midi::Backend& backend, MidiInputRing& ring, int controller)
    : backend_(backend), ring_(ring), controller_(controller == 2 ? 2 : 1)
{
    FState = MidiInputState::misClosed;
    served_[controller_ - 1].store(this);
}

TMidiInput::TMidiInput(midi::Backend& backend, MidiInputRing& ring, int controller,
                       const std::vector<midi::ListedPort>& ports)
    : TMidiInput(backend, ring, controller)
{
    FNumdevs = int(ports.size());
}

// Listing the ports opens the MIDI systems' clients: done when the count is first needed, not
// each time the port objects are made.
int TMidiInput::NumDevs()
{
    // The count is cached, so ports added or removed later do not change the result.
    if (FNumdevs < 0) FNumdevs = int(midi::MidiPortCatalog::inputs(backend_).size());
    return FNumdevs;
}

int TMidiInput::NumDevs(const std::vector<midi::ListedPort>& ports)
{
    if (FNumdevs < 0) FNumdevs = int(ports.size());
    return FNumdevs;
}

TMidiInput::~TMidiInput()
{
    // This is set first so that a callback still running sees a state other than misOpen and
    // pushes nothing; input_ goes while gate_, which callbacks read, still lives.
    FState = MidiInputState::misDestroying;
    input_.reset();
    TMidiInput* self = this;
    // The slot is cleared only if it still names this object, so destroying an older twin leaves a
    // newer one served.
    served_[controller_ - 1].compare_exchange_strong(self, nullptr);
}

void TMidiInput::SetDeviceID(int id)
{
    if (abierto()) throw EMidiInputError("Change to DeviceID while device was open");
    SetDeviceID(id, midi::MidiPortCatalog::inputs(backend_));
}

void TMidiInput::SetDeviceID(int id, const std::vector<midi::ListedPort>& ports)
{
    if (abierto()) throw EMidiInputError("Change to DeviceID while device was open");
    // For example, with three ports, ids 0 to 2 pass, while 3 or -1 throw and leave the selection
    // as it was.
    if (id < 0 || id >= int(ports.size())) throw EMidiInputError("Invalid device ID");
    port_ = ports[size_t(id)];
    selected_ = true;
    FDeviceID = id;
    FProductName = QString::fromStdString(port_.product);
}

void TMidiInput::SetProductName(const QString& name)
{
    if (abierto()) throw EMidiInputError("Change to ProductName while device was open");
    const int id = midi::MidiPortCatalog::findProduct(midi::MidiPortCatalog::inputs(backend_), name.toStdString());
    if (id < 0) throw EMidiInputError(("MIDI Input Device " + name + " not installed ").toStdString());
    SetDeviceID(id);
}

void TMidiInput::selectPort(const midi::ListedPort& port, int position)
{
    if (abierto()) throw EMidiInputError("Change to DeviceID while device was open");
    FDeviceID = position >= 0 ? position : midi::MidiPortCatalog::position(midi::MidiPortCatalog::inputs(backend_), port);
    port_ = port;
    selected_ = true;
    FProductName = QString::fromStdString(port.product);
}

void TMidiInput::SetSysexBufferSize(int n)
{
    if (abierto()) throw EMidiInputError("Change to SysexBufferSize while device was open");
    FSysexBufferSize = n;
}

void TMidiInput::SetSysexBufferCount(int n)
{
    if (abierto()) throw EMidiInputError("Change to SysexBuffercount while device was open");
    FSysexBufferCount = n;
}

void TMidiInput::Open()
{
    if (abierto()) return;
    if (!selected_) {
        FError = kBadDeviceId;
        lastError_ = MidiInErrorString(FError);
        return;
    }
    adopt(openPort(backend_, port_));
}

TMidiInput::Opened TMidiInput::openPort(midi::Backend& backend, const midi::ListedPort& port)
{
    Opened o;
    o.gate = std::make_unique<Gate>();
    std::string why;
    o.input = backend.openInput(port.api, port.rawIndex, port.rawName, &TMidiInput::midiInCallback, o.gate.get(), &why);
    if (!o.input) o.error = QString::fromStdString(why);
    return o;
}

void TMidiInput::adopt(Opened opened)
{
    if (abierto()) return;  // the port let go of here, the one open stays
    if (!opened.input) {
        FError = kOpenFailed;
        lastError_ = opened.error;
        FState = MidiInputState::misClosed;
        return;
    }
    gate_ = std::move(opened.gate);
    input_ = std::move(opened.input);
    FError = kNoError;
    lastError_.clear();
    FState = MidiInputState::misOpen;
    // The gate is published last, so a callback that finds this object also finds input_ set and
    // the state misOpen.
    gate_->port.store(this, std::memory_order_release);
}

void TMidiInput::Start()
{
    // Close() clears started_, so Start() is needed again after reopening.
    if (abierto()) started_ = true;
}

void TMidiInput::Stop()
{
    if (abierto()) started_ = false;
}

void TMidiInput::Close()
{
    if (!abierto()) return;
    FState = MidiInputState::misClosed;
    started_ = false;
    if (gate_) {
        // its callbacks from now on reach no port object; one that reached it is let finish (a
        // few microseconds: it copies a message into the ring)
        gate_->port.store(nullptr);
        while (gate_->inside.load() > 0) std::this_thread::yield();
    }
    // The gate travels with the input so that the closer's thread releases the input before the
    // gate its callbacks read; gate_ and input_ are empty on return.
    if (closer_) {
        auto held = std::make_shared<Opened>();
        held->gate = std::move(gate_);
        held->input = std::move(input_);
        closer_->later([held] {
            held->input.reset();  // returns once no callback runs
            held->gate.reset();
        });
        return;
    }
    input_.reset();
    gate_.reset();
}

QString TMidiInput::MidiInErrorString(int code)
{
    switch (code) {
    case kNoError: return QStringLiteral("No error");
    case kOpenFailed: return QStringLiteral("The MIDI device could not be opened");
    case kBadDeviceId: return QStringLiteral("Invalid device ID");
    default: return QStringLiteral("Specified error number is out of range");
    }
}

// The port object that adopted the input is reached through the gate while the callback counts
// itself inside it: Close() clears the gate and waits for those inside, so the object may go
// while the port itself is still closing on the closer's thread.
void TMidiInput::midiInCallback(void* gate, const uint8_t* bytes, size_t size)
{
    Gate* g = static_cast<Gate*>(gate);
    // The count rises before the pointer is read, and Close() stores null before reading the
    // count. So either Close() sees this callback inside and waits, or the callback reads null and
    // touches no object.
    g->inside.fetch_add(1);
    if (TMidiInput* port = g->port.load()) port->take(bytes, size);
    g->inside.fetch_sub(1, std::memory_order_release);
}

void TMidiInput::take(const uint8_t* bytes, size_t size)
{
    // Only messages of one to three bytes pass; one starting with 0xF0 or 0xF7 is dropped whatever
    // the sysex settings.
    if (size == 0 || size > 3 || bytes[0] == 0xF0 || bytes[0] == 0xF7) return;  // never system exclusive
    // An older twin whose slot a newer object took keeps its port open but pushes nothing.
    if (served_[controller_ - 1].load(std::memory_order_acquire) != this) return;
    if (FState.load(std::memory_order_acquire) != MidiInputState::misOpen) return;
    if (!started_.load(std::memory_order_acquire)) return;
    MidiRingMessage m;
    m.arrivalNs = MidiInputRing::nowNs();
    m.controller = uint8_t(controller_);
    m.status = bytes[0];
    // Missing bytes become 0: a two-byte {0xC3, 5} gives data1 5 and data2 0.
    m.data1 = size > 1 ? bytes[1] : 0;
    m.data2 = size > 2 ? bytes[2] : 0;
    // For example, {0xB2, 7, 100} is dropped when ignore[7] is 1. A note on such as 0x90 is never
    // filtered, and a data1 above 127 skips the look-up into the 128 flags.
    if (m.status >= 0xB0 && m.status <= 0xC7 && m.data1 < 128 && ignore[m.data1].load(std::memory_order_relaxed) == 1)
        return;
    ring_.push(m);
}
