#include "mainwindow/config/midiportreader.h"
#include "platform/sys/threadrules.h"

MidiPortReader::MidiPortReader(ConfigMidiPorts& ports, Runner runner) : ports_(ports), runner_(std::move(runner)) {}

MidiPortReader::~MidiPortReader() {
    if (worker_.joinable()) worker_.join();
    // a read on the device worker reads through ports_, which goes after this
    std::unique_lock<std::mutex> l(m_);
    cancelled_ = true;
    cv_.wait(l, [this] { return !reading_; });
}

int MidiPortReader::request(Done done) {
    const int ticket = ++lastTicket_;
    waiting_.emplace(ticket, std::move(done));
    if (running_) return ticket;
    running_ = true;
    if (!runner_) {
        worker_ = std::thread([this] {
            threads::setName("midi-port-read");
            read();
            QMetaObject::invokeMethod(this, &MidiPortReader::arrived, Qt::QueuedConnection);
        });
        return ticket;
    }
    std::weak_ptr<int> alive = alive_;
    runner_([this] { read(); },
            [this, alive] {
                if (!alive.expired()) arrived();
            });
    return ticket;
}

void MidiPortReader::read() {
    {
        const std::lock_guard<std::mutex> l(m_);
        if (cancelled_) return;
        reading_ = true;
    }
    MidiPortList list = ports_.readPorts();
    const std::lock_guard<std::mutex> l(m_);
    read_ = std::move(list);
    reading_ = false;
    cv_.notify_all();
}

void MidiPortReader::cancel(int ticket) {
    waiting_.erase(ticket);
}

void MidiPortReader::arrived() {
    if (worker_.joinable()) worker_.join(); // it has handed its list over
    MidiPortList list;
    {
        const std::lock_guard<std::mutex> l(m_);
        list.swap(read_);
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
