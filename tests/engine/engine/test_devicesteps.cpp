// The engine's device steps on a JACK dummy server of the test's own: a rebuild keeps what the
// decks play where it was, to a period; the decks' controls work while the device worker works;
// rebuilds asked for while one waits give one output, for the last choice; a close waits for
// the step under way.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "tests/engine/engine/enginerig.h"
#include "tests/support/jackprobe.h"
#include "tests/support/jackserver.h"

using namespace enginerig;

namespace {

constexpr int kRate = 44100;
constexpr int64_t kClickEvery = kRate / 4;
constexpr size_t kCapture = size_t(kRate) * 4;

QCoreApplication& app()
{
    static int argc = 1;
    static char arg0[] = "devicesteps";
    static char* argv[] = {arg0, nullptr};
    static QCoreApplication* a = new QCoreApplication(argc, argv);
    return *a;
}

bool waitFor(const std::function<bool()>& done, int ms = 15000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Holds the device worker on a job of its own until release().
struct Gate {
    explicit Gate(audiobase& e)
    {
        e.deviceworker().post([this] {
            std::unique_lock<std::mutex> l(m);
            cv.wait(l, [this] { return open; });
        });
    }
    ~Gate() { release(); }
    void release()
    {
        std::lock_guard<std::mutex> l(m);
        open = true;
        cv.notify_all();
    }
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
};

// The frames where a port's clicks fall in `frames` frames of a capture.
std::vector<int64_t> clicks(const JackProbe& probe, int port, size_t frames)
{
    std::vector<int64_t> at;
    const std::vector<float>& c = probe.channel(port);
    for (size_t i = 0; i < frames && i < c.size(); ++i)
        if (std::fabs(c[i]) > 0.3f && (at.empty() || int64_t(i) - at.back() > kClickEvery / 2)) at.push_back(int64_t(i));
    return at;
}

// How far deck B's clicks (port 2) lie behind deck A's (port 0), in frames: for each click of
// B the one of A before it, the pairs a gap of the capture falls between left out (a period the
// capture or the server missed moves that pair alone), then the distance most pairs agree on.
// Both decks play the same clicks.
bool offset(JackProbe& probe, int64_t* out)
{
    const size_t frames = kCapture;
    probe.restart();
    if (!waitFor([&] { return probe.frames() >= frames; })) return false;
    const std::vector<int64_t> a = clicks(probe, 0, frames), b = clicks(probe, 2, frames);
    const std::vector<size_t> gaps = probe.gaps();
    std::map<int64_t, int> votes;
    int pairs = 0;
    for (int64_t x : b) {
        const auto after = std::upper_bound(a.begin(), a.end(), x);
        if (after == a.begin()) continue;
        const int64_t y = *std::prev(after);
        if (std::any_of(gaps.begin(), gaps.end(), [&](size_t g) { return int64_t(g) > y && int64_t(g) <= x; })) continue;
        ++votes[x - y];
        ++pairs;
    }
    if (pairs < 3) return false;
    *out = std::max_element(votes.begin(), votes.end(), [](auto& l, auto& r) { return l.second < r.second; })->first;
    return true;
}

// A JACK dummy server with one device of four ports ("devA", which records what it is sent)
// and an engine that plays to real devices, its JACK list read.
class DeviceSteps : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        ASSERT_TRUE(server_.startWhenFree());
        devA_ = JackProbe::open("devA", 4, kCapture);
        ASSERT_TRUE(devA_);
        rig_ = std::make_unique<Rig>(false);
        ASSERT_TRUE(listed(*rig_->engine, {"devA"}));
    }

    JackServer server_;
    std::unique_ptr<JackProbe> devA_;
    std::unique_ptr<Rig> rig_;
};

}  // namespace

// Both decks play the same clicks, deck B a moment after deck A, each on a pair of its own:
// after a rebuild (the output torn down and opened again, a new JACK client) deck B lies behind
// deck A as far as before, to one period of the server.
TEST_F(DeviceSteps, ARebuildKeepsTheOffsetBetweenTheDecksWithinOnePeriod)
{
    JackProbe& devA = *devA_;
    audiobase& e = *rig_->engine;
    Rig& rig = *rig_;
    useJack(e, 2, "devA", "devA", 0, 1);
    ASSERT_TRUE(e.initasio());
    const QString track = rig.dir.filePath("clicks.wav");
    ASSERT_TRUE(deckrig::clickTrack(track, kRate, int64_t(kRate) * 90, kClickEvery));
    ASSERT_TRUE(rig.load(1, track));
    ASSERT_TRUE(rig.load(2, track));
    rig.deck(1).Play();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    rig.deck(2).Play();
    // the offset once it holds (the decks' decoders settled): two captures in a row agree
    int64_t before = -1, after = 0;
    for (int i = 0; i < 8; ++i) {
        int64_t now = -2;
        if (!offset(devA, &now)) continue;
        if (now == before) break;
        before = now;
    }
    ASSERT_GE(before, 0) << "no capture clear of gaps";

    bool rebuilt = false;
    e.rebuildoutputs([&](bool ok) { rebuilt = ok; });
    ASSERT_TRUE(waitFor([&] { return !e.devicesbusy(); }));
    EXPECT_TRUE(rebuilt);
    bool measured = false;
    for (int i = 0; i < 4 && !measured; ++i) measured = offset(devA, &after);
    ASSERT_TRUE(measured) << "no capture clear of gaps";
    const int period = 256;
    EXPECT_LE(std::abs(after - before), period) << "before " << before << " after " << after << " frames";
    e.desinit();
}

// While the worker opens the devices, the decks keep their state and their controls work: a
// deck paused meanwhile stays silent, one played meanwhile plays, together with the one that
// played through; two rebuilds asked for meanwhile, the configuration changed between them,
// give one output for the last choice, and each asker hears back.
TEST_F(DeviceSteps, WhileTheWorkerWorksTheDecksAnswerAndTheLastRebuildStands)
{
    JackProbe& devA = *devA_;
    audiobase& e = *rig_->engine;
    Rig& rig = *rig_;
    useJack(e, 2, "devA", "devA", 0, 1);
    ASSERT_TRUE(e.initasio());
    rig.load(1, rig.tone("a.wav", kToneA, 90));
    rig.load(2, rig.tone("b.wav", kToneB, 90));
    rig.deck(1).Play();

    int heard = 0;
    {
        Gate gate(e);
        e.rebuildoutputs([&](bool) { ++heard; });
        EXPECT_TRUE(e.devicesbusy());
        // the outputs are down, the decks' controls answer
        rig.deck(2).Play();
        EXPECT_EQ(rig.deck(2).basseqfx->Fstatus, sPlay);
        rig.deck(1).Pause();
        EXPECT_EQ(rig.deck(1).basseqfx->Fstatus, sPause);
        rig.deck(1).Play();
        rig.deck(1).Pause();
        // the last choice: deck A on the second pair, deck B on the first
        e.rebuildoutputs([&](bool) { ++heard; });
        e.soundcfg->aschan[0] = 1;
        e.soundcfg->aschan[1] = 0;
        e.rebuildoutputs([&](bool) { ++heard; });
        gate.release();
        ASSERT_TRUE(waitFor([&] { return !e.devicesbusy(); }));
    }
    EXPECT_EQ(heard, 3);
    EXPECT_EQ(e.outputs().size(), 2u) << "deck A's and deck B's mixers";
    EXPECT_EQ(e.oldsoundcfg->aschan[0], 1);
    devA.restart();
    ASSERT_TRUE(waitFor([&] { return devA.frames() >= 16384; }));
    EXPECT_EQ(tones(devA.channel(0), 1, 0, 8192, 8192), 2) << "deck B on the first pair";
    EXPECT_EQ(tones(devA.channel(2), 1, 0, 8192, 8192), 0) << "deck A paused, on the second pair";
    e.desinit();
}

// A close while the worker opens a device waits for it (the thread joined, nothing of the event
// loop run) and lets the device go.
TEST_F(DeviceSteps, ACloseWaitsForTheStepUnderWay)
{
    audiobase& e = *rig_->engine;
    useJack(e, 3, "devA", "devA", 0, 1);
    bool told = false;
    auto gate = std::make_unique<Gate>(e);
    e.rebuildoutputs([&](bool) { told = true; });
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        gate->release();
    });
    e.desinit();
    opener.join();
    EXPECT_FALSE(told) << "a close ends no step on the UI thread";
    EXPECT_FALSE(e.devicesbusy());
    QCoreApplication::processEvents();
    EXPECT_FALSE(told);
    sound::DeviceInfo info;
    ASSERT_TRUE(sound::getDeviceInfo({sound::DeviceApi::Jack, e.soundcfg->asnum[0]}, info));
    EXPECT_FALSE(info.initialised) << "the device the step opened was let go";
}

// A step that does not end (a device call held by a frozen server) does not hold the close: the
// close ends within its bound, leaves the step behind, and what the step does when it ends at
// last reaches no engine.
TEST_F(DeviceSteps, ACloseLeavesBehindAStepThatDoesNotEnd)
{
    audiobase& e = *rig_->engine;
    useJack(e, 3, "devA", "devA", 0, 1);
    bool told = false;
    Gate gate(e);
    e.rebuildoutputs([&](bool) { told = true; });
    const auto began = std::chrono::steady_clock::now();
    e.desinit();
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    EXPECT_LT(took, std::chrono::duration<double>(audiobase::kCloseBound).count() + 0.5);
    EXPECT_TRUE(DeviceWorker::leftBehind());
    gate.release();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the worker ends its job, and itself
    QCoreApplication::processEvents();
    EXPECT_FALSE(told) << "the rebuild waiting behind it never ran";
}

// A recording running when the outputs are rebuilt is stopped first: the file is closed whole
// with what both decks played, and the rebuilt outputs play on.
TEST_F(DeviceSteps, ARecordingIsStoppedWholeBeforeARebuild)
{
    JackProbe& devA = *devA_;
    audiobase& e = *rig_->engine;
    Rig& rig = *rig_;
    useJack(e, 2, "devA", "devA", 0, 1);
    ASSERT_TRUE(e.initasio());
    rig.playtones(90);
    const QString file = rig.dir.filePath("rec.wav");
    e.graba(file, 1);
    ASSERT_TRUE(e.grabando);
    ASSERT_TRUE(waitFor([&] { return sound::getPosition(e.Grabacion) >= 44100 * 2 * int64_t(sizeof(float)); }));

    bool rebuilt = false;
    e.rebuildoutputs([&](bool ok) { rebuilt = ok; });
    EXPECT_FALSE(e.grabando) << "stopped when the rebuild was asked for";
    ASSERT_TRUE(waitFor([&] { return !e.devicesbusy(); }));
    EXPECT_TRUE(rebuilt);
    EXPECT_FALSE(e.grabando);

    const sound::Handle dec = sound::openFile(file.toStdString(), sound::Decode | sound::FloatOut);
    ASSERT_NE(dec, 0u) << "the recording is a whole file";
    EXPECT_GE(sound::getLength(dec), 44100 * 2 * int64_t(sizeof(float)));
    std::vector<float> s(size_t(16384) * 2);
    ASSERT_EQ(sound::getData(dec, s.data(), int(s.size() * sizeof(float))), int(s.size() * sizeof(float)));
    int heard = 0;
    for (size_t at = 0; at + 4096 <= 16384; at += 4096) heard |= tones(s, 2, 0, at, 4096);
    EXPECT_EQ(heard, 3) << "both decks in the recording";
    sound::freeStream(dec);

    devA.restart();
    ASSERT_TRUE(waitFor([&] { return devA.frames() >= 16384; }));
    EXPECT_EQ(tones(devA.channel(0), 1, 0, 8192, 8192), 1) << "deck A plays on after the rebuild";
    e.desinit();
}
