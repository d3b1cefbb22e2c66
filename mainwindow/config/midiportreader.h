// Reads the MIDI input port list on a worker thread: every read opens a client of each MIDI
// service, 50 to 300 ms on JACK, too long for the UI thread. Given a runner, the read runs on
// the engine's device worker, in order with the audio lists and outputs; without one, on a
// thread of its own. The list comes back by value on the UI thread through a queued call. One
// read runs at a time: whoever asks while it runs gets its list. Lives on the UI thread, as long
// as whoever asks may (the main window's configuration).
#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include <QObject>

#include "mainwindow/config/configmidiports.h"

class MidiPortReader : public QObject {
  public:
    using Done = std::function<void(const MidiPortList&)>;
    // runs the job on the device worker, then `then` on the UI thread (ConfigEngine::deviceWork)
    using Runner = std::function<void(std::function<void()> job, std::function<void()> then)>;

    // `ports` outlives the reader; its readPorts() runs on the worker.
    explicit MidiPortReader(ConfigMidiPorts& ports, Runner runner = {});
    // Waits for a read under way; its list goes to nobody.
    ~MidiPortReader() override;

    // Starts a read unless one runs. `done` gets the list on the UI thread when it arrives,
    // unless cancel(ticket) came first. The ticket is never 0.
    int request(Done done);
    void cancel(int ticket);
    bool reading() const { return running_; }

  private:
      // the hand-over: the worker leaves its list here under the lock; the queued call only wakes.
      // Shared with the read, which a close may leave behind inside a device call.
      struct Handover {
          std::mutex m;
          std::condition_variable cv;
          bool reading = false;    // the worker reads now
          bool cancelled = false;  // the reader is going: a read not begun reads nothing
          MidiPortList read;
      };
      static bool read(Handover& h, ConfigMidiPorts& ports);
      void arrived();

      ConfigMidiPorts& ports_;
      Runner runner_;
      std::thread worker_;
      std::map<int, Done> waiting_;
      int lastTicket_ = 0;
      bool running_ = false;
      std::shared_ptr<Handover> h_ = std::make_shared<Handover>();
      std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
