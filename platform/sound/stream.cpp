/*
 * Renders a stream's float stereo blocks. read() pulls chunks from the subclass's produce(),
 * cutting each chunk at the next position sync so its callback fires at the exact frame. It then
 * runs the processor chain and copies the result into a history ring that recent() can read from
 * other threads. Syncs and processors removed during a walk are only marked dead. The iterating
 * counter defers compactAttachments() until no walk is active. The seeks_ counter lets read()
 * notice a callback that moved the position.
 */
#include "platform/sound/stream.h"

#include <algorithm>
#include <cstring>

#include "platform/sound/realtime.h"

namespace sound {

Stream::Stream(Kind k, int r, unsigned f)
    : Object(k), rate(r), flags(f), playState((f & Decode) ? State::Playing : State::Stopped),
      history(new std::atomic<float>[std::size_t(kHistory) * 2])
{
    // Zeroed so that recent() gives silence for frames never rendered.
    for (std::size_t i = 0; i < std::size_t(kHistory) * 2; ++i)
        history[i].store(0.0f, std::memory_order_relaxed);
    freq.set(float(r));
    volume.set(1.0f);
    pan.set(0.0f);
    syncs.reserve(kListRoom);
    processors.reserve(kListRoom);
}

Stream::~Stream()
{
    forbidOnAudioThread("destroying a stream");
}

bool Stream::seek(std::int64_t frame)
{
    if (!seekFrames(frame))
        return false;
    // A changed seeks_ tells read() that its p..q span is stale. Clearing endFired_ lets end syncs
    // fire again.
    ++seeks_;
    endFired_ = false;
    publishPosition();
    return true;
}

void Stream::addProcessor(ProcessorEntry* e)
{
    // Inserts before the first lower priority, so higher priorities run first and equal ones keep
    // arrival order. With priorities 5,3,1, a new 3 goes before the 1.
    auto it = std::find_if(processors.begin(), processors.end(),
                           [&](ProcessorEntry* p) { return p->priority < e->priority; });
    processors.insert(it, e);
}

void Stream::dropAttachment(Attachment* a)
{
    a->dead = true;
    // Erasing now would shift the indices of a walk in progress.
    if (iterating > 0)
        return;  // the walker skips dead entries and compacts when it is done
    compactAttachments();
}

void Stream::compactAttachments()
{
    syncs.erase(std::remove_if(syncs.begin(), syncs.end(), [](SyncEntry* s) { return s->dead; }),
                syncs.end());
    processors.erase(std::remove_if(processors.begin(), processors.end(),
                                    [](ProcessorEntry* p) { return p->dead; }),
                     processors.end());
}

int Stream::read(float* out, int n)
{
    if (n <= 0)
        return 0;
    RenderTrace::Scope traced(handle, kind);
    n = std::min(n, kMaxBlock);
    ++iterating;
    int done = 0;
    int idle = 0;
    while (done < n && !dead) {
        const std::int64_t p = positionFrames();
        const int dir = direction();
        int lim = n - done;
        for (SyncEntry* s : syncs) {
            if (s->dead || s->type != SyncType::Position)
                continue;
            // d is source frames ahead in the play direction. With dir > 0, p = 1000 and a sync at
            // 1300, d = 300, converted to output frames, so produce() stops right at the sync. A
            // sync at or behind p does not limit.
            std::int64_t d = dir > 0 ? s->frame - p : p - s->frame;
            if (d > 0)
                d = outputFramesTo(d);
            if (d > 0 && d < lim)
                lim = int(d);
        }
        const std::uint64_t seeksBefore = seeks_;
        const std::uint64_t heldBefore = heldFrames;
        int got = produce(out + 2 * done, lim);
        if (got < 0) got = 0;
        done += got;
        const std::int64_t q = positionFrames();
        if (got > 0)
            endFired_ = false;
        for (std::size_t i = 0; i < syncs.size() && !dead; ++i) {
            SyncEntry* s = syncs[i];
            // After a seek, p..q no longer spans played frames, so no sync counts as crossed.
            if (s->dead || s->type != SyncType::Position || seeks_ != seeksBefore)
                continue;
            bool crossed = dir > 0 ? (p < s->frame && s->frame <= q) : (p > s->frame && s->frame >= q);
            if (!crossed)
                continue;
            // a removed entry lives until the render ends, so it can be called after removal
            if (s->oneTime)
                endAttachment(s);
            if (s->callback)
                s->callback(s->handle, handle, s->frame * 4);
        }
        if (heldFrames != heldBefore && !dead) {
            // waiting for frames to be decoded: the rest of the block waits too, so that what
            // sounds comes before what is held
            std::fill(out + 2 * done, out + 2 * n, 0.0f);
            heldFrames += std::uint64_t(n - done);
            done = n;
            break;
        }
        // A short chunk with no seek means the stream has nothing more. End syncs fire once per
        // end, and the loop only continues if one of them seeked.
        if (got < lim && seeks_ == seeksBefore) {
            if (!endFired_ && atEnd()) {
                endFired_ = true;
                fireEnd();
            }
            if (seeks_ == seeksBefore)
                break;
        }
        // Stops after 8 empty chunks.
        if (got == 0 && ++idle > 8)
            break;  // callbacks keep seeking to places with nothing to give
    }
    --iterating;
    // A stream killed during callbacks returns 0 with the whole block zeroed.
    if (dead) {
        std::memset(out, 0, sizeof(float) * 2 * std::size_t(n));
        return 0;
    }
    if (done > 0) {
        // Raised so that processors removed during their own process() calls stay in the list
        // until the walk ends.
        ++iterating;
        for (std::size_t i = 0; i < processors.size(); ++i) {
            ProcessorEntry* e = processors[i];
            if (!e->dead && e->processor) {
                RenderTrace::Scope tracedProcessor(e->handle, e->kind, handle);
                e->processor->process(out, done, rate);
            }
            if (dead) break;
        }
        --iterating;
        remember(out, done);
    }
    if (iterating == 0)
        compactAttachments();
    publishPosition();
    return dead ? 0 : done;
}

void Stream::fireEnd()
{
    for (std::size_t i = 0; i < syncs.size() && !dead; ++i) {
        SyncEntry* s = syncs[i];
        if (s->dead || s->type != SyncType::End)
            continue;
        if (s->oneTime)
            endAttachment(s);
        if (s->callback)
            s->callback(s->handle, handle, 0);
    }
}

void Stream::remember(const float* f, int n)
{
    // Only the last kHistory frames of a long block can survive, so the earlier ones are skipped.
    if (n >= kHistory) {
        f += 2 * (n - kHistory);
        n = kHistory;
    }
    const int pos = histPos.load(std::memory_order_relaxed);
    std::atomic<float>* h = history.get();
    // Splits the write at the ring's end. With pos 8000 and n 500, 192 frames go to the end, 308
    // go to the start, and histPos becomes 308.
    const int first = std::min(n, kHistory - pos);
    for (int i = 0; i < 2 * first; ++i)
        h[2 * pos + i].store(f[i], std::memory_order_relaxed);
    for (int i = 2 * first; i < 2 * n; ++i)
        h[i - 2 * first].store(f[i], std::memory_order_relaxed);
    // The release pairs with the acquire in recent(), so readers see the samples stored before it.
    histPos.store((pos + n) % kHistory, std::memory_order_release);
}

void Stream::recent(float* out, int n) const
{
    n = std::min(n, kHistory);
    if (n <= 0) return;
    const std::atomic<float>* h = history.get();
    // Starts n frames behind the write position, wrapping below zero.
    const int start = (histPos.load(std::memory_order_acquire) - n + kHistory) % kHistory;
    const int first = std::min(n, kHistory - start);
    for (int i = 0; i < 2 * first; ++i)
        out[i] = h[2 * start + i].load(std::memory_order_relaxed);
    for (int i = 2 * first; i < 2 * n; ++i)
        out[i] = h[i - 2 * first].load(std::memory_order_relaxed);
}

}  // namespace sound
