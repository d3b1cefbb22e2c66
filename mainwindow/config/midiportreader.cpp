#include "mainwindow/config/midiportreader.h"
#include "platform/sys/threadrules.h"

#include "engine/deviceworker.h"

MidiPortReader::MidiPortReader(ConfigMidiPorts& ports, Runner runner) : ports_(ports), runner_(std::move(runner)) {}

MidiPortReader::~MidiPortReader() {
    // A read inside a device call that the close left behind (a JACK server frozen under it)
    // is not waited for: the program ends without it, and the hand-over it would write to stays.
    const bool left = DeviceWorker::leftBehind();
    if (worker_.joinable()) {
        if (left) worker_.detach();
        else worker_.join();
    }
    // a read on the device worker reads through ports_, which goes after this
    std::unique_lock<std::mutex> l(h_->m);
    h_->cancelled = true;
    h_->cv.wait(l, [this, left] { return !h_->reading || left; });
}

int MidiPortReader::request(Done done) {
    const int ticket = ++lastTicket_;
    waiting_.emplace(ticket, std::move(done));
    if (running_) return ticket;
    running_ = true;
    if (!runner_) {
        worker_ = std::thread([this, h = h_] {
            threads::setName("midi-port-read");
            if (!read(*h, ports_)) return;
            QMetaObject::invokeMethod(this, &MidiPortReader::arrived, Qt::QueuedConnection);
        });
        return ticket;
    }
    std::weak_ptr<int> alive = alive_;
    runner_([h = h_, &ports = ports_] { read(*h, ports); },
            [this, alive] {
                if (!alive.expired()) arrived();
            });
    return ticket;
}

// On the worker: false when the reader went before the read began.
bool MidiPortReader::read(Handover& h, ConfigMidiPorts& ports)
{
    {
        const std::lock_guard<std::mutex> l(h.m);
        if (h.cancelled) return false;
        h.reading = true;
    }
    MidiPortList list = ports.readPorts();
    const std::lock_guard<std::mutex> l(h.m);
    h.read = std::move(list);
    h.reading = false;
    h.cv.notify_all();
    return !h.cancelled;
}

void MidiPortReader::cancel(int ticket) {
    waiting_.erase(ticket);
}

void MidiPortReader::arrived() {
    if (worker_.joinable()) worker_.join(); // it has handed its list over
    MidiPortList list;
    {
        const std::lock_guard<std::mutex> l(h_->m);
        list.swap(h_->read);
    }
    running_ = false;
    // each waiter of this read in turn; one may cancel another, or ask for a new read
    const int last = lastTicket_;
    while (!waiting_.empty() && waiting_.begin()->first <= last) {
        const Done done = std::move(waiting_.begin()->second);
        waiting_.erase(waiting_.begin());
        done(list);
    }
}
