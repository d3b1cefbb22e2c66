// One effect on a stream's processor chain: the kernel of its type, reached by its
// parameter records. Control threads set and read the parameters and ask for resets at any
// time, without the graph lock; the render never waits for them.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "platform/sound/effectkernel.h"
#include "platform/sound/sound.h"

namespace sound {

class FxProcessor : public Processor {
public:
    FxProcessor(FxType type, int rate);
    ~FxProcessor() override;

    FxType type() const { return type_; }

    // The render: takes the cleared kernel a reset built, if any, and lets the old one go.
    void process(float* frames, int frameCount, int rate) override;
    // A control thread: builds a cleared kernel with the parameters set so far and hands it
    // to the render.
    void reset() override;

    // false (and lastError Param or WrongKind) when the record does not fit the effect
    bool set(const PeakEqParams& p);
    bool get(PeakEqParams& p) const;
    bool set(const VolumeParams& p);
    bool get(VolumeParams& p) const;
    bool set(const FlangerParams& p);
    bool get(FlangerParams& p) const;
    bool set(const EchoParams& p);
    bool get(EchoParams& p) const;
    bool set(const AutoWahParams& p);
    bool get(AutoWahParams& p) const;
    bool set(const ReverbParams& p);
    bool get(ReverbParams& p) const;

private:
    template <class K>
    K* as(FxType t) const;

    struct Handed;

    FxType type_;
    mutable std::mutex control_;         // control threads only: one set, get or reset at a time
    EffectKernel* newest_ = nullptr;     // the kernel parameters go to: live_ or the one handed over
    std::unique_ptr<EffectKernel> live_;  // the render's
    std::atomic<Handed*> handed_{nullptr};
};

}  // namespace sound
