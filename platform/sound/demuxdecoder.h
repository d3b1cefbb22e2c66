// The decoder of files read through their demuxer, in order or from anywhere.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/sound/chunkdecoder.h"
#include "platform/sound/decoderffmpeg.h"

namespace sound {

// How a decoder fed through its demuxer fills a range that does not follow the last one.
enum class Restart {
    InOrder,  // it does not: the file is decoded once, in order from the start
    Exact,    // the demuxer seeks there: the container tells where each packet's frames
              // belong, and after a pre-roll the codec gives what the in-order decode gives
    StandIn,  // the demuxer seeks there, but the codec's output depends on more than the
              // pre-roll (AAC draws its substituted noise from one random sequence since the
              // start, Opus only converges): what it gives stands in until the in-order
              // decode gets there
};

// Decodes a file through its demuxer, as the whole-file decoder does. A packet that fails to
// decode gives silence of its duration. In order from the start, or, where restarts are
// allowed, from anywhere: the demuxer seeks a little ahead of the range, the first frame the
// codec gives after the seek is dropped (its overlap with the one before is missing), and
// frames go where their timestamps put them.
class DemuxDecoder : public ChunkDecoder {
public:
    // Reads path, or the memory image `image` (kept while the demuxer reads it), through f.
    DemuxDecoder(std::unique_ptr<Ffmpeg> f, int idx, std::string path,
                 std::shared_ptr<const std::vector<std::uint8_t>> image)
        : image_(std::move(image)), path_(std::move(path)), f_(std::move(f)), idx_(idx)
    {}

    // Decodes up to the first frame: rate(), channels() and firstPts are known after it.
    // false: nothing decodes.
    bool start()
    {
        while (pending_.empty() && !eof_) more();
        return conv_.rate() > 0 && !pending_.empty();
    }

    int rate() const { return conv_.rate(); }
    int channels() const { return conv_.channels(); }
    std::int64_t firstPts = AV_NOPTS_VALUE;  // in the stream's time base
    std::int64_t origin = 0;                 // the timestamp of the first frame given
    std::int64_t oggFirstGranule = 0;        // set before start() for Ogg streams
    std::int64_t firstFrameSamples = 0;
    const AVStream* stream() const { return f_->fmt->streams[idx_]; }
    const Ffmpeg& ffmpeg() const { return *f_; }

    // After start(): whether each frame lies at its timestamp less origin, counted in
    // frames, as the in-order decode puts it; then a seek can find a frame's place.
    bool timestampsPlaceFrames() const
    {
        const AVRational tb = stream()->time_base;
        return tb.num == 1 && tb.den == conv_.rate() && firstTs_ != AV_NOPTS_VALUE && firstTs_ - firstAt_ == origin;
    }

    // Lets a range start anywhere, the demuxer seeking at least `preroll` frames ahead of it.
    void allowRestart(Restart how, std::int64_t preroll)
    {
        restart_ = how;
        preroll_ = std::max<std::int64_t>(preroll, 1);
    }

    bool render(std::int64_t from, std::int64_t to, std::int16_t* dst, const std::function<bool()>& stop) override
    {
        // a range stopped part way goes on where it stopped: its first frames are in dst
        const bool resume = from == stoppedFrom_ && to == stoppedTo_ && done_ > from && done_ <= to;
        stoppedFrom_ = stoppedTo_ = -1;
        if (isScout_ && turn_ && turn_->reader != this) done_ = -1;  // the demuxer moved meanwhile
        if (!resume && done_ != from && restart_ == Restart::Exact && !reposition(from, stop)) return false;
        // in order, a range that skips ahead drops what lies between, one that goes back
        // reads silence
        if (!resume && done_ > from) std::memset(dst, 0, std::size_t(std::min(done_, to) - from) * 4);
        while (done_ < to) {
            const std::int64_t have = std::int64_t(pending_.size() - used_) / 2;
            if (have == 0) {
                if (eof_) break;
                if (stop && stop()) {
                    stoppedFrom_ = from;
                    stoppedTo_ = to;
                    return false;
                }
                more();
                continue;
            }
            const std::int64_t a = std::max(done_, from), take = std::min(have, to - done_);
            if (done_ + take > a) {
                const std::int64_t skip = a - done_;
                std::memcpy(dst + (a - from) * 2, pending_.data() + used_ + std::size_t(skip) * 2,
                            std::size_t(take - skip) * 4);
            }
            used_ += std::size_t(take) * 2;
            done_ += take;
            if (used_ > (std::size_t(1) << 20)) {
                pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(used_));
                used_ = 0;
            }
        }
        const std::int64_t filled = std::max(done_, from);
        if (filled < to) std::memset(dst + (filled - from) * 2, 0, std::size_t(to - filled) * 4);
        done_ = std::max(done_, to);
        return true;
    }

    bool exactRestart() const override { return restart_ == Restart::Exact; }
    bool hasScout() const override { return restart_ == Restart::StandIn; }

    // MP4: a scout reads this decoder's demuxer by turns instead of reading the sample
    // tables again (a long file's take tens of milliseconds); each goes back to its own
    // place when its turn comes. Before start().
    void shareDemuxer()
    {
        turn_ = std::make_shared<Turn>();
        turn_->reader = this;
    }

    // A second decoder of the same file that seeks: on this decoder's demuxer by turns, or
    // on one of its own.
    std::unique_ptr<ChunkDecoder> scout() override
    {
        auto f = std::make_unique<Ffmpeg>();
        Error err = Error::Ok;
        if (turn_) {
            f->fmt = f_->fmt;
            f->ownsFormat = false;
            if (!openCodec(*f, idx_, f_->ctx->codec, err)) return nullptr;
        } else if (openStream(*f, path_, image_ ? image_->data() : nullptr, image_ ? image_->size() : 0, err) != idx_) {
            return nullptr;
        }
        auto s = std::make_unique<DemuxDecoder>(std::move(f), idx_, path_, image_);
        s->turn_ = turn_;
        s->origin = origin;
        s->firstPts = firstPts;
        s->firstFrameSamples = firstFrameSamples;
        s->firstTs_ = firstTs_;
        s->firstAt_ = firstAt_;
        s->conv_.presetRate(rate());
        s->done_ = -1;  // nowhere: its first range seeks
        s->isScout_ = true;
        s->allowRestart(Restart::Exact, preroll_);
        return s;
    }

    bool broken() const override { return broken_; }

private:
    // Makes done_ <= target, with the decoder's frames following on from done_. false: stop()
    // said so.
    bool reposition(std::int64_t target, const std::function<bool()>& stop)
    {
        if (turn_) turn_->reader = this;
        std::int64_t back = preroll_;
        for (int tries = 0; tries < 5 && target - back > 0; ++tries, back *= 4) {
            if (stop && stop()) return false;
            done_ = -1;  // nowhere, until a frame is kept
            const std::int64_t ts = origin + target - back;
            if (avformat_seek_file(f_->fmt, idx_, INT64_MIN, ts, ts, 0) < 0) continue;
            avcodec_flush_buffers(f_->ctx);
            pending_.clear();
            used_ = 0;
            eof_ = false;
            badReads_ = 0;
            drop_ = 1;
            resync_ = true;
            while (resync_ && !eof_) {
                if (stop && stop()) return false;
                more();
            }
            if (!resync_ && done_ >= 0 && done_ <= target) return true;
            resync_ = false;  // the first frame kept lies past the target: further back
            drop_ = 0;
        }
        if (stop && stop()) return false;
        if (isScout_) {
            // decoding from the start would take as long as the in-order decode
            broken_ = true;
            return false;
        }
        rewind();
        return true;
    }

    // Opens the file again and decodes from its start, as at open. A file that no longer
    // opens gives silence.
    void rewind()
    {
        pending_.clear();
        used_ = 0;
        done_ = 0;
        badReads_ = 0;
        drop_ = 0;
        resync_ = false;
        resumeAt_ = AV_NOPTS_VALUE;
        auto f = std::make_unique<Ffmpeg>();
        Error err = Error::Ok;
        if (openStream(*f, path_, image_ ? image_->data() : nullptr, image_ ? image_->size() : 0, err) != idx_) {
            eof_ = true;
            return;
        }
        if (turn_) {
            // a scout may still read the old demuxer; this one reads alone from now on
            formerDemuxer_ = std::move(f_);
            turn_.reset();
        }
        f_ = std::move(f);
        eof_ = false;
    }

    // Reads and decodes one packet, or flushes the decoder at the end.
    void more()
    {
        if (turn_ && turn_->reader != this) {
            // the scout moved the demuxer: back to the packet after the last one read here
            turn_->reader = this;
            if (nextDts_ != AV_NOPTS_VALUE) {
                avformat_seek_file(f_->fmt, idx_, nextDts_, nextDts_, nextDts_, 0);
                resumeAt_ = nextDts_;
            }
        }
        Ffmpeg& f = *f_;
        Error err = Error::Ok;
        const int r = av_read_frame(f.fmt, f.pkt);
        if (r == AVERROR_EOF || (r < 0 && (avio_feof(f.fmt->pb) || ++badReads_ >= 64))) {
            avcodec_send_packet(f.ctx, nullptr);
            drain(err);
            conv_.flush(f, pending_, kMaxFrames, err);
            eof_ = true;
            return;
        }
        if (r < 0) return;
        if (f.pkt->stream_index != idx_) {
            av_packet_unref(f.pkt);
            return;
        }
        if (resumeAt_ != AV_NOPTS_VALUE) {
            const std::int64_t dts = f.pkt->dts;
            if (dts != AV_NOPTS_VALUE && dts < resumeAt_) {
                av_packet_unref(f.pkt);  // decoded here already
                return;
            }
            resumeAt_ = AV_NOPTS_VALUE;
            if (dts != nextDts_) {
                // not where this decoder was: it goes through the file again from the start
                av_packet_unref(f.pkt);
                rewind();
                return;
            }
        }
        if (f.pkt->dts != AV_NOPTS_VALUE) nextDts_ = f.pkt->dts + std::max<std::int64_t>(f.pkt->duration, 0);
        if (firstPts == AV_NOPTS_VALUE && f.pkt->pts != AV_NOPTS_VALUE) {
            firstPts = f.pkt->pts;
            // an Ogg stream starts where its first packet does, unless the demuxer lost the
            // first page of audio
            if (oggFirstGranule > 0 && firstPts > 0 && firstPts < oggFirstGranule) origin = firstPts;
        }
        const std::int64_t duration = f.pkt->duration;
        const std::size_t before = pending_.size();
        const bool placed = !resync_ && drop_ == 0;
        const bool sent = avcodec_send_packet(f.ctx, f.pkt) >= 0;
        av_packet_unref(f.pkt);
        const bool decoded = drain(err) && sent;
        if (placed && !decoded && pending_.size() == before && duration > 0 && conv_.rate() > 0) {
            const auto n = av_rescale_q(duration, stream()->time_base, AVRational{1, conv_.rate()});
            if (n > 0 && n < (std::int64_t(1) << 24)) pending_.resize(pending_.size() + std::size_t(n) * 2, 0);
        }
        if (firstFrameSamples == 0 && pending_.size() > before)
            firstFrameSamples = std::int64_t(pending_.size() - before) / 2;
    }

    // false: the decoder reported a damaged frame
    bool drain(Error& err)
    {
        bool ok = true;
        for (;;) {
            const int rr = avcodec_receive_frame(f_->ctx, f_->frame);
            if (rr == AVERROR(EAGAIN) || rr == AVERROR_EOF) return ok;
            if (rr < 0) {
                ok = false;
                continue;
            }
            if (drop_ > 0) {
                --drop_;
                av_frame_unref(f_->frame);
                continue;
            }
            if (resync_) {
                // the first frame kept after a seek: its timestamp places it
                resync_ = false;
                const std::int64_t ts = f_->frame->best_effort_timestamp;
                done_ = ts == AV_NOPTS_VALUE ? -1 : ts - origin;
            } else {
                fillGap(f_->frame);
            }
            if (firstTs_ == kUnset) {
                firstTs_ = f_->frame->best_effort_timestamp;
                firstAt_ = done_ + std::int64_t(pending_.size() - used_) / 2;
            }
            if (!conv_.push(*f_, f_->frame, pending_, kMaxFrames, err)) ok = false;
            av_frame_unref(f_->frame);
        }
    }

    // Packets the demuxer dropped (an Ogg page failing its checksum) leave a gap in the
    // timestamps: silence keeps what follows in its place. Only where timestamps count the
    // stream's own samples.
    void fillGap(const AVFrame* fr)
    {
        const AVRational tb = stream()->time_base;
        const std::int64_t ts = fr->best_effort_timestamp;
        if (ts == AV_NOPTS_VALUE || tb.num != 1 || tb.den != conv_.rate() || fr->sample_rate != conv_.rate()) return;
        const std::int64_t at = origin + done_ + std::int64_t(pending_.size() - used_) / 2;
        if (ts > at && ts - at < (std::int64_t(1) << 24))
            pending_.resize(pending_.size() + std::size_t(ts - at) * 2, 0);
    }

    // Who read the demuxer two decoders share last.
    struct Turn {
        const DemuxDecoder* reader = nullptr;
    };

    static constexpr std::uint64_t kMaxFrames = ~0ull >> 8;
    static constexpr std::int64_t kUnset = std::numeric_limits<std::int64_t>::min() + 1;
    std::shared_ptr<const std::vector<std::uint8_t>> image_;
    std::string path_;
    std::unique_ptr<Ffmpeg> formerDemuxer_;  // a scout's, after this decoder started again
    std::unique_ptr<Ffmpeg> f_;
    std::shared_ptr<Turn> turn_;
    std::int64_t nextDts_ = AV_NOPTS_VALUE;   // the packet after the last one read
    std::int64_t resumeAt_ = AV_NOPTS_VALUE;  // back on the demuxer: the packet expected
    int idx_;
    Converter conv_;
    std::vector<std::int16_t> pending_;
    std::size_t used_ = 0;
    std::int64_t done_ = 0;  // the frame pending_'s first unused one is
    std::int64_t stoppedFrom_ = -1, stoppedTo_ = -1;
    std::int64_t firstTs_ = kUnset, firstAt_ = 0;
    Restart restart_ = Restart::InOrder;
    std::int64_t preroll_ = 1;
    int drop_ = 0;         // frames still to drop after a seek
    bool resync_ = false;  // the next frame kept sets done_
    bool isScout_ = false;
    bool broken_ = false;
    int badReads_ = 0;
    bool eof_ = false;
};

}  // namespace sound
