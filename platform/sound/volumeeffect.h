// A plain gain of 0 to 2 on one channel or both.
#pragma once

#include "platform/sound/effectkernel.h"
#include "platform/sound/sound.h"
#include "platform/sound/paramslot.h"

namespace sound {

// A gain kernel whose only fields are two VolumeParams copies: slot_ and live_.
class VolumeEffect : public EffectKernel {
public:
    explicit VolumeEffect(double rate) : EffectKernel(rate) {}

    void set(const VolumeParams& p);
    // Answers from slot_, not from live_.
    VolumeParams get() const { return slot_.get(); }

    // The new kernel is handed slot_ through a member pointer, not live_.
    std::unique_ptr<EffectKernel> cleared() const override { return sameParams(*this, &VolumeEffect::slot_); }

protected:
    void run(float* stereo, int frames) override;
    // Nothing to reset: the class keeps no state beyond its two parameter copies.
    void clear() override {}

private:
    ParamSlot<VolumeParams> slot_;
    VolumeParams live_;
};

}  // namespace sound
