// The URL download of the platform: one file fetched from an http:// or https:// address
// through Qt Network, on a worker thread of its own (the UI thread neither waits nor writes),
// into a file through QSaveFile, so that a failed or cut download leaves the file as it was.
// Redirects are followed unless they lead from https to http; the newest copy is asked for
// (no cache). The certificates trusted are the system's (QSslConfiguration's default).
//
// Refused, with the reason: an address that is neither http:// nor https://, no connection,
// a secure connection that fails (an unknown certificate, say), kSilenceMs without a byte, a
// status other than 200, a body longer than maxBytes or shorter than its Content-Length, a
// file that cannot be written.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

class UrlDownload {
public:
    static constexpr int kSilenceMs = 15000;

    // `done(error, body)` (error empty when the file was written; body: the bytes when asked
    // for with keepBody) runs on the thread of `context`, unless context is gone or the
    // download was stopped first.
    using Done = std::function<void(const QString& error, const QByteArray& body)>;

    qint64 maxBytes = qint64(512) << 20;
    int silenceMs = kSilenceMs;
    bool keepBody = false;

    UrlDownload() = default;
    // Stops a download still going and waits for its worker; its `done` is not called.
    ~UrlDownload();
    UrlDownload(const UrlDownload&) = delete;
    UrlDownload& operator=(const UrlDownload&) = delete;

    // Starts fetching `address` into `file`; false (and nothing runs) while one still goes.
    bool start(const QUrl& address, const QString& file, QObject* context, Done done);
    bool running() const { return running_.load(); }

    // The fetch itself, on the calling thread (it runs an event loop of its own there): the
    // reason it failed, empty when the file was written. Returns early, with a reason, once
    // `stop` is set. `body`, when given, receives the bytes too.
    static QString get(const QUrl& address, const QString& file, const std::atomic<bool>& stop, qint64 maxBytes,
                       int silenceMs, QByteArray* body = nullptr);

private:
    std::thread worker_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> running_{false};
};
