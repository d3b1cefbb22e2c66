/*
 * A State block, shared by the object and its thread, holds the job queue, the flags and one mutex
 * and condition variable that both sides use. post() queues a job and starts the thread on the
 * first post. run() takes jobs one at a time and runs each with the lock released. finish() lets
 * the queue drain and joins the thread. The bounded finish waits for run() to signal that it
 * ended; on timeout it clears the queue, marks the worker abandoned and detaches the thread.
 */
#include "engine/deviceworker.h"
#include "platform/sys/threadrules.h"

#include <atomic>

namespace {
// One flag for the whole process: any worker left behind sets it, and nothing clears it.
std::atomic<bool> left{false};
}  // namespace

struct DeviceWorker::State {
    std::mutex m;
    std::condition_variable cv;
    std::deque<std::function<void()>> jobs;
    bool running = false;  // a job is under way
    bool stopping = false;
    bool finished = false;
    bool abandoned = false;  // left behind: no job after the one under way
    bool ended = false;      // the thread has left run()
    std::thread::id id;
};

DeviceWorker::DeviceWorker() : s_(std::make_shared<State>()) {}

bool DeviceWorker::leftBehind() { return left.load(); }
void DeviceWorker::markLeftBehind() { left.store(true); }

bool DeviceWorker::post(std::function<void()> job)
{
    std::lock_guard<std::mutex> l(s_->m);
    if (s_->finished || s_->stopping) return false;
    s_->jobs.push_back(std::move(job));
    if (!thread_.joinable()) {
        thread_ = std::thread([s = s_] {
            threads::setName("sound-devices");
            run(s);
        });
        // The id is stored under the lock, so onWorker() on another thread reads it consistently.
        s_->id = thread_.get_id();
    }
    s_->cv.notify_all();
    return true;
}

void DeviceWorker::call(const std::function<void()>& job)
{
    {
        std::lock_guard<std::mutex> l(s_->m);
        if (s_->finished || s_->stopping) {
            job();
            return;
        }
    }
    // call() waits on its own mutex and flag. The posted lambda captures them by reference, and
    // this frame does not return until ran is true.
    std::mutex done;
    std::condition_variable cv;
    bool ran = false;
    post([&] {
        job();
        std::lock_guard<std::mutex> l(done);
        ran = true;
        cv.notify_all();
    });
    std::unique_lock<std::mutex> l(done);
    cv.wait(l, [&] { return ran; });
}

bool DeviceWorker::onWorker()
{
    std::lock_guard<std::mutex> l(s_->m);
    return std::this_thread::get_id() == s_->id;
}

bool DeviceWorker::busy()
{
    std::lock_guard<std::mutex> l(s_->m);
    return s_->running || !s_->jobs.empty();
}

void DeviceWorker::finish()
{
    std::thread t;
    {
        std::lock_guard<std::mutex> l(s_->m);
        if (s_->finished) return;
        s_->stopping = true;
        s_->cv.notify_all();
        t = std::move(thread_);
    }
    if (t.joinable()) t.join();
    std::lock_guard<std::mutex> l(s_->m);
    s_->finished = true;
}

bool DeviceWorker::finish(std::chrono::milliseconds bound)
{
    std::unique_lock<std::mutex> l(s_->m);
    if (s_->finished) return true;
    s_->stopping = true;
    s_->cv.notify_all();
    // run() sets ended and notifies on this same cv under this same mutex, so the wait ends as
    // soon as the thread leaves its loop.
    const bool ended = !thread_.joinable() || s_->cv.wait_for(l, bound, [this] { return s_->ended; });
    s_->finished = true;
    if (!ended) {
        s_->abandoned = true;
        s_->jobs.clear();
        markLeftBehind();
        thread_.detach();
        return false;
    }
    std::thread t = std::move(thread_);
    l.unlock();
    if (t.joinable()) t.join();
    return true;
}

void DeviceWorker::run(const std::shared_ptr<State>& s)
{
    std::unique_lock<std::mutex> l(s->m);
    for (;;) {
        s->cv.wait(l, [&] { return s->stopping || !s->jobs.empty(); });
        // Once stopping is set, run() leaves only when the queue is empty, so finish() without a
        // bound lets every queued job run. When abandoned is set, it leaves after the current job.
        if (s->jobs.empty() || s->abandoned) break;  // stopping, and every job posted before has run
        std::function<void()> job = std::move(s->jobs.front());
        s->jobs.pop_front();
        s->running = true;
        l.unlock();
        job();
        job = nullptr;  // what it holds goes here, not under the lock
        l.lock();
        s->running = false;
    }
    s->ended = true;
    s->cv.notify_all();
}
