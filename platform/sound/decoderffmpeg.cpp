#include "platform/sound/decoderffmpeg.h"

namespace sound {

// Opens codec, the decoder of f's stream idx, with the packet and frame it decodes with.
bool openCodec(Ffmpeg& f, int idx, const AVCodec* codec, Error& err)
{
    const AVStream* st = f.fmt->streams[idx];
    f.ctx = avcodec_alloc_context3(codec);
    if (!f.ctx || avcodec_parameters_to_context(f.ctx, st->codecpar) < 0) {
        err = Error::Format;
        return false;
    }
    f.ctx->pkt_timebase = st->time_base;
    f.ctx->thread_count = 1;
    if (avcodec_open2(f.ctx, codec, nullptr) < 0) {
        err = Error::Format;
        return false;
    }
    f.pkt = av_packet_alloc();
    f.frame = av_frame_alloc();
    if (!f.pkt || !f.frame) {
        err = Error::Memory;
        return false;
    }
    return true;
}

// Opens the file's demuxer and the decoder of its best audio stream, as every path here
// does. Returns the stream's index, or -1 with err set.
int openStream(Ffmpeg& f, const std::string& path, const void* data, std::size_t size, Error& err)
{
    if (data && size == 0) {
        err = Error::Format;
        return -1;
    }
    int r = f.open(path, data, size);
    if (r == AVERROR(ENOMEM)) {
        err = Error::Memory;
        return -1;
    }
    if (r < 0) {
        err = (r == AVERROR(ENOENT) || r == AVERROR(EACCES) || r == AVERROR(EISDIR)) ? Error::FileOpen : Error::Format;
        return -1;
    }
    // demuxers that open files of their own (image sequences, playlists) are not audio files
    if (!f.fmt->pb || (f.fmt->iformat->flags & AVFMT_NOFILE)) {
        err = Error::Format;
        return -1;
    }
    if (avformat_find_stream_info(f.fmt, nullptr) < 0) {
        err = Error::Format;
        return -1;
    }
    const AVCodec* codec = nullptr;
    int idx = av_find_best_stream(f.fmt, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (idx < 0 || !codec) {
        err = Error::Format;
        return -1;
    }
    for (unsigned i = 0; i < f.fmt->nb_streams; ++i)
        if (int(i) != idx) f.fmt->streams[i]->discard = AVDISCARD_ALL;
    return openCodec(f, idx, codec, err) ? idx : -1;
}

bool isMov(const Ffmpeg& f) { return std::strncmp(f.fmt->iformat->name, "mov,", 4) == 0; }

// The start skip a packet carries (encoder delay), in decoded samples.
std::int64_t skipOf(const AVPacket* pkt)
{
    std::size_t size = 0;
    const std::uint8_t* sd = av_packet_get_side_data(pkt, AV_PKT_DATA_SKIP_SAMPLES, &size);
    if (!sd || size < 4) return 0;
    std::uint32_t a;
    std::memcpy(&a, sd, 4);
    return std::int64_t(a);
}

}  // namespace sound
