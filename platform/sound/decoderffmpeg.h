// What the decoders share of FFmpeg: a file or memory image opened as an audio container, its
// codec, and decoded frames converted to 16-bit stereo.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/sound/decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace sound {

// A file image read by FFmpeg through its I/O callbacks.
struct MemoryReader {
    const std::uint8_t* data;
    std::size_t size;
    // Read offset into data; read only advances it by bytes that remain and seek rejects targets
    // outside it, so it stays within [0, size].
    std::size_t pos = 0;

    // Copies min(left, n) bytes and advances pos; with size 100, pos 90 and n 32768 it copies 10
    // bytes, and the next call returns AVERROR_EOF instead of 0 so FFmpeg sees the end.
    static int read(void* opaque, std::uint8_t* buf, int n)
    {
        auto* m = static_cast<MemoryReader*>(opaque);
        std::size_t left = m->size - m->pos;
        if (left == 0) return AVERROR_EOF;
        std::size_t k = std::min<std::size_t>(left, std::size_t(n));
        std::memcpy(buf, m->data + m->pos, k);
        m->pos += k;
        return int(k);
    }
    static std::int64_t seek(void* opaque, std::int64_t off, int whence)
    {
        auto* m = static_cast<MemoryReader*>(opaque);
        // AVSEEK_FORCE is a flag bit, so it is cleared before whence is compared with the modes
        // below.
        whence &= ~AVSEEK_FORCE;
        // AVSEEK_SIZE asks for the image's total size without moving the position.
        if (whence == AVSEEK_SIZE) return std::int64_t(m->size);
        // Any whence other than SEEK_CUR or SEEK_END is taken as an offset from the start.
        std::int64_t base = whence == SEEK_CUR ? std::int64_t(m->pos) : whence == SEEK_END ? std::int64_t(m->size) : 0;
        std::int64_t p = base + off;
        // A target before the start or past the end fails with -1 and leaves pos unchanged;
        // seeking exactly to size is allowed and the next read returns EOF.
        if (p < 0 || p > std::int64_t(m->size)) return -1;
        m->pos = std::size_t(p);
        return p;
    }
};

// Holds every FFmpeg handle one decode uses; the destructor frees the codec side first and closes
// the demuxer only when ownsFormat is set.
struct Ffmpeg {
    AVFormatContext* fmt = nullptr;
    AVIOContext* io = nullptr;
    AVCodecContext* ctx = nullptr;
    SwrContext* swr = nullptr;
    AVPacket* pkt = nullptr;
    AVFrame* frame = nullptr;
    // io is built with &mem as its opaque pointer, so the callbacks read and move this member.
    MemoryReader mem{nullptr, 0};
    bool ownsFormat = true;  // false: fmt is another's, read by turns on the same thread

    // Opens path, or the image data/size when data is not null. Only plain files and memory,
    // and only audio containers: no protocols, no playlists (hls, concat, ...) reaching out to
    // other files. Returns avformat_open_input's result.
    int open(const std::string& path, const void* data, std::size_t size)
    {
        fmt = avformat_alloc_context();
        if (!fmt) return AVERROR(ENOMEM);
        if (data) {
            mem = MemoryReader{static_cast<const std::uint8_t*>(data), size};
            // The buffer comes from av_malloc because the AVIO context takes it over; the
            // destructor frees io->buffer rather than buf, since AVIO may swap the buffer it was
            // given.
            auto* buf = static_cast<std::uint8_t*>(av_malloc(32768));
            io = avio_alloc_context(buf, 32768, 0, &mem, &MemoryReader::read, nullptr, &MemoryReader::seek);
            if (!io) {
                av_free(buf);
                return AVERROR(ENOMEM);
            }
            fmt->pb = io;
            // With this flag, avformat_close_input leaves pb open, so the destructor frees io
            // itself.
            fmt->flags |= AVFMT_FLAG_CUSTOM_IO;
        }
        AVDictionary* opts = nullptr;
        av_dict_set(&opts, "protocol_whitelist", "file", 0);
        av_dict_set(&opts, "format_whitelist", kAudioContainers, 0);
        const int r = avformat_open_input(&fmt, data ? "" : path.c_str(), nullptr, &opts);
        av_dict_free(&opts);
        return r;
    }

    ~Ffmpeg()
    {
        swr_free(&swr);
        av_frame_free(&frame);
        av_packet_free(&pkt);
        avcodec_free_context(&ctx);
        // A demuxer borrowed from another Ffmpeg, together with its I/O, stays for its owner to
        // close.
        if (!ownsFormat) return;
        avformat_close_input(&fmt);
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }
};

// Converts decoded frames to 16-bit stereo at the rate of the first frame.
class Converter {
public:
    template <class Samples>
    bool push(Ffmpeg& f, const AVFrame* fr, Samples& out, std::uint64_t maxFrames, Error& err)
    {
        // A frame with no samples, rate or channels adds nothing and counts as success.
        if (fr->nb_samples <= 0 || fr->sample_rate <= 0 || fr->ch_layout.nb_channels <= 0) return true;
        // The first usable frame fixes the output rate unless presetRate set it already; later
        // frames at other rates are resampled to it.
        if (rate_ == 0) rate_ = fr->sample_rate;
        // The resampler is rebuilt whenever the input's format, rate or channel layout differs
        // from the one it was built for.
        if (!f.swr || fr->format != inFormat_ || fr->sample_rate != inRate_ ||
            av_channel_layout_compare(&fr->ch_layout, &inLayout_) != 0) {
            if (!configure(f, fr)) {
                err = Error::Format;
                return false;
            }
        }
        // An upper bound on output frames, including samples the resampler still holds.
        int outMax = int(swr_get_out_samples(f.swr, fr->nb_samples));
        if (outMax <= 0) return true;
        if (!append(f, const_cast<const std::uint8_t**>(fr->extended_data), fr->nb_samples, outMax, out, maxFrames,
                    err))
            return false;
        return true;
    }

    template <class Samples>
    bool flush(Ffmpeg& f, Samples& out, std::uint64_t maxFrames, Error& err)
    {
        // Skips the flush when no resampler exists or the input rate equals the output rate.
        if (!f.swr || inRate_ == rate_) return true;
        int outMax = int(swr_get_out_samples(f.swr, 0));
        if (outMax <= 0) return true;
        return append(f, nullptr, 0, outMax, out, maxFrames, err);
    }

    int rate() const { return rate_; }
    int channels() const { return fileChannels_; }
    // The rate frames are converted to, before any is pushed.
    void presetRate(int r) { rate_ = r; }

    ~Converter() { av_channel_layout_uninit(&inLayout_); }

private:
    bool configure(Ffmpeg& f, const AVFrame* fr)
    {
        swr_free(&f.swr);
        av_channel_layout_uninit(&inLayout_);
        if (av_channel_layout_copy(&inLayout_, &fr->ch_layout) < 0) return false;
        inFormat_ = fr->format;
        inRate_ = fr->sample_rate;
        // Records the channel count of the first configured frame only, so channels() reports the
        // file's layout even after a change.
        if (fileChannels_ == 0) fileChannels_ = fr->ch_layout.nb_channels;
        mono_ = fr->ch_layout.nb_channels == 1;
        AVChannelLayout outLayout{};
        // Mono stays one channel here and is copied to both sides in append; any other count is
        // mixed to the default stereo layout.
        if (mono_) av_channel_layout_copy(&outLayout, &fr->ch_layout);
        else av_channel_layout_default(&outLayout, 2);
        AVChannelLayout inLayout{};
        av_channel_layout_copy(&inLayout, &fr->ch_layout);
        // An input with unspecified order gets the default layout for its channel count so the
        // resampler can map its channels.
        if (inLayout.order == AV_CHANNEL_ORDER_UNSPEC && inLayout.nb_channels > 0) {
            int n = inLayout.nb_channels;
            av_channel_layout_uninit(&inLayout);
            av_channel_layout_default(&inLayout, n);
        }
        int r = swr_alloc_set_opts2(&f.swr, &outLayout, AV_SAMPLE_FMT_S16, rate_, &inLayout, AVSampleFormat(fr->format),
                                    fr->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&outLayout);
        av_channel_layout_uninit(&inLayout);
        if (r < 0 || swr_init(f.swr) < 0) {
            swr_free(&f.swr);
            return false;
        }
        return true;
    }

    template <class Samples>
    bool append(Ffmpeg& f, const std::uint8_t** in, int inCount, int outMax, Samples& out, std::uint64_t maxFrames,
                Error& err)
    {
        std::size_t have = out.size() / 2;
        // This check on the upper bound allows 4096 frames of slack, and the exact count is
        // checked after conversion; with maxFrames 1000, have 900 and outMax 5000, 5900 exceeds
        // 5096 and fails before converting.
        if (have + std::size_t(outMax) > maxFrames + 4096) {
            // a frame whose rate differs wildly from the first can ask for an absurd amount
            err = Error::TooLarge;
            return false;
        }
        const int outCh = mono_ ? 1 : 2;
        // scratch_ holds outMax frames of outCh interleaved samples.
        scratch_.resize(std::size_t(outMax) * std::size_t(outCh));
        std::uint8_t* dst = reinterpret_cast<std::uint8_t*>(scratch_.data());
        int got = swr_convert(f.swr, &dst, outMax, in, inCount);
        if (got < 0) {
            err = Error::Format;
            return false;
        }
        if (have + std::size_t(got) > maxFrames) {
            err = Error::TooLarge;
            return false;
        }
        std::size_t base = out.size();
        out.resize(base + std::size_t(got) * 2);
        std::int16_t* o = out.data() + base;
        if (mono_) {
            // Each mono sample goes to both the left and right slots of its output frame.
            for (int i = 0; i < got; ++i) o[2 * i] = o[2 * i + 1] = scratch_[std::size_t(i)];
        } else {
            // Each stereo frame is two 16-bit samples, so got frames take got * 4 bytes.
            std::memcpy(o, scratch_.data(), std::size_t(got) * 4);
        }
        return true;
    }

    int rate_ = 0;
    // inRate_, inFormat_ and inLayout_ describe the input the current resampler was built for.
    int inRate_ = 0;
    int inFormat_ = -1;
    int fileChannels_ = 0;
    bool mono_ = false;
    AVChannelLayout inLayout_{};
    std::vector<std::int16_t> scratch_;
};

bool openCodec(Ffmpeg& f, int idx, const AVCodec* codec, Error& err);
int openStream(Ffmpeg& f, const std::string& path, const void* data, std::size_t size, Error& err);
bool isMov(const Ffmpeg& f);
std::int64_t skipOf(const AVPacket* pkt);

}  // namespace sound
