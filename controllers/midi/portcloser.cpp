/*
 * One worker thread runs the handed jobs in order, all under one mutex. wake_ signals a new job or
 * quit, and idle_ signals that the queue has drained with no job running.
 */
#include "controllers/midi/portcloser.h"

#include <utility>

#include "platform/sys/threadrules.h"

PortCloser::PortCloser() : thread_([this] { run(); }) {}

PortCloser::~PortCloser()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void PortCloser::later(std::function<void()> job)
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void PortCloser::flush()
{
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

void PortCloser::run()
{
    threads::setName("midi-closer");
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // what is left is closed before the thread ends
        wake_.wait(lock, [this] { return quit_ || !jobs_.empty(); });
        // The queue can only be empty here when quit_ is set, since the wait admits nothing else.
        if (jobs_.empty()) break;
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        // busy_ keeps flush waiting while the popped job runs outside the lock, because jobs_ may
        // already be empty then.
        busy_ = true;
        lock.unlock();
        job();
        job = nullptr;  // what it held goes here, off the lock
        lock.lock();
        busy_ = false;
        if (jobs_.empty()) idle_.notify_all();
    }
    idle_.notify_all();
}
