/*
 * Implements the test MIDI backend, with its state behind one recursive mutex. That state holds
 * port lists per API, open inputs keyed by a rising id, a count of open outputs and the bytes sent
 * per (API, raw index). openInput and openOutput check the refuse flag and that the name at the
 * index still matches, then record the port. Destroying the returned FakeInput or FakeOutput first
 * waits on the separate hold mutex, then removes its record. Being recursive, the mutex lets a
 * callback run by deliver() call the backend's own methods on the same thread without deadlock.
 */
#include "platform/midi/fakemidibackend.h"

#include <chrono>

namespace midi {

class FakeMidiBackend::FakeInput : public Backend::Input {
public:
    FakeInput(FakeMidiBackend& b, int id) : b_(b), id_(id) {}
    ~FakeInput() override
    {
        // The hold is waited for before m_ is taken, so deliver() and other calls keep working
        // during a held close and the input stays reachable until then.
        b_.waitWhileHeld();
        std::lock_guard<std::recursive_mutex> l(b_.m_);
        // Once erased, deliver() no longer reaches this input's callback.
        b_.open_.erase(id_);
    }

private:
    FakeMidiBackend& b_;
    int id_;
};

class FakeMidiBackend::FakeOutput : public Backend::Output {
public:
    FakeOutput(FakeMidiBackend& b, Api api, unsigned index) : b_(b), api_(api), index_(index) {}
    ~FakeOutput() override
    {
        b_.waitWhileHeld();
        std::lock_guard<std::recursive_mutex> l(b_.m_);
        --b_.openOutputs_;
    }
    bool send(const uint8_t* bytes, size_t size, std::string*) override
    {
        std::lock_guard<std::recursive_mutex> l(b_.m_);
        // Messages are kept per (API, raw index), so every output opened on the same raw port
        // appends to one shared record; sending never fails.
        b_.sent_[{api_, index_}].emplace_back(bytes, bytes + size);
        return true;
    }

private:
    FakeMidiBackend& b_;
    Api api_;
    unsigned index_;
};

void FakeMidiBackend::setInputs(Api api, std::vector<PortName> names)
{
    std::lock_guard<std::recursive_mutex> l(m_);
    // Replaces the whole list; ports already open stay open, and later opens are checked against
    // the new names.
    inputs_[api] = std::move(names);
}

void FakeMidiBackend::setOutputs(Api api, std::vector<PortName> names)
{
    std::lock_guard<std::recursive_mutex> l(m_);
    outputs_[api] = std::move(names);
}

void FakeMidiBackend::setRefuseOpens(bool refuse)
{
    std::lock_guard<std::recursive_mutex> l(m_);
    refuse_ = refuse;
}

std::vector<PortName> FakeMidiBackend::inputNames(Api api)
{
    std::lock_guard<std::recursive_mutex> l(m_);
    // operator[] inserts an empty list for an API never set, so such an API reports no ports.
    return inputs_[api];
}

std::vector<PortName> FakeMidiBackend::outputNames(Api api)
{
    std::lock_guard<std::recursive_mutex> l(m_);
    return outputs_[api];
}

std::unique_ptr<Backend::Input> FakeMidiBackend::openInput(Api api, unsigned index, const std::string& name,
                                                           InputCallback callback, void* user, std::string* error)
{
    std::lock_guard<std::recursive_mutex> l(m_);
    const auto& names = inputs_[api];
    // Refusal wins over a missing port for the message; an index past the list or a different name
    // counts as a port gone.
    if (refuse_ || index >= names.size() || names[index].name != name) {
        if (error) *error = refuse_ ? "the device refused to open" : "the port " + name + " is gone";
        return nullptr;
    }
    // Ids only grow, so a closed input's id is never handed out again.
    const int id = nextId_++;
    open_[id] = OpenInput{api, index, callback, user};
    return std::make_unique<FakeInput>(*this, id);
}

void FakeMidiBackend::holdCloses(bool hold)
{
    {
        const std::lock_guard<std::mutex> l(holdMutex_);
        hold_ = hold;
    }
    // Notifies after the lock is released, so woken closers can take holdMutex_ at once.
    holdLifted_.notify_all();
}

void FakeMidiBackend::waitWhileHeld()
{
    std::unique_lock<std::mutex> l(holdMutex_);
    // The predicate is checked before waiting, so this returns at once when nothing is held; after
    // 10 s it returns even if the hold stays.
    holdLifted_.wait_for(l, std::chrono::seconds(10), [this] { return !hold_; });
}

std::unique_ptr<Backend::Output> FakeMidiBackend::openOutput(Api api, unsigned index, const std::string& name,
                                                             std::string* error)
{
    std::lock_guard<std::recursive_mutex> l(m_);
    const auto& names = outputs_[api];
    if (refuse_ || index >= names.size() || names[index].name != name) {
        if (error) *error = refuse_ ? "the device refused to open" : "the port " + name + " is gone";
        return nullptr;
    }
    ++openOutputs_;
    return std::make_unique<FakeOutput>(*this, api, index);
}

int FakeMidiBackend::deliver(Api api, unsigned index, const std::vector<uint8_t>& bytes)
{
    // held while the callbacks run, as a closing port waits for a running callback
    std::lock_guard<std::recursive_mutex> l(m_);
    int n = 0;
    for (const auto& [id, in] : open_) {
        if (in.api != api || in.index != index) continue;
        in.callback(in.user, bytes.data(), bytes.size());
        ++n;
    }
    // The count of inputs reached, 0 when none is open on that port.
    return n;
}

std::vector<std::vector<uint8_t>> FakeMidiBackend::sent(Api api, unsigned index) const
{
    std::lock_guard<std::recursive_mutex> l(m_);
    const auto it = sent_.find({api, index});
    // A port that never sent gives an empty list; otherwise a copy of its record.
    return it == sent_.end() ? std::vector<std::vector<uint8_t>>{} : it->second;
}

int FakeMidiBackend::openInputCount() const
{
    std::lock_guard<std::recursive_mutex> l(m_);
    return int(open_.size());
}

int FakeMidiBackend::openOutputCount() const
{
    std::lock_guard<std::recursive_mutex> l(m_);
    return openOutputs_;
}

}  // namespace midi
