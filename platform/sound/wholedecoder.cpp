/*
 * Decodes every packet of the chosen audio stream into one in-memory buffer of 16-bit samples, two
 * per frame and capped by options.maxBytes. It hands that buffer to a new Decoder owned by the
 * caller. The decoder is drained after each packet sent. Failed reads are skipped up to 64 times,
 * and at the end both the codec and the converter are flushed. For MOV containers the result is
 * cut to the summed packet durations less the skipped frames.
 */
#include "platform/sound/decoder.h"

#include "platform/sound/decoderffmpeg.h"
#include "platform/sound/realtime.h"

namespace sound {

Decoder* Decoder::openWhole(const std::string& path, const void* data, std::size_t size, const OpenOptions& options,
                            Error& err)
{
    forbidOnAudioThread("opening a file");
    Ffmpeg f;
    const int idx = openStream(f, path, data, size, err);
    if (idx < 0) return nullptr;
    const std::int64_t fileSize = data ? std::int64_t(size) : avio_size(f.fmt->pb);
    AVStream* st = f.fmt->streams[idx];
    const AVCodec* codec = f.ctx->codec;

    // Each frame is two 16-bit samples, so 4 bytes.
    const std::uint64_t maxFrames = options.maxBytes / 4;
    BigVector<std::int16_t> pcm;
    {
        // reserve what the container announces, but never trust it beyond a sane bound
        double secs = f.fmt->duration > 0 ? double(f.fmt->duration) / AV_TIME_BASE : 0;
        int rate = st->codecpar->sample_rate > 0 ? st->codecpar->sample_rate : 44100;
        // Example: 60 s at 44100 Hz gives 2672460 + 8192 frames. It is reserved only below the
        // bound: maxFrames, or a million frames plus 64 per file byte.
        double est = secs * rate * 1.01 + 8192;
        double bound = std::min<double>(double(maxFrames), 1e6 + double(fileSize) * 64.0);
        if (est > 0 && est < bound) pcm.reserve(std::size_t(est) * 2);
    }
    Converter conv;
    auto drain = [&]() -> bool {
        for (;;) {
            int rr = avcodec_receive_frame(f.ctx, f.frame);
            if (rr == AVERROR(EAGAIN) || rr == AVERROR_EOF) return true;
            if (rr < 0) return true;  // a damaged frame: skip it, as a linear decode would
            bool ok = conv.push(f, f.frame, pcm, maxFrames, err);
            av_frame_unref(f.frame);
            if (!ok) return false;
        }
    };
    int badReads = 0;
    std::int64_t durations = 0, skip = 0;
    for (;;) {
        int r = av_read_frame(f.fmt, f.pkt);
        // A read error at the end of input counts as the end.
        if (r == AVERROR_EOF || (r < 0 && avio_feof(f.fmt->pb))) break;
        if (r < 0) {
            // Other read errors are retried; the 64th ends the loop and keeps what was decoded.
            if (++badReads < 64) continue;
            break;
        }
        if (f.pkt->stream_index == idx) {
            durations += std::max<std::int64_t>(f.pkt->duration, 0);
            skip += skipOf(f.pkt);
            avcodec_send_packet(f.ctx, f.pkt);
            av_packet_unref(f.pkt);
            if (!drain()) return nullptr;
        } else {
            av_packet_unref(f.pkt);
        }
    }
    // A null packet puts the codec into draining, so its buffered frames come out.
    avcodec_send_packet(f.ctx, nullptr);
    if (!drain() || !conv.flush(f, pcm, maxFrames, err)) return nullptr;
    if (pcm.empty() || conv.rate() <= 0) {
        err = Error::Format;
        return nullptr;
    }
    if (isMov(f) && durations > 0) {
        // the sample tables end the last packet where the encoder's padding begins; FFmpeg
        // decodes it whole
        const std::int64_t end = av_rescale_q(durations, st->time_base, AVRational{1, conv.rate()}) - skip;
        // This only ever shortens: end is compared in frames, and pcm holds two samples per frame.
        if (end > 0 && std::size_t(end) * 2 < pcm.size()) pcm.resize(std::size_t(end) * 2);
    }
    // Spare capacity beyond 1% plus 4096 samples is given back.
    if (pcm.capacity() > pcm.size() + pcm.size() / 100 + 4096) pcm.shrink_to_fit();
    auto* d = new Decoder(conv.rate(), options.flags | Decode);
    d->pcm_ = std::move(pcm);
    d->frames_ = std::int64_t(d->pcm_.size() / 2);
    d->fileChannels = conv.channels();
    d->codec = codec->name ? codec->name : "";
    err = Error::Ok;
    return d;
}

}  // namespace sound
