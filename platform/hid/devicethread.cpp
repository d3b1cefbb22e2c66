/*
 * Runs one HID device on its own named thread. On each turn it sends the queued output reports,
 * then waits up to kReadWaitMs for an input report and passes it to onReport. A read error ends
 * the loop and calls onGone. write() only queues under the mutex, so callers do not wait on the
 * device; both callbacks run on the device thread.
 */
#include "platform/hid/devicethread.h"
#include "platform/sys/threadrules.h"

namespace hid {

DeviceThread::DeviceThread(std::unique_ptr<Device> device, ReportCallback onReport, GoneCallback onGone)
    : device_(std::move(device)), onReport_(std::move(onReport)), onGone_(std::move(onGone))
{
    thread_ = std::thread([this] {
        threads::setName("hid-device");
        run();
    });
}

DeviceThread::~DeviceThread()
{
    // stop_ is checked once per turn, so destruction waits for the current turn's writes and read
    // timeout. The device is released only after the join, so the thread never uses a freed
    // device.
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
    device_.reset();
}

void DeviceThread::write(std::vector<uint8_t> report)
{
    std::lock_guard<std::mutex> lock(m_);
    writes_.push_back(std::move(report));
}

void DeviceThread::run()
{
    std::vector<uint8_t> buffer(kMaxReport);
    while (!stop_.load()) {
        std::deque<std::vector<uint8_t>> pending;
        {
            std::lock_guard<std::mutex> lock(m_);
            // The swap empties the shared queue under the lock; the device writes then happen
            // outside it.
            pending.swap(writes_);
        }
        // a failed write goes unnoticed; a gone device shows at the next read
        for (const auto& report : pending) device_->write(report.data(), report.size());

        const int n = device_->read(buffer.data(), buffer.size(), kReadWaitMs);
        if (n < 0) {
            ended_.store(true);
            if (onGone_) onGone_();
            return;
        }
        // Only the n bytes read are copied into the report passed on.
        if (n > 0 && onReport_) onReport_(std::vector<uint8_t>(buffer.begin(), buffer.begin() + n));
    }
    ended_.store(true);
}

}  // namespace hid
