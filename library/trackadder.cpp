/*
 * Runs a file-adding job on a worker thread and carries its results back to the UI thread through
 * the QueuedCaller ui_. start copies the run's database parts into run_ and launches work. work
 * scans, tags each file, and posts batches of records, per-file counts and a final finish call. On
 * the UI thread, receive either inserts each batch at once or, for a run with insertBatch, adds it
 * to held_. finish joins the worker, inserts held_ and reports the Outcome. cancelled_ and
 * counted_ are touched only on the UI thread; abort_ is the atomic flag that the worker polls.
 */
#include "library/trackadder.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "library/folderscan.h"
#include "library/queuedcaller.h"
#include "library/songtags.h"
#include "library/taudioinfo.h"
#include "library/tmsql.h"
#include "platform/sys/threadrules.h"

TrackAdder::TrackAdder() : ui_(std::make_unique<QueuedCaller>()) {}

TrackAdder::~TrackAdder()
{
    // Setting abort_ before the join makes the worker stop at its next check, so the destructor
    // does not wait for the whole run.
    abort_ = true;
    if (worker_.joinable()) worker_.join();
    ui_.reset();  // calls still posted to it are dropped with it
}

bool TrackAdder::start(Run run, Listener listener)
{
    // Refuses a second run, a run without a database, and a run with neither insert path; no state
    // is reset in those cases.
    if (running_ || !run.sql || (!run.insert && !run.insertBatch)) return false;
    // A std::thread must not be assigned to while it is joinable, so an earlier worker is joined
    // before worker_ is replaced below.
    if (worker_.joinable()) worker_.join();
    running_ = true;
    cancelled_ = false;
    counted_ = 0;
    held_.clear();
    abort_ = false;
    outcome_ = Outcome();
    listener_ = std::move(listener);
    // Only the database parts are copied into run_, and this happens before run is moved into the
    // worker's lambda. Files, folder and skip live only in the worker's copy.
    run_.sql = run.sql;
    run_.insert = run.insert;
    run_.insertBatch = run.insertBatch;
    run_.step = run.step;
    worker_ = std::thread([this, run = std::move(run)]() mutable {
        threads::setName("track-adder");
        work(std::move(run));
    });
    return true;
}

void TrackAdder::cancel()
{
    if (!running_) return;
    cancelled_ = true;
    abort_ = true;
}

void TrackAdder::work(Run run)
{
    using Clock = std::chrono::steady_clock;
    auto post = [this](std::function<void()> fn) { ui_->post(std::move(fn)); };
    auto label = [this, &post](const QString& text) {
        post([this, text] {
            if (listener_.label && !cancelled_) listener_.label(text);
        });
    };

    // Scanned files are appended after the given files, so each index k follows that order.
    QStringList files = run.files;
    if (!run.folder.isEmpty()) {
        label(QStringLiteral("Scanning directory and folders"));
        files += FolderScan::files(run.folder, &abort_,
                                   [&label](const QString& f) { label(QStringLiteral("Scanning ") + f); });
    }
    const int n = int(files.size());
    post([this, n] {
        if (cancelled_) return;
        if (listener_.progress) listener_.progress(0, n);
        if (listener_.label) listener_.label(QStringLiteral("Adding 0/%1").arg(n));
    });

    TAudioInfo info;
    std::vector<Counted> batch;
    Clock::time_point since = Clock::now();
    // The records travel in a shared_ptr, so a copy of the posted function does not copy them;
    // receive moves them out, and batch is reset because a moved-from vector has no set contents.
    auto flush = [&] {
        if (batch.empty()) return;
        post([this, b = std::make_shared<std::vector<Counted>>(std::move(batch))] { receive(std::move(*b)); });
        batch = {};
        since = Clock::now();
    };
    bool aborted = false;
    for (int k = 0; k < n; ++k) {
        if (abort_) {
            aborted = true;
            break;
        }
        const QString& file = std::as_const(files)[k];
        Ttagsong t;
        // A skipped path or a failed tag step adds no record, but the file is still counted below;
        // for example, 10 files with 3 skipped give 7 records and a count of 10.
        if (!run.skip.contains(file) && songtags::tagStep(file, run.playlists, t, info)) batch.push_back({k, std::move(t)});
        // the count goes out after the record: a count shown is a record on its way
        post([this, k, n] {
            if (cancelled_) return;
            counted_ = k + 1;
            if (listener_.progress) listener_.progress(k + 1, n);
            if (listener_.label) listener_.label(QStringLiteral("Adding %1/%2").arg(k + 1).arg(n));
        });
        // Flushes at kBatch records or once kBatchMs has passed since the last flush, checked only
        // after a file; for example, 150 files tagged within 30 ms go out in one call.
        if (int(batch.size()) >= kBatch || Clock::now() - since >= std::chrono::milliseconds(kBatchMs)) flush();
    }
    // An abort raised during the scan or the last tag step, which the loop did not see, is still
    // reported as aborted.
    if (abort_) aborted = true;
    flush();
    // finish is posted after the last batch, so it arrives after every record.
    post([this, aborted] { finish(aborted); });
}

void TrackAdder::receive(std::vector<Counted> batch)
{
    // records that go in together wait for the end of the run
    if (run_.insertBatch) {
        // Held records keep their indices, so the cancel filter in insert still applies when
        // finish inserts them.
        held_.insert(held_.end(), std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()));
        return;
    }
    insert(std::move(batch));
}

void TrackAdder::insert(std::vector<Counted> batch)
{
    // after a cancel only the files the label has counted go in
    if (cancelled_)
        batch.erase(std::remove_if(batch.begin(), batch.end(), [this](const Counted& c) { return c.index >= counted_; }),
                    batch.end());
    if (batch.empty()) return;
    // Each batch is bracketed by beginBatch and endBatch, and records count as added only when
    // endBatch returns true.
    run_.sql->beginBatch();
    QStringList in;
    if (run_.insertBatch) {
        std::vector<Ttagsong> tags;
        tags.reserve(batch.size());
        for (const Counted& c : batch) tags.push_back(c.tags);
        // Ids match records by position; a missing id (a shorter vector) or an id of 0 or less
        // marks the record as not added.
        const std::vector<double> ids = run_.insertBatch(tags);
        for (size_t i = 0; i < tags.size(); ++i) {
            if (i < ids.size() && ids[i] > 0) in << tags[i].alfichero;
            else outcome_.notAdded << tags[i].alfichero;
        }
    } else {
        for (const Counted& c : batch) {
            const Ttagsong& t = c.tags;
            if (run_.insert(t) > 0) in << t.alfichero;
            else outcome_.notAdded << t.alfichero;
            if (run_.step) run_.step();
        }
    }
    if (run_.sql->endBatch()) outcome_.added += int(in.size());
    else outcome_.notAdded += in;  // the commit failed: none of them stayed
}

void TrackAdder::finish(bool aborted)
{
    // The worker posts finish as its last act, so this join waits at most for it to return.
    if (worker_.joinable()) worker_.join();
    // std::exchange leaves held_ empty; a run without insertBatch holds nothing, so insert returns
    // at once.
    insert(std::exchange(held_, {}));
    running_ = false;
    outcome_.cancelled = cancelled_ || aborted;
    const Outcome out = outcome_;
    // The outcome and callback are copied and the members cleared before the call, because
    // running_ is already false and the callback may start a new run that overwrites listener_,
    // run_ and outcome_.
    const auto finished = listener_.finished;
    listener_ = Listener();
    run_ = Run();
    if (finished) finished(out);
}
