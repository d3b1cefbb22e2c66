/*
 * Turns the raw ALSA and JACK port lists into ListedPort entries that carry a device-level product
 * name and counters that tell same-named devices apart. list() takes ALSA ports first, then JACK,
 * skipping this program's own ports. It numbers each product across both APIs (productIndex, used
 * in listedName) and within one API (apiProductIndex). pairedOutput() matches an input to an
 * output by API, product and apiProductIndex, and position() finds a port again by API, raw index
 * and raw name.
 */
#include "platform/midi/midiportcatalog.h"

#include <cctype>
#include <map>

namespace midi {

namespace {

// RtMidi's ALSA names end in " client:port" (" 14:0"); that part moves with the order of plugging.
std::string stripAlsaNumbers(const std::string& raw)
{
    // digits() moves `at` back over trailing digits and says whether it moved. For "Pad MIDI 1
    // 24:0" it passes "0", checks ':', passes "24", checks ' ' and returns "Pad MIDI 1"; any other
    // ending comes back unchanged.
    size_t i = raw.size();
    const auto digits = [&](size_t& at) {
        const size_t end = at;
        while (at > 0 && std::isdigit(static_cast<unsigned char>(raw[at - 1]))) --at;
        return at < end;
    };
    if (!digits(i) || i == 0 || raw[i - 1] != ':') return raw;
    --i;
    if (!digits(i) || i == 0 || raw[i - 1] != ' ') return raw;
    return raw.substr(0, i - 1);
}

std::string clientPart(const std::string& name)
{
    // The part before the first colon, or the whole name when it has none.
    const size_t colon = name.find(':');
    return colon == std::string::npos ? name : name.substr(0, colon);
}

// "a2j:Pad [24] (capture): Pad MIDI 1" -> "Pad"; empty when the port name holds no device name.
std::string bridgeDevice(const std::string& name)
{
    // find() giving npos wraps to 0 here, so a name without a colon is searched whole.
    const std::string rest = name.substr(name.find(':') + 1);
    size_t end = rest.find(" [");
    // The device name ends at " [" or, failing that, at " (".
    if (end == std::string::npos) end = rest.find(" (");
    return end == std::string::npos ? std::string() : rest.substr(0, end);
}

// "alsa_pcm:Pad-MIDI-1/midi_capture_1" -> "Pad-MIDI-1"; empty for an empty alias.
std::string aliasDevice(const std::string& alias)
{
    const size_t colon = alias.find(':');
    const std::string rest = colon == std::string::npos ? alias : alias.substr(colon + 1);
    // Up to the first slash; an alias without colon or slash is kept whole.
    return rest.substr(0, rest.find('/'));
}

}  // namespace

std::string MidiPortCatalog::productName(Api api, const PortName& raw)
{
    if (api == Api::Alsa) return stripAlsaNumbers(raw.name);
    const std::string client = clientPart(raw.name);
    std::string device;
    // a2j and system clients carry the device in the port name or the alias; any other JACK
    // client's name is the product. The raw name is used when no device is found.
    if (client == "a2j") device = bridgeDevice(raw.name);
    else if (client == "system") device = aliasDevice(raw.alias);
    else return client;
    return device.empty() ? raw.name : device;
}

bool MidiPortCatalog::isOwnPort(const std::string& rawName)
{
    // rfind at position 0 is a prefix test: the client part begins with kOurClient.
    return clientPart(rawName).rfind(kOurClient, 0) == 0;
}

std::vector<ListedPort> MidiPortCatalog::list(const std::vector<PortName>& alsa, const std::vector<PortName>& jack)
{
    std::vector<ListedPort> out;
    std::map<std::string, int> seen;
    const auto add = [&](Api api, const std::vector<PortName>& names) {
        // seenHere starts again for each API, while seen spans both. An ALSA "Pad" then a JACK
        // "Pad" get productIndex 0 and 1 and apiProductIndex 0 and 0, named "Pad0" and "Pad1".
        std::map<std::string, int> seenHere;
        for (unsigned i = 0; i < names.size(); ++i) {
            if (isOwnPort(names[i].name)) continue;
            ListedPort p;
            p.api = api;
            // The raw position counts skipped own ports too, so it is the index the backend's open
            // calls expect.
            p.rawIndex = i;
            p.rawName = names[i].name;
            p.product = productName(api, names[i]);
            p.productIndex = seen[p.product]++;
            p.apiProductIndex = seenHere[p.product]++;
            p.listedName = p.product + std::to_string(p.productIndex);
            out.push_back(std::move(p));
        }
    };
    add(Api::Alsa, alsa);
    add(Api::Jack, jack);
    return out;
}

int MidiPortCatalog::findProduct(const std::vector<ListedPort>& ports, const std::string& product)
{
    // The first port with that product, or -1.
    for (size_t i = 0; i < ports.size(); ++i)
        if (ports[i].product == product) return int(i);
    return -1;
}

int MidiPortCatalog::pairedOutput(const std::vector<ListedPort>& outputs, const ListedPort& in)
{
    for (size_t i = 0; i < outputs.size(); ++i)
        if (outputs[i].api == in.api && outputs[i].product == in.product && outputs[i].apiProductIndex == in.apiProductIndex)
            return int(i);
    return -1;
}

int MidiPortCatalog::position(const std::vector<ListedPort>& ports, const ListedPort& port)
{
    // All three must match, so a port that moved or was renamed since it was listed gives -1.
    for (size_t i = 0; i < ports.size(); ++i)
        if (ports[i].api == port.api && ports[i].rawIndex == port.rawIndex && ports[i].rawName == port.rawName)
            return int(i);
    return -1;
}

std::vector<ListedPort> MidiPortCatalog::inputs(Backend& backend)
{
    return list(backend.inputNames(Api::Alsa), backend.inputNames(Api::Jack));
}

std::vector<ListedPort> MidiPortCatalog::outputs(Backend& backend)
{
    return list(backend.outputNames(Api::Alsa), backend.outputNames(Api::Jack));
}

std::pair<std::vector<ListedPort>, std::vector<ListedPort>> MidiPortCatalog::inputsAndOutputs(Backend& backend)
{
    std::vector<PortName> alsaIn, alsaOut, jackIn, jackOut;
    backend.portNames(Api::Alsa, alsaIn, alsaOut);
    backend.portNames(Api::Jack, jackIn, jackOut);
    // One portNames call per API gives both directions from the same look.
    return {list(alsaIn, jackIn), list(alsaOut, jackOut)};
}

}  // namespace midi
