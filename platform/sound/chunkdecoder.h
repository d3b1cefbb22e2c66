#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace sound {

// Fills ranges of decoded frames for the background thread or a sequential reader.
class ChunkDecoder {
public:
    virtual ~ChunkDecoder() = default;
    // Decoded frames [from, to) into dst (interleaved stereo). false when stop() said so;
    // called again with the same range and dst, it may go on where it stopped.
    virtual bool render(std::int64_t from, std::int64_t to, std::int16_t* dst, const std::function<bool()>& stop) = 0;
    // true: a range may start anywhere and gets what the in-order decode gets there; false:
    // ranges come in order from the start.
    virtual bool exactRestart() const = 0;
    // Whether scout() can give a decoder that starts anywhere, whose frames stand in for the
    // in-order decode's until it gets there.
    virtual bool hasScout() const { return false; }
    virtual std::unique_ptr<ChunkDecoder> scout() { return nullptr; }
    // A scout that cannot seek where it was asked to: it gives nothing more.
    virtual bool broken() const { return false; }
};

}  // namespace sound
