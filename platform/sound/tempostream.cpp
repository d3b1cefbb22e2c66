#include "platform/sound/tempostream.h"

#include <algorithm>
#include <cmath>

#include <soundtouch/SoundTouch.h>

namespace sound {

TempoStream::TempoStream(int r, unsigned f)
    : Stream(Kind::Tempo, r, f | Decode),
      st_(std::make_unique<soundtouch::SoundTouch>()),
      feed_(*st_, 2),
      in_(std::size_t(kMaxBlock) * 2)
{
    st_->setSampleRate(uint(std::max(1, r)));
    st_->setChannels(2);
    st_->setSetting(SETTING_USE_QUICKSEEK, 1);
    st_->setSetting(SETTING_USE_AA_FILTER, 0);
    st_->setTempo(1.0);
    reserve();
}

// SoundTouch grows its sample buffers as it is fed and never shrinks them. They are grown
// here, on the thread building the stream, to what produce() can ever ask of them, so that the
// audio thread neither allocates nor faults pages in. Each tempo is fed as produce() feeds it
// (reads of a block's worth at that tempo until a block can come out, then one read more and
// the end's drain), never more: at the slowest tempo a whole block in would stretch to twenty
// blocks out, which costs the building thread a long while and no render ever asks for.
void TempoStream::reserve()
{
    std::fill(in_.begin(), in_.end(), 0.0f);
    std::vector<float> out(in_.size());
    for (const float percent : {kSlowest, 0.0f, kFastest}) {
        const double r = 1.0 + double(percent) / 100.0;
        st_->setTempo(r);
        const int want = feedFrames(kMaxBlock, r);
        for (int fed = 0; fed < kFeedsPerBlock && int(st_->numSamples()) < kMaxBlock; ++fed)
            feed_.put(in_.data(), want, r);
        feed_.put(in_.data(), want, r);
        feed_.drain();
        while (feed_.receive(out.data(), kMaxBlock) > 0) {
        }
        feed_.clear();
    }
    st_->setTempo(ratio());
}

void TempoStream::attach(Stream* src)
{
    source = src;
    src->owner = this;
    if (src->rate != rate) {
        rate = src->rate;
        freq.set(float(rate));
        st_->setSampleRate(uint(std::max(1, rate)));
        reserve();  // a stretch step's length follows the rate
    }
    delivered_ = double(src->positionFrames());
    publishPosition();
}

TempoStream::~TempoStream() = default;

void TempoStream::setTempo(float percent)
{
    tempo.store(std::clamp(percent, kSlowest, kFastest), std::memory_order_relaxed);
    st_->setTempo(ratio());
}

std::int64_t TempoStream::positionFrames() const
{
    std::int64_t p = std::llround(delivered_);
    std::int64_t len = lengthFrames();
    if (p < 0) p = 0;
    if (len >= 0 && p > len) p = len;
    return p;
}

bool TempoStream::seekFrames(std::int64_t frame)
{
    if (!source || !source->seek(frame))
        return false;
    resetBuffers();
    return true;
}

std::int64_t TempoStream::outputFramesTo(std::int64_t sourceFrames) const
{
    // the first output frame whose reported position reaches the sync's: the position is
    // delivered_ rounded, so half a frame early counts
    const double ahead = (delivered_ - double(std::llround(delivered_))) * double(source->direction());
    const double k = std::ceil((double(sourceFrames) - ahead - 0.5) / ratio());
    return std::max<std::int64_t>(1, std::int64_t(k));
}

void TempoStream::resetBuffers()
{
    feed_.clear();
    if (source)
        delivered_ = double(source->positionFrames());
    flushed_ = false;
    sourceEnded_ = false;
}

int TempoStream::feedFrames(int n, double r) { return std::clamp(int(std::ceil(n * r)) + 64, 256, kMaxBlock); }

int TempoStream::produce(float* out, int n)
{
    if (!source)
        return 0;
    int guard = 0;
    bool waiting = false;  // the source holds its position until its frames are decoded
    while (int(st_->numSamples()) < n && !flushed_ && !waiting && guard++ < kFeedsPerBlock) {
        const int want = feedFrames(n, ratio());
        const std::uint64_t held = source->heldFrames;
        int got = source->read(in_.data(), want);
        // the held frames come last in what was read: they are no sound, nor any progress
        const int sound =
            got - int(std::min<std::uint64_t>(source->heldFrames - held, std::uint64_t(std::max(got, 0))));
        waiting = sound < got;
        if (sound > 0) {
            sourceEnded_ = false;
            feed_.put(in_.data(), sound, ratio());
        } else if (!waiting) {
            sourceEnded_ = true;
            feed_.drain();
            flushed_ = true;
        }
    }
    int got = feed_.receive(out, n);
    delivered_ += double(source->direction()) * double(got) * ratio();
    if (waiting && got < n) {
        std::fill(out + 2 * got, out + 2 * n, 0.0f);
        heldFrames += std::uint64_t(n - got);
        return n;
    }
    return got;
}

bool TempoStream::atEnd() const
{
    return flushed_ && st_->numSamples() == 0;
}

}  // namespace sound
