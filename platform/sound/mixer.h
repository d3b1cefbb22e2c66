// Sums its sources, each taken at its own Freq and resampled (linear) to the mixer's rate,
// with its Volume and Pan applied per frame and an optional fade-in when it was added.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/sound/stream.h"

namespace sound {

class Mixer : public Stream {
public:
    // A source's place in the mixer: built by a control thread, so that adding a source to a
    // mixer being rendered allocates nothing in the render. Both the render's list and the
    // control view's hold it; the last to let go destroys it.
    struct Slot : Retired {
        Slot();
        std::atomic<int> holders{2};
        Stream* s = nullptr;   // render: the source, nullptr once taken out
        Stream* cs = nullptr;  // control view: the source
        double frac = 0;       // read position inside buf, in source frames
        int avail = 0;         // frames in buf
        int ramp = 0;          // frames of fade-in left
        std::vector<float> buf;
    };
    static constexpr std::size_t kSlotRoom = 16;  // sources before the slot list grows
    static void dropSlot(Slot* slot);  // one of its two lists lets go of it

    Mixer(int rate, int channels, unsigned flags);
    ~Mixer() override;

    std::int64_t positionFrames() const override { return produced_; }
    bool seekFrames(std::int64_t frame) override;
    void resetBuffers() override;
    int bytesPerFrame() const override { return channels * 2; }
    int outChannels() const override { return channels; }

    // Render state. add() needs room in the slot list: a list of larger capacity (built by
    // the caller, empty) takes the slots over when it is full, and keeps the old storage.
    void add(Slot* slot, Stream* s, unsigned sourceFlags, std::vector<Slot*>& larger);
    void removeSource(Stream* s);  // also while mixing: the slot is cleared and compacted later
    void removeAllSources();       // the same for every source
    bool replaceSource(Stream* old, Stream* with);  // in the same slot, its buffer kept
    std::vector<Stream*> sources() const;

    // control view (graph lock)
    std::vector<Slot*> cSlots;
    std::vector<Stream*> cSources() const;

    const int channels;

protected:
    int produce(float* out, int n) override;
    bool atEnd() const override { return false; }

private:
    int resample(Slot& src, float* out, int n);
    void compact();

    void keepOneCushion();

    std::vector<Slot*> src_;
    std::uint64_t cushionStamp_ = 0;  // the period the push streams' cushion was set for
    std::vector<float> tmp_;
    std::int64_t produced_ = 0;
    int mixing_ = 0;
    // WaitsForSources: frames held back since the (re)start, or -1 once a source sounded
    int held_ = 0;
};

}  // namespace sound
