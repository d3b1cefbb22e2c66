// The effect calls of sound.h: each effect is an FxProcessor on the stream's chain. Its
// parameters and resets reach the render through the effect itself (fxprocessor.h), so these
// calls hold the graph lock only to find it.
#include "platform/sound/errorstate.h"
#include "platform/sound/fxprocessor.h"
#include "platform/sound/sound.h"
#include "platform/sound/stream.h"

namespace sound {

namespace {

// Runs f on the effect behind fx; its result, or the error it left.
template <class F>
bool onFx(Handle fx, F&& f)
{
    const std::shared_ptr<Processor> proc = processorOf(fx, Kind::Fx);
    if (!proc) return false;
    auto p = dynamic_cast<FxProcessor*>(proc.get());
    if (!p) return fail(Error::WrongKind, false);
    return f(*p) ? (setError(Error::Ok), true) : false;
}

template <class P>
bool setParams(Handle fx, const P& params)
{
    return onFx(fx, [&](FxProcessor& p) { return p.set(params); });
}

template <class P>
bool getParams(Handle fx, P& params)
{
    return onFx(fx, [&](FxProcessor& p) { return p.get(params); });
}

}  // namespace

Handle addFx(Handle stream, FxType type, int priority)
{
    StreamInfo info;
    if (!getInfo(stream, info)) return 0;
    if (info.rate <= 0) return fail(Error::Param, Handle(0));
    if (int(type) < int(FxType::PeakEq) || int(type) > int(FxType::Reverb)) return fail(Error::Param, Handle(0));
    return addProcessor(stream, std::make_shared<FxProcessor>(type, info.rate), priority, Kind::Fx);
}

bool removeFx(Handle stream, Handle fx)
{
    if (kindOf(fx) != Kind::Fx) return fail(kindOf(fx) == Kind::None ? Error::Handle : Error::WrongKind, false);
    return removeProcessor(stream, fx);
}

bool resetFx(Handle fx)
{
    return onFx(fx, [](FxProcessor& p) {
        p.reset();
        return true;
    });
}

bool getFxParams(Handle fx, PeakEqParams& p) { return getParams(fx, p); }
bool setFxParams(Handle fx, const PeakEqParams& p) { return setParams(fx, p); }
bool getFxParams(Handle fx, VolumeParams& p) { return getParams(fx, p); }
bool setFxParams(Handle fx, const VolumeParams& p) { return setParams(fx, p); }
bool getFxParams(Handle fx, FlangerParams& p) { return getParams(fx, p); }
bool setFxParams(Handle fx, const FlangerParams& p) { return setParams(fx, p); }
bool getFxParams(Handle fx, EchoParams& p) { return getParams(fx, p); }
bool setFxParams(Handle fx, const EchoParams& p) { return setParams(fx, p); }
bool getFxParams(Handle fx, AutoWahParams& p) { return getParams(fx, p); }
bool setFxParams(Handle fx, const AutoWahParams& p) { return setParams(fx, p); }
bool getFxParams(Handle fx, ReverbParams& p) { return getParams(fx, p); }
bool setFxParams(Handle fx, const ReverbParams& p) { return setParams(fx, p); }

}  // namespace sound
