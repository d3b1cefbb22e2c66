// Tempo change at constant pitch over its source, by SoundTouch. The reported position is
// that of the sound delivered: where the source was at the last seek or reset, advanced by
// each frame delivered times the tempo ratio (source frames per output frame).
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "platform/sound/stream.h"
#include "platform/sound/tempodrain.h"

namespace soundtouch { class SoundTouch; }

namespace sound {

class TempoStream : public Stream {
public:
    TempoStream(int rate, unsigned flags);  // no source yet: attach() gives it one
    void attach(Stream* src);
    ~TempoStream() override;

    std::int64_t positionFrames() const override;
    bool seekFrames(std::int64_t frame) override;
    std::int64_t lengthFrames() const override { return source ? source->lengthFrames() : 0; }
    int direction() const override { return source ? source->direction() : 1; }
    void resetBuffers() override;

    void setTempo(float percent);                  // render
    std::atomic<float> tempo{0};                   // set in the render, read by anyone
    double ratio() const { return 1.0 + double(tempo.load(std::memory_order_relaxed)) / 100.0; }
    std::int64_t outputFramesTo(std::int64_t sourceFrames) const override;

    static constexpr float kSlowest = -95.0f, kFastest = 5000.0f;  // tempo in percent

protected:
    int produce(float* out, int n) override;
    bool atEnd() const override;

private:
    static constexpr int kFeedsPerBlock = 64;  // source reads per produce() call at most
    // The source frames one read of produce() asks for, for n frames out at tempo ratio r.
    static int feedFrames(int n, double r);
    void reserve();

    std::unique_ptr<soundtouch::SoundTouch> st_;
    TempoDrain feed_;  // every frame goes in and out of st_ through it
    std::vector<float> in_;
    double delivered_ = 0;  // source frame of the sound delivered
    bool flushed_ = false;
    bool sourceEnded_ = false;
};

}  // namespace sound
