// The one thread that talks to the sound devices and the controller ports' services: it reads
// the audio, MIDI and HID device lists and opens, closes and rebuilds the outputs, one job after
// the other in the order they were posted. Reading the lists in order with the outputs matters:
// PortAudio reads its devices again only while no stream of ours is open, and two clients of a
// JACK server opening at once from two threads trip over each other in libjack.
//
// A job never waits for the UI thread; it hands its result back by a queued call of its own. So
// the UI thread may wait for the worker (start-up, tests, the close), and a close joins the
// thread without running the event loop.
//
// A device call can hang for as long as a frozen JACK server stays frozen. The close waits a
// bounded time: a worker still inside a job then is left behind, its jobs not yet begun are
// dropped, and leftBehind() tells the program that it must end without tearing down what that
// job may still be using (startWindow ends the process at once after the window is gone).
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class DeviceWorker {
public:
    DeviceWorker();
    ~DeviceWorker() { finish(); }
    DeviceWorker(const DeviceWorker&) = delete;
    DeviceWorker& operator=(const DeviceWorker&) = delete;

    // Runs `job` on the worker after every job posted before it. After finish() the job is
    // dropped: false.
    bool post(std::function<void()> job);
    // Posts `job` and waits until it has run (on the worker; in place once finished).
    void call(const std::function<void()>& job);
    // Waits for the jobs posted so far, then ends the thread. Later posts are dropped.
    void finish();
    // The same within `bound`: true when the thread ended. Otherwise the thread is left to
    // finish the job under way on its own (the jobs after it are dropped), and false.
    bool finish(std::chrono::milliseconds bound);
    // the calling thread is the worker
    bool onWorker();
    // a job runs or waits
    bool busy();

    // Some thread of this process was left inside a device call by a bounded close.
    static bool leftBehind();
    static void markLeftBehind();

private:
    struct State;
    static void run(const std::shared_ptr<State>& s);

    std::shared_ptr<State> s_;  // shared with the thread, which may outlive this object
    std::thread thread_;
};
