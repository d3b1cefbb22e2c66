// An ending signal (SIGTERM, SIGINT, SIGHUP) ends the process as its own action does, but not
// inside a call into libjack marked as a section: it waits for the sections under way, at most
// 2 s. A child process installs the waits, holds a section on a thread of its own and tells the
// test through a pipe when the section began and when it ends; the test sends the signal.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/sys/jacksection.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Ending {
    bool endedBySignal = false;
    int signal = 0;
    bool toldLeft = false;  // the child said it left its section before it ended
    double afterSignalS = 0;
};

// holdMs < 0: no section; otherwise a section held that long (a very long one never ends in time)
Ending endChild(int sig, int holdMs)
{
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        jacksection::holdEndingSignalsOutsideSections();
        if (holdMs >= 0) {
            std::thread inside([&] {
                const jacksection::Section section;
                (void)!write(fds[1], "b", 1);
                std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
                (void)!write(fds[1], "l", 1);
            });
            inside.join();
        } else {
            (void)!write(fds[1], "b", 1);
        }
        for (;;) pause();
    }
    close(fds[1]);
    Ending e;
    char c = 0;
    if (read(fds[0], &c, 1) != 1) return e;
    const auto sent = Clock::now();
    kill(pid, sig);
    pollfd p{fds[0], POLLIN, 0};
    while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1)
        if (c == 'l') e.toldLeft = true;
    int status = 0;
    waitpid(pid, &status, 0);
    e.afterSignalS = std::chrono::duration<double>(Clock::now() - sent).count();
    e.endedBySignal = WIFSIGNALED(status);
    e.signal = e.endedBySignal ? WTERMSIG(status) : 0;
    close(fds[0]);
    return e;
}

}  // namespace

TEST(JackSection, AnEndingSignalWaitsForTheSectionUnderWayThenEndsTheProcessByItself)
{
    struct Case {
        int sig, holdMs;
        bool left;  // the section ended before the process did
        double atLeastS, atMostS;
    } cases[] = {
        {SIGTERM, 400, true, 0.35, 10.0},  // waited for the section, then ended
        {SIGINT, 400, true, 0.35, 10.0},    {SIGHUP, 400, true, 0.35, 10.0},
        {SIGTERM, -1, false, 0.0, 1.9},      // no section: no wait
        {SIGTERM, 60000, false, 1.9, 10.0},  // a section that does not end: 2 s, then ended all the same
    };
    for (const Case& c : cases) {
        const Ending e = endChild(c.sig, c.holdMs);
        SCOPED_TRACE(testing::Message() << "signal " << c.sig << ", section " << c.holdMs << " ms");
        EXPECT_TRUE(e.endedBySignal);
        EXPECT_EQ(e.signal, c.sig) << "ended by the signal's own action";
        EXPECT_EQ(e.toldLeft, c.left);
        EXPECT_GE(e.afterSignalS, c.atLeastS);
        EXPECT_LE(e.afterSignalS, c.atMostS);
    }
}
