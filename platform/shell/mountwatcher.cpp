/*
 * Watches a VolumeSource and reports changes in the list of browsable volumes as removed and
 * arrived signals on the watcher's own thread. A worker started by start() waits on the source,
 * with wakeFd_ as an extra wakeup, and rebuilds the list. When the list differs from the last one
 * the worker saw, it leaves it in a mutex-guarded mailbox and rings readyFd_. A QSocketNotifier on
 * readyFd_ then runs collect(), which diffs the list against known_ in apply(). stop() sets the
 * flag and rings wakeFd_ so the wait ends before the join.
 */
#include "platform/shell/mountwatcher.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

#include <QSocketNotifier>

#include "platform/shell/volumesource.h"
#include "platform/sys/threadrules.h"

namespace {
void ring(int fd)
{
    const uint64_t one = 1;
    // Adds one to the eventfd counter; a failed write is ignored.
    if (fd >= 0) [[maybe_unused]] auto n = ::write(fd, &one, sizeof one);
}

void drain(int fd)
{
    uint64_t count = 0;
    // One read resets the counter to zero however many rings came, so several rings lead to a
    // single collect.
    if (fd >= 0) [[maybe_unused]] auto n = ::read(fd, &count, sizeof count);
}
}  // namespace

MountWatcher::MountWatcher(VolumeSource& source, QObject* parent)
    : QObject(parent), source_(source), known_(browsableVolumes(source.mounts()))
{
    // When eventfd fails the descriptor stays negative, ring and drain skip it, and without
    // readyFd_ no notifier is made.
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    readyFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (readyFd_ >= 0) {
        ready_ = new QSocketNotifier(readyFd_, QSocketNotifier::Read, this);
        connect(ready_, &QSocketNotifier::activated, this, [this] {
            drain(readyFd_);
            collect();
        });
    }
}

MountWatcher::~MountWatcher()
{
    stop();
    delete ready_;
    if (wakeFd_ >= 0) ::close(wakeFd_);
    if (readyFd_ >= 0) ::close(readyFd_);
}

void MountWatcher::start(std::chrono::milliseconds interval)
{
    if (worker_.joinable()) return;
    stopping_ = false;
    // The worker compares against its own copy, taken from known_ at start, and never reads
    // known_, which apply() changes on the owner thread.
    worker_ = std::thread([this, interval, last = known_]() mutable {
        threads::setName("mount-watch");
        while (!stopping_.load()) {
            source_.waitForChange(interval, wakeFd_);
            if (stopping_.load()) break;
            std::vector<Volume> now = browsableVolumes(source_.mounts());
            if (now == last) continue;
            last = now;
            {
                std::lock_guard<std::mutex> g(mailbox_);
                latest_ = std::move(now);  // a list not yet collected is replaced: only the newest counts
            }
            ring(readyFd_);
        }
    });
}

void MountWatcher::stop()
{
    if (!worker_.joinable()) return;
    stopping_ = true;
    ring(wakeFd_);
    worker_.join();
    // Clears the ring that stop left, so a later start() does not begin with a pending wake.
    drain(wakeFd_);
}

void MountWatcher::collect()
{
    std::optional<std::vector<Volume>> now;
    {
        std::lock_guard<std::mutex> g(mailbox_);
        // The swap leaves the mailbox empty, so a notification with no new list applies nothing.
        now.swap(latest_);
    }
    if (now) apply(*now);
}

void MountWatcher::check()
{
    // Reads the source on the calling thread. Because apply() diffs against known_, a later worker
    // report of the same list emits nothing twice.
    apply(browsableVolumes(source_.mounts()));
}

void MountWatcher::apply(const std::vector<Volume>& now)
{
    // Volumes are matched by mount point. One whose other fields changed emits removed for the old
    // entry and then arrived for the new one, and every removal is emitted before any arrival.
    const std::vector<Volume> before = std::exchange(known_, now);
    auto find = [](const std::vector<Volume>& list, const QString& mountPoint) -> const Volume* {
        for (const Volume& v : list)
            if (v.mountPoint == mountPoint) return &v;
        return nullptr;
    };
    for (const Volume& old : before) {
        const Volume* still = find(now, old.mountPoint);
        if (!still || *still != old) emit removed(old);
    }
    for (const Volume& v : now) {
        const Volume* was = find(before, v.mountPoint);
        if (!was || *was != v) emit arrived(v);
    }
}
