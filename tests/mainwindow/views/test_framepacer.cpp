// The window's paints paced to the X server, on a private X server: a second client holds the
// server (it carries out nothing of other clients meanwhile), as a busy server copying a large
// frame or a screen grab does for a while. The UI thread must go on meanwhile.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include <QApplication>
#include <QElapsedTimer>
#include <QExposeEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "mainwindow/views/framepacer.h"
#include "platform/sys/displaycatchup.h"
#include "tests/support/stallgauge.h"

namespace {

// A top-level window that counts its paints.
class Counted : public QWidget {
public:
    Counted() { resize(1200, 800); }
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        ++paints;
        QPainter(this).fillRect(rect(), QColor(40 * (paints % 6), 60, 60));
    }
};

// Runs the event loop until `done` or `ms` have passed; whether it is done.
bool waitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// The event loop run for `ms`: the longest gap between two fires of a 5 ms timer, in ms.
qint64 longestGap(int ms)
{
    QElapsedTimer since;
    since.start();
    qint64 last = 0, longest = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longest = std::max(longest, since.elapsed() - last);
        last = since.elapsed();
    });
    tick.start(5);
    waitFor([] { return false; }, ms);
    return std::max(longest, since.elapsed() - last);
}

// A second client of the X server that holds it.
class ServerHold {
public:
    ServerHold() : c_(xcb_connect(nullptr, nullptr)) {}
    ~ServerHold()
    {
        release();
        xcb_disconnect(c_);
    }
    // returns once the server is held
    void hold()
    {
        xcb_grab_server(c_);
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    }
    void release()
    {
        xcb_ungrab_server(c_);
        xcb_flush(c_);
    }

private:
    xcb_connection_t* c_;
};

// A window shown with its first frame on the screen.
void showAndSettle(QWidget& w)
{
    w.show();
    ASSERT_TRUE(waitFor([&] { return w.windowHandle() && w.windowHandle()->isExposed(); }, 5000));
    bool caughtUp = false;
    sys::whenDisplayCaughtUp(w.windowHandle(), [&] { caughtUp = true; }, 5000);
    ASSERT_TRUE(waitFor([&] { return caughtUp; }, 5000));
}

}  // namespace

// The answer comes with the server's notice, once the server has carried out what came before;
// after the time-out when the server does not answer; never for a window gone.
TEST(DisplayCatchUp, AnswersOnceTheServerHasCaughtUp)
{
    Counted w;
    showAndSettle(w);
    ServerHold server;
    server.hold();
    bool answered = false;
    sys::whenDisplayCaughtUp(w.windowHandle(), [&] { answered = true; }, 5000);
    waitFor([&] { return answered; }, 300);
    EXPECT_FALSE(answered) << "answered while the server was held";
    server.release();
    EXPECT_TRUE(waitFor([&] { return answered; }, 2000)) << "no answer within 2 s (the time-out is 5 s)";

    server.hold();
    answered = false;
    sys::whenDisplayCaughtUp(w.windowHandle(), [&] { answered = true; }, 200);
    EXPECT_TRUE(waitFor([&] { return answered; }, 2000)) << "the time-out did not answer";
    server.release();

    bool gone = false;
    auto* shortLived = new Counted;
    showAndSettle(*shortLived);
    sys::whenDisplayCaughtUp(shortLived->windowHandle(), [&] { gone = true; }, 100);
    delete shortLived;
    waitFor([] { return false; }, 300);
    EXPECT_FALSE(gone);
}

// While the server is held, a paced window's updates wait and the event loop runs on; once it lets
// go, what was updated meanwhile paints as one frame. A window without the pacer stops the loop
// (Qt asks the server before it paints over its last frame).
TEST(FramePacer, UpdatesWaitForTheServerWhileTheLoopRunsOn)
{
    Counted paced;
    new FramePacer(&paced);
    showAndSettle(paced);
    Counted bare;
    showAndSettle(bare);
    // one paced frame, so that the server has a frame of each window it may still be copying
    const int before = paced.paints;
    paced.update();
    ASSERT_TRUE(waitFor([&] { return paced.paints > before; }, 2000));

    ServerHold server;
    // let go by a thread of its own: the event loop may be the one waiting
    const auto releaseAfter = [&](int ms) {
        return std::thread([&server, ms] {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            server.release();
        });
    };
    // The loop's longest gap while the server is held, and what the machine took meanwhile. A
    // gap over the bound while the machine took a quarter of it or more from a peer thread is
    // measured again; one within the bound, whatever the machine took, is judged.
    constexpr qint64 kBound = 100;
    constexpr int kTries = 3;
    qint64 gap = 0;
    double machineMs = 0;
    int held = 0, paintedWhileHeld = 0;
    for (int i = 0; i < kTries; ++i) {
        // what the last hold left to paint goes first
        if (i > 0) waitFor([] { return false; }, 500);
        StallGauge machine;
        server.hold();
        std::thread releaser = releaseAfter(400);
        held = paced.paints;
        QTimer updates;
        QObject::connect(&updates, &QTimer::timeout, &paced, [&] { paced.update(); });
        updates.start(16);
        gap = longestGap(300);
        updates.stop();
        paintedWhileHeld = paced.paints - held;
        machineMs = machine.worstMs();
        releaser.join();
        if (gap < kBound || machineMs < kBound / 4.0) break;
    }
    if (gap >= kBound && machineMs >= kBound / 4.0)
        GTEST_SKIP() << "the machine took too much of every hold: the last loop's gap " << gap << " ms, the machine "
                     << machineMs << " ms of a peer thread's turn (" << kTries << " tries)";
    EXPECT_LT(gap, kBound) << "the event loop stopped while the server was held (the machine took " << machineMs
                           << " ms of a peer thread's turn meanwhile)";
    EXPECT_EQ(paintedWhileHeld, 0) << "a paced window painted while the server was held";
    ASSERT_TRUE(waitFor([&] { return paced.paints > held; }, 2000));
    waitFor([] { return false; }, 200);
    EXPECT_EQ(paced.paints, held + 1) << "the updates made while the server was held painted as more than one frame";

    // the peer: the same without the pacer
    server.hold();
    std::thread releaser = releaseAfter(300);
    bare.update();
    const qint64 bareGap = longestGap(600);
    releaser.join();
    EXPECT_GT(bareGap, 150) << "the window without the pacer did not wait for the server; the pacer may be needless";
}

// A window manager exposes a window again (it framed it) while the server may still copy the
// frame the first exposure sent. Handling that exposure paints what was updated meanwhile, which
// waits for the copy: the paced window
// holds it until the server answers, then handles it; the bare window stops the loop there.
TEST(FramePacer, AnExposureWhileTheServerCopiesTheFrameBeforeWaits)
{
    // counts the exposures that reach the window, behind the pacer's filter
    struct Exposures : QObject {
        int seen = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Expose) ++seen;
            return false;
        }
    };
    const QRegion all(0, 0, 1200, 800);
    const auto exposeTwiceWhileHeld = [&](QWidget& w, Exposures& reached) {
        ServerHold server;
        QExposeEvent first(all);
        QCoreApplication::sendEvent(w.windowHandle(), &first);
        // the server is held before it could take that frame
        server.hold();
        std::thread releaser([&server] {
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            server.release();
        });
        // something updated meanwhile, which that exposure paints
        w.update();
        QElapsedTimer t;
        t.start();
        QExposeEvent second(all);
        QCoreApplication::sendEvent(w.windowHandle(), &second);
        const qint64 ms = t.elapsed();
        const int reachedWhileHeld = reached.seen;
        releaser.join();
        return std::pair{ms, reachedWhileHeld};
    };

    Counted paced;
    Exposures pacedReached;
    paced.show();
    ASSERT_TRUE(waitFor([&] { return paced.windowHandle() != nullptr; }, 5000));
    paced.windowHandle()->installEventFilter(&pacedReached);
    new FramePacer(&paced);
    showAndSettle(paced);
    waitFor([] { return false; }, 200);
    pacedReached.seen = 0;
    const auto [pacedMs, pacedReachedWhileHeld] = exposeTwiceWhileHeld(paced, pacedReached);
    EXPECT_LT(pacedMs, 100) << "the paced window's second exposure waited for the server";
    EXPECT_EQ(pacedReachedWhileHeld, 1) << "exposures handled while the server was held";
    EXPECT_TRUE(waitFor([&] { return pacedReached.seen == 2; }, 2000)) << "the held exposure was not handled after";

    // the peer: the same without the pacer
    Counted bare;
    Exposures bareReached;
    showAndSettle(bare);
    bare.windowHandle()->installEventFilter(&bareReached);
    const auto [bareMs, bareReachedWhileHeld] = exposeTwiceWhileHeld(bare, bareReached);
    EXPECT_GT(bareMs, 150) << "the bare window's second exposure did not wait for the server; the hold may be needless";
    EXPECT_EQ(bareReachedWhileHeld, 2);
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// Updates asked every 2 ms (as the meters' times change every 10 ms, and a dozen controls move
// each frame): the paced window paints no more frames than the screen shows, one at most in
// each frame of the screen, and still paints on.
TEST(FramePacer, NoMoreFramesThanTheScreenShows)
{
    Counted paced;
    new FramePacer(&paced);
    showAndSettle(paced);
    const double hz = paced.screen()->refreshRate() >= 1 ? paced.screen()->refreshRate() : 60.0;
    QTimer updates;
    updates.setTimerType(Qt::PreciseTimer);
    QObject::connect(&updates, &QTimer::timeout, &paced, [&] { paced.update(); });
    QElapsedTimer clock;
    const int before = paced.paints;
    clock.start();
    updates.start(2);
    waitFor([] { return false; }, 1500);
    updates.stop();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    const int painted = paced.paints - before;
    EXPECT_LE(painted, int(seconds * hz) + 1)
        << painted << " frames in " << seconds << " s on a " << hz << " Hz screen";
    EXPECT_GE(painted, 10) << "the window hardly painted";
}
