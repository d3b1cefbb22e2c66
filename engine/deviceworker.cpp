#include "engine/deviceworker.h"
#include "platform/sys/threadrules.h"

bool DeviceWorker::post(std::function<void()> job)
{
    std::lock_guard<std::mutex> l(m_);
    if (finished_ || stopping_) return false;
    jobs_.push_back(std::move(job));
    if (!thread_.joinable()) {
        thread_ = std::thread([this] {
            threads::setName("sound-devices");
            run();
        });
        id_ = thread_.get_id();
    }
    cv_.notify_all();
    return true;
}

void DeviceWorker::call(const std::function<void()>& job)
{
    {
        std::lock_guard<std::mutex> l(m_);
        if (finished_ || stopping_) {
            job();
            return;
        }
    }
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
    std::lock_guard<std::mutex> l(m_);
    return std::this_thread::get_id() == id_;
}

bool DeviceWorker::busy()
{
    std::lock_guard<std::mutex> l(m_);
    return running_ || !jobs_.empty();
}

void DeviceWorker::finish()
{
    std::thread t;
    {
        std::lock_guard<std::mutex> l(m_);
        if (finished_) return;
        stopping_ = true;
        cv_.notify_all();
        t = std::move(thread_);
    }
    if (t.joinable()) t.join();
    std::lock_guard<std::mutex> l(m_);
    finished_ = true;
}

void DeviceWorker::run()
{
    std::unique_lock<std::mutex> l(m_);
    for (;;) {
        cv_.wait(l, [this] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) return;  // stopping, and every job posted before has run
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        running_ = true;
        l.unlock();
        job();
        l.lock();
        running_ = false;
    }
}
