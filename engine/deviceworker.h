// The one thread that talks to the sound devices and the controller ports' services: it reads
// the audio, MIDI and HID device lists and opens, closes and rebuilds the outputs, one job after
// the other in the order they were posted. Reading the lists in order with the outputs matters:
// PortAudio reads its devices again only while no stream of ours is open, and two clients of a
// JACK server opening at once from two threads trip over each other in libjack.
//
// A job never waits for the UI thread; it hands its result back by a queued call of its own. So
// the UI thread may wait for the worker (start-up, tests, the close), and a close joins the
// thread without running the event loop.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class DeviceWorker {
public:
    DeviceWorker() = default;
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
    // the calling thread is the worker
    bool onWorker();
    // a job runs or waits
    bool busy();

private:
    void run();

    std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> jobs_;
    bool running_ = false;  // a job is under way
    bool stopping_ = false;
    bool finished_ = false;
    std::thread thread_;
    std::thread::id id_;
};
