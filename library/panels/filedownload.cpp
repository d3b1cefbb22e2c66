#include "library/panels/filedownload.h"
#include "platform/sys/threadrules.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QSaveFile>
#include <QTcpSocket>

namespace {

// A stop is noticed after at most one such wait plus the time one ready() check takes.
constexpr int kWaitMs = 100;  // each wait, so that a stop is seen soon

// Waits for `ready` in short waits: false once `stop` is set or kSilenceMs pass without it.
template <class Wait>
bool waitFor(const std::atomic<bool>& stop, Wait ready)
{
    // The silence clock starts afresh on each call, so in get() it times each connection attempt
    // and each read on its own, not the whole download.
    QElapsedTimer quiet;
    quiet.start();
    while (!stop.load()) {
        if (ready()) return true;
        if (quiet.elapsed() > FileDownload::kSilenceMs) return false;
    }
    return false;
}

}  // namespace

FileDownload::~FileDownload()
{
    // The stop must be set before the join, or the worker would run to the end of its download;
    // the worker then sees it and skips `done`.
    stop_.store(true);
    if (worker_.joinable()) worker_.join();
}

bool FileDownload::start(const QUrl& address, const QString& file, QObject* context, Done done)
{
    // running_ is cleared by the worker itself just before it posts, so a finished worker may
    // still need joining below before worker_ is reused.
    if (running_.load()) return false;
    if (worker_.joinable()) worker_.join();
    stop_.store(false);
    running_.store(true);
    // Only this guard crosses to the worker: if the context object is destroyed during the
    // download, the result is dropped rather than posted to it.
    QPointer<QObject> guard(context);
    worker_ = std::thread([this, address, file, guard, done = std::move(done)] {
        threads::setName("file-download");
        const QString error = get(address, file, stop_);
        const bool stopped = stop_.load();
        running_.store(false);
        if (stopped || !guard) return;
        // The error string is copied into the queued call, so `done` runs on the context's thread
        // after the worker has already left.
        QMetaObject::invokeMethod(guard.data(), [done, error] { done(error); }, Qt::QueuedConnection);
    });
    return true;
}

QString FileDownload::get(const QUrl& address, const QString& file, const std::atomic<bool>& stop)
{
    if (!address.isValid() || address.scheme() != QLatin1String("http") || address.host().isEmpty())
        return QStringLiteral("only http:// addresses can be fetched: ") + address.toString();
    QTcpSocket socket;
    // port(80) falls back to 80 when the address names no port.
    socket.connectToHost(address.host(), quint16(address.port(80)));
    // a refused connection ends the wait at once
    waitFor(stop, [&] { return socket.waitForConnected(kWaitMs) || socket.state() == QAbstractSocket::UnconnectedState; });
    if (stop.load()) return QStringLiteral("stopped");
    if (socket.state() != QAbstractSocket::ConnectedState)
        return QStringLiteral("no connection to ") + address.host() + QStringLiteral(": ") + socket.errorString();

    QByteArray path = address.path(QUrl::FullyEncoded).toLatin1();
    if (path.isEmpty()) path = "/";
    if (address.hasQuery()) path += '?' + address.query(QUrl::FullyEncoded).toLatin1();
    QByteArray host = address.host(QUrl::FullyEncoded).toLatin1();
    if (address.port() > 0) host += ':' + QByteArray::number(address.port());
    socket.write("GET " + path + " HTTP/1.0\r\nHost: " + host +
                 "\r\nUser-Agent: ostrelkorvanta\r\nCache-Control: no-cache\r\nConnection: close\r\n\r\n");

    QSaveFile out(file);
    QByteArray head;
    bool inBody = false;
    qint64 length = -1, got = 0;
    // Counts every body byte before writing it, so the size limit holds even when no
    // Content-Length came; returns an empty string while all is well.
    const auto takeBody = [&](const QByteArray& bytes) -> QString {
        got += bytes.size();
        if (got > kMaxBytes) return QStringLiteral("the file is larger than ") + QString::number(kMaxBytes) + " bytes";
        if (out.write(bytes) != bytes.size()) return QStringLiteral("cannot write ") + file + QStringLiteral(": ") + out.errorString();
        return {};
    };
    // the answer ends when the server closes the connection
    for (;;) {
        const bool more = waitFor(stop, [&] {
            return socket.bytesAvailable() > 0 || socket.waitForReadyRead(kWaitMs) ||
                   socket.state() != QAbstractSocket::ConnectedState;
        });
        if (stop.load()) return QStringLiteral("stopped");
        if (!more) return QStringLiteral("no answer from ") + address.host();
        const QByteArray bytes = socket.readAll();
        // An empty read with the socket still connected is only a wake-up; once disconnected, it
        // is the end of the body.
        if (bytes.isEmpty()) {
            if (socket.state() != QAbstractSocket::ConnectedState) break;
            continue;
        }
        if (inBody) {
            const QString why = takeBody(bytes);
            if (!why.isEmpty()) return why;
            continue;
        }
        head += bytes;
        // The header is kept whole until its blank line arrives; any bytes read past it belong to
        // the body and are handed to takeBody below.
        const qsizetype end = head.indexOf("\r\n\r\n");
        if (end < 0) {
            if (head.size() > kMaxHeader) return QStringLiteral("the server's answer is not HTTP");
            continue;
        }
        const QList<QByteArray> lines = head.left(end).split('\n');
        // "HTTP/1.1 200 OK" splits into "HTTP/1.1", "200" and "OK"; only the second field is
        // compared.
        const QList<QByteArray> status = lines.value(0).trimmed().split(' ');
        if (status.size() < 2 || !status.at(0).startsWith("HTTP/1.")) return QStringLiteral("the server's answer is not HTTP");
        if (status.at(1) != "200")
            return QStringLiteral("the server answered ") + QString::fromLatin1(lines.value(0).trimmed()) +
                   QStringLiteral(" for ") + address.toString();
        for (const QByteArray& l : lines) {
            const QByteArray line = l.trimmed().toLower();
            if (line.startsWith("transfer-encoding:") && !line.contains("identity"))
                return QStringLiteral("the server sent the file in chunks");
            if (line.startsWith("content-length:")) {
                bool ok = false;
                // "content-length:" is 15 characters, so "Content-Length: 1234" lowers to a line
                // whose mid(15) trims to 1234.
                length = line.mid(15).trimmed().toLongLong(&ok);
                if (!ok || length < 0) return QStringLiteral("the server's answer is not HTTP");
                if (length > kMaxBytes) return QStringLiteral("the file is larger than ") + QString::number(kMaxBytes) + " bytes";
            }
        }
        // The file is opened only after a 200 answer with acceptable headers, so a refused answer
        // never touches it.
        if (!out.open(QIODevice::WriteOnly)) return QStringLiteral("cannot write ") + file + QStringLiteral(": ") + out.errorString();
        inBody = true;
        const QString why = takeBody(head.mid(end + 4));
        if (!why.isEmpty()) return why;
    }
    if (!inBody) return QStringLiteral("the server closed the connection without an answer");
    // Without a Content-Length (length -1), whatever arrived before the close is accepted, up to
    // kMaxBytes.
    if (length >= 0 && got != length)
        return QStringLiteral("the download was cut short: ") + QString::number(got) + QStringLiteral(" of ") +
               QString::number(length) + QStringLiteral(" bytes");
    // Every earlier return leaves the QSaveFile uncommitted, and QSaveFile drops its uncommitted
    // data, so only this line replaces the file.
    if (!out.commit()) return QStringLiteral("cannot write ") + file + QStringLiteral(": ") + out.errorString();
    return {};
}
