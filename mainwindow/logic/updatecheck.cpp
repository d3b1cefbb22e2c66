/*
 * Runs the check as one chain of calls. descargarAct starts a single download, and fetched turns
 * its error or bytes into an optional question. answer asks that question through the host, or
 * polls until no modal dialog is open. end returns the focus, switches the main loop on and
 * reports to done.
 */
#include "mainwindow/logic/updatecheck.h"
#include "platform/sys/threadrules.h"

#include <cstdio>

#include <QFile>
#include <QStringDecoder>
#include <QTimer>

#include "platform/shell/urldownload.h"

UpdateCheck::UpdateCheck(Host& host, QObject* parent) : QObject(parent), host_(host) {}

UpdateCheck::~UpdateCheck() = default;

std::optional<QString> UpdateCheck::question(const QByteArray& file, const QString& current)
{
    threads::uiThreadOnly();
    // A NUL byte or invalid UTF-8 means the file is not text.
    if (file.contains('\0')) return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(file);
    if (utf8.hasError()) return std::nullopt;
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
    // a final line break ends the last line; it does not start another
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    if (lines.size() < 2) return std::nullopt;
    for (const QString& l : lines)
        for (QChar c : l)
            if (c.category() == QChar::Other_Control && c != QLatin1Char('\t')) return std::nullopt;
    if (lines.at(0) == current) return std::nullopt;
    QString q = QStringLiteral("Version ") + lines.at(0) + QStringLiteral("       Date: ") + lines.at(1) + QLatin1Char('\n');
    for (qsizetype i = 2; i < lines.size(); ++i) q += lines.at(i) + QLatin1Char('\n');
    q += QLatin1Char('\n') + QStringLiteral("Do you want to download ? ");
    return q;
}

void UpdateCheck::descargarAct()
{
    threads::uiThreadOnly();
    // The flag is set before any other step, so a call during the fetch also does nothing.
    if (checkeada_) return;
    checkeada_ = true;
    // The old local copy goes first, so even a check that makes no request leaves none behind.
    if (!destination.isEmpty()) QFile::remove(destination);
    if (address.isEmpty() || destination.isEmpty()) {
        end(false);
        return;
    }
    download_ = std::make_unique<UrlDownload>();
    download_->maxBytes = kMaxBytes;
    download_->silenceMs = kTimeoutMs;
    download_->keepBody = true;
    download_->start(address, destination, this,
                     [this](const QString& error, const QByteArray& file) { fetched(error, file); });
}

void UpdateCheck::fetched(const QString& error, const QByteArray& file)
{
    threads::uiThreadOnly();
    if (!error.isEmpty()) {
        std::fprintf(stderr, "ostrelkorvanta: update check: %s\n", qPrintable(error));
        end(false);
        return;
    }
    answer(question(file));
}

void UpdateCheck::answer(const std::optional<QString>& q)
{
    threads::uiThreadOnly();
    if (!q) {
        end(false);
        return;
    }
    if (host_.dialogOpen()) {
        // the question waits until no modal dialog is open
        if (!poll_) {
            poll_ = new QTimer(this);
            poll_->setInterval(dialogPollMs);
        }
        // The timer is reused: disconnect drops the slot of an earlier wait, so each tick re-asks
        // only the latest question.
        poll_->disconnect();
        connect(poll_, &QTimer::timeout, this, [this, q] {
            if (host_.dialogOpen()) return;
            // The timer is stopped before the retry, since answer may start it again.
            poll_->stop();
            answer(q);
        });
        poll_->start();
        return;
    }
    host_.ask(caption(), *q, [this](bool yes) {
        if (yes && !productUrl.isEmpty()) host_.openUrl(productUrl);
        end(true);
    });
}

void UpdateCheck::end(bool asked)
{
    threads::uiThreadOnly();
    host_.focusGrids();
    if (!host_.dialogOpen()) host_.mainLoopOn();
    // asked is true only after the host has answered the question.
    if (done) done(asked);
}
