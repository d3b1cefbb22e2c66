/*
 * Plays through a PortAudio output stream on the catalog entry's device, with the audio supplied
 * by render() from PortAudio's callback. open() probes the PCM through ALSA, takes the catalog's
 * stream claim, opens the stream and starts it; close() gives the claim back. stopping_ marks a
 * stop that was asked for, so finished() sets ended_ only when the stream ended unasked, and
 * lost() reports that.
 */
#include "platform/sound/alsaoutput.h"
#include "platform/sys/threadrules.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <alsa/asoundlib.h>

namespace sound {

namespace {

// PortAudio asserts, and so aborts the process, on some PCMs that fail to open; it only
// gets the ones that opened a moment ago.
bool pcmOpens(const std::string& deviceName)
{
    // The probe opens nonblocking, so a busy device fails at once instead of waiting.
    snd_pcm_t* pcm = nullptr;
    const std::string name = DeviceCatalog::alsaPcmName(deviceName);
    if (snd_pcm_open(&pcm, name.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) != 0) return false;
    snd_pcm_close(pcm);
    return true;
}

}  // namespace

Error AlsaOutput::open(int rate, int periodMs, int bufferMs)
{
    if (stream_) return Error::Ok;
    if (!pcmOpens(entry_.name)) return Error::Device;
    // Every failure after this point releases the claim again, as close() does.
    if (!DeviceCatalog::instance().acquireStream(entry_)) return Error::Device;

    PaStreamParameters out{};
    out.device = entry_.portAudioIndex;
    channels_ = std::clamp(entry_.outputChannels, 1, kMaxChannels);
    out.channelCount = channels_;
    out.sampleFormat = paFloat32;
    // Milliseconds to seconds, with at least 1 ms.
    out.suggestedLatency = std::max(bufferMs, 1) / 1000.0;
    rate_ = rate > 0 ? rate : 44100;
    // Frames per callback: 10 ms at 48000 Hz gives 480, and never fewer than 16.
    const auto perBuffer = (unsigned long)std::max(16L, std::lround(periodMs * rate_ / 1000.0));
    stopping_ = false;
    ended_ = false;
    // Priming through the callback fills PortAudio's first buffers with rendered audio rather than
    // silence.
    if (Pa_OpenStream(&stream_, nullptr, &out, rate_, perBuffer, paDitherOff | paPrimeOutputBuffersUsingStreamCallback,
                      &AlsaOutput::callback, this) != paNoError) {
        stream_ = nullptr;
        DeviceCatalog::instance().releaseStream();
        return Error::Device;
    }
    Pa_SetStreamFinishedCallback(stream_, &AlsaOutput::finished);
    if (const PaStreamInfo* info = Pa_GetStreamInfo(stream_)) latency_ = info->outputLatency;
    period_ = int(perBuffer);
    return start();
}

Error AlsaOutput::start()
{
    if (!stream_) return Error::Init;
    // A lost stream is not restarted here; the caller has to close it and open it again.
    if (lost()) return Error::Device;
    if (started_) return Error::Ok;
    stopping_ = false;
    ended_ = false;
    // Paired with endCallbacks on each path that ends the callbacks: a failed start, stop() and
    // close().
    beginCallbacks();
    // PortAudio's callback thread, started here, takes this name
    const threads::ScopedName callbackThread("alsa-output");
    if (Pa_StartStream(stream_) != paNoError) {
        endCallbacks();
        return Error::Device;
    }
    started_ = true;
    return Error::Ok;
}

Error AlsaOutput::stop()
{
    if (!stream_) return Error::Init;
    if (!started_) return Error::Ok;
    // Set before Pa_StopStream, so the finished callback that the stop triggers does not count as
    // an unasked end.
    stopping_ = true;
    PaError e = Pa_StopStream(stream_);
    started_ = false;
    endCallbacks();
    return e == paNoError ? Error::Ok : Error::Device;
}

void AlsaOutput::close()
{
    if (!stream_) return;
    stopping_ = true;
    // Aborting drops the queued buffers instead of playing them out.
    if (started_) Pa_AbortStream(stream_);
    started_ = false;
    Pa_CloseStream(stream_);
    endCallbacks();
    stream_ = nullptr;
    DeviceCatalog::instance().releaseStream();
}

bool AlsaOutput::lost() const
{
    if (!stream_ || !started_) return false;
    // Lost when the stream ended without being asked to, or when PortAudio reports it inactive or
    // returns an error.
    return ended_.load() || Pa_IsStreamActive(stream_) != 1;
}

int AlsaOutput::callback(const void*, void* out, unsigned long frames, const PaStreamCallbackTimeInfo*,
                         PaStreamCallbackFlags, void* self)
{
    static_cast<AlsaOutput*>(self)->render(static_cast<float*>(out), int(frames));
    // The callback always continues, so an ended stream can only come from PortAudio ending it.
    return paContinue;
}

void AlsaOutput::finished(void* self)
{
    auto d = static_cast<AlsaOutput*>(self);
    if (!d->stopping_.load()) d->ended_ = true;
}

}  // namespace sound
