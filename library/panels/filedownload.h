// One file fetched over HTTP on a worker thread of its own: an HTTP/1.0 GET (http:// only),
// the body written into the file through QSaveFile, so that a failed or cut download leaves the
// file as it was. The outcome reaches the owner's thread as a queued call.
//
// Refused, with the reason: an address that is not http://, no connection within 15 s, 15 s
// without a byte, a status other than 200 (redirects included), a chunked body, a body longer
// than kMaxBytes or shorter than its Content-Length, a file that cannot be written.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

#include <QPointer>
#include <QObject>
#include <QString>
#include <QUrl>

class FileDownload {
public:
    static constexpr qint64 kMaxBytes = qint64(512) << 20;
    static constexpr qint64 kMaxHeader = 16 * 1024;
    static constexpr int kSilenceMs = 15000;

    // `done(error)` (empty when the file was written) runs on the thread of `context`, unless
    // context is gone or the download was stopped first.
    using Done = std::function<void(const QString& error)>;

    FileDownload() = default;
    // Stops a download still going and waits for its worker; its `done` is not called.
    ~FileDownload();
    FileDownload(const FileDownload&) = delete;
    FileDownload& operator=(const FileDownload&) = delete;

    // Starts fetching `address` into `file`; false (and nothing runs) while one still goes.
    bool start(const QUrl& address, const QString& file, QObject* context, Done done);
    bool running() const { return running_.load(); }

    // The fetch itself, on the calling thread: the reason it failed, empty when the file was
    // written. Returns early, with a reason, once `stop` is set.
    static QString get(const QUrl& address, const QString& file, const std::atomic<bool>& stop);

private:
    std::thread worker_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> running_{false};
};
