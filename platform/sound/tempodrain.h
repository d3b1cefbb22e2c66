// Feeds a SoundTouch stretcher, keeping count of the frames in and out, and drains it at the
// end of its input without allocating: the frames still to come are those the input asks for
// at the tempo each part of it went in at, less those already taken out. Silence pushes the
// last of the sound through, 128 frames at a time and 200 times at most, and the output is cut
// to the count, which gives the very frames SoundTouch's own flush() gives (that one allocates
// its silence on each call, so the audio thread calls this one instead). Unlike flush(), the
// stretcher's input is left as it is: nothing goes in after a drain until clear().
//
// The stretcher runs at rate 1 and pitch 1, so that a frame in at tempo r is 1 / r frames out.
#pragma once

#include <cstdint>
#include <vector>

namespace soundtouch {
class SoundTouch;
}

namespace sound {

class TempoDrain {
public:
    TempoDrain(soundtouch::SoundTouch& st, int channels);  // allocates the silence

    void put(const float* frames, int n, double tempo);  // tempo: the ratio the stretcher runs at
    int receive(float* out, int n);
    void drain();  // after the last put(): what is left comes out; put() again only after clear()
    void clear();  // empties the stretcher and the counts

private:
    static constexpr int kSilenceFrames = 128, kMostSilences = 200;
    soundtouch::SoundTouch& st_;
    std::vector<float> silence_;
    double expectedOut_ = 0;  // frames out that the input so far asks for
    std::int64_t takenOut_ = 0;
    double tempo_ = 1;  // the last tempo put at
};

}  // namespace sound
