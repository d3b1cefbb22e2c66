/*
 * Runs a start action on a helper thread once a readiness test passes or a time limit runs out,
 * unless cancel() comes first. launch() cancels and joins any earlier helper before starting a new
 * one. settled() tells whether the helper has finished or was cancelled.
 */
#include "engine/deferredstart.h"
#include "platform/sys/threadrules.h"

void DeferredStart::launch(std::function<bool()> ready, std::function<void()> start, std::chrono::milliseconds limit)
{
    cancel();
    {
        std::lock_guard<std::mutex> l(m_);
        cancelled_ = false;
        settled_ = false;
    }
    const auto until = std::chrono::steady_clock::now() + limit;
    t_ = std::thread([this, ready = std::move(ready), start = std::move(start), until] {
        threads::setName("deferred-start");
        std::unique_lock<std::mutex> l(m_);
        // ready() and start() run with m_ held. The wait polls ready() every 2 ms and wakes at
        // once on a cancel. After the limit, start() runs even if ready() never passed.
        while (!cancelled_ && !ready() && std::chrono::steady_clock::now() < until)
            cv_.wait_for(l, std::chrono::milliseconds(2), [this] { return cancelled_; });
        if (!cancelled_) start();
        settled_ = true;
    });
}

void DeferredStart::cancel()
{
    {
        std::lock_guard<std::mutex> l(m_);
        cancelled_ = true;
        settled_ = true;
    }
    cv_.notify_all();
    if (t_.joinable()) t_.join();
}

bool DeferredStart::settled()
{
    std::lock_guard<std::mutex> l(m_);
    return settled_;
}
