// The part every stream shares: producing float stereo blocks, position and direction,
// syncs fired at their exact frame, the processor chain (effects and DSP taps), the
// attributes with their slides, the history kept for levels and FFT, and mixer membership.
//
// Its fields come in three groups (graph.h): the render state, which belongs to whoever
// renders the stream; what the render publishes of it for other threads (atomics); and the
// control view with what a control thread asked for while its command waits (graph lock).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/sound/graph.h"
#include "platform/sound/param.h"
#include "platform/sound/sound.h"

namespace sound {

class Mixer;
class Stream;

class Attachment : public Object {
public:
    Attachment(Kind k, Stream* s) : Object(k), stream(s) {}
    Stream* stream;
};

class SyncEntry : public Attachment {
public:
    explicit SyncEntry(Stream* s) : Attachment(Kind::Sync, s) {}
    SyncType type = SyncType::Position;
    std::int64_t frame = 0;
    bool oneTime = false;
    SyncCallback callback;
};

class ProcessorEntry : public Attachment {
public:
    ProcessorEntry(Kind k, Stream* s) : Attachment(k, s) {}
    int priority = 0;
    std::uint64_t order = 0;
    std::shared_ptr<Processor> processor;
};

// Takes a fired one-time sync out of the graph, from the thread that renders its stream: out
// of the handle table at once when this thread may change it, else by mail (api.cpp).
void endAttachment(Attachment* a);

class Stream : public Object {
public:
    static constexpr int kMaxBlock = 4096;       // frames per produce() call at most
    static constexpr int kHistory = 8192;        // frames kept for levels and FFT
    static constexpr std::size_t kListRoom = 16; // syncs and processors before a list grows

    Stream(Kind k, int rate, unsigned flags);
    ~Stream() override;

    // Fills up to n (<= kMaxBlock) frames of float stereo, running syncs and processors.
    // Returns the frames produced; fewer than n means the stream has nothing more for now.
    int read(float* out, int n);

    virtual std::int64_t positionFrames() const = 0;
    virtual bool seekFrames(std::int64_t frame) = 0;   // false: refused, position unchanged
    virtual std::int64_t lengthFrames() const { return -1; }
    virtual int direction() const { return 1; }
    virtual void resetBuffers() {}                     // drop what is buffered inside
    // after its last read, it gave only the silence of a start it waits for (a push stream
    // short of its cushion)
    virtual bool waitingToStart() const { return false; }
    virtual int bytesPerFrame() const { return 4; }
    // Output frames to produce before the position has moved by sourceFrames (> 0).
    virtual std::int64_t outputFramesTo(std::int64_t sourceFrames) const { return sourceFrames; }
    virtual int outChannels() const { return 2; }

    bool seek(std::int64_t frame);                     // seekFrames plus the sync bookkeeping

    // ---- set at creation
    int rate;
    unsigned flags;

    // ---- render state
    std::atomic<State> playState;                      // also read by control threads
    Param freq, volume, pan;
    Handle output = 0;                                 // the output the device hooks opened
    Mixer* mixer = nullptr;                            // the mixer this stream is a source of
    Stream* owner = nullptr;                           // the reverse/tempo stream over this one
    Stream* source = nullptr;                          // the stream under a reverse/tempo stream

    // Frames handed out as silence while the frames at the position were not decoded yet,
    // the position held: a decoder counts its own, a stream over one counts what it passed on.
    std::uint64_t heldFrames = 0;

    std::vector<SyncEntry*> syncs;
    std::vector<ProcessorEntry*> processors;
    int iterating = 0;                                 // syncs/processors being walked: removal defers

    void addProcessor(ProcessorEntry* e);              // in place; e->order set by the caller
    void dropAttachment(Attachment* a);                // a sync or processor entry going away
    void compactAttachments();

    // history ring: written by the render, read by anyone
    std::unique_ptr<std::atomic<float>[]> history;
    std::atomic<int> histPos{0};
    void remember(const float* f, int n);
    void recent(float* out, int n) const;              // last n frames, oldest first, zeros before

    // ---- published by the render
    std::atomic<std::int64_t> shownPos{0};
    void publishPosition() { shownPos.store(positionFrames(), std::memory_order_relaxed); }

    // ---- the control view (graph lock)
    DeviceRef device;                                  // where a played (non-decoding) stream goes
    OutputRoute route;
    Mixer* cMixer = nullptr;
    Stream* cOwner = nullptr;
    Stream* cSource = nullptr;
    std::vector<SyncEntry*> cSyncs;
    std::vector<ProcessorEntry*> cProcessors;          // in the order they run
    std::uint64_t nextOrder = 0;
    int cRoutes = 0;                                   // outputs and no-sound plays pulling it

    // What a control thread asked of it while rendered, until the batch is applied.
    template <class T>
    struct Asked {
        std::uint64_t seq = 0;
        T value{};
    };
    Asked<std::int64_t> askedPos;
    Asked<State> askedState;
    struct AskedAttr {
        std::uint64_t seq = 0;
        float value = 0;
        bool slide = false;  // a slide from the value it has then
    };
    AskedAttr askedAttr[5];

protected:
    virtual int produce(float* out, int n) = 0;
    virtual bool atEnd() const { return false; }

private:
    void fireEnd();
    bool endFired_ = false;
    std::uint64_t seeks_ = 0;
};

// Shared by the layer's files (api.cpp).
int renderInto(Stream* s, float* out, int frames, bool applyVolume);  // render of a played stream
void rootAdded(Stream* s);         // control: an output or the no-sound clock pulls s from now on
void rootDropped(Handle stream);   // control: one of them no longer does
void setPlayState(Stream* s, State st);  // at once where this thread may, else by command
// The processor behind a handle of that kind, kept alive for use without the lock.
std::shared_ptr<Processor> processorOf(Handle proc, Kind kind);

}  // namespace sound
