/*
 * Keeps the eight check lists of the MIDI controller and HID controller pages and turns the marks
 * into pending choices, which store() writes into the live configuration at OK. The four port
 * lists are single-choice and paired, so a port marked in one controller's list is refused in its
 * partner's. The map lists hold definition files from the profile folder. MIDI ports come through
 * the reader and HID devices from the device worker, each answering later on the UI thread.
 * ticket_, hidWaiting_ and portsListed_ record what has arrived, so store() keeps stored values
 * for lists still missing. attached_ decides whether setCheck runs the change handler.
 */
#include "mainwindow/config/controllerpages.h"

#include <algorithm>

#include <QDir>

#include "controllers/profilepath.h"
#include "base/psoundconfig.h"
#include "mainwindow/config/confighiddriver.h"
#include "mainwindow/config/midiportreader.h"
#include "mainwindow/config/pendingchoices.h"

namespace {

// the definition files of a folder: "*.xml" whatever its case, upper-cased, extension included
QStringList definitionFiles(const QString& folder) {
    QStringList out;
    const QDir dir(folder);
    // An empty or missing folder gives no files, which leaves both map lists empty.
    if (folder.isEmpty() || !dir.exists()) return out;
    const QStringList names =
        dir.entryList({QStringLiteral("*.xml")}, QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
    for (const QString& n : names)
        out << n.toUpper();
    return out;
}

// These are the four port lists; the other four are map lists.
bool isPortList(ControllerPages::List l) {
    return l == ControllerPages::listview1 || l == ControllerPages::ListView4 ||
           l == ControllerPages::ListView7 || l == ControllerPages::ListView9;
}

} // namespace

ControllerPages::ControllerPages(ConfigMidiPorts* midi, MidiPortReader* reader, ConfigHidDriver* hid,
                                 PendingChoices& pending, PSoundConfig& config, const QString& profile)
    : midi_(midi), reader_(reader), hid_(hid), pending_(pending), cfg_(config), profile_(profile) {
    // Every list starts attached, so its marks run the handler.
    attached_.fill(true);
}

ControllerPages::~ControllerPages() {
    // The MIDI read is cancelled first. Then the HID read is marked cancelled and the destructor
    // waits for a running worker read to finish, because that job holds the driver pointer. A job
    // that has not yet started sees the cancelled mark and returns.
    stopReading();
    std::unique_lock<std::mutex> l(hidRead_->m);
    hidRead_->cancelled = true;
    hidRead_->cv.wait(l, [this] { return !hidRead_->running; });
}

void ControllerPages::detach() {
    // ListView8 and ListView9 are not detached, so their handlers still run while the others are
    // detached.
    for (List l : {listview1, ListView3, ListView5, ListView4, ListView6, ListView7})
        attached_[size_t(l)] = false;
}

void ControllerPages::attach() {
    attached_.fill(true);
}

QString& ControllerPages::pendingOf(List l) {
    switch (l) {
    case listview1:
        return pending_.portconin;
    case ListView3:
        return pending_.controladora;
    case ListView4:
        return pending_.portconin2;
    case ListView5:
        return pending_.controladora2;
    case ListView6:
        return pending_.nhid;
    case ListView7:
        return pending_.porthid;
    case ListView8:
        return pending_.nhid2;
    case ListView9:
    default:
        return pending_.porthid2;
    }
}

ControllerPages::List ControllerPages::partner(List l) {
    switch (l) {
    case listview1:
        return ListView4;
    case ListView4:
        return listview1;
    case ListView7:
        return ListView9;
    case ListView9:
        return ListView7;
    default:
        return l;
    }
}

void ControllerPages::setCheck(List l, int index, bool on) {
    CheckList& c = list(l);
    // An index out of range, or a mark already in the wanted state, changes nothing and does not
    // run the handler.
    if (index < 0 || index >= c.size() || c.checked[size_t(index)] == on) return;
    c.checked[size_t(index)] = on;
    if (attached_[size_t(l)]) change(l, index);
}

// the other entries' marks cleared without running the handler
void ControllerPages::checkOnly(List l, int index) {
    CheckList& c = list(l);
    for (int j = 0; j < c.size(); ++j)
        if (j != index) c.checked[size_t(j)] = false;
}

void ControllerPages::change(List l, int index) {
    CheckList& c = list(l);
    QString& pending = pendingOf(l);
    const bool checked = c.isChecked(index);
    if (isPortList(l)) {
        if (l == listview1 || l == ListView4) pending.clear();
        if (!checked) {
            pending.clear();
            return;
        }
        pending = c.items[index];
        checkOnly(l, index);
        // one port or device cannot serve both controllers
        if (list(partner(l)).isChecked(index)) setCheck(l, index, false);
        return;
    }
    // a map list: unchecking keeps the last checked file as the choice
    if (!checked) return;
    pending = c.items[index];
    checkOnly(l, index);
}

// ---- fills

void ControllerPages::refreshHidDevices() {
    if (hid_) readHid(false);
}

// The devices read (on the device worker when there is one), then the name list cleared and
// enumerated over them; after the creation's read, or a refresh, the device lists refilled.
void ControllerPages::readHid(bool refresh) {
    // Without a worker, the devices are read in place. busy is cleared only on a refresh, because
    // only JvHTButton10Click sets it.
    if (!deviceWork) {
        hid_->limpialista();
        hid_->Enumerate();
        if (refresh) fillHidDevices();
        if (refresh && busy) busy(false);
        return;
    }
    // hidWaiting_ stays set until the completion runs. Until then, store() keeps the stored HID
    // ports.
    hidWaiting_ = true;
    ConfigHidDriver* hid = hid_;
    std::weak_ptr<int> alive = alive_;
    // The job holds its own shared WorkerRead, so it can reach the cancel flag even after the
    // pages are gone.
    const std::shared_ptr<WorkerRead> read = hidRead_;
    deviceWork(
        [hid, read] {
            {
                const std::lock_guard<std::mutex> l(read->m);
                if (read->cancelled) return;
                read->running = true;
            }
            hid->readDevices();
            const std::lock_guard<std::mutex> l(read->m);
            read->running = false;
            read->cv.notify_all();
        },
               [this, alive, refresh] {
                   // alive expires once the pages are gone, and then nothing of them is touched.
                   if (alive.expired()) return;
                   hidWaiting_ = false;
                   hid_->limpialista();
                   hid_->Enumerate();
                   fillHidDevices();
                   if (refresh && busy) busy(false);
                   if (portsShown) portsShown();
               });
}

void ControllerPages::fillMaps() {
    list(ListView3).clear();
    list(ListView5).clear();
    for (const QString& f : definitionFiles(ProfilePath::find(profile_, QStringLiteral("devices")))) {
        list(ListView3).add(f);
        list(ListView5).add(f);
    }
    // When the stored file is not listed, controladora stays as create() left it.
    const int i = list(ListView3).indexOf(cfg_.controler);
    if (i >= 0) {
        setCheck(ListView3, i, true);
        pending_.controladora = cfg_.controler;
    }
    const int j = list(ListView5).indexOf(cfg_.controler2);
    if (j >= 0) {
        setCheck(ListView5, j, true);
        pending_.controladora2 = cfg_.controler2;
    }
}

void ControllerPages::fillHidMaps() {
    list(ListView6).clear();
    list(ListView8).clear();
    for (const QString& f : definitionFiles(ProfilePath::find(profile_, QStringLiteral("devices/HID")))) {
        list(ListView6).add(f);
        list(ListView8).add(f);
    }
    const int i = list(ListView6).indexOf(cfg_.hid);
    if (i >= 0) {
        setCheck(ListView6, i, true);
        pending_.nhid = cfg_.hid;
    }
    const int j = list(ListView8).indexOf(cfg_.hid2);
    if (j >= 0) {
        setCheck(ListView8, j, true);
        if (list(ListView8).isChecked(j)) pending_.nhid2 = cfg_.hid2;
    }
}

void ControllerPages::fillHidDevices() {
    list(ListView7).clear();
    list(ListView9).clear();
    if (!hid_) return;
    for (const QString& name : hid_->lista()) {
        // Empty driver entries are skipped, so list positions may differ from the driver's own
        // positions.
        if (name.isEmpty()) continue;
        list(ListView7).add(name);
        list(ListView9).add(name);
    }
    const int i = list(ListView7).indexOf(cfg_.porthid);
    if (i >= 0) {
        setCheck(ListView7, i, true);
        pending_.porthid = cfg_.porthid;
    }
    const int j = list(ListView9).indexOf(cfg_.porthid2);
    if (j >= 0) {
        setCheck(ListView9, j, true);
        // The partner may refuse the mark when ListView7 holds the same index, so porthid2 is
        // taken only when the mark stayed.
        if (list(ListView9).isChecked(j)) pending_.porthid2 = cfg_.porthid2;
    }
}

void ControllerPages::fillCreation() {
    if (midi_) midi_->closeFirstInput();
    fillMaps();
    fillHidMaps();
    fillHidDevices();
}

void ControllerPages::readMidiPorts(PortFill fill) {
    // While a read is in flight, the new request is folded into it by keeping whichever PortFill
    // ranks higher in the enum's order. The answer then applies that fill.
    if (readingPorts()) {
        fill_ = std::max(fill_, fill);
        return;
    }
    // Without a reader the ports are read in place and taken at once. Without port objects the
    // list is empty.
    if (!midi_ || !reader_) {
        takePorts(midi_ ? midi_->readPorts() : MidiPortList{}, fill);
        return;
    }
    fill_ = fill;
    // ticket_ holds the request so stopReading can cancel it. The answer reads fill_ when it
    // arrives, so a fill merged in meanwhile applies.
    ticket_ = reader_->request([this](const MidiPortList& inputs) {
        ticket_ = 0;
        takePorts(inputs, fill_);
        if (portsShown) portsShown();
    });
}

void ControllerPages::stopReading() {
    if (ticket_ && reader_) reader_->cancel(ticket_);
    ticket_ = 0;
}

CheckList ControllerPages::waitingList(List l) const {
    CheckList c;
    const QString port = stored(l);
    // An empty or "-" stored port shows a single unmarked ellipsis entry. Any other stored port is
    // shown marked while the real list is read.
    if (port.isEmpty() || port == QLatin1String("-")) {
        c.add(QStringLiteral("\u2026"));
        return c;
    }
    c.add(port);
    c.checked[0] = true;
    return c;
}

void ControllerPages::takePorts(const MidiPortList& inputs, PortFill fill) {
    // The port objects are re-created for activation and refresh, but not at creation.
    if (fill != PortFill::creation && midi_) midi_->recreatePorts(inputs);
    fillMidiPorts(inputs, fill == PortFill::creation);
    portsListed_ = true;
    if (fill != PortFill::activation) return;
    // Only activation marks the stored ports, with the handlers detached. They are re-attached
    // only when listview1 was attached before, so a detach held by the caller stays in force.
    const bool attached = attached_[size_t(listview1)];
    detach();
    checkStored(listview1);
    checkStored(ListView4);
    if (attached) attach();
}

void ControllerPages::fillMidiPorts(const MidiPortList& inputs, bool creation) {
    list(listview1).clear();
    list(ListView4).clear();
    selectable_.clear();
    if (midi_) {
        for (const MidiPortEntry& p : midi_->inputPorts(inputs)) {
            list(listview1).add(p.text);
            list(ListView4).add(p.text);
            selectable_.push_back(p.selectable);
        }
    }
    const int i = list(listview1).indexOf(pending_.portconin);
    if (i >= 0 && portSelectable(i)) {
        if (!creation) setCheck(listview1, i, true);
        // At creation nothing is marked, but the pending port still takes the list's own text for
        // the entry.
        if (creation || list(listview1).isChecked(i)) pending_.portconin = list(listview1).items[i];
    }
    const int j = list(ListView4).indexOf(pending_.portconin2);
    if (j >= 0 && portSelectable(j)) {
        setCheck(ListView4, j, true);
        if (list(ListView4).isChecked(j)) pending_.portconin2 = list(ListView4).items[j];
    }
}

QString ControllerPages::stored(List l) const {
    switch (l) {
    case listview1:
        return cfg_.portconin;
    case ListView4:
        return cfg_.portconin2;
    case ListView3:
        return cfg_.controler;
    case ListView5:
        return cfg_.controler2;
    case ListView6:
        return cfg_.hid;
    case ListView8:
        return cfg_.hid2;
    case ListView7:
        return cfg_.porthid;
    case ListView9:
    default:
        return cfg_.porthid2;
    }
}

void ControllerPages::checkStored(List l) {
    const QString s = stored(l);
    const int i = list(l).indexOf(s);
    if (i < 0) return;
    // An unselectable MIDI port is never marked.
    if ((l == listview1 || l == ListView4) && !portSelectable(i)) return;
    setCheck(l, i, true);
    if (!list(l).isChecked(i)) return; // refused by its handler: the other controller has it
    // a single-choice list shows one mark
    checkOnly(l, i);
    // The pending choice takes the stored value only when the mark held.
    pendingOf(l) = s;
}

void ControllerPages::checkStored() {
    // listview1 comes before ListView4 and ListView7 before ListView9, so on a clash the first
    // controller keeps the port and the second's mark is refused.
    for (List l : {listview1, ListView4, ListView3, ListView5, ListView6, ListView8, ListView7, ListView9})
        checkStored(l);
}

// ---- buttons

void ControllerPages::JvHTButton12Click() {
    readMidiPorts(PortFill::refresh);
}

void ControllerPages::JvHTButton10Click() {
    if (!hid_) {
        if (busy) busy(false);
        return;
    }
    // A second click while a HID read is in flight is ignored.
    if (hidWaiting_) return;
    if (busy) busy(true);
    readHid(true); // the normal cursor returns once the devices are in
}

// ---- OK

void ControllerPages::store() {
    // The HID map choices are taken from the lists' last marks, which override the pending values.
    pending_.nhid = list(ListView6).lastChecked();
    pending_.nhid2 = list(ListView8).lastChecked();
    // HID devices that have not arrived: the stored ones stand
    pending_.porthid = hidWaiting_ ? cfg_.porthid.get() : list(ListView7).lastChecked();
    pending_.porthid2 = hidWaiting_ ? cfg_.porthid2.get() : list(ListView9).lastChecked();
    // Every empty choice, the skin included, is stored as "-".
    for (QString* p :
         {&pending_.controladora, &pending_.portconin, &pending_.controladora2, &pending_.portconin2,
          &pending_.nhid, &pending_.porthid, &pending_.nhid2, &pending_.porthid2, &pending_.skin})
        if (p->isEmpty()) *p = QStringLiteral("-");
    cfg_.controler = pending_.controladora;
    cfg_.controler2 = pending_.controladora2;
    // When no port list ever arrived, the stored MIDI ports stand.
    if (portsListed_) {
        cfg_.portconin = pending_.portconin;
        cfg_.portconin2 = pending_.portconin2;
    }
    cfg_.hid = pending_.nhid;
    cfg_.porthid = pending_.porthid;
    cfg_.hid2 = pending_.nhid2;
    cfg_.porthid2 = pending_.porthid2;
}
