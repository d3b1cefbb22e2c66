/*
 * Forwards the configuration dialog's requests to the audiobase engine and turns its device and
 * channel vectors into the lists the dialog shows.
 */
#include "mainwindow/config/audiobaseconfigengine.h"

#include "engine/audiobase.h"

namespace {

// Bounds-checked read: an index outside the vector gives a value-initialized T, which is 0 for
// int.
template <class T> T at(const std::vector<T>& v, int i) {
    return i >= 0 && i < int(v.size()) ? v[size_t(i)] : T{};
}

} // namespace

PSoundConfig& AudiobaseConfigEngine::soundcfg() {
    return *adj.soundcfg;
}

QStringList AudiobaseConfigEngine::asioNames() const {
    QStringList l;
    // Entries 0 through asiodevices inclusive, never past the vector's end: asiodevices 2 gives
    // three names.
    for (int i = 0; i <= adj.asiodevices && i < int(adj.listaasio.size()); ++i)
        l << adj.listaasio[size_t(i)];
    return l;
}

int AudiobaseConfigEngine::asioOutputs(int position) const {
    return at(adj.listaasiooutcha, position);
}

int AudiobaseConfigEngine::asioDefault() const { return adj.asiodefault; }

QStringList AudiobaseConfigEngine::dsNames() const {
    QStringList l;
    // The ds list skips entry 0, so shown position p is entry p + 1.
    for (int i = 1; i <= adj.dsdevices && i < int(adj.listads.size()); ++i)
        l << adj.listads[size_t(i)];
    return l;
}

int AudiobaseConfigEngine::dsOutputs(int position) const {
    // Same offset as dsNames: shown position 0 reads listadsoutcha[1]. Negative positions, or any
    // past the vector's end, give 0.
    return position < 0 ? 0 : at(adj.listadsoutcha, position + 1);
}

QStringList AudiobaseConfigEngine::recordNames() const {
    QStringList l;
    for (int i = 0; i <= adj.dsrdevices && i < int(adj.listards.size()); ++i)
        l << adj.listards[size_t(i)];
    return l;
}

int AudiobaseConfigEngine::recds() const {
    return adj.recds;
}

void AudiobaseConfigEngine::setRecds(int position) {
    adj.recds = position;
}

bool AudiobaseConfigEngine::stoppedcarga() const {
    return adj.stoppedcarga;
}

void AudiobaseConfigEngine::stopcargas() {
    adj.stopoutputs(nullptr);
}

void AudiobaseConfigEngine::readLists(std::function<void()> arrived) {
    adj.readlists(std::move(arrived));
}

void AudiobaseConfigEngine::deviceWork(std::function<void()> job, std::function<void()> then) {
    adj.ondeviceworker(std::move(job), std::move(then));
}
