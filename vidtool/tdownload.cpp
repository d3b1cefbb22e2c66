/*
 * Runs a fixed 1000 x 422 window that takes a video address, asks an external engine for its title
 * and thumbnail, downloads its audio as MP3 at a chosen bitrate into a folder kept in a config
 * file, and can ask the engine to update itself. Each run starts in getdownload under a mode name
 * (TITLE, DOWNLOAD or UPDATE). Every output line comes back through mycallback, which fills the
 * title, progress and status. runEnded judges the run from errorLine, the exit code and
 * thumbnailFailed, then resets the buttons. Each starter returns early while a run is going, so at
 * most one run exists. A close during a run waits for runEnded.
 */
#include "vidtool/tdownload.h"

#include <algorithm>

#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>
#include <QSpacerItem>
#include <QTimer>
#include <QUrl>

#include "snkins/colorref.h"
#include "snkins/quor/filedialogcompletion.h"
#include "snkins/quor/kitcolours.h"
#include "snkins/quor/kitpicture.h"
#include "snkins/quor/tquorpanel.h"
#include "snkins/quor/tquorswitch1.h"
#include "snkins/vr/tvrprogressbar.h"
#include "vidtool/cfgfile.h"
#include "vidtool/ytdloutput.h"
#include "vidtool/ytdlrunner.h"

namespace {

// Mode names of a run: getdownload stores one in mode, mycallback and runEnded compare against it,
// and runFinished sends it out; kStatus is also the bare status shown when an engine is found.
const QString kTitle = QStringLiteral("TITLE");
const QString kDownload = QStringLiteral("DOWNLOAD");
const QString kUpdate = QStringLiteral("UPDATE");
const QString kStatus = QStringLiteral("STATUS:");
// the status line's place, and the free room it may take for a longer text: right of the quality
// list, below the download folder, above the progress row
const QRect kStatusLine(131, 263, 593, 19);
// Its bottom() is 282, one row below the line's 281, and its width 627 is what status() asks
// heightForWidth for.
const QRect kStatusRoom(320, 208, 627, 75);
// what a window manager's frame takes beside a title: its icon and its three buttons, with room
constexpr int kTitleRoom = 200;

// Tahoma and Verdana of the original layout: DejaVu Sans is their stand-in here.
QFont face(int pixels, bool bold)
{
    // Pixel sizes, not point sizes, so text keeps the same height in this fixed-pixel layout at
    // any screen DPI.
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

// Only a position is given: adjustSize then sizes the label to its text.
QLabel* label(QWidget* parent, const QString& text, int x, int y)
{
    auto* l = new QLabel(text, parent);
    l->setFont(face(11, false));
    setKitColours(l, QColor(), colorFromRef(0xD3D3D3));
    l->move(x, y);
    l->adjustSize();
    return l;
}

// Black base and white text set on the edit's own palette, with a bold 13-pixel face.
QLineEdit* edit(QWidget* parent, const QRect& r)
{
    auto* e = new QLineEdit(parent);
    e->setGeometry(r);
    e->setFont(face(13, true));
    QPalette pal = e->palette();
    pal.setColor(QPalette::Base, Qt::black);
    pal.setColor(QPalette::Text, Qt::white);
    e->setPalette(pal);
    return e;
}

TQuorSwitch1* button(QWidget* parent, const QString& caption, const QRect& r)
{
    auto* b = new TQuorSwitch1(parent);
    b->setCaption(caption);
    b->setGeometry(r);
    b->setFont(face(11, true));
    b->setColor(colorFromRef(0x212121));
    // A glyph narrower than the button less one pixel is widened to that width (a 97-wide button
    // gets 96, the 133-wide update button 132). Both glyphs and both transparent colours are set
    // together.
    if (b->GlyphOff().width() < r.width() - 1) {
        b->setGlyphOff(widened(b->GlyphOff(), r.width() - 1));
        b->setGlyphOn(widened(b->GlyphOn(), r.width() - 1));
        b->setTransparentColor(0, qRgb(0, 0, 0));
        b->setTransparentColor(1, qRgb(0, 0, 0));
    }
    QPalette pal = b->palette();
    // Caption colour for the enabled state; the disabled one follows.
    pal.setColor(QPalette::WindowText, QColor(0xDD, 0xDD, 0xDD));
    // disabled: the caption at 40 % on the button
    pal.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x6E, 0x6E, 0x6E));
    b->setPalette(pal);
    return b;
}

}  // namespace

// Order matters: the record of an earlier run is ended before a new runner exists, controls exist
// before the config fills them, and the status comes last.
tdownload::tdownload(const QString& profileFolder, const VideoEngine& engine, const QString& url, QWidget* parent)
    : QWidget(parent), profile(profileFolder), fengine(engine), productUrl(url)
{
    // Every path is built by plain concatenation, so the profile must end in a slash: "/home/u/p"
    // becomes "/home/u/p/" and defaultFolder "/home/u/p/Downloads".
    if (!profile.endsWith(u'/')) profile += u'/';
    setObjectName(QStringLiteral("tdownload"));
    setWindowTitle(QStringLiteral("OSTREL Clipwell"));
    setFixedSize(1000, 422);
    setFont(face(13, true));
    setKitColours(this, colorFromRef(0x202020), QColor());

    // the run an earlier copy left behind, and only that: its group, checked to be that run still
    ProcessGroup::endRecorded(runRecordPath());

    // The runner gets the same record path that endRecorded just read.
    frunner = new YtdlRunner(this);
    frunner->setRecordFile(runRecordPath());
    // mode is read when each line arrives, not when connecting, so lines are handled under the run
    // that is current.
    connect(frunner, &YtdlRunner::line, this, [this](const QString& text, bool err) { mycallback(mode, text, err); });
    connect(frunner, &YtdlRunner::finished, this, &tdownload::runEnded);

    // the folders; a first start before the main program has made the profile folder makes it
    defaultFolder = profile + QStringLiteral("Downloads");
    // mkpath makes every missing parent, so this creates the profile folder as well as Downloads.
    if (!QDir(profile).exists()) QDir().mkpath(defaultFolder);

    buildControls();

    QString line, error;
    // An empty saved line, or no config file, falls back to the default folder with a slash.
    const bool haveCfg = CfgFile::read(cfgPath(), line, error);
    if (!error.isEmpty()) showMessage(QStringLiteral("Error"), QStringLiteral("I/O error: ") + cfgPath() + u'\n' + error, true);
    downloadto->setText(haveCfg && !line.isEmpty() ? line : defaultFolder + u'/');

    // The folder may have been removed since it was saved; then the folder dialog is queued rather
    // than opened during construction.
    if (!QDir(downloadto->text()).exists()) {
        // after the window shows: the dialog opens over it
        QTimer::singleShot(0, this, &tdownload::QuorSwitch11Click);
    } else if (!QFile::exists(cfgPath())) {
        // A first start with an existing folder writes it out, so later starts read it back from
        // the config.
        QString folder = downloadto->text();
        if (!folder.endsWith(u'/')) folder += u'/';
        downloadto->setText(folder);
        writeCfg(folder);
    }
    reinicia();
    // reinicia already showed idleStatus; with an engine found, the bare "STATUS : " replaces the
    // kStatus text.
    status(fengine.found() ? QStringLiteral("STATUS : ") : idleStatus());
    // bffd3 stays as reinicia left it, disabled: setRunButtons only touches it when a run starts.
    setRunButtons(false);
}

tdownload::~tdownload() = default;

void tdownload::buildControls()
{
    // The panel fills the window less a one-pixel margin on each side; every control but
    // QuorSwitch12 lives in its client widget, so their coordinates are client-relative.
    pdt = new TQuorPanel(this);
    pdt->tbackcolor = colorFromRef(0x212121);
    pdt->setColor(colorFromRef(0x212121));
    pdt->tcaptioncolor = colorFromRef(0x4F433D);
    pdt->tcaptionfcolor = Qt::white;
    pdt->tpencolor = Qt::white;
    pdt->ttitlecaption = QStringLiteral("Download Internet Video to Audio File");
    pdt->tpform = this;
    pdt->setbordercolor(colorFromRef(0x3A3A3A));
    pdt->movepanel = false;
    pdt->setGeometry(1, 1, width() - 2, height() - 2);
    pdt->init();
    pdt->tcaptionfcolor = Qt::white;
    pdt->SetShowtitle(false);
    QWidget* c = pdt->client();

    Image1 = new QLabel(c);
    Image1->setGeometry(23, 5, 143, 48);
    // The logo is read from the resource and forced to BMP format.
    Image1->setPixmap(QPixmap::fromImage(QImage(QStringLiteral(":/vid/logo"), "BMP")));

    Label3 = label(c, QStringLiteral("1. Video URL"), 24, 57);
    paste = button(c, QStringLiteral("Paste Url"), QRect(741, 36, 97, 25));
    bffd1 = button(c, QStringLiteral("Check Url"), QRect(850, 36, 97, 25));
    txtLink = edit(c, QRect(24, 72, 820, 24));

    Image2 = new QLabel(c);
    Image2->setGeometry(850, 68, 137, 105);
    Image2->setScaledContents(false);
    Image2->setAlignment(Qt::AlignCenter);
    Image2->hide();

    Label2 = label(c, QStringLiteral("2. Title"), 24, 112);
    txtVideoTitle = edit(c, QRect(23, 127, 821, 24));
    Label4 = label(c, QStringLiteral("3. Download to:"), 25, 169);
    downloadto = edit(c, QRect(24, 181, 820, 24));
    // Read-only: the folder changes only through the dialog, so what is shown is always what was
    // written to the config.
    downloadto->setReadOnly(true);
    QuorSwitch11 = button(c, QStringLiteral("Select Dir"), QRect(850, 179, 97, 25));

    Label5 = label(c, QStringLiteral("4. Quality"), 25, 221);
    ComboBox3 = new QComboBox(c);
    ComboBox3->setGeometry(25, 234, 288, 24);
    ComboBox3->setFont(face(13, true));
    ComboBox3->setMaxVisibleItems(11);
    // Item order matters: quality() maps indexes 1 to 3 to bitrates and anything else to 320k.
    ComboBox3->addItems({QStringLiteral("MP3  320 (Best Quality) "), QStringLiteral("MP3  192 (High Quality) "),
                         QStringLiteral("MP3  128 (Mid Quality)"), QStringLiteral("MP3  96   (Low Quality)")});
    ComboBox3->setCurrentIndex(0);

    // Starts on the one-line place; status() moves and resizes it for longer texts.
    mstat = new QLabel(QStringLiteral("STATUS : "), c);
    mstat->setGeometry(kStatusLine);
    mstat->setAlignment(Qt::AlignCenter);
    mstat->setFont(face(15, true));
    setKitColours(mstat, QColor(), colorFromRef(0xD3D3D3));

    Panel2 = new QWidget(c);
    // The progress row starts at client row 284, just below the status room's last row 282.
    Panel2->setGeometry(0, 284, 987, 54);
    Label1 = label(Panel2, QStringLiteral("5. Progress Download"), 21, 5);
    mprogress = new TVrProgressBar(Panel2);
    mprogress->setGeometry(20, 19, 811, 20);
    mprogress->SetStartColor(0x12ABEE);
    mprogress->SetEndColor(0x0D7DAE);
    mprogress->SetSmooth(true);
    mprogress->SetPosition(0);
    bffd3 = button(Panel2, QStringLiteral("Download"), QRect(848, 11, 97, 25));

    Image3 = new QLabel(c);
    Image3->setGeometry(23, 349, 433, 66);
    Image3->setPixmap(QPixmap::fromImage(QImage(QStringLiteral(":/vid/banner"), "BMP")));
    // The hand cursor appears only when eventFilter's click will actually open something.
    if (!productUrl.isEmpty()) Image3->setCursor(Qt::PointingHandCursor);
    Image3->installEventFilter(this);

    bffd2 = button(c, QStringLiteral("Cancel"), QRect(741, 364, 97, 25));
    bffd4 = button(c, QStringLiteral("Close"), QRect(850, 364, 97, 25));
    // on the form itself, over the panel
    QuorSwitch12 = button(this, QStringLiteral("Check for Update"), QRect(483, 368, 133, 25));

    // Placed at row 421, below the 420-row panel, so the log is kept but not in view; lines past
    // 5000 blocks drop the oldest.
    Memo1 = new QPlainTextEdit(QStringLiteral("Memo1"), c);
    Memo1->setGeometry(22, 421, 921, 188);
    Memo1->setReadOnly(true);
    Memo1->setMaximumBlockCount(5000);

    // Keeps the logo above any sibling made after it.
    Image1->raise();
    connect(paste, &TQuorSwitch1::clicked, this, &tdownload::pasteClick);
    connect(bffd1, &TQuorSwitch1::clicked, this, &tdownload::bffd1Click);
    connect(bffd3, &TQuorSwitch1::clicked, this, &tdownload::bffd3Click);
    connect(bffd2, &TQuorSwitch1::clicked, this, &tdownload::bffd2Click);
    connect(bffd4, &TQuorSwitch1::clicked, this, &tdownload::bffd4Click);
    connect(QuorSwitch11, &TQuorSwitch1::clicked, this, &tdownload::QuorSwitch11Click);
    connect(QuorSwitch12, &TQuorSwitch1::clicked, this, &tdownload::QuorSwitch12Click);
    // Both a new choice and a closed list hand focus back to the address field.
    connect(ComboBox3, &QComboBox::currentIndexChanged, this, &tdownload::ComboBox3Change);
    connect(ComboBox3, &QComboBox::activated, this, &tdownload::ComboBox3CloseUp);
}

void tdownload::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Centres only the first time it shows, and never a maximized window.
    if (centred || isMaximized()) return;
    centred = true;
    if (QScreen* s = screen()) {
        const QRect area = s->availableGeometry();
        // frameGeometry includes the window manager's frame, so the whole frame is centred: a 1920
        // x 1080 area at the origin with a 1000 x 452 frame gives move(460, 314).
        move(area.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
    }
}

QString tdownload::idleStatus() const
{
    // With no engine found, the status names the profile folder as one place to put it.
    if (fengine.found()) return kStatus;
    return QStringLiteral("STATUS : No video engine: install yt-dlp, or put yt-dlp in ") + profile;
}

void tdownload::status(const QString& text)
{
    mstat->setText(text);
    // Cleared first, so a long earlier text's tool tip does not outlive it.
    mstat->setToolTip(QString());
    // Measured in mstat's own 15-pixel bold face against the 593-pixel line.
    const bool oneLine = mstat->fontMetrics().horizontalAdvance(text) <= kStatusLine.width();
    mstat->setWordWrap(!oneLine);
    if (oneLine) {
        mstat->setGeometry(kStatusLine);
        return;
    }
    // wrapped over the room, its last line where the one line stands
    const int need = mstat->heightForWidth(kStatusRoom.width());
    const int h = std::min(need, kStatusRoom.height());
    // The wrapped label is anchored at the room's bottom: a need of 40 gives rows 243 to 282; a
    // need of 90 is cut to 75 rows from 208.
    mstat->setGeometry(kStatusRoom.x(), kStatusRoom.bottom() + 1 - h, kStatusRoom.width(), h);
    // what the room cannot hold is read in the tool tip
    if (need > kStatusRoom.height()) mstat->setToolTip(text);
}

bool tdownload::running() const { return frunner->running(); }

// Idle buttons that start the engine also need an engine found; Close is enabled in both states.
void tdownload::setRunButtons(bool isRunning)
{
    const bool idle = !isRunning;
    paste->setEnabled(idle);
    QuorSwitch11->setEnabled(idle);
    bffd1->setEnabled(idle && fengine.found());
    QuorSwitch12->setEnabled(idle && fengine.found());
    // Download is only turned off here; at the end of a run the caller decides whether it comes
    // back.
    if (isRunning) bffd3->setEnabled(false);
    bffd2->setEnabled(isRunning);
    bffd4->setEnabled(true);
}

void tdownload::showMessage(const QString& title, const QString& text, bool error)
{
    // One box at a time: a box still shown is replaced by the new one.
    if (message) message->deleteLater();
    message = new QMessageBox(error ? QMessageBox::Critical : QMessageBox::Warning, title, text, QMessageBox::Ok, this);
    message->setAttribute(Qt::WA_DeleteOnClose);
    // wide enough for the window manager to show its title whole beside the frame's buttons
    if (auto* grid = qobject_cast<QGridLayout*>(message->layout()))
        grid->addItem(new QSpacerItem(message->fontMetrics().horizontalAdvance(title) + kTitleRoom, 0),
                      grid->rowCount(), 0, 1, grid->columnCount());
    // open() shows the box window-modal and returns at once, so the constructor and run handlers
    // are not blocked.
    message->open();
}

void tdownload::writeCfg(const QString& line)
{
    QString error;
    if (!CfgFile::write(cfgPath(), line, error))
        showMessage(QStringLiteral("Error"), QStringLiteral("I/O error: ") + cfgPath() + u'\n' + error, true);
}

void tdownload::reinicia()
{
    // Returns the form to its idle look: no title, zero progress, no thumbnail, Download and
    // Cancel off.
    bffd3->setEnabled(false);
    bffd2->setEnabled(false);
    txtVideoTitle->clear();
    status(idleStatus());
    mprogress->SetPosition(0);
    Image2->hide();
}

void tdownload::pasteClick()
{
    // A pasted address has no checked title yet, so Download stays off until Check Url succeeds.
    txtLink->setText(QGuiApplication::clipboard()->text());
    bffd3->setEnabled(false);
    txtVideoTitle->clear();
    status(idleStatus());
}

void tdownload::QuorSwitch11Click()
{
    // Refused during a run, since the download folder is read when a run starts, and while the
    // dialog is already up.
    if (running() || (jsd && jsd->isVisible())) return;
    if (!jsd) {
        // made when first asked for: its folder model runs a thread of its own
        jsd = new QFileDialog(this, QStringLiteral("Select Dir"));
        jsd->setFileMode(QFileDialog::Directory);
        jsd->setOption(QFileDialog::ShowDirsOnly, true);
        jsd->setOption(QFileDialog::DontUseNativeDialog, true);
        closeCompletionWithDialog(jsd);
        connect(jsd, &QDialog::finished, this, &tdownload::folderDialogDone);
    }
    // The dialog opens on the folder currently shown and is reused on later clicks.
    jsd->setDirectory(downloadto->text());
    jsd->open();
}

void tdownload::folderDialogDone(int result)
{
    if (result == QDialog::Accepted && !jsd->selectedFiles().isEmpty())
        downloadto->setText(jsd->selectedFiles().constFirst());
    // cancelled too: the folder shown is written back
    QString folder = downloadto->text();
    // Accepted or not, the shown folder gets a trailing slash and is saved: "/home/u/Music"
    // becomes "/home/u/Music/".
    if (!folder.endsWith(u'/')) folder += u'/';
    downloadto->setText(folder);
    writeCfg(folder);
    emit folderChosen();
}

void tdownload::ComboBox3Change() { txtLink->setFocus(); }

void tdownload::ComboBox3CloseUp() { txtLink->setFocus(); }

void tdownload::Image3Click()
{
    // An empty product address makes the banner inert.
    if (!productUrl.isEmpty()) QDesktopServices::openUrl(QUrl(productUrl));
}

bool tdownload::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == Image3 && e->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton)
        Image3Click();
    // The event is passed on, so the banner still gets its own mouse handling.
    return QWidget::eventFilter(watched, e);
}

QString tdownload::quality() const
{
    // Index -1 (no selection) falls to the default, 320k.
    switch (ComboBox3->currentIndex()) {
    case 1: return QStringLiteral("192k");
    case 2: return QStringLiteral("128k");
    case 3: return QStringLiteral("96k");
    default: return QStringLiteral("320k");
    }
}

// The title is printed and the thumbnail written and converted to "imagen.jpg", nothing
// downloaded: "-e" alone would only simulate, which writes no thumbnail; the conversion runs
// before the skipped download.
QStringList tdownload::titleArgs(const QString& url) const
{
    // "--" ends the options, so an address starting with "-" reaches the engine as an address.
    return {QStringLiteral("--ignore-config"), QStringLiteral("-e"), QStringLiteral("--no-simulate"),
            QStringLiteral("--skip-download"), QStringLiteral("--write-thumbnail"),
            QStringLiteral("--convert-thumbnails"), QStringLiteral("jpg"), QStringLiteral("-o"),
            ytdl::TemplateFolder(profile) + QStringLiteral("imagen.%(ext)s"), QStringLiteral("--"), url};
}

QStringList tdownload::downloadArgs(const QString& url) const
{
    // The file goes into the shown download folder, named from the video's title.
    return {QStringLiteral("--ignore-config"), QStringLiteral("-x"), QStringLiteral("--audio-format"),
            QStringLiteral("mp3"), QStringLiteral("--audio-quality"), quality(), QStringLiteral("-o"),
            ytdl::TemplateFolder(downloadto->text()) + QStringLiteral("%(title)s.%(ext)s"), QStringLiteral("--"), url};
}

QStringList tdownload::updateArgs() const { return {QStringLiteral("--ignore-config"), QStringLiteral("-U")}; }

QString tdownload::checkedUrl()
{
    // An empty result means the address was rejected; callers stop on it after the warning.
    const QString url = ytdl::CheckedUrl(txtLink->text());
    if (url.isEmpty()) showMessage(QStringLiteral("WARNING"), QStringLiteral("Not a valid URL"), false);
    return url;
}

void tdownload::bffd1Click()
{
    if (running() || !fengine.found()) return;
    const QString url = checkedUrl();
    if (url.isEmpty()) return;
    // The checked form of the address replaces what was typed.
    txtLink->setText(url);
    fcancel = false;
    bffd3->setEnabled(false);
    txtVideoTitle->clear();
    status(kStatus);
    Image2->hide();
    // An earlier thumbnail is removed, so runEnded shows only one written by this run.
    QFile::remove(profile + QStringLiteral("imagen.jpg"));
    getdownload(titleArgs(url), kTitle);
}

void tdownload::bffd3Click()
{
    if (running() || !fengine.found()) return;
    // the address that reaches the engine always passes the check, edited since or not
    const QString url = checkedUrl();
    if (url.isEmpty()) return;
    fcancel = false;
    bffd3->setEnabled(false);
    // Cancel is offered for downloads only; title and update runs are not given it here.
    bffd2->setEnabled(true);
    getdownload(downloadArgs(url), kDownload);
}

void tdownload::QuorSwitch12Click()
{
    if (running() || !fengine.found()) return;
    fcancel = false;
    // inProfile is false for a system copy, which is never asked to update.
    if (!fengine.inProfile) {
        // the system's copy answers -U with an error: its updates come with its package
        status(QStringLiteral("STATUS : The video engine is the system's: updates come with its packages"));
        return;
    }
    getdownload(updateArgs(), kUpdate);
}

void tdownload::getdownload(const QStringList& args, const QString& info)
{
    // Every field the run's handlers read is reset before the start, so nothing leaks from the
    // last run.
    if (running() || !fengine.found()) return;
    mode = info;
    runFolder = downloadto->text();
    foundTitle.clear();
    titleError = false;
    thumbnailFailed = false;
    errorLine.clear();
    // Only a download runs in the chosen folder; other runs pass an empty folder.
    if (!frunner->start(fengine.program, args, profile, info == kDownload ? runFolder : QString())) {
        errorLine = QStringLiteral("ERROR: the video engine could not be started (") + fengine.program + u')';
        titleError = info == kTitle;
        // Queued, not called: it runs after setRunButtons(true) below, so the end path's reset of
        // the buttons wins.
        QTimer::singleShot(0, this, [this] { runEnded(-1, false, false); });
    }
    setRunButtons(true);
}

void tdownload::mycallback(const QString& info, const QString& consola, bool errorStream)
{
    const QString text = ytdl::CollapseWhitespace(consola);
    // Blank lines are dropped, and after any cancel every further line is too.
    if (text.trimmed().isEmpty() || fcancel) return;
    Memo1->appendPlainText(text);
    const bool isError = errorStream && text.startsWith(QStringLiteral("ERROR:"));
    // a thumbnail that could not be converted costs the picture only
    const bool thumbnailError = isError && info == kTitle && ytdl::IsProcessingError(text);
    if (thumbnailError) thumbnailFailed = true;
    // Only the first error line is kept; runEnded reports it.
    if (isError && !thumbnailError && errorLine.isEmpty()) errorLine = text;
    if (info == kTitle) {
        Memo1->appendPlainText(text);
        // In a title run a real error ends the run at once; fcancel set first mutes its remaining
        // output.
        if (isError && !thumbnailError) {
            titleError = true;
            txtVideoTitle->setText(QStringLiteral("ERROR: Video not found"));
            bffd3->setEnabled(false);
            fcancel = true;
            frunner->cancel();
            return;
        }
        // the title is the first line of standard output; warnings and notes go to the log only
        if (!errorStream && foundTitle.isEmpty() && !text.startsWith(QStringLiteral("WARNING:"))) {
            foundTitle = text.trimmed();
            txtVideoTitle->setText(foundTitle);
        }
    } else if (info == kUpdate) {
        Memo1->appendPlainText(text);
        const QString update = ytdl::UpdateStatus(text);
        if (!update.isEmpty()) status(update);
    } else if (info == kDownload) {
        const int n = ytdl::DownloadPercent(text);
        // A line without a percentage gives a negative value and leaves progress alone; 42 gives
        // "STATUS : 42% Downloading Temporary Video File...".
        if (n >= 0) {
            mprogress->SetPosition(n);
            status(QStringLiteral("STATUS : ") + QString::number(n) +
                   QStringLiteral("% Downloading Temporary Video File..."));
        }
        if (ytdl::IsConversion(text)) status(QStringLiteral("STATUS : Saving audio.... Wait a moment ..."));
    }
}

void tdownload::runEnded(int exitCode, bool crashed, bool cancelled)
{
    const QString info = mode;
    // the engine ends with an error code for a failed thumbnail conversion too
    const bool failed = !errorLine.isEmpty() || (exitCode != 0 && !thumbnailFailed) || crashed;
    // A cancel that mycallback made for a title error is not the user's, so its error is still
    // shown.
    const bool userCancel = cancelled && !titleError;
    if (info == kTitle) {
        if (!userCancel && (titleError || failed || foundTitle.isEmpty())) {
            txtVideoTitle->setText(QStringLiteral("ERROR: Video not found"));
            bffd3->setEnabled(false);
        } else if (!userCancel) {
            bffd3->setEnabled(true);
        }
        const QString thumbnail = profile + QStringLiteral("imagen.jpg");
        // After a user's cancel, or a failed conversion, no thumbnail is shown even if a file
        // exists.
        if (!userCancel && !thumbnailFailed && QFile::exists(thumbnail)) {
            const QPixmap picture(thumbnail);
            Image2->setPixmap(picture.scaled(Image2->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
            Image2->show();
        }
    } else if (info == kDownload) {
        fcancel = false;
        txtLink->clear();
        bffd3->setEnabled(false);
        txtVideoTitle->clear();
        status(idleStatus());
        bffd2->setEnabled(false);
        reinicia();
        // Set after reinicia, whose status() clears the tool tip, so the full reason stays
        // readable there.
        if (failed && !cancelled) {
            const QString why = errorLine.isEmpty()
                                    ? QStringLiteral("ERROR: the video engine ended with code ") + QString::number(exitCode)
                                    : errorLine;
            status(QStringLiteral("STATUS : ") + why);
            mstat->setToolTip(why);
        }
    } else if (info == kUpdate) {
        reinicia();
    }
    mode.clear();
    // Kept across setRunButtons, which leaves bffd3 alone when idle, so the title run's verdict
    // survives.
    const bool downloadReady = bffd3->isEnabled();
    setRunButtons(false);
    bffd3->setEnabled(downloadReady);
    emit runFinished(info);
    // Runs closeEvent again, now that the run is over.
    if (closePending) close();
}

void tdownload::bffd2Click()
{
    reinicia();
    // fcancel mutes whatever the runner still delivers before it ends.
    fcancel = true;
    frunner->cancel();
    reinicia();
}

void tdownload::bffd4Click()
{
    // Set before close(), so any line arriving during the close is dropped.
    fcancel = true;
    close();
}

void tdownload::closeEvent(QCloseEvent* e)
{
    reinicia();
    fcancel = true;
    if (frunner->running()) {
        // the run's group ends and its files go first; the window closes when it has
        closePending = true;
        frunner->cancel();
        // The close is ignored for now; runEnded calls close() again once closePending is set.
        e->ignore();
        return;
    }
    e->accept();
}
