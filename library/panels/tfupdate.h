// The form of the older update mechanism: a picture, three lines on the new version, a note
// box, a progress bar and "Update Now" (which does nothing) and "Cancel" (which closes).
// The main window creates it; nothing shows it and nothing calls its check.
//
// check() reads the version file "/updates/korvanta.txt" of its update server into the profile
// folder, compares its first line with the version it is given and, when they differ and the
// user agrees, downloads the archive "/updates/korvanta_act.zip" into the profile folder and says
// where it was saved. It installs nothing: the archive is not run through an unpacker. Nothing
// waits: the files are fetched off the UI thread (DownloadFile) and the boxes open with open().
#pragma once

#include <functional>
#include <memory>

#include <QDialog>
#include <QPointer>
#include <QUrl>

class UrlDownload;
class QLabel;
class QMessageBox;
class QPlainTextEdit;
class QPushButton;
class TVrProgressBar;

class TFupdate : public QDialog {
    Q_OBJECT
public:
    // `server`: the update server (none when empty); `folder`: the profile folder, where the
    // files are saved.
    TFupdate(const QUrl& server, const QString& folder, QWidget* parent = nullptr);
    ~TFupdate() override;

    static bool checkit(const QString& version);
    static QString GetAppVersion();

    // Fetches `address` (http or https) into `file` off the UI thread; `done(error)` follows on
    // the UI thread, with an empty error when the file was written (a failure's cause also goes
    // to standard error). False while a fetch still goes.
    bool DownloadFile(const QUrl& address, const QString& file, std::function<void(const QString& error)> done);
    // The update check against `version` (see above).
    void check(const QString& version);

    QUrl server() const { return server_; }
    QString folder() const { return folder_; }
    // The box the check shows now, while it is open.
    QMessageBox* openMessage() const;

    QLabel* Image1;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QPlainTextEdit* Memo1;
    TVrProgressBar* VrProgressBar1;
    QPushButton* Button1;  // "Update Now"
    QPushButton* Button2;  // "Cancel"

signals:
    // The check has ended, whatever its outcome.
    void checkEnded();

private:
    void Button2Click();
    void versionRead(const QString& version, const QString& error);
    void downloadArchive();
    QMessageBox* tell(int icon, const QString& caption, const QString& text, bool yesNo = false);

    QUrl server_;
    QString folder_;
    std::unique_ptr<UrlDownload> download_;
    QPointer<QMessageBox> message_;
};
