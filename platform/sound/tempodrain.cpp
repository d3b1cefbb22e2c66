/*
 * Counts frames in and out of a SoundTouch stretcher so drain() can trim its output to exactly
 * what the input asks for. put() adds n / tempo to expectedOut_ and receive() adds what came out
 * to takenOut_. drain() pushes the preallocated silence through, then cuts the output to the
 * difference.
 */
#include "platform/sound/tempodrain.h"

#include <soundtouch/SoundTouch.h>

namespace sound {

TempoDrain::TempoDrain(soundtouch::SoundTouch& st, int channels)
    : st_(st), silence_(std::size_t(kSilenceFrames) * std::size_t(channels), 0.0f)
{}

void TempoDrain::put(const float* frames, int n, double tempo)
{
    if (n <= 0) return;
    st_.putSamples(frames, uint(n));
    expectedOut_ += double(n) / tempo;
    tempo_ = tempo;
}

int TempoDrain::receive(float* out, int n)
{
    const int got = int(st_.receiveSamples(out, uint(n)));
    takenOut_ += got;
    return got;
}

void TempoDrain::drain()
{
    // Example: 1000 frames put at tempo 2 ask for 500 out; with 300 already taken, 200 remain.
    const std::int64_t still = std::int64_t(expectedOut_ + 0.5) - takenOut_;
    const int expected = still < 0 ? 0 : int(still);
    // Pushing stops once the stretcher holds at least `expected` frames, or after kMostSilences
    // pushes.
    for (int i = 0; expected > int(st_.numSamples()) && i < kMostSilences; ++i)
        put(silence_.data(), kSilenceFrames, tempo_);
    st_.adjustAmountOfSamples(uint(expected));
}

void TempoDrain::clear()
{
    st_.clear();
    expectedOut_ = 0;
    takenOut_ = 0;
}

}  // namespace sound
