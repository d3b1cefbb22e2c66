// What the configuration dialog needs of the engine: the live configuration it edits, the
// device lists it offers, the recording input in use, and the stop of the decks before a
// device change. AudiobaseConfigEngine is the engine's; tests have a fake.
//
// The lists are read on the engine's device worker, in order with the outputs' set-ups: the
// dialog asks, and is told on the UI thread when the lists above are the new ones. The same
// worker reads the MIDI and HID lists (deviceWork).
//
// Device positions: an ALSA ("DirectSound") list position p is the engine's device p + 1 (device
// 0, the no-sound device, is never listed); a JACK ("ASIO") position is the device's own number.
// A position outside a list reads as an empty name and no channels.
#pragma once

#include <functional>

#include <QString>
#include <QStringList>

class PSoundConfig;

class ConfigEngine {
  public:
    virtual ~ConfigEngine() = default;

    virtual PSoundConfig& soundcfg() = 0;

    // JACK devices 0..asiodevices (listaasio) and their connected outputs (listaasiooutcha)
    virtual QStringList asioNames() const = 0;
    virtual int asioOutputs(int position) const = 0;
    // the JACK position of the client that owns the physical playback ports; -1 when none is listed
    virtual int asioDefault() const = 0;
    // ALSA output devices 1..dsdevices (listads) and their speaker counts (listadsoutcha),
    // both by list position
    virtual QStringList dsNames() const = 0;
    virtual int dsOutputs(int position) const = 0;
    // recording devices 0..dsrdevices (listards) and the one in use (recds)
    virtual QStringList recordNames() const = 0;
    virtual int recds() const = 0;
    virtual void setRecds(int position) = 0;

    // the decks were stopped for a device change (stoppedcarga)
    virtual bool stoppedcarga() const = 0;
    // The decks stopped for a device change: stoppedcarga at once, the devices let go on the
    // device worker.
    virtual void stopcargas() = 0;
    // The ALSA (with the recording devices) and the JACK lists read again on the device worker
    // (afresh when no output holds a device); `arrived` on the UI thread once they are the
    // lists above.
    virtual void readLists(std::function<void()> arrived) = 0;
    // `job` on the device worker, in order with the lists and the outputs, then `then` on the
    // UI thread. Whoever asks makes sure that what `then` reaches still exists.
    virtual void deviceWork(std::function<void()> job, std::function<void()> then) = 0;
};
