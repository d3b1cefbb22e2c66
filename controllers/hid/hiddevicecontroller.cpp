/*
 * Keeps the plugged-in devices as shared objects matched by path, along with the set of their
 * paths. The mailbox's wake handle, watched by a socket notifier, triggers deliverPending, which
 * routes each queued report or unplug notice to its device. The poll timer reads the list again;
 * when the set of paths differs, it syncs the list and raises removal and then device-change
 * events. CheckOutByCallback lends a device out by starting its thread, and CheckIn takes it back.
 */
#include "controllers/hid/hiddevicecontroller.h"
#include "platform/sys/threadrules.h"

#include <algorithm>

#include <QCoreApplication>
#include <QSocketNotifier>

HidDeviceController::HidDeviceController(hid::Backend& backend)
    : backend_(backend), mailbox_(std::make_shared<HidMailbox>())
{
    // The notifier needs an application object and a valid wake handle; without them, nothing here
    // calls deliverPending.
    if (QCoreApplication::instance() && mailbox_->wakeHandle() >= 0) {
        notifier_ = std::make_unique<QSocketNotifier>(mailbox_->wakeHandle(), QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { deliverPending(); });
    }
    timer_.setInterval(kPollMs);
    QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
}

HidDeviceController::~HidDeviceController()
{
    timer_.stop();
    for (auto& d : devices_) d->stop();
}

void HidDeviceController::deliverPending()
{
    threads::uiThreadOnly();
    for (const HidMailbox::Item& item : mailbox_->take()) {
        // Items for a device whose last owner already freed it are dropped.
        const std::shared_ptr<HidDevice> device = item.device.lock();
        if (!device) continue;
        // Only an unplug notice from the current opening removes the device; the local shared
        // pointer keeps it alive while its unplug handler runs.
        if (item.gone && item.generation == device->generation()) {
            // A device whose reads failed is off the list at once, so that the next check sees
            // it back even when it comes back under the same node within one poll.
            nodes_.erase(device->info().path);
            devices_.erase(std::remove(devices_.begin(), devices_.end(), device), devices_.end());
        }
        device->deliver(item);
    }
}

std::vector<std::shared_ptr<HidDevice>> HidDeviceController::sync(const std::vector<hid::DeviceInfo>& infos)
{
    threads::uiThreadOnly();
    std::vector<std::shared_ptr<HidDevice>> kept, gone;
    for (const hid::DeviceInfo& info : infos) {
        const auto it = std::find_if(devices_.begin(), devices_.end(),
                                     [&](const auto& d) { return d && d->info().path == info.path; });
        if (it != devices_.end()) {
            // Moving out leaves a null in devices_, so the loop below collects only unmatched
            // devices as gone; a path listed twice gets a second, new object.
            kept.push_back(std::move(*it));
        } else {
            kept.push_back(std::make_shared<HidDevice>(backend_, info, mailbox_));
        }
    }
    for (auto& d : devices_)
        if (d) gone.push_back(std::move(d));
    devices_ = std::move(kept);
    nodes_.clear();
    for (const auto& d : devices_) nodes_.insert(d->info().path);
    return gone;
}

void HidDeviceController::Enumerate() { Enumerate(backend_.enumerate()); }

void HidDeviceController::Enumerate(const std::vector<hid::DeviceInfo>& infos)
{
    threads::uiThreadOnly();
    sync(infos);
    const auto list = devices_;  // a handler may not change the list, but keep the objects alive
    for (size_t i = 0; i < list.size(); ++i)
        if (OnEnumerate && !OnEnumerate(*list[i], int(i))) break;
}

bool HidDeviceController::CheckOutByCallback(std::shared_ptr<HidDevice>& device, const CheckOutTest& test)
{
    threads::uiThreadOnly();
    for (const auto& d : devices_) {
        // Checked-out devices are skipped; the first accepted device that fails to open ends the
        // search with false instead of trying the next one.
        if (d->checkedOut || !test(*d)) continue;
        std::string error;
        if (!d->start(&error)) {
            if (OnOpenFailed) OnOpenFailed(*d, QString::fromStdString(error));
            return false;
        }
        d->checkedOut = true;
        device = d;
        return true;
    }
    return false;
}

void HidDeviceController::CheckIn(std::shared_ptr<HidDevice>& device)
{
    threads::uiThreadOnly();
    if (!device) return;
    // Unbinding first means no item still in the mailbox reaches a handler; stop() also bumps the
    // generation.
    device->setOnData(nullptr);
    device->setOnUnplug(nullptr);
    device->stop();
    device->checkedOut = false;
    device.reset();
}

bool HidDeviceController::poll()
{
    threads::uiThreadOnly();
    ++pollReads_;
    const std::vector<hid::DeviceInfo> infos = backend_.enumerate();
    std::set<std::string> now;
    for (const auto& i : infos) now.insert(i.path);
    // With an unchanged set of paths nothing is synced or raised, so a device replaced under the
    // same path between two polls is seen only if its unplug notice already took it off nodes_.
    if (now == nodes_) return false;
    const std::vector<std::shared_ptr<HidDevice>> gone = sync(infos);
    // Every gone device gets OnRemoval before the single OnDeviceChange.
    for (const auto& d : gone)
        if (OnRemoval) OnRemoval(*d);
    if (OnDeviceChange) OnDeviceChange();
    return true;
}

void HidDeviceController::startPolling()
{
    threads::uiThreadOnly();
    // without an event loop there is nothing to poll from
    if (!QCoreApplication::instance()) return;
    if (!timer_.isActive()) {
        // the first poll compares against the list as it is now
        if (devices_.empty() && nodes_.empty()) sync(backend_.enumerate());
        timer_.start();
    }
}

void HidDeviceController::stopPolling() { timer_.stop(); }
