/*
 * Builds the kernel for one effect type and moves kernels between control threads and the render
 * without the render ever waiting for a lock. Parameter calls take control_ and work on newest_,
 * so the kernel a reset builds gets every later setting even before the render picks it up.
 * reset() puts a cleared copy in handed_; the next process() swaps it into live_ and sends the
 * replaced kernel off in the same Handed record. That record is retired by the graph inside a
 * render section and queued with destroyLater outside one.
 */
#include "platform/sound/fxprocessor.h"

#include "platform/sound/autowah.h"
#include "platform/sound/echo.h"
#include "platform/sound/errorstate.h"
#include "platform/sound/flanger.h"
#include "platform/sound/graph.h"
#include "platform/sound/peakingeq.h"
#include "platform/sound/reverb.h"
#include "platform/sound/volumeeffect.h"

namespace sound {

namespace {
// -1 stands for both channels and 0 and 1 for left and right, as EffectKernel::applies reads them;
// any other value is refused as Error::Param.
bool channelOk(int channel) { return channel >= -1 && channel <= 1; }
}  // namespace

// A kernel on its way from a control thread to the render; back on its way, the one it
// replaced, to the reaper.
struct FxProcessor::Handed : Retired {
    // Owns a kernel in either direction: the cleared one on the way in, and after the swap in
    // process() the one it replaced.
    std::unique_ptr<EffectKernel> kernel;
};

FxProcessor::FxProcessor(FxType type, int rate)
    : type_(type)
{
    switch (type) {
    case FxType::PeakEq: live_ = std::make_unique<PeakingEq>(rate); break;
    case FxType::Volume: live_ = std::make_unique<VolumeEffect>(rate); break;
    case FxType::Flanger: live_ = std::make_unique<Flanger>(rate); break;
    case FxType::Echo: live_ = std::make_unique<Echo>(rate); break;
    case FxType::AutoWah: live_ = std::make_unique<AutoWah>(rate); break;
    case FxType::Reverb: live_ = std::make_unique<Reverb>(rate); break;
    }
    // Until the first reset, parameters go straight to the kernel the render uses.
    newest_ = live_.get();
}

// A reset the render never picked up is still owned only through handed_, so it is deleted here.
FxProcessor::~FxProcessor() { delete handed_.exchange(nullptr); }

void FxProcessor::process(float* frames, int frameCount, int)
{
    // The exchange empties the slot, so a record is taken once; its acquire pairs with the release
    // in reset(), so the new kernel is fully built when swapped in.
    if (Handed* h = handed_.exchange(nullptr, std::memory_order_acq_rel)) {
        std::swap(live_, h->kernel);
        if (Graph::inRender()) Graph::instance().retire(h);
        else Graph::instance().destroyLater(h);
    }
    live_->process(frames, frameCount);
}

void FxProcessor::reset()
{
    std::lock_guard<std::mutex> l(control_);
    auto h = std::make_unique<Handed>();
    // Copies from newest_ rather than live_, so settings made after an earlier reset the render
    // has not taken yet carry over.
    h->kernel = newest_->cleared();
    newest_ = h->kernel.get();
    // At most one record waits in handed_; the one it displaces never reached the render, so it is
    // deleted here on the control thread.
    delete handed_.exchange(h.release(), std::memory_order_acq_rel);  // one the render never took
}

template <class K>
K* FxProcessor::as(FxType t) const
{
    // The static_cast below rests on this check: type_, fixed at construction, decides the class
    // of every kernel this processor builds, including the copies from cleared().
    if (t != type_) return fail(Error::WrongKind, nullptr);
    return static_cast<K*>(newest_);
}

bool FxProcessor::set(const PeakEqParams& p)
{
    std::lock_guard<std::mutex> l(control_);
    auto k = as<PeakingEq>(FxType::PeakEq);
    if (!k) return false;
    // The channel is checked first; setBand then decides whether the rest of the record is
    // accepted.
    if (!channelOk(p.channel) || !k->setBand(p)) return fail(Error::Param, false);
    return true;
}

bool FxProcessor::get(PeakEqParams& p) const
{
    std::lock_guard<std::mutex> l(control_);
    auto k = as<PeakingEq>(FxType::PeakEq);
    if (!k) return false;
    // A false from getBand is turned into Error::Param with a false result.
    return k->getBand(p) || fail(Error::Param, false);
}

// Set and get for the kernels that take their whole record at once: once the channel passes, set
// cannot fail.
#define OSTREL_SIMPLE_FX(Params, Kernel, Type)                      \
    bool FxProcessor::set(const Params& p)                          \
    {                                                               \
        std::lock_guard<std::mutex> l(control_);                    \
        auto k = as<Kernel>(Type);                                  \
        if (!k) return false;                                       \
        if (!channelOk(p.channel)) return fail(Error::Param, false); \
        k->set(p);                                                  \
        return true;                                                \
    }                                                               \
    bool FxProcessor::get(Params& p) const                          \
    {                                                               \
        std::lock_guard<std::mutex> l(control_);                    \
        auto k = as<Kernel>(Type);                                  \
        if (!k) return false;                                       \
        p = k->get();                                               \
        return true;                                                \
    }

OSTREL_SIMPLE_FX(VolumeParams, VolumeEffect, FxType::Volume)
OSTREL_SIMPLE_FX(FlangerParams, Flanger, FxType::Flanger)
OSTREL_SIMPLE_FX(EchoParams, Echo, FxType::Echo)
OSTREL_SIMPLE_FX(AutoWahParams, AutoWah, FxType::AutoWah)
OSTREL_SIMPLE_FX(ReverbParams, Reverb, FxType::Reverb)

#undef OSTREL_SIMPLE_FX

}  // namespace sound
