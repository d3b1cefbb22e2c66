// The engine: the device steps. The lists of devices, the stop of the outputs before a device
// change and the rebuild of the outputs, each a step whose work on the devices runs on the
// device worker between two parts on the UI thread; and the check that finds a device lost
// under us.
#include <algorithm>
#include <mutex>
#include <set>

#include <QObject>

#include "engine/audiobase.h"
#include "engine/audiodjbase.h"
#include "engine/carga.h"
#include "engine/deckmessagebox.h"
#include "engine/dsdevicename.h"
#include "base/microsf.h"

using sound::DeviceApi;
using sound::DeviceRef;
using sound::Handle;

namespace {

bool isJack(const DeviceRef& d) { return d.api == DeviceApi::Jack; }
bool mastermode(int mode) { return mode == 3 || mode == 4 || mode == 6; }

template <class T>
void addOnce(std::vector<T>& v, const T& x)
{
    if (std::find(v.begin(), v.end(), x) == v.end()) v.push_back(x);
}

// The lists as the device layer gives them now; read on the worker, taken over on the UI thread.
struct Lists {
    std::vector<QString> listaasio;
    std::vector<int> listaasioincha, listaasiooutcha;
    int asiodevices = -1, asiodefault = -1;
    std::vector<QString> listads, listards;
    std::vector<int> listadsincha, listadsoutcha;
    int dsdevices = 0, dsrdevices = -1, recds = 0;

    void readJack()
    {
        const int n = sound::deviceCount(DeviceApi::Jack);
        for (int i = 0; i < n; ++i) {
            sound::DeviceInfo info;
            if (!sound::getDeviceInfo({DeviceApi::Jack, i}, info)) break;
            asiodevices = i;
            if (info.isDefault && asiodefault < 0) asiodefault = i;
            listaasio.push_back(QString::fromStdString(info.name));
            listaasioincha.push_back(info.inputChannels);
            listaasiooutcha.push_back(info.outputChannels);
        }
    }

    void readAlsa()
    {
        listads.assign(1, QString());
        listadsincha.assign(1, 0);
        listadsoutcha.assign(1, 0);
        const int n = sound::deviceCount(DeviceApi::Alsa);
        for (int i = 1; i <= n; ++i) {
            sound::DeviceInfo info;
            if (!sound::getDeviceInfo({DeviceApi::Alsa, i}, info)) break;
            listads.push_back(dsdevicename(listads, RTrim(QString::fromStdString(info.name))));
            listadsincha.push_back(0);
            listadsoutcha.push_back(info.outputChannels);
            dsdevices = i;
        }
        const int r = sound::recordDeviceCount();
        for (int i = 0; i < r; ++i) {
            sound::DeviceInfo info;
            if (!sound::getRecordDeviceInfo(i, info)) break;
            dsrdevices = i;
            listards.push_back(QString::fromStdString(info.name));
            if (info.isDefault) recds = i;
        }
    }
};

}  // namespace

// The worker's way back to the UI thread: a queued call to the stepper, until the close.
struct audiobase::Handback {
    explicit Handback(QObject* to) : to_(to) {}
    void post(std::function<void()> fn)
    {
        std::lock_guard<std::mutex> l(m_);
        if (to_) QMetaObject::invokeMethod(to_, std::move(fn), Qt::QueuedConnection);
    }
    void close()
    {
        std::lock_guard<std::mutex> l(m_);
        to_ = nullptr;
    }

private:
    std::mutex m_;
    QObject* to_;
};

std::shared_ptr<audiobase::Handback> audiobase::makehandback(QObject* to) { return std::make_shared<Handback>(to); }

// One device step. Its UI parts fill and read the plain fields; the worker reads what begin
// left and writes its results under `m`.
struct audiobase::DeviceStep {
    enum class Kind { Lists, Stop, Rebuild };
    explicit DeviceStep(Kind k) : kind(k) {}

    const Kind kind;
    std::vector<std::function<void(bool)>> done;
    bool begun = false;

    // Lists: which to read, and whether to read the devices afresh first
    bool jack = true, alsa = true, reread = true;
    // Rebuild: 1 ALSA (initds), 0 JACK (initasio), -1 as devicemode says
    int driver = -1;
    // Stop and Rebuild: the devices to let go and (Rebuild) to open, row by row
    std::vector<DeviceRef> release;
    bool releaseAlsa = false;  // every ALSA device, as many as are listed
    std::vector<DeviceRef> open;
    bool asio = false;
    int mode = 1, up = 8, bu = 100;
    // Rebuild: every output row that does not play is told by name, and the decks pause
    bool tellrows = false;
    // Rebuild: what the old outputs were, taken down in begin and freed in end
    std::vector<Handle> oldstreams;

    // the worker's results
    std::mutex m;
    bool worked = false;
    Lists lists;
    std::vector<bool> opened;
    std::array<int, 2> rates{kBusRate, kBusRate}, outputs{0, 0};

    bool ok = true;  // what done() is told
};

// ---- the steps, one after the other

void audiobase::enqueue(const std::shared_ptr<DeviceStep>& step, bool wait)
{
    std::shared_ptr<DeviceStep> waited = step;
    if (step->kind == DeviceStep::Kind::Rebuild && step->driver < 0 && !steps_.empty() &&
        steps_.back()->kind == DeviceStep::Kind::Rebuild && steps_.back()->driver < 0 && !steps_.back()->begun) {
        // a rebuild asked for while another waits, not begun yet, is that one
        for (auto& d : step->done) steps_.back()->done.push_back(std::move(d));
        waited = steps_.back();
    } else {
        steps_.push_back(step);
        if (steps_.size() == 1) begin(step);
    }
    if (!wait) return;
    // the steps before it and this one, each ended on this thread once its work has ended
    while (std::find(steps_.begin(), steps_.end(), waited) != steps_.end()) {
        worker_.call([] {});
        advance();
    }
}

void audiobase::advance()
{
    while (!steps_.empty()) {
        const std::shared_ptr<DeviceStep> head = steps_.front();
        {
            std::lock_guard<std::mutex> l(head->m);
            if (!head->worked) return;
        }
        steps_.pop_front();
        end(*head);
        if (!steps_.empty() && !steps_.front()->begun) begin(steps_.front());
    }
}

void audiobase::begin(const std::shared_ptr<DeviceStep>& step)
{
    DeviceStep& s = *step;
    s.begun = true;
    switch (s.kind) {
    case DeviceStep::Kind::Lists: break;
    case DeviceStep::Kind::Stop: beginstop(s); break;
    case DeviceStep::Kind::Rebuild: beginrebuild(s); break;
    }
    // the work: only the sound layer, never a field of the engine
    auto work = [step, back = handback_, this] {
        DeviceStep& w = *step;
        Lists lists;
        std::vector<bool> opened;
        std::array<int, 2> rates{kBusRate, kBusRate}, outputs{0, 0};
        for (const DeviceRef& d : w.release) sound::freeDevice(d);
        if (w.releaseAlsa)
            for (int i = 1, n = sound::deviceCount(DeviceApi::Alsa); i <= n; ++i)
                sound::freeDevice({DeviceApi::Alsa, i});
        if (w.kind == DeviceStep::Kind::Lists) {
            sound::initDevice({DeviceApi::NoSound, 0}, kBusRate);
            // the devices can only be read again while no stream of ours is open; else the
            // last reading stands
            if (w.reread) sound::refreshDevices();
            if (w.jack) lists.readJack();
            if (w.alsa) lists.readAlsa();
        } else if (w.kind == DeviceStep::Kind::Rebuild) {
            sound::initDevice({DeviceApi::NoSound, 0}, kBusRate);
            for (size_t row = 0; row < w.open.size(); ++row) {
                const DeviceRef& d = w.open[row];
                const bool ok = w.asio ? sound::initDevice(d, kBusRate) : sound::initDevice(d, kBusRate, w.up, w.bu);
                opened.push_back(ok);
                if (!ok) continue;
                // its callback pulls nothing until every route of the new outputs is in
                sound::stopDevice(d);
                if (!w.asio || row > 1) continue;
                rates[row] = sound::deviceRate(d);
                sound::DeviceInfo info;
                if (sound::getDeviceInfo(d, info)) outputs[row] = info.outputChannels;
            }
        }
        {
            std::lock_guard<std::mutex> l(w.m);
            w.lists = std::move(lists);
            w.opened = std::move(opened);
            w.rates = rates;
            w.outputs = outputs;
            w.worked = true;
        }
        back->post([this] { advance(); });
    };
    // after the close the worker takes no job: the work is done here
    if (!worker_.post(work)) work();
}

// The worker has set `worked` and touches the step no more; advance() read that under the
// step's lock, so its results are this thread's to read.
void audiobase::end(DeviceStep& s)
{
    switch (s.kind) {
    case DeviceStep::Kind::Lists:
        if (s.jack) {
            listaasio = std::move(s.lists.listaasio);
            listaasioincha = std::move(s.lists.listaasioincha);
            listaasiooutcha = std::move(s.lists.listaasiooutcha);
            asiodevices = s.lists.asiodevices;
            asiodefault = s.lists.asiodefault;
        }
        if (s.alsa) {
            listads = std::move(s.lists.listads);
            listadsincha = std::move(s.lists.listadsincha);
            listadsoutcha = std::move(s.lists.listadsoutcha);
            dsdevices = s.lists.dsdevices;
            listards = std::move(s.lists.listards);
            dsrdevices = s.lists.dsrdevices;
            recds = s.lists.recds;
        }
        break;
    case DeviceStep::Kind::Stop: break;
    case DeviceStep::Kind::Rebuild: endrebuild(s); break;
    }
    for (auto& done : s.done)
        if (done) done(s.ok);
}

// The close: the worker's step under way ends (the thread is joined, no event runs), and the
// devices its steps opened count as the outputs' so that the close lets them go. No step ends
// on the UI thread any more. A step that does not end within the bound (a device call held by
// a frozen JACK server) is left behind with what it opens.
void audiobase::settledevices()
{
    worker_.finish(kCloseBound * 2 / 3);
    handback_->close();
    for (const auto& step : steps_) {
        std::lock_guard<std::mutex> l(step->m);
        if (!step->worked) continue;
        for (size_t row = 0; row < step->open.size() && row < step->opened.size(); ++row)
            if (step->opened[row] && step->open[row].api != DeviceApi::NoSound) addOnce(used_, step->open[row]);
    }
    steps_.clear();
}

void audiobase::ondeviceworker(std::function<void()> job, std::function<void()> then)
{
    auto run = [job = std::move(job), then = std::move(then), back = handback_]() mutable {
        if (job) job();
        if (then) back->post(std::move(then));
    };
    // after the close the worker takes no job: it runs here, and `then` still comes later
    if (!worker_.post(run)) run();
}

// ---- device lists

void audiobase::readlists(std::function<void()> done)
{
    auto s = std::make_shared<DeviceStep>(DeviceStep::Kind::Lists);
    if (done) s->done.push_back([done = std::move(done)](bool) { done(); });
    enqueue(s, false);
}

void audiobase::dameasio()
{
    auto s = std::make_shared<DeviceStep>(DeviceStep::Kind::Lists);
    s->alsa = false;
    enqueue(s, true);
}

void audiobase::dameds(bool reread)
{
    auto s = std::make_shared<DeviceStep>(DeviceStep::Kind::Lists);
    s->jack = false;
    s->reread = reread;
    enqueue(s, true);
}

void audiobase::panicasio()
{
    // every ALSA device let go, then the JACK list read
    auto s = std::make_shared<DeviceStep>(DeviceStep::Kind::Lists);
    s->alsa = false;
    s->releaseAlsa = true;
    enqueue(s, true);
}

void audiobase::panicds() { dameds(); }

// ---- taking the outputs down

// Every output stops being pulled: the JACK outputs close, the ALSA streams stop. The decks
// hold where they are, each attached to its output mixer as it was.
void audiobase::detachoutputs()
{
    // held first, so that every output stops at the same period, whatever closes when
    for (const DeviceRef& d : used_) sound::stopDevice(d);
    for (Output& o : outs_) {
        if (o.output) sound::closeOutput(o.output);
        o.output = 0;
        if (!o.asio && !offlinerender) sound::stop(o.stream);
    }
    if (const Handle g = Grabacion) sound::stop(g);
}

void audiobase::beginstop(DeviceStep& s)
{
    std::array<Shared<int>*, 4> modes{&mode1, &mode2, &mode3, &mode4};
    for (int n = 1; n <= 4; ++n) {
        carga* d = deck(n);
        const TBassStatus st = d ? d->basseqfx->Fstatus.load() : sStop;
        *modes[size_t(n - 1)] = !d ? 0 : st == sPlay ? 1 : st == sPause ? 2 : 3;
    }
    // the outputs first, so that every deck stops at one moment
    detachoutputs();
    for (int n = 1; n <= 4; ++n)
        if (carga* d = deck(n)) d->cpause();
    for (int n = 1; n <= 4; ++n)
        if (carga* d = deck(n); d && d->Mixer) sound::mixerRemove(d->Mixer);
    for (Handle bus : {chanheadphones.load(), chanheadphones2.load(), changrabacion.load(), changrabacion2.load(),
                       samgrabacion.load(), samgrabacion2.load()})
        if (bus) sound::mixerRemove(bus);
    if (!offlinerender) {
        s.releaseAlsa = true;
        for (const DeviceRef& d : used_)
            if (isJack(d)) s.release.push_back(d);
        if (oldsoundcfg->devicemode == 0) {
            addOnce(s.release, DeviceRef{DeviceApi::Jack, oldsoundcfg->asnum[0]});
            if (oldsoundcfg->devicework == 5 || oldsoundcfg->devicework == 6)
                addOnce(s.release, DeviceRef{DeviceApi::Jack, oldsoundcfg->asnum[1]});
        }
    }
    stoppedcarga = true;
}

bool audiobase::stopcargas()
{
    enqueue(std::make_shared<DeviceStep>(DeviceStep::Kind::Stop), true);
    return true;
}

void audiobase::stopoutputs(std::function<void()> done)
{
    // known at once, even while a step before it still runs: the next rebuild brings the decks back
    stoppedcarga = true;
    auto s = std::make_shared<DeviceStep>(DeviceStep::Kind::Stop);
    if (done) s->done.push_back([done = std::move(done)](bool) { done(); });
    enqueue(s, false);
}

// ---- the rebuild

void audiobase::beginrebuild(DeviceStep& s)
{
    // a recording is stopped first: its recorder goes with the old outputs
    if (grabando) graba(QString(), 0);
    for (Handle bus : {chanheadphones.load(), chanheadphones2.load()})
        if (bus) sound::setPosition(bus, 0);
    detachoutputs();
    std::set<Handle> old;
    for (int n = 1; n <= 4; ++n)
        if (carga* d = deck(n)) old.insert(d->CMaster.load());
    old.insert(Master.load());
    old.insert(headphones.load());
    old.insert(Grabacion.load());
    old.erase(0);
    s.oldstreams.assign(old.begin(), old.end());
    // nothing pulls the old outputs any more (the offline render included)
    outs_.clear();

    const PSoundConfig& c = *soundcfg;
    s.asio = s.driver < 0 ? c.devicemode != 1 : s.driver == 0;
    s.mode = PSoundConfig::routingMode(c.devicework);
    if (offlinerender) return;
    s.up = carga1 ? carga1->configup : 8;
    s.bu = carga1 ? carga1->configbu : 100;
    if (s.asio) {
        s.open.push_back(asiodevice(0));
        if (s.mode == 5 || s.mode == 6) s.open.push_back(asiodevice(1));
    } else {
        const int rows = s.mode == 5 ? 3 : s.mode == 6 ? 2 : 1;
        for (int row = 0; row < rows; ++row) s.open.push_back(dsdevice(row));
    }
    // Let go: the JACK devices of the old outputs (a JACK set-up takes a client of its own every
    // time), the sound cards the new routing leaves out, and every device lost under us, which
    // opens afresh when it is wanted again.
    for (const DeviceRef& d : used_) {
        const bool wanted = std::find(s.open.begin(), s.open.end(), d) != s.open.end();
        const bool lost = std::find(lost_.begin(), lost_.end(), d) != lost_.end();
        if (isJack(d) || !wanted || lost) s.release.push_back(d);
    }
    if (oldsoundcfg->devicemode == 0) {
        addOnce(s.release, DeviceRef{DeviceApi::Jack, oldsoundcfg->asnum[0]});
        if (oldsoundcfg->devicework == 5 || oldsoundcfg->devicework == 6)
            addOnce(s.release, DeviceRef{DeviceApi::Jack, oldsoundcfg->asnum[1]});
    }
    std::erase_if(used_, [&](const DeviceRef& d) { return std::find(s.release.begin(), s.release.end(), d) != s.release.end(); });
    std::erase_if(lost_, [&](const DeviceRef& d) { return std::find(s.release.begin(), s.release.end(), d) != s.release.end(); });
}

void audiobase::endrebuild(DeviceStep& s)
{
    bool allopened = true;
    for (size_t row = 0; row < s.open.size(); ++row) {
        const bool ok = row < s.opened.size() && s.opened[row];
        if (ok && s.open[row].api != DeviceApi::NoSound) addOnce(used_, s.open[row]);
        if (ok) continue;
        allopened = false;
        // with no device chosen yet (a first start) the configuration dialog, which opens at the
        // first activation, is the answer: a box naming no device would only stand in its way
        if (!s.asio && !s.tellrows) {
            const QString name = soundcfg->dsname[std::min<size_t>(row, 2)].get();
            if (!name.isEmpty() && name != QLatin1String("-"))
                message(QStringLiteral("Can't start sound device %1 !  ").arg(name));
        }
    }

    // The decks attached to an output mixer play (or are held, playing) into the outputs:
    // they join the new ones together, before these start.
    std::array<bool, 4> attached{};
    for (int n = 1; n <= 4; ++n) {
        carga* d = deck(n);
        if (!d || !d->Mixer) continue;
        attached[size_t(n - 1)] = sound::mixerOf(d->Mixer) != 0;
        sound::mixerRemove(d->Mixer);
    }
    for (Handle h : s.oldstreams) {
        sound::stop(h);
        sound::freeStream(h);
    }
    for (int n = 1; n <= 4; ++n)
        if (carga* d = deck(n)) d->CMaster = 0;
    Master = 0;
    headphones = 0;
    Grabacion = 0;
    for (auto& h : nchan) h = 0;
    for (auto& h : nchan2) h = 0;

    createbuses();
    bool built = true;
    if (s.asio) built = offlinerender || (s.opened.size() > 0 && s.opened[0] && asiocheck(s.mode, s.outputs));
    std::array<int, 2> rates = s.rates;
    if (s.open.size() < 2 || !s.opened[1]) rates[1] = rates[0];
    if (built) {
        sound::initDevice({DeviceApi::NoSound, 0}, kBusRate);
        buildrouting(s.asio, s.asio ? rates : std::array<int, 2>{kBusRate, kBusRate});
        headphonetaps(useheadphones);
        if (s.asio) sound::setAttribute(headphones, sound::Attribute::Volume, mastermode(s.mode) ? 1.0f : 0.0f);
        for (int n = 1; n <= 4; ++n)
            if (carga* d = deck(n); d && attached[size_t(n - 1)] && d->CMaster) sound::mixerAdd(d->CMaster, d->Mixer, 0);
        restorecue();
    }
    bool running = built && startoutputs();
    // every route is in: the devices play them from one period on
    for (const DeviceRef& d : used_)
        if (!sound::startDevice(d) && s.asio) running = false;
    if (Grabacion) sound::setAttribute(Grabacion, sound::Attribute::Volume, 0);
    const QStringList silent = s.tellrows && !offlinerender ? silentrows(s, running) : QStringList();
    if (!silent.isEmpty()) {
        // as when an output is lost: what plays pauses where it is (a deck held for the
        // rebuild comes back paused), and the rows are named
        for (int n = 1; n <= 4; ++n)
            if (carga* d = deck(n); d && d->loaded && d->basseqfx->Fstatus == sPlay) {
                d->Pause();
                if (stoppedcarga) (n == 1 ? mode1 : n == 2 ? mode2 : n == 3 ? mode3 : mode4) = 2;
            }
        message(silent.join(QLatin1Char('\n')) + QStringLiteral("\nThe playing decks are paused."));
    }
    if (s.asio && !running) {
        const QString text = QStringLiteral("Can't start JACK Output !  ");
        if (!s.tellrows) postMessageDlg(adjmessage, QStringLiteral("Warning "), text, 0, 0, 1);
        if (outs_.empty()) {
            // nothing plays on them: let them go
            for (const DeviceRef& d : used_)
                if (isJack(d)) worker_.post([d] { sound::freeDevice(d); });
            std::erase_if(used_, isJack);
        }
    }
    snapshot();
    if (!s.asio || running) createtimer();
    s.ok = s.asio ? running : allopened;
}

// The output rows of the routing (the device rows the configuration shows) that do not play
// after a rebuild, each named with its device, or "no device chosen" when none is.
QStringList audiobase::silentrows(const DeviceStep& s, bool running) const
{
    static const char* const names[7][2] = {{"Device", ""},          {"Device", ""}, {"Device", ""},
                                            {"Device", ""},          {"Device", ""}, {"Deck A", "Deck B"},
                                            {"Master", "Headphones"}};
    const PSoundConfig& c = *soundcfg;
    const int rows = s.mode == 5 || s.mode == 6 ? 2 : 1;
    QStringList out;
    for (int row = 0; row < rows; ++row) {
        const int at = s.asio ? c.asnum[size_t(row)] : c.dsnum[size_t(row)];
        const bool opened = size_t(row) < s.opened.size() && s.opened[size_t(row)];
        if (at >= 0 && opened && (!s.asio || running)) continue;
        QString device;
        if (s.asio) {
            if (at >= 0 && at < int(listaasio.size())) device = listaasio[size_t(at)];
        } else {
            device = c.dsname[size_t(row)].get();
            if (device == QLatin1String("-")) device.clear();
            if (device.isEmpty() && at >= 0 && at + 1 < int(listads.size())) device = listads[size_t(at) + 1];
        }
        const QString output = QLatin1String(names[s.mode][row]);
        if (at < 0 || device.isEmpty())
            out << QStringLiteral("No sound device chosen for the output \"%1\" !  ").arg(output);
        else
            out << QStringLiteral("Can't start %1 %2 for the output \"%3\" !  ")
                       .arg(s.asio ? QStringLiteral("JACK Output") : QStringLiteral("sound device"), device, output);
    }
    return out;
}

// The rebuild for one driver (1 ALSA, 0 JACK), waited for.
bool audiobase::rebuildnow(int driver)
{
    auto s = std::make_shared<DeviceStep>(DeviceStep::Kind::Rebuild);
    s->driver = driver;
    bool ok = false;
    s->done.push_back([&ok](bool r) { ok = r; });
    enqueue(s, true);
    return ok;
}

bool audiobase::initds() { return rebuildnow(1); }

bool audiobase::initasio() { return rebuildnow(0); }

void audiobase::desinitds() { initds(); }

void audiobase::desinitasio() { initasio(); }

void audiobase::rebuildoutputs(std::function<void(bool)> done)
{
    auto s = std::make_shared<DeviceStep>(DeviceStep::Kind::Rebuild);
    s->tellrows = true;
    if (done) s->done.push_back(std::move(done));
    enqueue(s, false);
}

bool audiobase::playcargas()
{
    if (!stoppedcarga) return false;
    stoppedcarga = false;
    // the buses go back where the routing put them
    if (const Handle hp = headphones)
        for (Handle bus : {chanheadphones.load(), chanheadphones2.load()})
            if (bus && !sound::mixerOf(bus)) sound::mixerAdd(hp, bus, sound::NoRampIn);
    if (const Handle g = Grabacion)
        for (Handle bus : recordbuses())
            if (bus && !sound::mixerOf(bus)) sound::mixerAdd(g, bus, sound::Buffered | sound::NoRampIn);
    const std::array<int, 4> modes{mode1, mode2, mode3, mode4};
    for (int n = 1; n <= 4; ++n) {
        carga* d = deck(n);
        if (!d) continue;
        const int m = modes[size_t(n - 1)];
        if (m == 1) d->cplay();
        else if (m == 2) d->cpause();
        else if (m > 2) d->cstop();
    }
    return true;
}

// ---- a device lost under us

QString audiobase::devicename(const DeviceRef& d) const
{
    sound::DeviceInfo info;
    const QString name = sound::getDeviceInfo(d, info) ? QString::fromStdString(info.name) : QString();
    return QStringLiteral("%1 \"%2\"").arg(isJack(d) ? QStringLiteral("JACK") : QStringLiteral("ALSA"),
                                            name.isEmpty() ? QStringLiteral("?") : name);
}

void audiobase::checkdevices()
{
    if (offlinerender || !steps_.empty()) return;
    QStringList gone;
    for (const DeviceRef& d : used_) {
        if (std::find(lost_.begin(), lost_.end(), d) != lost_.end()) continue;
        sound::DeviceStats st;
        if (!sound::getDeviceStats(d, st) || !st.lost) continue;
        lost_.push_back(d);
        gone << devicename(d);
    }
    if (gone.isEmpty()) return;
    // what played through it stops where it is and shows so; a take of the mix ends readable
    for (int n = 1; n <= 4; ++n)
        if (carga* d = deck(n); d && d->loaded && d->basseqfx->Fstatus == sPlay) d->Pause();
    const bool recording = grabando;
    if (recording) graba(QString(), 0);
    QString text = QStringLiteral(
                       "The sound output %1 was lost: the decks are paused. When it is back, press "
                       "\"Refresh Audio Device List\" in the configuration, or choose another output.")
                       .arg(gone.join(QStringLiteral(", ")));
    if (recording) text += QLatin1Char('\n') + takestoppedtext(QStringLiteral("for the lost sound output"), takefile_);
    message(text);
}
