// The decoder of files indexed by packets: MPEG audio by its frame walk, PCM by its blocks.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/sound/chunkdecoder.h"
#include "platform/sound/decoderffmpeg.h"
#include "platform/sound/mpegframewalker.h"

namespace sound {

// Where the packets' bytes come from: the file (read by offset) or the copied image.
struct PacketSource {
    int fd = -1;
    std::vector<std::uint8_t> image;

    ~PacketSource()
    {
        if (fd >= 0) ::close(fd);
    }
    // Short reads (a file cut while open) leave zeros.
    void read(std::int64_t offset, std::uint8_t* dst, int size) const
    {
        std::memset(dst, 0, std::size_t(size));
        if (fd < 0) {
            if (offset >= 0 && std::size_t(offset) < image.size())
                std::memcpy(dst, image.data() + offset,
                            std::min<std::size_t>(std::size_t(size), image.size() - std::size_t(offset)));
            return;
        }
        int done = 0;
        while (done < size) {
            ssize_t r = ::pread(fd, dst + done, std::size_t(size - done), offset + done);
            if (r <= 0) break;
            done += int(r);
        }
    }
};

AVCodecID codecForLayer(int layer);

// Decodes ranges of a file indexed by packets (MPEG frames, blocks of PCM). A range that
// does not continue the last one starts a few packets early so the decoder's state (bit
// reservoir, overlap, filter bank) is what a linear decode would have at its first packet; a
// decoder whose state never settles that way starts again from the first packet.
class PacketDecoder : public ChunkDecoder {
public:
    PacketDecoder(std::shared_ptr<const MpegIndex> index, std::shared_ptr<const PacketSource> src)
        : index_(std::move(index)), src_(std::move(src))
    {}

    // MPEG audio of the index's layer; or, with par, the codec it names (PCM: no state, no
    // warm-up).
    bool init(const AVCodecParameters* par = nullptr)
    {
        const AVCodec* c = avcodec_find_decoder(par ? par->codec_id : codecForLayer(index_->layer));
        if (!c) return false;
        name = c->name ? c->name : "";
        // the fixed-point decoders carry a rounding remainder from the file's start on
        exactRestart_ = par || name.find("float") != std::string::npos;
        warmUp_ = par ? 0 : 40;
        f_.ctx = avcodec_alloc_context3(c);
        f_.pkt = av_packet_alloc();
        f_.frame = av_frame_alloc();
        if (!f_.ctx || !f_.pkt || !f_.frame) return false;
        if (par && avcodec_parameters_to_context(f_.ctx, par) < 0) return false;
        f_.ctx->thread_count = 1;
        return avcodec_open2(f_.ctx, c, nullptr) >= 0;
    }

    bool render(std::int64_t from, std::int64_t to, std::int16_t* dst, const std::function<bool()>& stop) override
    {
        const MpegIndex& ix = *index_;
        std::size_t p = ix.packetAt(from);
        while (from < to) {
            if (std::int64_t(p) != cached_) {
                if (stop && stop()) return false;
                if (std::int64_t(p) != next_ && !restartAt(p, stop)) return false;
                decode(p, true);
                next_ = std::int64_t(p) + 1;
                cached_ = std::int64_t(p);
            }
            const MpegPacket& pk = ix.packets[p];
            std::int64_t a = std::max(from, pk.outStart), b = std::min(to, pk.outStart + pk.outLen);
            if (b > a) {
                std::memcpy(dst, cache_.data() + (a - pk.outStart) * 2, std::size_t(b - a) * 4);
                dst += (b - a) * 2;
                from = b;
            }
            if (++p >= ix.packets.size()) break;
        }
        if (from < to) std::memset(dst, 0, std::size_t(to - from) * 4);
        return true;
    }

    std::string name;
    bool exactRestart() const override { return exactRestart_; }

    // Decoded samples packet p gives, before any trimming.
    std::size_t samplesOf(std::size_t p)
    {
        restartAt(p, {});
        decode(p, false);
        next_ = cached_ = -1;
        return raw_.size() / 2;
    }

private:
    bool restartAt(std::size_t p, const std::function<bool()>& stop)
    {
        avcodec_flush_buffers(f_.ctx);
        next_ = cached_ = -1;
        const std::size_t warm = std::size_t(warmUp_);
        for (std::size_t q = p > warm && exactRestart_ ? p - warm : 0; q < p; ++q) {
            if (stop && (q & 63) == 63 && stop()) return false;
            decode(q, false);
        }
        return true;
    }

    // A packet that fails to decode keeps its place as silence.
    void decode(std::size_t i, bool keep)
    {
        const MpegPacket& pk = index_->packets[i];
        raw_.clear();
        if (!pk.dropped && av_new_packet(f_.pkt, pk.size) >= 0) {
            src_->read(pk.offset, f_.pkt->data, pk.size);
            if (avcodec_send_packet(f_.ctx, f_.pkt) >= 0) {
                Error err = Error::Ok;
                while (avcodec_receive_frame(f_.ctx, f_.frame) >= 0) {
                    conv_.push(f_, f_.frame, raw_, ~0ull >> 8, err);
                    av_frame_unref(f_.frame);
                }
            }
            av_packet_unref(f_.pkt);
        }
        if (!keep) return;
        cache_.assign(std::size_t(pk.outLen) * 2, 0);
        std::size_t from = std::size_t(pk.trimFront) * 2;
        if (raw_.size() > from)
            std::memcpy(cache_.data(), raw_.data() + from, std::min(cache_.size(), raw_.size() - from) * 2);
    }

    std::shared_ptr<const MpegIndex> index_;
    std::shared_ptr<const PacketSource> src_;
    Ffmpeg f_;
    Converter conv_;
    std::vector<std::int16_t> raw_, cache_;
    std::int64_t next_ = -1, cached_ = -1;
    bool exactRestart_ = true;
    int warmUp_ = 40;
};

}  // namespace sound
