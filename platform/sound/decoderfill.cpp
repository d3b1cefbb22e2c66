#include "platform/sound/decoder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/sound/chunkdecoder.h"
#include "platform/sound/graph.h"
#include "platform/sound/mixer.h"
#include "platform/sound/realtime.h"
#include "platform/sys/threadrules.h"

namespace sound {

// The whole decoded file, filled chunk by chunk by a thread of its own. A chunk's place in
// pcm is written once, before the chunk is published there; readers copy published frames
// without a lock. Where the decoder only goes in order, a scout may publish a stand-in copy
// of a chunk the reader needs first, which the in-order decode's frames replace.
struct Background {
    static constexpr int kChunkShift = 14;  // 16384 frames, about 0.37 s
    static constexpr std::int64_t kChunk = std::int64_t(1) << kChunkShift;
    static constexpr std::int64_t kScoutAhead = 4;   // chunks a scout keeps ahead of the reader
    static constexpr std::size_t kMaxStandIns = 48;  // stand-in copies held at once (3 MB)

    std::int64_t frames = 0;
    std::int64_t chunks = 0;
    BigArray<std::int16_t> pcm;
    // Chunk c's frames: nullptr while not decoded, its place in pcm once decoded for good,
    // or a stand-in until then.
    std::unique_ptr<std::atomic<const std::int16_t*>[]> at;
    std::atomic<int> reading{0};         // readers copying published frames right now
    std::atomic<std::int64_t> want{0};   // the reader's frame
    std::atomic<std::uint32_t> wake{0};  // bumped on each request the thread must see
    std::atomic<bool> quit{false};
    std::mutex m;
    std::condition_variable done;  // a chunk was decoded for good
    std::thread thread;

    static std::int64_t chunkOf(std::int64_t frame) { return frame >> kChunkShift; }
    const std::int16_t* place(std::int64_t c) const { return pcm.get() + (c << kChunkShift) * 2; }
    bool isFinal(std::int64_t c) const { return at[c].load(std::memory_order_acquire) == place(c); }

    // Any thread, real-time ones included: no lock, no allocation.
    void request(std::int64_t frame)
    {
        frame = std::clamp<std::int64_t>(frame, 0, frames - 1);
        want.store(frame, std::memory_order_relaxed);
        if (at[chunkOf(frame)].load(std::memory_order_acquire) && wake.load(std::memory_order_relaxed) != 0) return;
        wake.fetch_add(1, std::memory_order_release);
        wake.notify_one();
    }

    // Waits until [from, to) is decoded for good.
    void waitFor(std::int64_t from, std::int64_t to)
    {
        from = std::max<std::int64_t>(from, 0);
        to = std::min(to, frames);
        if (from >= to) return;
        forbidOnAudioThread("waiting for a background decode");
        request(from);
        for (std::int64_t c = chunkOf(from); c <= chunkOf(to - 1); ++c) {
            if (isFinal(c)) continue;
            std::unique_lock<std::mutex> l(m);
            done.wait(l, [&] { return isFinal(c) || quit.load(); });
        }
    }

    void stop()
    {
        quit = true;
        wake.fetch_add(1);
        wake.notify_all();
        {
            std::lock_guard<std::mutex> l(m);
        }
        done.notify_all();
        if (thread.joinable()) {
            forbidOnAudioThread("joining a thread");
            thread.join();
        }
    }

    void run(std::unique_ptr<ChunkDecoder> dec)
    {
        wake.wait(0);
        // a decoder that cannot start again mid-file goes through it once, in order; a scout
        // may go ahead of it where the reader is
        const bool inOrder = !dec->exactRestart();
        bool scouting = inOrder && dec->hasScout();
        std::unique_ptr<ChunkDecoder> scout;
        std::int64_t cursor = 0;  // in order: the chunks before it are final
        std::int64_t lastWant = -1, lastPick = -1;
        while (!quit) {
            reclaim(false);
            const std::int64_t w = chunkOf(want.load(std::memory_order_relaxed));
            std::int64_t c = -1;
            if (inOrder) {
                while (cursor < chunks && isFinal(cursor)) ++cursor;
                if (cursor >= chunks) break;
                if (scouting) {
                    const std::int64_t s = scoutChunk(w, cursor);
                    if (s >= 0) {
                        if (!scout) scout = dec->scout();
                        // no second decoder, one that cannot seek, or no memory for a stand-in:
                        // in order only
                        if (!scout || !standIn(*scout, s)) scouting = false;
                        continue;
                    }
                }
                c = cursor;
            } else {
                // the first chunk left from the reader's position on, then from the start
                // (those between the reader and the last pick for the same reader are done)
                const std::int64_t from = w == lastWant && lastPick >= w ? lastPick : w;
                for (std::int64_t k = 0; k < chunks && c < 0; ++k)
                    if (!isFinal((from + k) % chunks)) c = (from + k) % chunks;
                if (c < 0) break;
                lastWant = w;
                lastPick = c;
            }
            const std::int64_t a = c << kChunkShift, b = std::min(frames, (c + 1) << kChunkShift);
            auto stop = [&] {
                if (quit) return true;
                if (inOrder) return scouting && scoutChunk(chunkOf(want.load(std::memory_order_relaxed)), cursor) >= 0;
                const std::int64_t ww = chunkOf(want.load(std::memory_order_relaxed));
                return ww != c && !isFinal(ww);
            };
            if (!dec->render(a, b, pcm.get() + a * 2, stop)) continue;
            const std::int16_t* old = at[c].exchange(place(c), std::memory_order_seq_cst);
            if (old && old != place(c)) retired_.push_back(const_cast<std::int16_t*>(old));
            {
                std::lock_guard<std::mutex> l(m);
            }
            done.notify_all();
        }
        scout.reset();  // before dec, whose demuxer it may read
        // every chunk is final (or the decoder goes): the stand-ins go once no reader can be
        // in one
        if (reclaim(true) && !quit) {
            free_.clear();
            standIns_.clear();
        }
    }

private:
    // The chunk a scout should decode for the reader in chunk w: the first of the next few
    // with nothing published that the in-order decode will not reach soon. -1: none, or no
    // room for another stand-in.
    std::int64_t scoutChunk(std::int64_t w, std::int64_t cursor) const
    {
        if (free_.empty() && standIns_.size() >= kMaxStandIns) return -1;
        for (std::int64_t c = std::max(w, cursor + kScoutAhead); c < std::min(chunks, w + kScoutAhead); ++c)
            if (!at[c].load(std::memory_order_acquire)) return c;
        return -1;
    }

    // Decodes chunk c with the scout and publishes it as a stand-in. false: no memory for it,
    // or the scout is broken.
    bool standIn(ChunkDecoder& scout, std::int64_t c)
    {
        std::int16_t* buf = nullptr;
        if (!free_.empty()) {
            buf = free_.back();
            free_.pop_back();
        } else {
            std::unique_ptr<std::int16_t[]> fresh(new (std::nothrow) std::int16_t[std::size_t(kChunk) * 2]);
            if (!fresh) return false;
            buf = fresh.get();
            standIns_.push_back(std::move(fresh));
        }
        const std::int64_t a = c << kChunkShift, b = std::min(frames, (c + 1) << kChunkShift);
        auto stop = [&] {
            // the reader went where this chunk is no use
            const std::int64_t w = chunkOf(want.load(std::memory_order_relaxed));
            return quit.load() || w > c || w + kScoutAhead <= c;
        };
        if (scout.render(a, b, buf, stop)) at[c].store(buf, std::memory_order_release);
        else free_.push_back(buf);
        return !scout.broken();
    }

    // Makes the replaced stand-ins free once no reader is copying frames (a reader that starts
    // later finds the final frames). With `wait`, waits a while for that. false: some are
    // still retired.
    bool reclaim(bool wait)
    {
        for (int i = 0; !retired_.empty(); ++i) {
            if (reading.load(std::memory_order_seq_cst) == 0) {
                free_.insert(free_.end(), retired_.begin(), retired_.end());
                retired_.clear();
            } else if (!wait || i >= 200) {
                return false;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        return true;
    }

    // the background thread's own
    std::vector<std::unique_ptr<std::int16_t[]>> standIns_;  // every stand-in buffer
    std::vector<std::int16_t*> free_;                        // not published anywhere
    std::vector<std::int16_t*> retired_;                     // replaced; a reader may be in one
};

Decoder::Decoder(int rate, unsigned flags) : Stream(Kind::Decoder, rate, flags) {}

Decoder::~Decoder()
{
    if (bg_) bg_->stop();
}

// Hands dec to a background thread that fills the decoder's frames.
bool Decoder::startBackground(std::unique_ptr<ChunkDecoder> dec, Error& err)
{
    auto bg = std::make_shared<Background>();
    bg->frames = frames_;
    bg->chunks = Background::chunkOf(frames_ - 1) + 1;
    // not touched until decoded: the pages come as the chunks are written
    bg->pcm = BigArray<std::int16_t>(std::size_t(frames_) * 2);
    bg->at.reset(new (std::nothrow) std::atomic<const std::int16_t*>[std::size_t(bg->chunks)]);
    if (!bg->pcm || !bg->at) {
        err = Error::Memory;
        return false;
    }
    for (std::int64_t c = 0; c < bg->chunks; ++c) bg->at[c].store(nullptr, std::memory_order_relaxed);
    Background* raw = bg.get();
    bg->thread = std::thread([raw, p = dec.release()] {
        threads::setName("decoder");
        raw->run(std::unique_ptr<ChunkDecoder>(p));
    });
    // the first chunk is there before open returns, so that a device playing the file at
    // once does not begin with silence
    bg->waitFor(0, 1);
    bg_ = std::move(bg);
    return true;
}

void Decoder::awaitAhead(Handle h, int bytes)
{
    struct Wait {
        std::shared_ptr<Background> bg;
        std::int64_t from, to;
    };
    std::vector<Wait> waits;
    {
        GraphLock l(Graph::instance().mutex);
        auto* top = dynamic_cast<Stream*>(Graph::instance().find(h));
        // a rendered stream is no control thread's to read (getData refuses it)
        if (!top || top->rendered.load(std::memory_order_seq_cst)) return;
        const std::int64_t need = std::int64_t(std::max(bytes, 0) / 4) * 2 + 8192;
        std::function<void(Stream*, int, int)> walk = [&](Stream* s, int dir, int depth) {
            if (!s || depth > 8) return;
            if (s->kind == Kind::Decoder) {
                auto* d = static_cast<Decoder*>(s);
                if (d->bg_) {
                    std::int64_t p = d->pos_ >= d->frames_ && (d->flags & Loop) ? 0 : d->pos_;
                    waits.push_back(dir >= 0 ? Wait{d->bg_, p, p + need} : Wait{d->bg_, p - need, p});
                }
            } else if (s->kind == Kind::Mixer) {
                for (Stream* src : static_cast<Mixer*>(s)->cSources()) walk(src, 1, depth + 1);
            } else if (s->cSource) {
                walk(s->cSource, s->kind == Kind::Reverse ? s->direction() : dir, depth + 1);
            }
        };
        walk(top, 1, 0);
    }
    for (Wait& w : waits) w.bg->waitFor(w.from, w.to);
}

bool Decoder::seekFrames(std::int64_t frame)
{
    if (frame < 0 || frame > frames_) return false;
    // a jump (not a reverse reader's step back by a block): the first sound there waits for
    // a stretch ahead to be decoded, as after a wait, so that a chunk decoded before its
    // successor does not sound a few frames and fall silent
    if (bg_ && std::abs(frame - pos_) > kMaxBlock) holding_ = true;
    pos_ = frame;
    if (bg_ && frame < frames_) bg_->request(frame);
    return true;
}

int Decoder::produce(float* out, int n)
{
    if (pos_ >= frames_ && (flags & Loop) && frames_ > 0) pos_ = 0;
    std::int64_t k = std::min<std::int64_t>(n, frames_ - pos_);
    if (k <= 0) return 0;
    constexpr float scale = 1.0f / 32768.0f;
    if (bg_) {
        Background& b = *bg_;
        if (!renderingInRealTime) {
            b.waitFor(pos_, pos_ + k);  // rare: getData waits ahead of the read, with no lock held
            holding_ = false;
        } else {
            b.request(pos_);
        }
        // frames not decoded yet: silence, and the position stays there until they are;
        // after such a wait, until a good stretch ahead is there, so that the first sound is
        // not cut short again by the next chunk
        std::int64_t done = 0;
        b.reading.fetch_add(1, std::memory_order_seq_cst);
        if (holding_) {
            bool there = true;
            const std::int64_t last = Background::chunkOf(std::min(frames_, pos_ + kResumeAhead) - 1);
            for (std::int64_t c = Background::chunkOf(pos_); c <= last && there; ++c)
                there = b.at[c].load(std::memory_order_seq_cst) != nullptr;
            holding_ = !there;
        }
        while (done < k && !holding_) {
            const std::int64_t at = pos_ + done, c = Background::chunkOf(at);
            const std::int16_t* chunk = b.at[c].load(std::memory_order_seq_cst);
            if (!chunk) break;
            const std::int64_t m = std::min(k - done, ((c + 1) << Background::kChunkShift) - at);
            const std::int16_t* src = chunk + (at - (c << Background::kChunkShift)) * 2;
            float* o = out + done * 2;
            for (std::int64_t i = 0; i < m * 2; ++i) o[i] = float(src[i]) * scale;
            done += m;
        }
        b.reading.fetch_sub(1, std::memory_order_seq_cst);
        pos_ += done;
        if (done < k) {
            std::fill(out + done * 2, out + k * 2, 0.0f);
            heldFrames += std::uint64_t(k - done);
            holding_ = true;
        }
        return int(k);
    }
    const std::int16_t* src = nullptr;
    if (seq_ && renderingInRealTime) {
        // the file is not read on a real-time thread
        std::fill(out, out + k * 2, 0.0f);
        pos_ += k;
        return int(k);
    }
    if (seq_) {
        seq_->render(pos_, pos_ + k, seqBlock_.data(), {});
        src = seqBlock_.data();
    } else {
        src = pcm_.data() + pos_ * 2;
    }
    for (std::int64_t i = 0; i < k * 2; ++i) out[i] = float(src[i]) * scale;
    pos_ += k;
    return int(k);
}

}  // namespace sound
