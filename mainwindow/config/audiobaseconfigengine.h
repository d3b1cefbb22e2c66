// The configuration dialog's view of the engine `audiobase`.
#pragma once

#include "mainwindow/config/configengine.h"

class audiobase;

// Holds no state of its own: every override reads from or forwards to adj.
class AudiobaseConfigEngine : public ConfigEngine {
  public:
    explicit AudiobaseConfigEngine(audiobase& engine) : adj(engine) {}

    PSoundConfig& soundcfg() override;
    QStringList asioNames() const override;
    int asioOutputs(int position) const override;
    int asioDefault() const override;
    QStringList dsNames() const override;
    int dsOutputs(int position) const override;
    QStringList recordNames() const override;
    int recds() const override;
    void setRecds(int position) override;
    bool stoppedcarga() const override;
    void stopcargas() override;
    void readLists(std::function<void()> arrived) override;
    void deviceWork(std::function<void()> job, std::function<void()> then) override;

  private:
    // Held by reference, so the engine must outlive this object.
    audiobase& adj;
};
