// A MIDI service for tests and benches: port lists a test sets, inputs fed by deliver() on the
// calling thread (standing for the service's thread), outputs that record what was sent.
#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <vector>

#include "platform/midi/midibackend.h"

namespace midi {

class FakeMidiBackend : public Backend {
public:
    void setInputs(Api api, std::vector<PortName> names);
    void setOutputs(Api api, std::vector<PortName> names);
    // Every open from now on fails (a device that refuses to open).
    void setRefuseOpens(bool refuse);
    // While held, a port's close waits (as a JACK port's waits for its server) until the hold
    // is let go, or 10 s; its input stays open meanwhile.
    void holdCloses(bool hold);

    std::vector<PortName> inputNames(Api api) override;
    std::vector<PortName> outputNames(Api api) override;
    std::unique_ptr<Input> openInput(Api api, unsigned index, const std::string& name, InputCallback callback,
                                     void* user, std::string* error) override;
    std::unique_ptr<Output> openOutput(Api api, unsigned index, const std::string& name,
                                       std::string* error) override;

    // Hands `bytes` to every input open on raw port `index` of `api`; the number reached.
    int deliver(Api api, unsigned index, const std::vector<uint8_t>& bytes);
    // What the outputs opened on raw port `index` of `api` sent, in order.
    std::vector<std::vector<uint8_t>> sent(Api api, unsigned index) const;
    int openInputCount() const;
    int openOutputCount() const;

private:
    class FakeInput;
    class FakeOutput;
    struct OpenInput {
        Api api;
        unsigned index;
        InputCallback callback;
        void* user;
    };

    void waitWhileHeld();

    std::mutex holdMutex_;
    std::condition_variable holdLifted_;
    bool hold_ = false;
    mutable std::recursive_mutex m_;
    std::map<Api, std::vector<PortName>> inputs_, outputs_;
    std::map<int, OpenInput> open_;
    std::map<std::pair<Api, unsigned>, std::vector<std::vector<uint8_t>>> sent_;
    int nextId_ = 0;
    int openOutputs_ = 0;
    bool refuse_ = false;
};

}  // namespace midi
