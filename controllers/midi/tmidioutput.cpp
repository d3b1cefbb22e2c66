/*
 * Sends MIDI bytes to one selected output port from the UI thread. A selection call fills port_,
 * FDeviceID, FProductName and FTechnology. Open(), or openPort() on another thread followed by
 * adopt(), turns that selection into output_ and sets FState. Every send goes through send(),
 * which records the outcome in FError, and Close(), also run by the destructor, releases output_
 * here or on the closer's thread.
 */
#include "controllers/midi/tmidioutput.h"

#include <memory>
#include <string>

#include "controllers/midi/portcloser.h"

TMidiOutput::TMidiOutput(midi::Backend& backend) : backend_(backend) {}

TMidiOutput::TMidiOutput(midi::Backend& backend, const std::vector<midi::ListedPort>& ports) : backend_(backend)
{
    // The count is fixed from this list, so NumDevs() never reads the catalog afterwards.
    FNumdevs = int(ports.size());
}

// counted when first needed: listing the ports opens the MIDI systems' clients
int TMidiOutput::NumDevs()
{
    if (FNumdevs < 0) FNumdevs = int(midi::MidiPortCatalog::outputs(backend_).size());
    return FNumdevs;
}

TMidiOutput::~TMidiOutput()
{
    Close();
}

void TMidiOutput::SetDeviceID(int id)
{
    if (abierto()) throw EmidioutputError("Change to DeviceID while device was open");
    const std::vector<midi::ListedPort> ports = midi::MidiPortCatalog::outputs(backend_);
    // With three ports, id 3 throws, while any negative id, such as -5, clears the selection to
    // device -1 instead of throwing.
    if (id >= int(ports.size())) throw EmidioutputError("Invalid device ID");
    FDeviceID = id < 0 ? -1 : id;
    if (FDeviceID < 0) {
        port_ = {};
        FProductName.clear();
        FTechnology = OutPortTech::opt_None;
        return;
    }
    port_ = ports[size_t(id)];
    FProductName = QString::fromStdString(port_.product);
    FTechnology = OutPortTech::opt_MidiPort;
}

void TMidiOutput::SetProductName(const QString& name)
{
    if (abierto()) throw EmidioutputError("Change to ProductName while device was open");
    const int id = midi::MidiPortCatalog::findProduct(midi::MidiPortCatalog::outputs(backend_), name.toStdString());
    if (id < 0) throw EmidioutputError(("MIDI output Device " + name + " not installed").toStdString());
    SetDeviceID(id);
}

void TMidiOutput::SetTechnology(OutPortTech t)
{
    if (abierto()) throw EmidioutputError("Change to Product Technology while device was open");
    // Only the MIDI-port technology can succeed, and only when at least one port exists, in which
    // case device 0 is chosen; opt_None and the synth kinds always throw.
    if (t == OutPortTech::opt_MidiPort && !midi::MidiPortCatalog::outputs(backend_).empty()) {
        SetDeviceID(0);
        return;
    }
    throw EmidioutputError(("MIDI output technology " + TechName(t) + " not installed").toStdString());
}

void TMidiOutput::selectPort(const midi::ListedPort& port, int position)
{
    if (abierto()) throw EmidioutputError("Change to DeviceID while device was open");
    FDeviceID = position >= 0 ? position : midi::MidiPortCatalog::position(midi::MidiPortCatalog::outputs(backend_), port);
    port_ = port;
    FProductName = QString::fromStdString(port.product);
    FTechnology = OutPortTech::opt_MidiPort;
}

bool TMidiOutput::Open()
{
    if (abierto()) return true;
    // A port with a non-empty rawName is opened even when FDeviceID is -1; only the case where
    // both are missing is refused.
    if (FDeviceID < 0 && port_.rawName.empty()) {
        FError = kOpenFailed;
        lastError_ = QStringLiteral("no MIDI output device selected");
        return false;
    }
    QString why;
    std::unique_ptr<midi::Backend::Output> output = openPort(backend_, port_, &why);
    return adopt(std::move(output), why);
}

std::unique_ptr<midi::Backend::Output> TMidiOutput::openPort(midi::Backend& backend, const midi::ListedPort& port,
                                                             QString* error)
{
    std::string why;
    std::unique_ptr<midi::Backend::Output> output = backend.openOutput(port.api, port.rawIndex, port.rawName, &why);
    if (!output && error) *error = QString::fromStdString(why);
    return output;
}

bool TMidiOutput::adopt(std::unique_ptr<midi::Backend::Output> output, const QString& error)
{
    // When already open, success is reported and `output` is destroyed as this call returns.
    if (abierto()) return true;
    if (!output) {
        FError = kOpenFailed;
        lastError_ = error;
        return false;
    }
    output_ = std::move(output);
    FState = MidiOutputState::mosOpen;
    falla = false;
    FError = kNoError;
    lastError_.clear();
    return true;
}

bool TMidiOutput::Close()
{
    const bool was = abierto();
    if (closer_ && output_) {
        // The queued task owns the port through the shared pointer, and output_ is empty after the
        // move, so the reset below acts only when there is no closer.
        std::shared_ptr<midi::Backend::Output> held = std::move(output_);
        closer_->later([held]() mutable { held.reset(); });
    }
    output_.reset();
    FState = MidiOutputState::mosClosed;
    // On an object that is already closed, this only sets mosClosed and returns false.
    return was;
}

void TMidiOutput::send(const uint8_t* bytes, size_t size)
{
    // With no open port, nothing is sent and FError keeps its value.
    if (!output_) return;
    std::string why;
    if (output_->send(bytes, size, &why)) {
        FError = kNoError;
    } else {
        // lastError_ keeps this text through later successful sends; only FError goes back to
        // kNoError.
        FError = kSendFailed;
        lastError_ = QString::fromStdString(why);
    }
}

void TMidiOutput::PutShort(uint8_t status, uint8_t data1, uint8_t data2)
{
    const uint8_t bytes[3] = {status, data1, data2};
    send(bytes, 3);
}

void TMidiOutput::PutLong(const uint8_t* block, int length)
{
    // A null block or a length of 0 or less sends nothing and skips Onmidioutput.
    if (!block || length <= 0) return;
    send(block, size_t(length));
    // This runs whether or not the send succeeded.
    if (Onmidioutput) Onmidioutput();
}

void TMidiOutput::PutMidiEvent(const TMyMidiEvent& event)
{
    // PutShort and PutLong reach send() directly, while this method checks the open state first.
    if (!abierto()) return;
    if (event.Sysex) PutLong(event.Sysex, event.SysexLength);
    else PutShort(event.MidiMessage, event.Data1, event.Data2);
}

void TMidiOutput::SetVolume(uint16_t, uint16_t) {}

QString TMidiOutput::TechName(OutPortTech t)
{
    switch (t) {
    case OutPortTech::opt_None: return QStringLiteral("None");
    case OutPortTech::opt_MidiPort: return QStringLiteral("MIDI Port");
    case OutPortTech::opt_Synth: return QStringLiteral("Generic Synth");
    case OutPortTech::opt_SQSynth: return QStringLiteral("Square Wave Synth");
    case OutPortTech::opt_FMSynth: return QStringLiteral("FM Synth");
    case OutPortTech::opt_Mapper: return QStringLiteral("MIDI Mapper");
    }
    // A value outside the enumerators gives an empty name.
    return {};
}
