// Closes MIDI ports away from the UI thread. A JACK MIDI port is a client of the server, and
// closing one waits for the server to take it out of its graph (tens of milliseconds); an ALSA
// port waits for its input thread. The port objects hand what they opened to the closer and go
// on at once. The jobs run in order on one thread ("midi-closer"); the destructor runs those
// left and joins it.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class PortCloser {
public:
    PortCloser();
    ~PortCloser();
    PortCloser(const PortCloser&) = delete;
    PortCloser& operator=(const PortCloser&) = delete;

    // Runs `job` on the closer's thread, after those handed before it.
    void later(std::function<void()> job);
    // Returns once every job handed so far has run.
    void flush();

private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<std::function<void()>> jobs_;
    bool busy_ = false, quit_ = false;
    std::thread thread_;
};
