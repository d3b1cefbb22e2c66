#include "platform/sound/decoder.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <mutex>

#include "platform/sound/demuxdecoder.h"
#include "platform/sound/mpegframewalker.h"
#include "platform/sound/packetdecoder.h"
#include "platform/sound/realtime.h"

namespace sound {

Decoder* Decoder::open(const std::string& path, const void* data, std::size_t size, const OpenOptions& options,
                       Error& err)
{
    forbidOnAudioThread("opening a file");
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_FATAL); });
    if (Decoder* d = openMpeg(path, data, size, options, err))
        return d;
    if (err != Error::Ok)
        return nullptr;
    if (Decoder* d = openByContainer(path, data, size, options, err))
        return d;
    if (err != Error::Ok)
        return nullptr;
    return openWhole(path, data, size, options, err);
}

namespace {

// A file's bytes for the readers that walk it at open: the memory image, or the file mapped
// for the walk and unmapped after it.
class FileImage {
public:
    FileImage(const std::string& path, const void* data, std::size_t size)
    {
        if (data) {
            data_ = static_cast<const std::uint8_t*>(data);
            size_ = size;
            return;
        }
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0)
            return;  // the whole-file path reports why
        void* map = ::mmap(nullptr, std::size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd_, 0);
        if (map == MAP_FAILED)
            return;
        ::madvise(map, std::size_t(st.st_size), MADV_SEQUENTIAL);
        map_ = map;
        data_ = static_cast<const std::uint8_t*>(map);
        size_ = std::size_t(st.st_size);
    }
    ~FileImage()
    {
        unmap();
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileImage(const FileImage&) = delete;
    FileImage& operator=(const FileImage&) = delete;

    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    // Ends the walk over a mapped file; a memory image stays readable.
    void unmap()
    {
        if (!map_)
            return;
        ::munmap(map_, size_);
        map_ = nullptr;
        data_ = nullptr;
    }
    // The packets' source from here on: the open file, or a copy of the memory image.
    std::shared_ptr<PacketSource> source()
    {
        auto src = std::make_shared<PacketSource>();
        if (fd_ >= 0) {
            src->fd = fd_;
            fd_ = -1;
        } else if (data_) {
            src->image.assign(data_, data_ + size_);
        }
        return src;
    }

private:
    int fd_ = -1;
    void* map_ = nullptr;
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace

// nullptr with err Ok: not a file for the frame walk, open it whole.
Decoder* Decoder::openMpeg(const std::string& path, const void* data, std::size_t size, const OpenOptions& options,
                           Error& err)
{
    err = Error::Ok;
    auto index = std::make_shared<MpegIndex>();
    FileImage image(path, data, size);
    if (!image.data() || !walkMpegFrames(image.data(), image.size(), *index))
        return nullptr;
    image.unmap();
    // only when FFmpeg itself would read the file as MPEG audio
    {
        Ffmpeg f;
        const int r = f.open(path, data, size);
        if (r == AVERROR(ENOMEM)) { err = Error::Memory; return nullptr; }
        if (r < 0 || std::strcmp(f.fmt->iformat->name, "mp3") != 0)
            return nullptr;
    }
    if (std::uint64_t(index->frames) > options.maxBytes / 4) {
        err = Error::TooLarge;
        return nullptr;
    }
    auto dec = std::make_unique<PacketDecoder>(index, image.source());
    if (!dec->init())
        return nullptr;
    if (index->partialTail && !index->packets.back().dropped) {
        // a last frame cut short gives a whole frame or nothing, as its decode says
        const std::size_t n = dec->samplesOf(index->packets.size() - 1);
        if (n == 0) {
            index->packets.back().dropped = true;
            index->layout();
        } else if (n != std::size_t(index->samplesPerFrame)) {
            return nullptr;
        }
        if (index->frames <= 0)
            return nullptr;
    }
    std::unique_ptr<Decoder> d(new Decoder(index->rate, options.flags | Decode));
    d->frames_ = index->frames;
    d->fileChannels = index->channels;
    d->codec = dec->name;
    if (options.sequential) {
        d->seq_ = std::move(dec);
        d->seqBlock_.assign(std::size_t(kMaxBlock) * 2, 0);
        return d.release();
    }
    if (!d->startBackground(std::move(dec), err))
        return nullptr;
    return d.release();
}

namespace {

bool isPcm(AVCodecID id)
{
    return id >= AV_CODEC_ID_PCM_S16LE && id < AV_CODEC_ID_ADPCM_IMA_QT && av_get_bits_per_sample(id) > 0;
}

// Frames a last frame cut short by the end of the file gives when decoded alone.
std::int64_t tailSamples(const AVCodecParameters* par, const std::uint8_t* data, std::size_t size)
{
    const AVCodec* c = avcodec_find_decoder(par->codec_id);
    Ffmpeg f;
    if (!c || !(f.ctx = avcodec_alloc_context3(c)) || avcodec_parameters_to_context(f.ctx, par) < 0)
        return -1;
    f.pkt = av_packet_alloc();
    f.frame = av_frame_alloc();
    if (!f.pkt || !f.frame || avcodec_open2(f.ctx, c, nullptr) < 0 || size > (std::size_t(1) << 26) ||
        av_new_packet(f.pkt, int(size)) < 0)
        return -1;
    std::memcpy(f.pkt->data, data, size);
    std::int64_t n = 0;
    if (avcodec_send_packet(f.ctx, f.pkt) >= 0)
        while (avcodec_receive_frame(f.ctx, f.frame) >= 0) {
            n += f.frame->nb_samples;
            av_frame_unref(f.frame);
        }
    return n;
}

}  // namespace

// Every other container the length readers know: the length from the container, the frames
// from a background decode (PCM copied block by block, the rest in order from the start).
// nullptr with err Ok: open it whole.
Decoder* Decoder::openByContainer(const std::string& path, const void* data, std::size_t size,
                                  const OpenOptions& options, Error& err)
{
    err = Error::Ok;
    FileImage image(path, data, size);
    ContainerLength cl;
    if (!image.data() || !readContainerLength(image.data(), image.size(), cl))
        return nullptr;
    // a memory image is read on after open: the demuxer reads a copy of it
    std::shared_ptr<const std::vector<std::uint8_t>> copy;
    if (data) {
        copy = std::make_shared<const std::vector<std::uint8_t>>(image.data(), image.data() + image.size());
        data = copy->data();
    }
    auto f = std::make_unique<Ffmpeg>();
    Error openErr = Error::Ok;
    const int idx = openStream(*f, path, data, size, openErr);
    if (idx < 0) {
        if (openErr == Error::Memory) err = openErr;
        return nullptr;
    }
    static const char* const kDemuxers[] = {"", "wav", "aiff", "flac", "ogg", "mov,", "aac", "asf"};
    const char* want = kDemuxers[int(cl.container)];
    if (std::strncmp(f->fmt->iformat->name, want, std::strlen(want)) != 0)
        return nullptr;
    const AVStream* st = f->fmt->streams[idx];
    const AVCodecParameters* par = st->codecpar;
    const std::uint64_t maxFrames = options.maxBytes / 4;

    if (cl.container == Container::Wav || cl.container == Container::Aiff) {
        // PCM is copied and converted block by block, in any order
        const int bits = av_get_bits_per_sample(par->codec_id);
        const int channels = par->ch_layout.nb_channels;
        const std::int64_t align = std::int64_t(bits) * channels / 8;
        if (!isPcm(par->codec_id) || channels <= 0 || par->sample_rate <= 0 || bits % 8 != 0 ||
            par->block_align != align)
            return nullptr;
        // the demuxer's first packet starts where the reader found the data
        if (av_read_frame(f->fmt, f->pkt) < 0)
            return nullptr;
        const std::int64_t firstAt = f->pkt->pos;
        av_packet_unref(f->pkt);
        if (firstAt != cl.dataOffset)
            return nullptr;
        const std::int64_t frames = (cl.dataEnd - cl.dataOffset) / align;
        if (frames <= 0) return nullptr;
        if (std::uint64_t(frames) > maxFrames) { err = Error::TooLarge; return nullptr; }
        auto index = std::make_shared<MpegIndex>();
        index->rate = par->sample_rate;
        index->channels = channels;
        index->frames = frames;
        constexpr std::int64_t kBlock = 4096;
        index->samplesPerFrame = int(kBlock);
        index->packets.reserve(std::size_t((frames + kBlock - 1) / kBlock));
        for (std::int64_t at = 0; at < frames; at += kBlock) {
            MpegPacket pk;
            pk.offset = cl.dataOffset + at * align;
            pk.outStart = at;
            pk.outLen = std::uint16_t(std::min(kBlock, frames - at));
            pk.size = std::int32_t(pk.outLen * align);
            index->packets.push_back(pk);
        }
        image.unmap();
        auto dec = std::make_unique<PacketDecoder>(index, image.source());
        if (!dec->init(par))
            return nullptr;
        std::unique_ptr<Decoder> d(new Decoder(par->sample_rate, options.flags | Decode));
        d->frames_ = frames;
        d->fileChannels = channels;
        d->codec = dec->name;
        if (options.sequential) {
            d->seq_ = std::move(dec);
            d->seqBlock_.assign(std::size_t(kMaxBlock) * 2, 0);
        } else if (!d->startBackground(std::move(dec), err)) {
            return nullptr;
        }
        return d.release();
    }

    const std::string codecName = f->ctx->codec->name ? f->ctx->codec->name : "";
    auto dec = std::make_unique<DemuxDecoder>(std::move(f), idx, data ? std::string() : path, copy);
    dec->oggFirstGranule = cl.oggFirstGranule;
    dec->origin = cl.container == Container::Flac ? cl.flacFirst : 0;
    if (cl.container == Container::Mp4) dec->shareDemuxer();
    if (!dec->start())
        return nullptr;
    const int rate = dec->rate();
    std::int64_t frames = -1;
    switch (cl.container) {
    case Container::Flac: {
        frames = cl.flacSamples - cl.flacFirst;
        if (cl.partialOffset >= 0) {
            const std::int64_t n = tailSamples(par, image.data() + cl.partialOffset,
                                                   image.size() - std::size_t(cl.partialOffset));
            if (n == cl.partialSamples) frames += n;
            else if (n != 0) return nullptr;
        }
        if (rate != par->sample_rate) return nullptr;
        break;
    }
    case Container::Ogg: {
        const AVRational tb = st->time_base;
        if (tb.num != 1 || tb.den != rate) return nullptr;
        frames = cl.oggEnd - dec->origin;
        break;
    }
    case Container::Mp4:
        for (const ContainerLength::Track& t : cl.tracks)
            if (std::int64_t(t.id) == st->id && (__int128(t.length) * rate) % t.timescale == 0)
                frames = std::int64_t(__int128(t.length) * rate / t.timescale);
        break;
    case Container::Adts:
        if (codecName != "aac") return nullptr;
        frames = cl.adtsFrames * dec->firstFrameSamples;
        if (cl.partialOffset >= 0) {
            const std::int64_t n = tailSamples(par, image.data() + cl.partialOffset,
                                               image.size() - std::size_t(cl.partialOffset));
            if (n == dec->firstFrameSamples) frames += n;
            else if (n != 0) return nullptr;
        }
        break;
    case Container::Asf:
        if (st->id != cl.wmaStream || rate != par->sample_rate) return nullptr;
        frames = cl.wmaFrames * cl.wmaFrameLength;
        break;
    default:
        break;
    }
    if (frames <= 0)
        return nullptr;
    if (std::uint64_t(frames) > maxFrames) { err = Error::TooLarge; return nullptr; }
    image.unmap();
    if (dec->timestampsPlaceFrames()) {
        // where the container seeks by sample counts, a seek goes there with the pre-roll
        // the codec needs: FLAC and ALAC frames stand alone, a Vorbis packet needs the one
        // before; AAC (the low-complexity profile, no band replication) and Opus converge
        // there but keep some state from the start
        const bool flac = cl.container == Container::Flac && codecName == "flac";
        const bool vorbis = cl.container == Container::Ogg && codecName == "vorbis";
        const bool alac = cl.container == Container::Mp4 && codecName == "alac";
        const bool aac = cl.container == Container::Mp4 && codecName == "aac" && par->profile == FF_PROFILE_AAC_LOW;
        const bool opus = cl.container == Container::Ogg && codecName == "opus";
        const std::int64_t frameSize = std::max<std::int64_t>({par->frame_size, dec->firstFrameSamples, 4096});
        const std::int64_t preroll = std::max(par->seek_preroll, 0) + 3 * frameSize;
        if (flac || vorbis || alac) dec->allowRestart(Restart::Exact, preroll);
        else if (aac || opus) dec->allowRestart(Restart::StandIn, preroll);
    }
    std::unique_ptr<Decoder> d(new Decoder(rate, options.flags | Decode));
    d->frames_ = frames;
    d->fileChannels = dec->channels();
    d->codec = codecName;
    if (!d->startBackground(std::move(dec), err))
        return nullptr;
    return d.release();
}

}  // namespace sound
