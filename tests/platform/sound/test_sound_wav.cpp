/*
 * Tests `WavWriter`, which is driven by `open`, any number of `write` calls of interleaved 16-bit
 * stereo frames, then `close`. Each `Result` code is checked. Files are then judged three ways: by
 * the fields of the 44-byte header read at fixed offsets, by the data bytes against the same
 * `ramp` that was written, and by the sample count the external `soxi` tool reports. Crashes and
 * full disks are staged in forked children using `abort` or `RLIMIT_FSIZE`, so the parent can
 * inspect whatever those children left on disk.
 */
#include "platform/sound/wavwriter.h"

#include <gtest/gtest.h>

#include "tests/support/toolprocess.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using sound::WavWriter;

namespace {

// `ok` becomes true only when 44 bytes were read and the four tags sit where a canonical 44-byte
// header puts them. `fileSize` is the size of the whole file, not what the header claims.
struct Header {
    bool ok = false;
    uint32_t riffSize = 0, dataSize = 0, rate = 0, byteRate = 0;
    uint16_t format = 0, channels = 0, blockAlign = 0, bits = 0;
    qint64 fileSize = 0;
};

// `memcpy` avoids unaligned reads. The bytes are taken in host order, which matches the file's
// little-endian fields on a little-endian host.
uint32_t le32(const char* p) { uint32_t v; std::memcpy(&v, p, 4); return v; }
uint16_t le16(const char* p) { uint16_t v; std::memcpy(&v, p, 2); return v; }

Header readHeader(const QString& path)
{
    Header h;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return h;
    // `fileSize` is recorded even when fewer than 44 bytes come back, though `ok` then stays
    // false.
    QByteArray b = f.read(44);
    h.fileSize = f.size();
    // Tags are expected at offsets 0 (RIFF), 8 (WAVEfmt) and 36 (data). The fields read below lie
    // between offsets 4 and 40.
    if (b.size() < 44 || !b.startsWith("RIFF") || b.mid(8, 8) != "WAVEfmt " || b.mid(36, 4) != "data") return h;
    const char* p = b.constData();
    h.riffSize = le32(p + 4);
    h.format = le16(p + 20);
    h.channels = le16(p + 22);
    h.rate = le32(p + 24);
    h.byteRate = le32(p + 28);
    h.blockAlign = le16(p + 32);
    h.bits = le16(p + 34);
    h.dataSize = le32(p + 40);
    h.ok = true;
    return h;
}

// samples as another program reads them, or -1
qint64 soxSamples(const QString& path)
{
    QByteArray out;
    // Any non-zero status from the tool yields -1. The tests compare the result with frames
    // written, so the count is per channel.
    if (testsupport::runTool("soxi", {"-s", path}, &out, 20000) != 0) return -1;
    return out.trimmed().toLongLong();
}

// Builds `frames` stereo frames: the left sample is `(from + i) & 0x7FFF` and the right is its
// negation. Because of `from`, chunks written at offset `written` continue one ramp, so the file
// equals `ramp(total, 0)`. For example, frame 32768 wraps back to 0.
std::vector<int16_t> ramp(size_t frames, size_t from)
{
    std::vector<int16_t> v(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        v[2 * i] = int16_t((from + i) & 0x7FFF);
        v[2 * i + 1] = int16_t(-int((from + i) & 0x7FFF));
    }
    return v;
}

}  // namespace

TEST(WavWriter, WritesPcmStereo44100WithExactSizes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("take.wav");
    WavWriter w;
    ASSERT_EQ(w.open(path.toStdString()), WavWriter::Result::Ok);
    size_t written = 0;
    // Chunks of 1000, 1, 44100 and 777 frames, 45878 in total. The single-frame chunk checks that
    // tiny writes are not lost.
    for (size_t chunk : {1000u, 1u, 44100u, 777u}) {
        auto v = ramp(chunk, written);
        ASSERT_EQ(w.write(v.data(), chunk), WavWriter::Result::Ok);
        written += chunk;
    }
    EXPECT_EQ(w.close(), WavWriter::Result::Ok);

    Header h = readHeader(path);
    ASSERT_TRUE(h.ok);
    EXPECT_EQ(h.format, 1);
    EXPECT_EQ(h.channels, 2);
    EXPECT_EQ(h.rate, 44100u);
    // 44100 frames × 2 channels × 2 bytes = 176400 bytes per second; `blockAlign` 4 is one stereo
    // frame.
    EXPECT_EQ(h.byteRate, 176400u);
    EXPECT_EQ(h.blockAlign, 4);
    EXPECT_EQ(h.bits, 16);
    EXPECT_EQ(h.dataSize, written * 4);
    // The RIFF size counts everything after its own 8 bytes: 44 − 8 = 36 bytes of header plus the
    // data.
    EXPECT_EQ(h.riffSize, h.dataSize + 36);
    EXPECT_EQ(h.fileSize, 44 + qint64(written) * 4);
    EXPECT_EQ(soxSamples(path), qint64(written));

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    f.seek(44);
    QByteArray data = f.readAll();
    auto expect = ramp(written, 0);
    // `expect` holds int16 samples, so its byte count is `size() * 2`.
    ASSERT_EQ(size_t(data.size()), expect.size() * 2);
    EXPECT_EQ(std::memcmp(data.constData(), expect.data(), expect.size() * 2), 0);
}

TEST(WavWriter, EmptyRecordingIsAValidFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("empty.wav");
    WavWriter w;
    ASSERT_EQ(w.open(path.toStdString()), WavWriter::Result::Ok);
    EXPECT_EQ(w.close(), WavWriter::Result::Ok);
    Header h = readHeader(path);
    ASSERT_TRUE(h.ok);
    EXPECT_EQ(h.dataSize, 0u);
    EXPECT_EQ(h.riffSize, 36u);
    EXPECT_EQ(soxSamples(path), 0);
}

// The process dies in the middle of a recording: what is on disk is a readable file
// holding all but at most the last second.
TEST(WavWriter, CrashLosesAtMostTheLastSecond)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("crash.wav");
    // 441-frame chunks up to 110250 frames (2.5 s at 44100), which is exactly 250 writes.
    const size_t chunk = 441, total = 44100 * 5 / 2;
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        WavWriter w;
        if (w.open(path.toStdString()) != WavWriter::Result::Ok) _exit(3);
        for (size_t done = 0; done < total; done += chunk) {
            auto v = ramp(chunk, done);
            if (w.write(v.data(), chunk) != WavWriter::Result::Ok) _exit(4);
        }
        // Restores the default action, so `abort` ends the child by signal without any writer
        // cleanup running.
        signal(SIGABRT, SIG_DFL);
        abort();  // no close, no destructor
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // Exit codes 3 and 4 would mean `open` or `write` failed before the crash could be staged.
    ASSERT_TRUE(WIFSIGNALED(status)) << "child exit " << WEXITSTATUS(status);

    Header h = readHeader(path);
    ASSERT_TRUE(h.ok);
    EXPECT_EQ(h.riffSize, h.dataSize + 36);
    EXPECT_EQ(h.dataSize % 4, 0u);
    EXPECT_LE(h.dataSize, total * 4);
    // At least (110250 − 44100) × 4 = 264600 bytes, that is, all but one second of audio.
    EXPECT_GE(h.dataSize, (total - 44100) * 4);
    // The file may be longer than the header says, since bytes written after the header's last
    // update can already be on disk.
    EXPECT_GE(h.fileSize, 44 + qint64(h.dataSize));
    EXPECT_EQ(soxSamples(path), qint64(h.dataSize / 4));
}

struct BadPlace { const char* what; QString (*path)(const QTemporaryDir&); };

class WavWriterBadPlace : public ::testing::TestWithParam<BadPlace> {};

TEST_P(WavWriterBadPlace, FailsToOpenWithACode)
{
    QTemporaryDir dir;
    // A plain file named `afile`, so the "file as folder" case asks for a path beneath a regular
    // file.
    QFile blocker(dir.filePath("afile"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    WavWriter w;
    EXPECT_EQ(w.open(GetParam().path(dir).toStdString()), WavWriter::Result::CannotCreate);
    EXPECT_FALSE(w.isOpen());
    int16_t frame[2] = {1, 2};
    // After a failed `open`, `write` must refuse and `close` must repeat `CannotCreate`.
    EXPECT_NE(w.write(frame, 1), WavWriter::Result::Ok);
    EXPECT_EQ(w.close(), WavWriter::Result::CannotCreate);
}

INSTANTIATE_TEST_SUITE_P(Places, WavWriterBadPlace, ::testing::Values(
    BadPlace{"missing folder", [](const QTemporaryDir& d) { return d.filePath("no/such/folder/x.wav"); }},
    BadPlace{"file as folder", [](const QTemporaryDir& d) { return d.filePath("afile/x.wav"); }},
    BadPlace{"a folder", [](const QTemporaryDir& d) { return d.path(); }},
    BadPlace{"empty name", [](const QTemporaryDir&) { return QString(); }}),
    [](const auto& info) { std::string s = info.param.what; for (char& c : s) if (c == ' ') c = '_'; return s; });

TEST(WavWriter, FullDeviceIsAnErrorCode)
{
    // On Linux, writes to `/dev/full` fail with ENOSPC, so `open` fails while writing the header.
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    WavWriter w;
    EXPECT_EQ(w.open("/dev/full"), WavWriter::Result::DiskFull);
    EXPECT_FALSE(w.isOpen());
}

// The disk is full before the header goes in: DiskFull, and the file it began is gone.
TEST(WavWriter, AFullDiskAtTheStartLeavesNoFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("full.wav");
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // With SIGXFSZ ignored, writing past `RLIMIT_FSIZE` makes `write` fail instead of killing
        // the child.
        signal(SIGXFSZ, SIG_IGN);
        // 40 bytes is less than the 44-byte header.
        const rlim_t limit = 40;  // room for less than the header
        rlimit rl{limit, limit};
        if (setrlimit(RLIMIT_FSIZE, &rl) != 0) _exit(2);
        WavWriter w;
        if (w.open(path.toStdString()) != WavWriter::Result::DiskFull) _exit(3);
        // Exit status 0 means `DiskFull` was returned and the writer is left closed; 3 and 4 mark
        // the two failures.
        _exit(w.isOpen() ? 4 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The partly written header must have been removed, not left behind.
    EXPECT_FALSE(QFile::exists(path));
}

// A file that is there is replaced by the take.
TEST(WavWriter, AnExistingFileIsReplaced)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("old.wav");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 100000 old bytes: a final `fileSize` of 84 proves the file was truncated, not
        // overwritten in place.
        f.write(QByteArray(100000, 'x'));
    }
    WavWriter w;
    ASSERT_EQ(w.open(path.toStdString()), WavWriter::Result::Ok);
    auto v = ramp(10, 0);
    ASSERT_EQ(w.write(v.data(), 10), WavWriter::Result::Ok);
    ASSERT_EQ(w.close(), WavWriter::Result::Ok);
    const Header h = readHeader(path);
    ASSERT_TRUE(h.ok);
    EXPECT_EQ(h.dataSize, 40u);
    EXPECT_EQ(h.fileSize, 44 + 40);
}

// The disk fills up in the middle of a take: an error code, no crash, and the file
// keeps every whole frame that fitted, with a header that says so.
TEST(WavWriter, DiskFullingUpKeepsAReadableFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("full.wav");
    // This leaves 100002 bytes for data. Each 1000-frame write is 4000 bytes, so 25 writes fill
    // exactly 100000 and the 26th hits the limit with 2 spare bytes, less than a frame.
    const rlim_t limit = 44 + 100000 + 2;  // not a whole number of frames
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit rl{limit, limit};
        if (setrlimit(RLIMIT_FSIZE, &rl) != 0) _exit(2);
        WavWriter w;
        if (w.open(path.toStdString()) != WavWriter::Result::Ok) _exit(3);
        auto v = ramp(1000, 0);
        for (int i = 0; i < 100; ++i) {
            WavWriter::Result r = w.write(v.data(), 1000);
            if (r == WavWriter::Result::DiskFull) {
                // Once full, further writes and `close` must keep reporting `DiskFull`; codes 5
                // and 6 mark either failure.
                if (w.write(v.data(), 1) != WavWriter::Result::DiskFull) _exit(5);
                _exit(w.close() == WavWriter::Result::DiskFull ? 0 : 6);
            }
            if (r != WavWriter::Result::Ok) _exit(7);
        }
        // Reaching 100 writes means the limit was never hit.
        _exit(8);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    Header h = readHeader(path);
    ASSERT_TRUE(h.ok);
    EXPECT_EQ(h.dataSize % 4, 0u);
    // `fileSize` must equal exactly 44 plus `dataSize`, so no partial frame from the failed write
    // remains in the file.
    EXPECT_EQ(h.fileSize, 44 + qint64(h.dataSize));
    EXPECT_GT(h.dataSize, 99000u);
    EXPECT_LE(h.dataSize, 100000u);
    EXPECT_EQ(soxSamples(path), qint64(h.dataSize / 4));
}
