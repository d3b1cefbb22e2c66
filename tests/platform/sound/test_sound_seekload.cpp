// A seek right after a long file loads, read the way a device reads it: the stream stays at
// its target, silent, until the frames there are decoded, and then sounds from the target;
// where the container seeks exactly that silence is short; once the background decode is
// done, every frame equals the whole-file decode's. The reverse and tempo streams over a
// decoder that waits keep their position too.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <limits>
#include <random>
#include <thread>

#include <time.h>

#include "platform/sound/decoder.h"
#include "platform/sound/realtime.h"
#include "tests/platform/sound/soundfixtures.h"
#include "tests/support/stallgauge.h"

using namespace soundtest;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRate = 44100;
constexpr int kPeriod = 256;                        // frames a device pulls at a time
constexpr std::int64_t kShortSilence = kRate / 20;  // 50 ms

// A sanitized build runs the decoders several times slower by design: there the silence is
// measured, not judged.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kTimed = false;
#else
constexpr bool kTimed = true;
#endif

// Two tones, one a side, under a slow tremolo: cheap to encode, never silent for long, and no
// two frames near each other alike.
QString tones(int seconds)
{
    return QString("sine=f=440:r=%1:d=%2[a];sine=f=661:r=%1:d=%2[b];[a][b]amerge,tremolo=f=0.7:d=0.4,volume=0.3[out0]")
        .arg(kRate)
        .arg(seconds);
}

std::string encode(const QTemporaryDir& dir, const QString& name, int seconds, const QStringList& codecArgs)
{
    const QString path = dir.filePath(name);
    QStringList args{"-v", "error", "-y", "-f", "lavfi", "-i", tones(seconds)};
    args << codecArgs << path;
    // a long file on a busy machine takes a while
    if (testsupport::runTool("ffmpeg", args, nullptr, 600000) != 0) return {};
    return path.toStdString();
}

// The whole-file decode, read into storage of its exact size.
std::vector<std::int16_t> reference(const std::string& path)
{
    sound::Error err = sound::Error::Ok;
    std::unique_ptr<sound::Decoder> d(sound::Decoder::openWhole(path, nullptr, 0, sound::OpenOptions{}, err));
    if (!d) return {};
    std::vector<std::int16_t> out(std::size_t(d->lengthFrames()) * 2);
    std::vector<float> buf(std::size_t(sound::Stream::kMaxBlock) * 2);
    std::size_t at = 0;
    for (;;) {
        const int got = d->read(buf.data(), sound::Stream::kMaxBlock);
        if (got <= 0) break;
        for (int i = 0; i < got * 2 && at < out.size(); ++i)
            out[at++] = std::int16_t(std::lround(std::clamp(buf[std::size_t(i)] * 32768.0f, -32768.0f, 32767.0f)));
    }
    out.resize(at);
    return out;
}

bool silent(const std::int16_t* f) { return f[0] == 0 && f[1] == 0; }

// Whether two frames differ by at most `tolerance` on each side.
bool near(const std::int16_t* a, const std::int16_t* b, int tolerance)
{
    return std::abs(a[0] - b[0]) <= tolerance && std::abs(a[1] - b[1]) <= tolerance;
}

// What a device saw of a stream from a seek on.
struct Heard {
    std::int64_t silence = -1;          // frames before the first that sounds; -1: none did
    std::int64_t offset = 0;            // the first sound is the reference's frame target + offset
    bool found = false;                 // ... and it is one at all
    std::int64_t wrongWhileSilent = 0;  // silent blocks whose position was not the target
    std::int64_t laterGaps = 0;         // silent frames after the first sound where the file sounds
    std::int64_t mismatches = 0;        // frames after the first sound the reference does not have there
    int maxDiff = 0;                    // the largest difference from the reference among the others
    double stallMs = 0;                 // the gauge's worst while the stream was silent
    double stallAllMs = 0;              // ... and while it was pulled at all
    double waitMs = 0;                  // wall time from the seek to the first sound
    double queuedMs = 0;                // the process's threads' run-queue wait meanwhile
};

// Pulls `stream` as a device does, kPeriod frames at a time at the rate's pace, from a seek
// to `target` made just before, until `after` frames have sounded (or `limit` frames).
// `dir` -1: the stream plays backward. A frame heard is the reference's within `tolerance`.
Heard listen(sound::Handle stream, const std::vector<std::int16_t>& ref, std::int64_t target, int dir,
             std::int64_t after, std::int64_t limit, StallGauge& gauge, int tolerance = 0)
{
    Heard h;
    std::vector<std::int16_t> block(std::size_t(kPeriod) * 2);
    std::vector<std::int16_t> heard;
    heard.reserve(std::size_t(after + kPeriod) * 2);  // what is heard is kept without allocating on the audio thread
    const auto start = Clock::now();
    auto next = start;
    const auto period = std::chrono::nanoseconds(std::int64_t(kPeriod) * 1000000000 / kRate);
    gauge.reset();
    sound::renderingInRealTime = true;
    std::int64_t pulled = 0;
    while (pulled < limit) {
        const std::int64_t posBefore = sound::getPosition(stream);
        const int got = sound::getData(stream, block.data(), kPeriod * 4);
        if (got != kPeriod * 4) break;
        pulled += kPeriod;
        if (h.silence < 0) {
            int first = 0;
            while (first < kPeriod && silent(&block[std::size_t(first) * 2])) ++first;
            if (first == kPeriod) {
                h.wrongWhileSilent += posBefore != target * 4 || sound::getPosition(stream) != target * 4;
            } else {
                h.silence = pulled - kPeriod + first;
                h.waitMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                h.stallMs = gauge.worstMs();
                sound::renderingInRealTime = false;  // the kernel's figures are read from files
                h.queuedMs = gauge.queuedMs();
                sound::renderingInRealTime = true;
                heard.insert(heard.end(), block.begin() + first * 2, block.end());
            }
        } else {
            heard.insert(heard.end(), block.begin(), block.end());
        }
        if (h.silence >= 0 && std::int64_t(heard.size() / 2) >= after) break;
        next += period;
        const auto now = Clock::now();
        if (next < now) next = now;  // a device that was held up does not catch up
        std::this_thread::sleep_until(next);
    }
    sound::renderingInRealTime = false;
    h.stallAllMs = gauge.worstMs();
    if (h.silence < 0) return h;
    // the frame the first sound is: the run of 256 frames within a period of the target
    // that matches best (the tones come back almost alike every few hundred frames)
    auto frameAt = [&](std::int64_t k) -> const std::int16_t* {
        const std::int64_t f = dir > 0 ? target + k : target - 1 - k;
        return f >= 0 && f < std::int64_t(ref.size() / 2) ? &ref[std::size_t(f) * 2] : nullptr;
    };
    int best = std::numeric_limits<int>::max();
    for (std::int64_t off = -kPeriod; off <= kPeriod; ++off) {
        int worst = 0;
        for (std::int64_t i = 0; i < 256 && worst < best && i * 2 < std::int64_t(heard.size()); ++i) {
            const std::int16_t* r = frameAt(off + i);
            const std::int16_t* f = &heard[std::size_t(i) * 2];
            worst =
                r ? std::max({worst, std::abs(r[0] - f[0]), std::abs(r[1] - f[1])}) : std::numeric_limits<int>::max();
        }
        if (worst < best) {
            best = worst;
            h.offset = off;
        }
    }
    h.found = best <= tolerance;
    if (!h.found) return h;
    // from there on the frames come in order; a frame of silence the file does not have is a
    // wait, any other difference is a fault
    std::int64_t k = h.offset;
    for (std::size_t i = 0; i + 1 < heard.size(); i += 2) {
        const std::int16_t* r = frameAt(k);
        if (!r) break;
        if (near(r, &heard[i], tolerance)) {
            h.maxDiff = std::max({h.maxDiff, std::abs(r[0] - heard[i]), std::abs(r[1] - heard[i + 1])});
            ++k;
        } else if (silent(&heard[i])) {
            ++h.laterGaps;
        } else {
            ++h.mismatches;
            ++k;
        }
    }
    return h;
}

// Frames of stream h that differ from the reference, read by a reader that waits for the
// background decode, from the start to the end.
std::int64_t differencesFromStart(sound::Handle h, const std::vector<std::int16_t>& ref)
{
    if (!sound::setPosition(h, 0)) return -1;
    std::vector<std::int16_t> buf(std::size_t(1) << 19);
    std::size_t at = 0;
    std::int64_t bad = 0;
    for (;;) {
        const int got = sound::getData(h, buf.data(), int(buf.size() * 2));
        if (got <= 0) break;
        const std::size_t n = std::size_t(got) / 2;
        if (at + n > ref.size()) return -1;
        for (std::size_t i = 0; i < n; i += 2) bad += buf[i] != ref[at + i] || buf[i + 1] != ref[at + i + 1];
        at += n;
    }
    return at == ref.size() ? bad : -1;
}

struct SeekCase {
    const char* name;
    const char* ext;
    QStringList args;
    int minutes;
    bool exactContainer;  // the container tells where each packet's frames belong
    // What a frame heard before the in-order decode got there may differ from the whole-file
    // decode's: AAC substitutes noise drawn from one random sequence since the file's start,
    // which a decode started mid-file cannot draw alike.
    int tolerance = 0;
};

const std::vector<SeekCase>& seekCases()
{
    static const std::vector<SeekCase> cases{
        {"flac15", "flac", {"-c:a", "flac"}, 15, true}, {"ogg15", "ogg", {"-c:a", "libvorbis"}, 15, true},
        {"m4a15", "m4a", {"-c:a", "aac"}, 15, true, 4}, {"wma15", "wma", {"-c:a", "wmav2"}, 15, false},
        {"flac60", "flac", {"-c:a", "flac"}, 60, true},
    };
    return cases;
}

void PrintTo(const SeekCase& c, std::ostream* os) { *os << c.name; }

class SeekAfterLoad : public ::testing::TestWithParam<SeekCase> {};

TEST_P(SeekAfterLoad, SoundsFromTheTargetSoonAndFillsInExactly)
{
    const SeekCase& c = GetParam();
    QTemporaryDir dir;
    const std::string path = encode(dir, QString("long.") + c.ext, c.minutes * 60, c.args);
    ASSERT_FALSE(path.empty());
    const std::vector<std::int16_t> ref = reference(path);
    ASSERT_FALSE(ref.empty());
    const std::int64_t frames = std::int64_t(ref.size() / 2);
    StallGauge gauge;

    for (const std::int64_t target : {frames * 2 / 3, frames - 10 * kRate}) {
        SCOPED_TRACE(testing::Message() << c.name << ", seek to frame " << target);
        // a silence that is too long, or a wait after the first sound, is judged only where
        // the machine held up no thread for more than 10 ms meanwhile, and this process's
        // threads waited less than 10 ms on a run queue before the first sound
        Heard heard;
        sound::Handle h = 0;
        int judged = 0, tries = 0;
        std::string figures;
        for (; tries < 6 && judged == 0; ++tries) {
            if (h) sound::freeStream(h);
            h = sound::openFile(path);
            ASSERT_NE(h, 0u);
            ASSERT_EQ(sound::getLength(h), frames * 4);
            ASSERT_TRUE(sound::setPosition(h, target * 4));
            heard = listen(h, ref, target, 1, kRate / 2, std::int64_t(kRate) * 60, gauge, c.tolerance);
            char line[256];
            std::snprintf(line, sizeof line,
                          " [silence %.1f ms, wait %.1f ms, stall %.1f ms, run queue %.1f ms; later gaps %lld frames, "
                          "stall %.1f ms]",
                          double(heard.silence) * 1000.0 / kRate, heard.waitMs, heard.stallMs, heard.queuedMs,
                          static_cast<long long>(heard.laterGaps), heard.stallAllMs);
            figures += line;
            if (!kTimed || !c.exactContainer ||
                ((heard.silence <= kShortSilence || (heard.stallMs < 10.0 && heard.queuedMs < 10.0)) &&
                 (heard.laterGaps == 0 || heard.stallAllMs < 10.0)))
                ++judged;
        }
        std::printf("%s target %lld:%s\n", c.name, static_cast<long long>(target), figures.c_str());
        RecordProperty(std::string("silence_ms_at_") + std::to_string(target), figures);
        ASSERT_GE(heard.silence, 0) << "no sound within a minute";
        EXPECT_TRUE(heard.found) << "the first sound is no frame within a period of the target";
        EXPECT_LE(std::abs(heard.offset), kPeriod);
        EXPECT_EQ(heard.wrongWhileSilent, 0) << "while silent the stream stays at its target";
        EXPECT_EQ(heard.mismatches, 0) << "after the first sound every frame is the file's, in order";
        if (c.exactContainer && kTimed) {
            if (judged == 0) GTEST_SKIP() << "the machine held threads up for more than 10 ms in every try:" << figures;
            EXPECT_LE(heard.silence, kShortSilence) << figures;
            EXPECT_EQ(heard.laterGaps, 0) << "once sounding, the decode keeps ahead";
        }
        EXPECT_EQ(differencesFromStart(h, ref), 0) << "the whole file, once decoded, is the whole-file decode";
        EXPECT_TRUE(sound::freeStream(h));
    }
}

INSTANTIATE_TEST_SUITE_P(Files, SeekAfterLoad, ::testing::ValuesIn(seekCases()),
                         [](const ::testing::TestParamInfo<SeekCase>& i) { return std::string(i.param.name); });

// A seek to the last frames of a decoded chunk whose next chunk is not decoded yet, as a
// busy machine leaves it: the first sound waits for the stretch ahead, as after any wait, and
// is not cut short by silence a few frames in.
TEST(SeekAfterLoadEdge, TheFirstSoundAtAChunksEndIsNotCutShortByTheNextChunk)
{
    constexpr std::int64_t kChunk = 16384;  // frames the background decodes at a time
    QTemporaryDir dir;
    const std::string path = encode(dir, "edge.ogg", 180, {"-c:a", "libvorbis"});
    ASSERT_FALSE(path.empty());
    const std::vector<std::int16_t> ref = reference(path);
    ASSERT_FALSE(ref.empty());
    const std::int64_t frames = std::int64_t(ref.size() / 2);
    StallGauge gauge;
    std::vector<std::int16_t> block(std::size_t(kPeriod) * 2);
    // whether the decode of chunk c + 1 is stopped in time is a race each round may lose
    for (const std::int64_t c : {2, 5, 9, 14, 20, 27, 35, 44}) {
        SCOPED_TRACE(testing::Message() << "the end of chunk " << c);
        sound::Handle h = sound::openFile(path);
        ASSERT_NE(h, 0u);
        // chunk c decoded (a reader that may wait waits for it), then the decode sent to the
        // file's end before it gets far into chunk c + 1: that one waits until it wraps round
        ASSERT_TRUE(sound::setPosition(h, c * kChunk * 4));
        ASSERT_EQ(sound::getData(h, block.data(), kPeriod * 4), kPeriod * 4);
        ASSERT_TRUE(sound::setPosition(h, (frames - kPeriod) * 4));
        const std::int64_t target = (c + 1) * kChunk - 160;
        ASSERT_TRUE(sound::setPosition(h, target * 4));
        const Heard heard = listen(h, ref, target, 1, kRate / 4, std::int64_t(kRate) * 60, gauge);
        ASSERT_GE(heard.silence, 0) << "no sound within a minute";
        EXPECT_TRUE(heard.found) << "the first sound is the target's, whole";
        EXPECT_EQ(heard.offset, 0);
        EXPECT_EQ(heard.wrongWhileSilent, 0);
        EXPECT_EQ(heard.mismatches, 0);
        EXPECT_TRUE(sound::freeStream(h));
    }
}

// Every way a decoder fills a file: seeks here and there right after the load, each heard
// from its target exactly, and the file once decoded is the whole-file decode.
struct CodecCase {
    const char* name;
    const char* file;
    QStringList args;
    int tolerance;  // stand-ins (AAC, Opus) may differ from the in-order decode by this much
};

void PrintTo(const CodecCase& c, std::ostream* os) { *os << c.name; }

class SeekAfterLoadCodecs : public ::testing::TestWithParam<CodecCase> {};

TEST_P(SeekAfterLoadCodecs, SeeksHereAndThereSoundFromTheirTargets)
{
    const CodecCase& c = GetParam();
    QTemporaryDir dir;
    const std::string path = encode(dir, c.file, 180, c.args);
    ASSERT_FALSE(path.empty());
    const std::vector<std::int16_t> ref = reference(path);
    ASSERT_FALSE(ref.empty());
    const std::int64_t frames = std::int64_t(ref.size() / 2);
    StallGauge gauge;
    sound::Handle h = sound::openFile(path);
    ASSERT_NE(h, 0u);
    std::mt19937 rng(11);
    for (int i = 0; i < 8; ++i) {
        const std::int64_t target = std::uniform_int_distribution<std::int64_t>(0, frames - 3 * kRate)(rng);
        SCOPED_TRACE(testing::Message() << c.name << ", seek " << i << " to frame " << target);
        ASSERT_TRUE(sound::setPosition(h, target * 4));
        const Heard heard = listen(h, ref, target, 1, 2048, std::int64_t(kRate) * 60, gauge, c.tolerance);
        ASSERT_GE(heard.silence, 0) << "no sound within a minute";
        EXPECT_TRUE(heard.found) << "the first sound is no frame within a period of the target";
        EXPECT_LE(std::abs(heard.offset), 1) << "it is the target (or the next, the target being silent)";
        EXPECT_EQ(heard.wrongWhileSilent, 0);
        EXPECT_EQ(heard.mismatches, 0);
        if (c.tolerance > 0) RecordProperty("largest_difference_seek_" + std::to_string(i), heard.maxDiff);
        std::printf("%s seek %d: silence %.1f ms, largest difference %d\n", c.name, i,
                    double(heard.silence) * 1000.0 / kRate, heard.maxDiff);
    }
    EXPECT_EQ(differencesFromStart(h, ref), 0);
    EXPECT_TRUE(sound::freeStream(h));
}

INSTANTIATE_TEST_SUITE_P(Codecs, SeekAfterLoadCodecs,
                         ::testing::Values(CodecCase{"flac", "c.flac", {"-c:a", "flac"}, 0},
                                           CodecCase{"vorbis", "c.ogg", {"-c:a", "libvorbis"}, 0},
                                           CodecCase{"opus", "c.opus", {"-c:a", "libopus", "-b:a", "128k"}, 4},
                                           CodecCase{"aac", "c.m4a", {"-c:a", "aac"}, 4},
                                           CodecCase{"alac", "c.m4a", {"-c:a", "alac"}, 0},
                                           CodecCase{"mp3", "c.mp3", {"-c:a", "libmp3lame", "-b:a", "192k"}, 0},
                                           CodecCase{"pcm", "c.wav", {"-c:a", "pcm_s16le"}, 0},
                                           CodecCase{"wma", "c.wma", {"-c:a", "wmav2"}, 0}),
                         [](const ::testing::TestParamInfo<CodecCase>& i) { return std::string(i.param.name); });

// A file decoded in order from its start (WMA) keeps a reader waiting for a while: the
// reverse stream over it, backward, and a tempo stream over that, stay at their target
// meanwhile and go on from there.
TEST(SeekAfterLoadChain, ReverseAndTempoStreamsWaitAtTheTarget)
{
    QTemporaryDir dir;
    const std::string path = encode(dir, "chain.wma", 300, {"-c:a", "wmav2"});
    ASSERT_FALSE(path.empty());
    const std::vector<std::int16_t> ref = reference(path);
    ASSERT_FALSE(ref.empty());
    const std::int64_t frames = std::int64_t(ref.size() / 2);
    const std::int64_t target = frames - 10 * kRate;
    StallGauge gauge;
    {
        SCOPED_TRACE("backward");
        sound::Handle h = sound::openFile(path);
        ASSERT_NE(h, 0u);
        sound::Handle rev = sound::createReverse(h);
        ASSERT_NE(rev, 0u);
        ASSERT_TRUE(sound::setAttribute(rev, sound::Attribute::Direction, -1));
        ASSERT_TRUE(sound::setPosition(rev, target * 4));
        const Heard heard = listen(rev, ref, target, -1, kRate / 4, std::int64_t(kRate) * 60, gauge);
        ASSERT_GE(heard.silence, 0);
        EXPECT_GT(heard.silence, kPeriod) << "a file decoded in order keeps the reader waiting";
        EXPECT_EQ(heard.wrongWhileSilent, 0);
        EXPECT_TRUE(heard.found);
        EXPECT_EQ(heard.offset, 0) << "backward from the target exactly";
        EXPECT_EQ(heard.mismatches, 0);
        EXPECT_TRUE(sound::freeStream(rev));
    }
    {
        SCOPED_TRACE("tempo");
        sound::Handle h = sound::openFile(path);
        ASSERT_NE(h, 0u);
        sound::Handle rev = sound::createReverse(h);
        ASSERT_NE(rev, 0u);
        sound::Handle tempo = sound::createTempo(rev);
        ASSERT_NE(tempo, 0u);
        ASSERT_TRUE(sound::setPosition(tempo, target * 4));
        std::vector<std::int16_t> block(std::size_t(kPeriod) * 2);
        // the tones never fall silent: a silent block after the first sound is the decoder
        // falling behind the reader again (a busy machine), a wait like the first
        std::int64_t silentBlocks = 0, moved = 0, out = 0, waitsAgain = 0;
        bool waiting = true;
        sound::renderingInRealTime = true;
        for (int i = 0; i < 60 * kRate / kPeriod && out < kRate; ++i) {
            ASSERT_EQ(sound::getData(tempo, block.data(), kPeriod * 4), kPeriod * 4);
            const bool quiet = std::all_of(block.begin(), block.end(), [](std::int16_t v) { return v == 0; });
            if (out == 0 && quiet) {
                ++silentBlocks;
                moved += sound::getPosition(tempo) != target * 4 || sound::getPosition(h) != target * 4;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            } else if (quiet) {
                waitsAgain += !waiting;
                waiting = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            } else {
                waiting = false;
                out += kPeriod;
            }
        }
        sound::renderingInRealTime = false;
        EXPECT_GT(silentBlocks, 1) << "a file decoded in order keeps the reader waiting";
        EXPECT_EQ(moved, 0) << "the tempo stream and its decoder stay at the target while they wait";
        // the frame heard is the one delivered: the position has moved by what sounded, not by
        // the waits; the block where sound stops or starts again sounds in part only
        const std::int64_t pos = sound::getPosition(tempo) / 4;
        EXPECT_GE(pos, target + out - (2 + 2 * waitsAgain) * kPeriod) << "waits after the first sound: " << waitsAgain;
        EXPECT_LE(pos, target + out + 2 * kPeriod) << "waits after the first sound: " << waitsAgain;
        EXPECT_TRUE(sound::freeStream(tempo));
    }
}

}  // namespace
