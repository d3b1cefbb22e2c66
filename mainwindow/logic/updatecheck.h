// The one-time update check at start-up (descargarAct): fetches the update version file
// (http or https, through the platform's URL download, off the UI thread: 5 s at most without
// a byte, 64 KiB at most) into its copy in the profile folder ("verfree.txt"), and when its
// first line names another version asks whether to download it; Yes opens the product's page.
// Line 1 of the file is the version, line 2 its date, further lines the release notes.
//
// The question waits until no modal dialog is open; at the end the browser grids get the focus
// and the main loop is switched on, unless a dialog holds it paused. An empty address or
// destination makes no request; a failed fetch (no connection, a secure connection that fails,
// a status other than 200, an over-long file) or a malformed file ends the check with no
// question, the cause of a failed fetch on standard error. UI thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

class QTimer;
class UrlDownload;

class UpdateCheck : public QObject {
public:
    static constexpr int kTimeoutMs = 5000;         // without a byte
    static constexpr qint64 kMaxBytes = 64 * 1024;  // of the file
    static QString caption() { return QStringLiteral("New Update Available"); }
    static QString version() { return QStringLiteral("2.0.1"); }

    // What the window does for the check: the window implements it.
    class Host {
    public:
        virtual ~Host() = default;
        // a modal dialog is open (the question waits; the main loop stays as it is)
        virtual bool dialogOpen() = 0;
        // asks the question (caption, text); the answer comes later
        virtual void ask(const QString& caption, const QString& text, std::function<void(bool yes)> answer) = 0;
        virtual void openUrl(const QUrl& url) = 0;
        // the end: the shown browser grids take the focus; the main loop on
        virtual void focusGrids() = 0;
        virtual void mainLoopOn() = 0;
    };

    explicit UpdateCheck(Host& host, QObject* parent = nullptr);
    ~UpdateCheck() override;

    QUrl address;        // the update version file; empty: no request
    QUrl productUrl;     // what Yes opens; empty: nothing
    QString destination; // the local copy (profile + "verfree.txt")
    int dialogPollMs = 250;

    // told when the check is over (tests)
    std::function<void(bool asked)> done;

    // The question for a version file's bytes; none when it has fewer than two lines, is not
    // text, or names this version.
    static std::optional<QString> question(const QByteArray& file, const QString& current = version());

    // Starts the check once per run (checkeada); later calls do nothing.
    void descargarAct();
    bool checkeada() const { return checkeada_; }

private:
    void fetched(const QString& error, const QByteArray& file);
    void answer(const std::optional<QString>& q);
    void end(bool asked);

    Host& host_;
    bool checkeada_ = false;
    std::unique_ptr<UrlDownload> download_;
    QTimer* poll_ = nullptr;
};
