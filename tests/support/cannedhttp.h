// An HTTP or HTTPS server of the test's own on 127.0.0.1, run by the events of the thread
// that made it (the test's waits run them). A path given a file (serve()) is answered with the
// file, to GET and HEAD, optionally paced to a number of bytes per second so that a download
// lasts long enough to be cancelled; a path given bytes (`answers`) with those bytes (the whole
// answer: status line, headers and body); any other path with `fallback`, or a 404 when that is
// empty. A silent server accepts and never answers. It counts the requests and keeps the paths
// asked for and the last request.
//
// HTTPS: made with a certificate and its key; selfSigned() makes a pair with openssl for
// 127.0.0.1. A client trusts it only when the test adds the certificate to Qt's default
// configuration (trust()).
#pragma once

#include <map>
#include <memory>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

class CannedHttp : public QObject {
public:
    struct Identity {
        QSslCertificate certificate;
        QSslKey key;
        bool valid() const { return !certificate.isNull() && !key.isNull(); }
    };

    std::map<QByteArray, QByteArray> answers;
    QByteArray fallback;
    bool silent = false;
    int requests = 0;
    QList<QByteArray> requested;
    QByteArray lastRequest;

    // http://
    CannedHttp() : server_(std::make_unique<QTcpServer>()) { listen(); }
    // https://, with this certificate and key
    explicit CannedHttp(const Identity& id)
    {
        auto ssl = std::make_unique<QSslServer>();
        QSslConfiguration c = QSslConfiguration::defaultConfiguration();
        c.setLocalCertificate(id.certificate);
        c.setPrivateKey(id.key);
        c.setPeerVerifyMode(QSslSocket::VerifyNone);
        ssl->setSslConfiguration(c);
        server_ = std::move(ssl);
        https_ = true;
        listen();
    }

    // `path` ("/name") answers with the file at `file`; bytesPerSecond 0 sends as fast as the
    // socket takes it.
    void serve(const QString& path, const QString& file, qint64 bytesPerSecond = 0)
    {
        files_[path.toUtf8()] = {file, bytesPerSecond};
    }

    static QByteArray ok(const QByteArray& body, const QByteArray& status = "200 OK")
    {
        return "HTTP/1.1 " + status +
               "\r\nContent-Type: text/plain\r\nContent-Length: " + QByteArray::number(body.size()) +
               "\r\nConnection: close\r\n\r\n" + body;
    }
    QUrl url(const char* path = "") const
    {
        return QUrl(QStringLiteral("%1://127.0.0.1:%2%3")
                        .arg(https_ ? QStringLiteral("https") : QStringLiteral("http"))
                        .arg(server_->serverPort())
                        .arg(QLatin1String(path)));
    }
    quint16 port() const { return server_->serverPort(); }

    // A self-signed certificate for 127.0.0.1 and its key, made by openssl; invalid when it
    // could not be made.
    static Identity selfSigned()
    {
        QTemporaryDir dir;
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days",
                       "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout",
                       dir.filePath("key.pem"), "-out", dir.filePath("cert.pem")});
        if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) return Identity();
        QFile cert(dir.filePath("cert.pem")), key(dir.filePath("key.pem"));
        if (!cert.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly)) return Identity();
        return {QSslCertificate(cert.readAll(), QSsl::Pem), QSslKey(key.readAll(), QSsl::Ec, QSsl::Pem)};
    }
    // Qt's default configuration trusts the certificate from now on (the process's clients).
    static void trust(const QSslCertificate& certificate)
    {
        QSslConfiguration c = QSslConfiguration::defaultConfiguration();
        c.addCaCertificate(certificate);
        QSslConfiguration::setDefaultConfiguration(c);
    }

private:
    void listen()
    {
        server_->listen(QHostAddress::LocalHost, 0);
        // an https connection is pending once its handshake is done
        const auto take = [this] {
            while (QTcpSocket* s = server_->nextPendingConnection()) {
                auto request = std::make_shared<QByteArray>();
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
                connect(s, &QTcpSocket::readyRead, this, [this, s, request] {
                    *request += s->readAll();
                    if (!request->contains("\r\n\r\n")) return;
                    ++requests;
                    lastRequest = *request;
                    const QByteArray path = request->split(' ').value(1);
                    requested << path;
                    const QByteArray method = request->left(request->indexOf(' '));
                    request->clear();
                    if (silent) return;
                    if (const auto file = files_.find(path); file != files_.end()) {
                        sendFile(s, file->second, method == "HEAD");
                        return;
                    }
                    const auto it = answers.find(path);
                    s->write(it != answers.end()   ? it->second
                             : !fallback.isEmpty() ? fallback
                                                   : QByteArray("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"));
                    s->disconnectFromHost();
                });
            }
        };
        connect(server_.get(), &QTcpServer::newConnection, this, take);
        connect(server_.get(), &QTcpServer::pendingConnectionAvailable, this, take);
    }

    struct File {
        QString path;
        qint64 rate = 0;
    };

    static void sendFile(QTcpSocket* socket, const File& entry, bool headOnly)
    {
        auto file = std::make_shared<QFile>(entry.path);
        file->open(QIODevice::ReadOnly);
        const QString suffix = QFileInfo(entry.path).suffix();
        const QByteArray type = suffix == "mp4"    ? "video/mp4"
                                : suffix == "wav"  ? "audio/x-wav"
                                : suffix == "html" ? "text/html"
                                : suffix == "png"  ? "image/png"
                                                   : "text/plain";
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: " + type +
                      "\r\nContent-Length: " + QByteArray::number(file->size()) + "\r\nConnection: close\r\n\r\n");
        if (headOnly) {
            socket->disconnectFromHost();
            return;
        }
        // a chunk every 10 ms (paced) or whenever the socket has sent what it had
        const qint64 chunk = entry.rate > 0 ? qMax<qint64>(1, entry.rate / 100) : 256 * 1024;
        auto* pace = new QTimer(socket);
        pace->setInterval(entry.rate > 0 ? 10 : 0);
        QPointer<QTcpSocket> guard(socket);
        QObject::connect(pace, &QTimer::timeout, socket, [guard, file, chunk, pace] {
            if (!guard) return;
            if (guard->bytesToWrite() > 4 * chunk) return;
            const QByteArray bytes = file->read(chunk);
            if (bytes.isEmpty()) {
                pace->stop();
                guard->disconnectFromHost();
                return;
            }
            guard->write(bytes);
        });
        pace->start();
    }

    std::unique_ptr<QTcpServer> server_;
    std::map<QByteArray, File> files_;
    bool https_ = false;
};
