// An offline renderer flushes the WAV encoder between blocks instead of waiting for its writer:
// a take pulled far faster than real time, longer than the encoder's ring, loses nothing. A stop
// wakes the writer rather than waiting out its pause between writes.
#include "platform/sound/sound.h"
#include "platform/sound/wavencoder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "tests/support/toolprocess.h"

#include <QFile>
#include <QTemporaryDir>

#include <vector>

using namespace sound;

namespace {

class EncoderFlush : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        tone_ = dir_.filePath("tone.wav").toStdString();
        ASSERT_EQ(testsupport::runTool("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16",
                                            QString::fromStdString(tone_), "synth", "10", "sine", "300-3000", "vol", "0.5"}),
                  0);
        mixer_ = createMixer(44100, 2, Decode);
        Handle d = openFile(tone_);
        ASSERT_TRUE(mixer_ && d && mixerAdd(mixer_, d, NoRampIn));
    }
    void TearDown() override { freeAll(); }

    // the bytes after the 44-byte header
    QByteArray audioOnDisk(const QString& path) const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll().mid(44) : QByteArray();
    }

    QTemporaryDir dir_;
    std::string tone_;
    Handle mixer_ = 0;
};

}  // namespace

// Ten seconds pulled at once through a ring of four: with a flush every half second the file
// holds every byte, and after each flush it is on disk before the writer's turn comes.
TEST_F(EncoderFlush, KeepsUpWithARenderFasterThanRealTime)
{
    const QString out = dir_.filePath("take.wav");
    const Handle enc = encodeToWav(mixer_, out.toStdString());
    ASSERT_NE(enc, 0u);
    QByteArray pulled;
    std::vector<char> buf(22050 * 4);
    for (int got; (got = getData(mixer_, buf.data(), int(buf.size()))) > 0;) {
        pulled.append(buf.data(), got);
        ASSERT_TRUE(flushEncoder(enc));
        ASSERT_EQ(audioOnDisk(out).size(), pulled.size());
    }
    ASSERT_EQ(pulled.size(), 10 * 44100 * 4);
    ASSERT_TRUE(stopEncoder(enc));
    EXPECT_TRUE(audioOnDisk(out) == pulled);
}

TEST_F(EncoderFlush, OfNoEncoderIsAHandleError)
{
    const Handle enc = encodeToWav(mixer_, dir_.filePath("take.wav").toStdString());
    ASSERT_NE(enc, 0u);
    ASSERT_TRUE(stopEncoder(enc));
    for (Handle h : {Handle(0), enc, mixer_}) {
        EXPECT_FALSE(flushEncoder(h));
        EXPECT_EQ(lastError(), Error::Handle);
    }
}

// A writer that pauses an hour between writes: the stop still returns at once (well within the
// bound, which only keeps a failure from hanging the run), with every frame taken in the file.
TEST_F(EncoderFlush, AStopWakesTheWriterAndWritesWhatIsLeft)
{
    const QString out = dir_.filePath("take.wav");
    auto enc = std::make_shared<WavEncoder>(44100, std::chrono::hours(1));
    ASSERT_TRUE(enc->start(out.toStdString()));
    std::vector<float> frames(2 * 4410);
    for (size_t i = 0; i < frames.size(); ++i) frames[i] = float(int(i % 200) - 100) / 400.0f;
    enc->process(frames.data(), 4410, 44100);
    // the writer's first drain may or may not have taken these; its next is an hour away
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    enc->process(frames.data(), 4410, 44100);
    // stopped on a thread of its own, left behind when the stop hangs
    std::promise<bool> done;
    std::future<bool> stopped = done.get_future();
    std::thread([enc, done = std::move(done)]() mutable { done.set_value(enc->finish()); }).detach();
    ASSERT_EQ(stopped.wait_for(std::chrono::seconds(30)), std::future_status::ready)
        << "the stop waited for the writer's pause";
    EXPECT_TRUE(stopped.get());
    EXPECT_EQ(audioOnDisk(out).size(), 2 * 4410 * 4);
}
