// The engine: construction, device lists, tempo libraries and shut-down.
#include "engine/audiobase.h"

#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>
#include <utility>

#include <QCoreApplication>
#include <QObject>
#include <QTimer>
#include <QtGlobal>

#include "engine/audiodjbase.h"
#include "platform/bpm/bpmlibrary.h"
#include "engine/carga.h"
#include "base/mainservices.h"
#include "engine/tdamepicos.h"
#include "base/microsf.h"

using sound::DeviceApi;
using sound::DeviceRef;
using sound::Handle;

audiobase::audiobase(MainServices& owner, DeckLibrary& library, DeckMessageBox& box,
                     std::function<void(const QString&)> showMessage)
    : soundcfg(std::make_unique<PSoundConfig>()),
      oldsoundcfg(std::make_unique<PSoundConfig>()),
      winhandle(&owner),
      adjmessage(&box),
      ShowMessage(std::move(showMessage)),
      mquorsql(&library)
{
    if (!ShowMessage) throw std::invalid_argument("audiobase: no message box to show the engine's messages");
    softversion = QStringLiteral("2.0.1");
    volgraba = 100;

    // entry by entry, each from a fresh load; a missing library leaves its entry points empty
    auto entry = [](const char* lib, const char* name, std::shared_ptr<BpmLibrary>& handle) {
        handle = BpmLibrary::load(QString::fromLatin1(lib));
        return handle ? handle->lookup(QString::fromLatin1(name)) : BpmEntryPoints{};
    };
    if (!LlamarDLL3) LlamarDLL3 = entry("ostrellibrary.dll", "DameBpm", DLL3).DameBpm;
    if (!LlamarDLL2) LlamarDLL2 = entry("ostrellibrary.dll", "Decode", DLL2).Decode;
    if (!LlamarDLL) LlamarDLL = entry("ostrellibrary.dll", "Init", DLL).Init;
    if (!LlamarDLL13) LlamarDLL13 = entry("ostrellibrary2.dll", "DameBpm", DLL13).DameBpm;
    if (!LlamarDLL12) LlamarDLL12 = entry("ostrellibrary2.dll", "Decode", DLL12).Decode;
    if (!LlamarDLL1) LlamarDLL1 = entry("ostrellibrary2.dll", "Init", DLL1).Init;

    stepper_ = std::make_unique<QObject>();
    handback_ = makehandback(stepper_.get());
    QObject* ui = winhandle->owner();
    onda1_ = std::make_unique<TDamepicos>(bpmdeck(1), QStringLiteral("ostrel1"), ui);
    onda1_->OnConteo = [this] { conteo(); };
    creo_onda = onda1_.get();
    onda2_ = std::make_unique<TDamepicos>(bpmdeck(2), QStringLiteral("ostrel2"), ui);
    onda2_->OnConteo = [this] { conteo(); };
    creo_onda2 = onda2_.get();
}

void audiobase::conteo()
{
    if (visual) visual->muevelo();
}

audiobase::~audiobase()
{
    // a device step under way ends first; what it opened is let go below
    settledevices();
    // the grids the decks write into were handed over by this engine: no deck tick may reach
    // them after it
    msgfiles = nullptr;
    msgplay = nullptr;
    msgexplo = nullptr;
    // the inputs call back into this object
    for (Handle r : {recchan.exchange(0), rdschan.exchange(0)})
        if (r) sound::stopRecord(r);
    delete fchangetimer;
    for (TDamepicos* w : {onda1_.get(), onda2_.get()})
        if (w) w->fin();
    if (const Handle e = encoder.exchange(0)) sound::stopEncoder(e);
    for (const Output& o : outs_)
        if (o.output) sound::closeOutput(o.output);
    for (Handle h : {Master.load(), headphones.load(), Grabacion.load()})
        if (h) sound::freeStream(h);
    for (int n = 1; n <= 4; ++n)
        if (carga* d = deck(n)) {
            if (d->CMaster) sound::freeStream(d->CMaster);
            d->CMaster = 0;
        }
    for (const DeviceRef& d : used_) sound::freeDevice(d);
}

BpmEntryPoints audiobase::bpmdeck(int n) const
{
    BpmEntryPoints e;
    e.Init = n == 1 ? LlamarDLL : LlamarDLL1;
    e.Decode = n == 1 ? LlamarDLL2 : LlamarDLL12;
    e.DameBpm = n == 1 ? LlamarDLL3 : LlamarDLL13;
    return e;
}

carga* audiobase::deck(int n) const
{
    switch (n) {
    case 1: return carga1;
    case 2: return carga2;
    case 3: return carga3;
    case 4: return carga4;
    default: return nullptr;
    }
}

void audiobase::message(const QString& text) { ShowMessage(text); }

void audiobase::Ponsgs()
{
    msgfiles = sgfiles;
    msgplay = sgplay;
    msgexplo = sgexplo;
}

void audiobase::desinit()
{
    if (fchangetimer) fchangetimer->stop();
    if (visual) visual->suspender();
    if (const Handle e = encoder.exchange(0)) sound::stopEncoder(e);
    grabando = false;
    estagrabando = false;
    for (int n = 1; n <= 4; ++n) {
        carga* d = deck(n);
        if (!d) continue;
        d->cstop();
        d->Unload();
        if (d->fchangetimer) d->fchangetimer->stop();
    }
    carga1 = carga2 = carga3 = carga4 = nullptr;
    // a close waits for a device step under way (joined, no event runs meanwhile), within a bound
    const auto began = std::chrono::steady_clock::now();
    settledevices();
    for (const Output& o : outs_)
        if (o.output) sound::closeOutput(o.output);
    outs_.clear();
    // The devices are let go on a thread of their own, waited for within the rest of the bound:
    // a frozen JACK server holds a client's close for as long as it stays frozen.
    const std::vector<DeviceRef> devices = std::exchange(used_, {});
    if (devices.empty()) return;
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> closed = done->get_future();
    std::thread closer([devices, done] {
        for (const DeviceRef& d : devices) sound::freeDevice(d);
        done->set_value();
    });
    if (closed.wait_until(began + kCloseBound) == std::future_status::ready) {
        closer.join();
    } else {
        closer.detach();
        DeviceWorker::markLeftBehind();
    }
}
