/*
 * Builds the update dialog with fixed geometry and runs an update check in three asynchronous
 * steps. check() fetches the version file into the profile folder. versionRead() compares the
 * file's first line with the given version and asks whether to download. downloadArchive() saves
 * the archive and reports where it went. Each step hands over to the next through the completion
 * callback of DownloadFile, so nothing blocks the UI thread. tell() keeps only the latest box in
 * message_, which openMessage() returns while that box is open.
 */
#include "library/panels/tfupdate.h"

#include <cstdio>

#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include "library/appversion.h"
#include "platform/shell/urldownload.h"
#include "snkins/quor/kitcolours.h"
#include "snkins/vr/tvrprogressbar.h"

namespace {
const QString kProduct = QStringLiteral("KORVANTA");
const QString kVersionFile = QStringLiteral("korvanta.txt");
const QString kArchive = QStringLiteral("korvanta_act.zip");
}  // namespace

TFupdate::TFupdate(const QUrl& server, const QString& folder, QWidget* parent)
    : QDialog(parent), server_(server), folder_(folder), download_(std::make_unique<UrlDownload>())
{
    // The profile folder gets a trailing slash so file names can be appended directly:
    // "/home/u/prof" becomes "/home/u/prof/". An empty folder stays empty, which leaves the saved
    // files relative to the working directory.
    if (!folder_.isEmpty() && !folder_.endsWith(QLatin1Char('/'))) folder_ += QLatin1Char('/');
    setWindowTitle(QStringLiteral("Korvanta Update"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(604, 301);
    setKitColours(this, QColor(0x21, 0x21, 0x21), QColor(0xDD, 0xDD, 0xDD));

    Image1 = new QLabel(this);
    // The picture is loaded from the resource as BMP and the label is sized to it. A missing
    // resource gives a null pixmap and a zero-sized label.
    const QPixmap picture(QStringLiteral(":/explorer/UPDATE"), "BMP");
    Image1->setPixmap(picture);
    Image1->setGeometry(8, 8, picture.width(), picture.height());

    auto* Bevel1 = new QFrame(this);
    Bevel1->setFrameShape(QFrame::Box);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Bevel1->setGeometry(173, 8, 423, 246);
    auto* Bevel2 = new QFrame(this);
    Bevel2->setFrameShape(QFrame::HLine);
    Bevel2->setFrameShadow(QFrame::Sunken);
    Bevel2->setGeometry(181, 44, 407, 2);

    // Each label spans the bevel's inner width at the given y and is 18 pixels high. The lambda
    // returns it so the caller keeps the pointer.
    auto label = [this](const QString& text, int y) {
        auto* l = new QLabel(text, this);
        l->setGeometry(181, y, 407, 18);
        return l;
    };
    Label1 = label(QStringLiteral("Welcome to Korvanta Update"), 16);
    QFont title(QStringLiteral("Tahoma"));
    title.setPixelSize(13);
    title.setBold(true);
    Label1->setFont(title);
    Label2 = label(QStringLiteral("A new version is released and you can download and install it."), 54);
    Label3 = label(QStringLiteral("This new version has new features and fixes some bugs."), 72);
    Label4 = label(QStringLiteral("We strongly recommend installing this update."), 90);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setGeometry(181, 114, 396, 99);
    Memo1->setReadOnly(true);

    VrProgressBar1 = new TVrProgressBar(this);
    VrProgressBar1->setGeometry(181, 221, 396, 19);
    VrProgressBar1->SetPosition(50);
    VrProgressBar1->SetStartColor(1223662);
    VrProgressBar1->SetEndColor(1223662);
    VrProgressBar1->SetSmooth(true);
    VrProgressBar1->SetColor(0xFFFFFF);  // white

    Button1 = new QPushButton(QStringLiteral("Update Now"), this);
    Button1->setGeometry(410, 264, 90, 26);
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    Button2->setGeometry(506, 264, 90, 26);
    connect(Button2, &QPushButton::clicked, this, &TFupdate::Button2Click);
}

TFupdate::~TFupdate() = default;

QMessageBox* TFupdate::openMessage() const { return message_.data(); }

bool TFupdate::checkit(const QString& version) { return ::checkit(version); }

QString TFupdate::GetAppVersion() { return ::GetAppVersion(); }

void TFupdate::Button2Click() { close(); }

bool TFupdate::DownloadFile(const QUrl& address, const QString& file, std::function<void(const QString& error)> done)
{
    // The done callback is moved into the completion lambda. That lambda ignores the fetched
    // bytes, writes a non-empty error to standard error, then passes the error on. The return
    // value is the one from start(), which is false while a fetch is still running.
    return download_->start(address, file, this, [done = std::move(done)](const QString& error, const QByteArray&) {
        if (!error.isEmpty()) std::fprintf(stderr, "ostrelkorvanta: update form: %s\n", qPrintable(error));
        done(error);
    });
}

QMessageBox* TFupdate::tell(int icon, const QString& caption, const QString& text, bool yesNo)
{
    // A box that is still open is scheduled for deletion before the next one replaces it, so
    // message_ holds only the latest box. The QPointer turns null once a box closes and deletes
    // itself through WA_DeleteOnClose.
    if (message_) message_->deleteLater();
    message_ = new QMessageBox(QMessageBox::Icon(icon), caption, text,
                               yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, this);
    message_->setAttribute(Qt::WA_DeleteOnClose);
    // For a Yes/No question the default button is No, so pressing Enter declines the download.
    if (yesNo) message_->setDefaultButton(QMessageBox::No);
    // open() shows the box window-modal and returns at once. Callers react to the answer through
    // the box's finished signal.
    message_->open();
    return message_;
}

void TFupdate::check(const QString& version)
{
    // A second check while a fetch is running is dropped silently: no box is shown and
    // checkEnded() is not emitted.
    if (download_->running()) return;
    if (server_.isEmpty()) {
        tell(QMessageBox::Information, QStringLiteral("Korvanta Update"),
             QStringLiteral("No update server is set: there is nothing to fetch."));
        emit checkEnded();
        return;
    }
    // mkpath creates the folder with any missing parents, and it also succeeds when the folder
    // already exists.
    if (!QDir().mkpath(folder_)) {
        tell(QMessageBox::Critical, QStringLiteral("Korvanta Update"),
             QStringLiteral("Proceso cancelado al no poder creárse la carpeta ") + folder_);
        emit checkEnded();
        return;
    }
    // Resolving an absolute "/updates/..." path against the server keeps the scheme and host but
    // replaces any path in the server URL. The version is captured by value because the callback
    // runs later.
    DownloadFile(server_.resolved(QUrl(QStringLiteral("/updates/") + kVersionFile)), folder_ + kVersionFile,
                 [this, version](const QString& error) { versionRead(version, error); });
}

void TFupdate::versionRead(const QString& version, const QString& error)
{
    const QString local = folder_ + kVersionFile;
    QFile f(local);
    // A failed fetch and a file that can't be opened both get the same message about having no
    // connection.
    if (!error.isEmpty() || !f.open(QIODevice::ReadOnly)) {
        tell(QMessageBox::NoIcon, QStringLiteral("Korvanta Update"),
             QStringLiteral("Esta comprobación solo se puede hacer\nen ordenadores conectados a Internet.\n"
                            "Su equipo no tiene esta conexión\n- Proceso Cancelado -"));
        emit checkEnded();
        return;
    }
    // At most 64 KiB is read. The first line is the server's version and the second is the text
    // shown after it. QStringList::value yields an empty string when the file has fewer lines.
    const QStringList lines = QString::fromUtf8(f.read(64 * 1024)).split(QLatin1Char('\n'));
    f.close();
    // The version file is removed once read, so a later check reads a newly fetched copy.
    QFile::remove(local);
    const QString serverVersion = lines.value(0).trimmed();
    QString text = QStringLiteral("Versión en este ordenador: ") + GetAppVersion() + QLatin1Char('\n') +
                   QStringLiteral("Versión en el Servidor____: ") + serverVersion + QStringLiteral(" de ") +
                   lines.value(1).trimmed();
    // Only exact equality counts as up to date. Any difference, including an older version on the
    // server, offers the download.
    if (serverVersion == version) {
        text += QStringLiteral("\n\nNO HAY NUEVAS ACTUALIZACIONES");
        Memo1->setPlainText(text);
        tell(QMessageBox::Warning, QStringLiteral("Comprobación versiones"), text);
        emit checkEnded();
        return;
    }
    text += QStringLiteral("\n\nQuieres descargar la nueva versión");
    Memo1->setPlainText(text);
    QMessageBox* box = tell(QMessageBox::Question, QStringLiteral("Descargar actualización ") + kProduct, text, true);
    // The connection is made after open(), which has already returned, so the answer is caught
    // when the user closes the box. Any answer other than Yes ends the check.
    connect(box, &QMessageBox::finished, this, [this](int answer) {
        if (answer == QMessageBox::Yes) downloadArchive();
        else emit checkEnded();
    });
}

// The archive is saved, never unpacked or run: the user is told where it is.
void TFupdate::downloadArchive()
{
    const QString archive = folder_ + kArchive;
    // The archive path is captured so the final message can show where the file was saved, with
    // native separators.
    DownloadFile(server_.resolved(QUrl(QStringLiteral("/updates/") + kArchive)), archive, [this, archive](const QString& error) {
        if (error.isEmpty())
            tell(QMessageBox::Information, QStringLiteral("Actualizar ") + kProduct,
                 QStringLiteral("Ha descargado la nueva actualización en ") + QDir::toNativeSeparators(archive));
        else
            tell(QMessageBox::Critical, QStringLiteral("Actualizar ") + kProduct,
                 QStringLiteral("No se ha podido descargar la actualización:\n") + error);
        emit checkEnded();
    });
}
