// The MIDI ports as the configuration lists and stores them: the ALSA ports, then the JACK ports,
// without this program's own. A port's product name names its device, so that a device's input
// and output share it:
// - ALSA: "client:port" without the numbers RtMidi appends;
// - JACK, a port of the ALSA-to-JACK bridge ("a2j:Pad [24] (capture): Pad MIDI 1"): the device's
//   name between the client and " [" (or " (" where the bridge leaves the hardware id out): "Pad";
// - JACK, one of the server's own hardware ports ("system:midi_capture_1"): the device its first
//   alias names ("alsa_pcm:Pad-MIDI-1/midi_capture_1" gives "Pad-MIDI-1"), else the port's full name;
// - JACK, any other port: its client's name (the text before the first ':').
// Its listed name is the product name followed by its index among the listed ports of that
// product name: "ctl0", "Midi Through:Midi Through Port-01".
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/midi/midibackend.h"

namespace midi {

struct ListedPort {
    Api api = Api::Alsa;
    unsigned rawIndex = 0;  // index in the API's own list, which counts our ports too
    std::string rawName;
    std::string product;
    int productIndex = 0;     // among the listed ports of that product name, both APIs
    int apiProductIndex = 0;  // among the ports of that product name of this API
    std::string listedName;
};

class MidiPortCatalog {
public:
    static std::vector<ListedPort> inputs(Backend& backend);
    static std::vector<ListedPort> outputs(Backend& backend);
    // Both at one look of each service (Backend::portNames): the first holds the inputs.
    static std::pair<std::vector<ListedPort>, std::vector<ListedPort>> inputsAndOutputs(Backend& backend);

    // The position of the first port of product name `product`, or of `port` itself; -1 for none.
    static int findProduct(const std::vector<ListedPort>& ports, const std::string& product);
    static int position(const std::vector<ListedPort>& ports, const ListedPort& port);
    // The position of the output that pairs with input `in`: of its API, its product name and
    // its place among that API's ports of that name; -1 for none.
    static int pairedOutput(const std::vector<ListedPort>& outputs, const ListedPort& in);

    static std::string productName(Api api, const PortName& raw);
    static bool isOwnPort(const std::string& rawName);

private:
    static std::vector<ListedPort> list(const std::vector<PortName>& alsa, const std::vector<PortName>& jack);
};

}  // namespace midi
