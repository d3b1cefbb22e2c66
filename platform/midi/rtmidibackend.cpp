/*
 * Implements the MIDI Backend: ALSA sequencer ports are listed and opened through RtMidi objects,
 * and JACK ports are passed on to the jack:: functions. Each ALSA path first checks that RtMidi
 * was built with ALSA and that a sequencer opens. It then gives the new RtMidi object an ErrorSink
 * as its error callback, so failures come back as a flag and a text. An opened port is wrapped in
 * RtInput or RtOutput, which own both the RtMidi object and the sink and user data it calls into.
 * The singleton's constructor stops the ALSA and JACK libraries from printing their own errors.
 */
#include "platform/midi/rtmidibackend.h"

#include "platform/midi/jackmidiports.h"
#include "platform/sys/threadrules.h"

#include <algorithm>
#include <mutex>

#include <alsa/asoundlib.h>
#include <jack/jack.h>
#include <rtmidi/RtMidi.h>

namespace midi {

namespace {

// Handlers that discard everything; the constructor installs them for the whole process.
void alsaQuiet(const char*, int, const char*, int, const char*, ...) {}
void jackQuiet(const char*) {}

// Collects what an RtMidi object reports. Errors may come from RtMidi's own threads.
class ErrorSink {
public:
    // The last reported text is kept, but only errors other than warnings set failed_, so a
    // warning leaves the operation counted as a success.
    static void callback(RtMidiError::Type type, const std::string& text, void* user)
    {
        auto* s = static_cast<ErrorSink*>(user);
        std::lock_guard<std::mutex> l(s->m_);
        s->text_ = text;
        if (type != RtMidiError::WARNING && type != RtMidiError::DEBUG_WARNING) s->failed_ = true;
    }
    void reset()
    {
        std::lock_guard<std::mutex> l(m_);
        failed_ = false;
        text_.clear();
    }
    bool failed() const
    {
        std::lock_guard<std::mutex> l(m_);
        return failed_;
    }
    std::string text() const
    {
        std::lock_guard<std::mutex> l(m_);
        // An empty text becomes a generic one, so a reported failure always carries some reason.
        return text_.empty() ? std::string("MIDI error") : text_;
    }

private:
    // Mutable so that the const readers can lock it.
    mutable std::mutex m_;
    std::string text_;
    bool failed_ = false;
};

// RtMidi serves the ALSA sequencer only; JACK ports are ours (jackmidiports.h).
bool alsaCompiled()
{
    std::vector<RtMidi::Api> apis;
    RtMidi::getCompiledApi(apis);
    return std::find(apis.begin(), apis.end(), RtMidi::LINUX_ALSA) != apis.end();
}

// RtMidi's ALSA objects print before they throw when there is no sequencer: ask first, quietly.
bool alsaSequencerUp()
{
    snd_seq_t* seq = nullptr;
    // Opening the default sequencer and closing it at once is only a probe; a negative result
    // means there is no sequencer.
    if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, 0) < 0) return false;
    snd_seq_close(seq);
    return true;
}

template <class R>
std::vector<PortName> alsaPorts()
{
    std::vector<PortName> out;
    if (!alsaCompiled() || !alsaSequencerUp()) return out;
    ErrorSink sink;
    try {
        R r(RtMidi::LINUX_ALSA, std::string(kOurClient) + " midi list");
        r.setErrorCallback(&ErrorSink::callback, &sink);
        const unsigned n = r.getPortCount();
        for (unsigned i = 0; i < n; ++i) out.push_back(r.getPortName(i));
        // A non-warning error while listing discards the partial list, so callers get every port
        // or none.
        if (sink.failed()) out.clear();
    } catch (const RtMidiError&) {
        out.clear();
    }
    return out;
}

class RtInput : public Backend::Input {
public:
    // The RtMidi object goes first, so its thread stops while the sink and the callback target it
    // uses still exist.
    ~RtInput() override { rt.reset(); }  // RtMidi closes the port and stops its thread

    static void trampoline(double, std::vector<unsigned char>* message, void* self)
    {
        auto* in = static_cast<RtInput*>(self);
        // Only messages of one to three bytes reach the callback; system exclusive is already
        // ignored by ignoreTypes in openInput.
        if (!message || message->empty() || message->size() > 3) return;
        in->callback(in->user, message->data(), message->size());
    }

    ErrorSink sink;
    Backend::InputCallback callback = nullptr;
    void* user = nullptr;
    std::unique_ptr<RtMidiIn> rt;
};

class RtOutput : public Backend::Output {
public:
    bool send(const uint8_t* bytes, size_t size, std::string* error) override
    {
        // Resetting first means the check below sees only what this send reported.
        sink.reset();
        rt->sendMessage(bytes, size);
        if (!sink.failed()) return true;
        if (error) *error = sink.text();
        return false;
    }

    ErrorSink sink;
    std::unique_ptr<RtMidiOut> rt;
};

// An RtMidi ALSA object with its error callback set at once, opened on raw port `index` when
// that still carries `name`, after `prepare`; null and the reason in *error on any failure.
template <class R, class F>
std::unique_ptr<R> openAlsa(unsigned index, const std::string& name, const char* role, ErrorSink& sink,
                            std::string* error, F prepare)
{
    // Stores the reason and returns a null object, so every failure exit reads as a single return.
    const auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return std::unique_ptr<R>();
    };
    if (!alsaCompiled()) return fail("this MIDI system is not available");
    if (!alsaSequencerUp()) return fail("the ALSA sequencer is not available");
    std::unique_ptr<R> rt;
    try {
        rt = std::make_unique<R>(RtMidi::LINUX_ALSA, std::string(kOurClient) + " midi " + role);
    } catch (const RtMidiError& e) {
        return fail(e.getMessage());
    }
    // Set before any query or open, so what getPortCount, getPortName and openPort report lands in
    // the sink.
    rt->setErrorCallback(&ErrorSink::callback, &sink);
    // The port list may change between listing and opening, so the index must still carry the
    // listed name. Example: "Pad" listed at 2, but index 2 is now "Synth", so the result is "the
    // port Pad is gone" rather than the wrong device.
    if (index >= rt->getPortCount() || rt->getPortName(index) != name) return fail("the port " + name + " is gone");
    // Runs before openPort, so for an input the callback is already in place when the first
    // message arrives.
    prepare(*rt);
    // RtMidi's input thread, started here, takes this name
    const threads::ScopedName libraryThreads((std::string("alsa-midi-") + role).c_str());
    rt->openPort(index, role);
    // With nothing reported but the port still closed, text() supplies the generic reason.
    if (sink.failed() || !rt->isPortOpen()) return fail(sink.text());
    return rt;
}

}  // namespace

RtMidiBackend::RtMidiBackend()
{
    // Process-wide handlers, installed once by the function-local static in instance().
    snd_lib_error_set_handler(alsaQuiet);
    jack_set_error_function(jackQuiet);
    jack_set_info_function(jackQuiet);
}

RtMidiBackend& RtMidiBackend::instance()
{
    static RtMidiBackend backend;
    return backend;
}

std::vector<PortName> RtMidiBackend::inputNames(Api api)
{
    // Any API other than Jack is served by ALSA.
    if (api != Api::Jack) return alsaPorts<RtMidiIn>();
    std::vector<PortName> out;
    jack::portNames(&out, nullptr);
    return out;
}

std::vector<PortName> RtMidiBackend::outputNames(Api api)
{
    if (api != Api::Jack) return alsaPorts<RtMidiOut>();
    std::vector<PortName> out;
    jack::portNames(nullptr, &out);
    return out;
}

void RtMidiBackend::portNames(Api api, std::vector<PortName>& inputs, std::vector<PortName>& outputs)
{
    inputs.clear();
    outputs.clear();
    // JACK fills both lists in one call; ALSA lists each direction with its own RtMidi object.
    if (api == Api::Jack) {
        jack::portNames(&inputs, &outputs);
        return;
    }
    inputs = alsaPorts<RtMidiIn>();
    outputs = alsaPorts<RtMidiOut>();
}

std::unique_ptr<Backend::Input> RtMidiBackend::openInput(Api api, unsigned index, const std::string& name,
                                                         InputCallback callback, void* user, std::string* error)
{
    if (api == Api::Jack) return jack::openInput(name, callback, user, error);
    auto in = std::make_unique<RtInput>();
    // The callback and user data are stored before openAlsa, because the trampoline registered
    // with in.get() reads them as soon as the port opens.
    in->callback = callback;
    in->user = user;
    // The lambda captures in by reference, which is sound only because openAlsa calls it before
    // returning.
    in->rt = openAlsa<RtMidiIn>(index, name, "in", in->sink, error, [&](RtMidiIn& r) {
        r.ignoreTypes(true, false, false);
        r.setCallback(&RtInput::trampoline, in.get());
    });
    // On failure the wrapper is destroyed here and the reason is already in *error.
    return in->rt ? std::move(in) : nullptr;
}

std::unique_ptr<Backend::Output> RtMidiBackend::openOutput(Api api, unsigned index, const std::string& name,
                                                           std::string* error)
{
    if (api == Api::Jack) return jack::openOutput(name, error);
    auto out = std::make_unique<RtOutput>();
    out->rt = openAlsa<RtMidiOut>(index, name, "out", out->sink, error, [](RtMidiOut&) {});
    return out->rt ? std::move(out) : nullptr;
}

}  // namespace midi
