/*
 * Fetches one URL. get() blocks on an event loop of its own on the calling thread, and start()
 * runs it on a worker and delivers the result to a context object's thread. start() copies the
 * settings and puts done into a shared Outcome. The worker fills in the error and the body, and a
 * queued call on the context's thread moves them out and calls done. stop_ is polled by get() and
 * also suppresses delivery. running_ falls as soon as get() returns, and start() joins a finished
 * worker before making a new one.
 */
#include "platform/shell/urldownload.h"

#include <memory>
#include <mutex>

#include <QEventLoop>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSaveFile>
#include <QTimer>

#include "platform/sys/threadrules.h"

namespace {

// A stop asked for while a reply is pending is noticed within about this many milliseconds.
constexpr int kStopPollMs = 100;  // how soon a stop is seen

// a finished download's outcome on its way to the thread that asked for it
struct Outcome {
    std::mutex m;
    UrlDownload::Done done;
    QString error;
    QByteArray body;
};

QString sizeText(qint64 bytes) { return QString::number(bytes) + QStringLiteral(" bytes"); }

}  // namespace

UrlDownload::~UrlDownload()
{
    // With stop set, get() aborts at its next poll and the worker skips delivery, so the join is
    // short and done is not called.
    stop_.store(true);
    if (worker_.joinable()) worker_.join();
}

bool UrlDownload::start(const QUrl& address, const QString& file, QObject* context, Done done)
{
    if (running_.load()) return false;
    // A worker that has finished but was not yet joined is joined here before being replaced.
    if (worker_.joinable()) worker_.join();
    stop_.store(false);
    running_.store(true);
    QPointer<QObject> guard(context);
    // Copied now, so changes made to the members during a download only affect the next one.
    const qint64 limit = maxBytes;
    const int silence = silenceMs;
    const bool keep = keepBody;
    // made here, before the worker starts, so that both threads see its lock whole
    auto outcome = std::make_shared<Outcome>();
    outcome->done = std::move(done);
    // The QPointer lets the worker skip delivery when the context was deleted before the fetch
    // ended.
    worker_ = std::thread([this, address, file, guard, outcome, limit, silence, keep] {
        threads::setName("url-download");
        QByteArray body;
        const QString error = get(address, file, stop_, limit, silence, keep ? &body : nullptr);
        const bool stopped = stop_.load();
        // Cleared before delivery, so running() is already false inside done.
        running_.store(false);
        if (stopped || !guard) return;
        // the outcome crosses to the context's thread under a lock of ours, the queued call
        // carrying only the pointer to it
        {
            const std::lock_guard<std::mutex> lock(outcome->m);
            outcome->error = error;
            outcome->body = std::move(body);
        }
        QMetaObject::invokeMethod(
            guard.data(),
            [outcome] {
                Done d;
                QString e;
                QByteArray b;
                {
                    const std::lock_guard<std::mutex> lock(outcome->m);
                    d = std::move(outcome->done);
                    e = std::move(outcome->error);
                    b = std::move(outcome->body);
                }
                d(e, b);
            },
            Qt::QueuedConnection);
    });
    return true;
}

QString UrlDownload::get(const QUrl& address, const QString& file, const std::atomic<bool>& stop, qint64 maxBytes,
                         int silenceMs, QByteArray* body)
{
    const QString scheme = address.scheme();
    if (!address.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        address.host().isEmpty())
        return QStringLiteral("only http:// and https:// addresses can be fetched: ") + address.toString();

    QEventLoop loop;
    QNetworkAccessManager net;
    net.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkRequest request(address);
    // With this set, Qt aborts a reply that receives nothing for silenceMs.
    request.setTransferTimeout(silenceMs);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("ostrelkorvanta"));
    request.setRawHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-cache"));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // Declared after net, so the reply is deleted before its manager.
    const std::unique_ptr<QNetworkReply> reply(net.get(request));

    // QSaveFile writes to a temporary file and replaces the target only at commit(); going out of
    // scope uncommitted leaves the target as it was.
    QSaveFile out(file);
    bool opened = false;
    qint64 got = 0;
    QString why;  // a reason of our own, found while the answer came
    // The first reason wins; later failures and the abort's own error do not overwrite it.
    const auto fail = [&](const QString& reason) {
        if (why.isEmpty()) why = reason;
        reply->abort();
    };
    const auto ok = [&] { return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200; };
    const auto take = [&] {
        if (!why.isEmpty()) return;
        const QByteArray bytes = reply->readAll();
        // The bytes are read even for a non-200 answer so the buffer drains, but an error page is
        // neither counted nor written.
        if (!ok()) return;  // the body of an error page
        // The file is opened on the first good chunk only; an empty file name fetches into body
        // alone.
        if (!opened && !file.isEmpty()) {
            if (!out.open(QIODevice::WriteOnly))
                return fail(QStringLiteral("cannot write ") + file + QStringLiteral(": ") + out.errorString());
            opened = true;
        }
        got += bytes.size();
        // The limit is checked before the write, so the chunk that crosses it is never written.
        if (got > maxBytes) return fail(QStringLiteral("the file is larger than ") + sizeText(maxBytes));
        if (!file.isEmpty() && out.write(bytes) != bytes.size())
            return fail(QStringLiteral("cannot write ") + file + QStringLiteral(": ") + out.errorString());
        if (body) body->append(bytes);
    };
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, take);
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer poll;
    poll.setInterval(kStopPollMs);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (stop.load()) fail(QStringLiteral("stopped"));
    });
    poll.start();
    // A reply that finished already would never emit finished again, so the loop is skipped.
    if (!reply->isFinished()) loop.exec();
    poll.stop();
    take();  // what came with the end
    if (!why.isEmpty()) return why;

    const QString host = address.host();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).isValid()
                              ? reply->header(QNetworkRequest::ContentLengthHeader).toLongLong()
                              : -1;
    // Example: Content-Length 1000 with 600 bytes taken gives "cut short: 600 of 1000 bytes". A
    // missing header yields -1 and skips the check.
    if (status == 200 && length >= 0 && got < length)
        return QStringLiteral("the download was cut short: ") + QString::number(got) + QStringLiteral(" of ") +
               sizeText(length);
    switch (reply->error()) {
    case QNetworkReply::NoError: break;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
        return QStringLiteral("no connection to ") + host + QStringLiteral(": ") + reply->errorString();
    case QNetworkReply::SslHandshakeFailedError:
        // Qt's text names what the certificate lacked
        return QStringLiteral("the secure connection to ") + host + QStringLiteral(" failed: ") + reply->errorString();
    // The stop and size aborts returned earlier with their own reasons, so a cancel that gets here
    // comes from Qt's transfer timeout. With 15000 ms the text reads "within 15 s".
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TimeoutError:
        return QStringLiteral("no answer from ") + host + QStringLiteral(" within ") +
               QString::number(silenceMs / 1000.0) + QStringLiteral(" s");
    default:
        // Errors that still carry an HTTP status fall through to the status check below.
        if (status <= 0)
            return QStringLiteral("the answer of ") + host + QStringLiteral(" could not be read: ") +
                   reply->errorString();
        break;
    }
    if (status != 200)
        return QStringLiteral("the server answered ") + QString::number(status) + QLatin1Char(' ') +
               reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString() + QStringLiteral(" for ") +
               reply->url().toString();
    if (!file.isEmpty()) {
        // A 200 with an empty body never opened the file in take(), so it is opened here and an
        // empty file is committed.
        if (!opened && !out.open(QIODevice::WriteOnly))
            return QStringLiteral("cannot write ") + file + QStringLiteral(": ") + out.errorString();
        if (!out.commit()) return QStringLiteral("cannot write ") + file + QStringLiteral(": ") + out.errorString();
    }
    return {};
}
