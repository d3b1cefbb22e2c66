#include "snkins/dialogs/ttquormessage.h"

#include <algorithm>

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMetaObject>
#include <QThread>
#include <QWindow>

#include "snkins/dialogs/centreon.h"
#include "snkins/dialogs/mainloophook.h"
#include "snkins/quor/kitcolours.h"
#include "snkins/quor/tquorpanel.h"
#include "snkins/quor/tquorswitch1.h"

namespace {
// the box's own size, and where its text and its buttons lie in it
constexpr int kWidth = 383, kHeight = 163, kTextTop = 40, kTextRoom = 66, kButtonsTop = 112;
}  // namespace

Ttquormessage::Ttquormessage(QWidget* form)
    : QWidget(form, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), mainForm(form)
{
    setObjectName(QStringLiteral("tquormessage"));
    resize(kWidth, kHeight);
    setKitColours(this, QColor(24, 24, 24), QColor());

    // FormCreate
    callMmain(false);
    pdt = new TQuorPanel(this);
    pdt->setGeometry(1, 1, width() - 2, height() - 2);
    pdt->tbackcolor = QColor(24, 24, 24);
    pdt->setColor(QColor(24, 24, 24));
    pdt->tcaptioncolor = QColor(48, 48, 48);
    pdt->setbordercolor(QColor(53, 53, 58));
    pdt->tcaptionfcolor = Qt::white;
    pdt->tpencolor = Qt::white;
    pdt->tlinecolor = QColor(48, 48, 48);
    pdt->ttitlecaption = QStringLiteral("Input Box");
    pdt->tpform = this;
    pdt->init();
    pdt->SetShowtitle(true);

    Label1 = new QLabel(this);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(13);
    f.setBold(true);
    Label1->setFont(f);
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label1->setWordWrap(true);
    setKitColours(Label1, QColor(), Qt::white);
    Label1->setGeometry(10, kTextTop, width() - 20, kTextRoom);

    bffd1 = new TQuorSwitch1(this);
    bffd1->setCaption(QStringLiteral("Accept"));
    bffd1->setGeometry(10, kButtonsTop, 98, 25);
    setKitColours(bffd1, QColor(), Qt::white);
    bffd2 = new TQuorSwitch1(this);
    bffd2->setCaption(QStringLiteral("Cancel"));
    bffd2->setGeometry(width() - 108, kButtonsTop, 98, 25);
    setKitColours(bffd2, QColor(), Qt::white);
    connect(bffd1, &Tjvswitch2::clicked, this, &Ttquormessage::bffd1Click);
    connect(bffd2, &Tjvswitch2::clicked, this, &Ttquormessage::bffd2Click);

    closetime = new QTimer(this);
    closetime->setSingleShot(true);
    connect(closetime, &QTimer::timeout, this, &Ttquormessage::closetimeTimer);
    result = 0;
}

Ttquormessage::~Ttquormessage()
{
    // a box destroyed while its caller waits lets the caller go with a Cancel
    if (loop) {
        result = 2;
        loop->quit();
    }
}

void Ttquormessage::centre() { centreOn(this, mainForm); }

bool Ttquormessage::MessageDlg(const QString& caption, const QString& text, int timeoutMs, int, int buttons)
{
    if (QThread::currentThread() != thread()) {
        // nobody uses the answer: the box opens on its own thread and the caller goes on
        QPointer<Ttquormessage> self(this);
        QMetaObject::invokeMethod(
            this,
            [self, caption, text, timeoutMs, buttons] {
                if (self) self->MessageDlg(caption, text, timeoutMs, 0, buttons);
            },
            Qt::QueuedConnection);
        return true;
    }
    if (loop) {
        // this box already waits for its own answer: the new message gets a box of its own
        auto* extra = new Ttquormessage(mainForm);
        const bool ok = extra->MessageDlg(caption, text, timeoutMs, 0, buttons);
        extra->deleteLater();
        return ok;
    }
    if (timeoutMs > 0) closetime->start(timeoutMs);
    centre();
    belongTo(QApplication::activeModalWidget());
    show();
    QString value;
    return InputQuery(caption, text, value, buttons);
}

bool Ttquormessage::InputQuery(const QString& caption, const QString& text, QString&, int buttons)
{
    setWindowTitle(caption);
    pdt->ttitlecaption = caption;
    pdt->tcaplabel->setText(caption);
    pdt->tcaptionfcolor = Qt::white;
    pdt->SetShowtitle(true);
    Label1->setText(text);
    fitText();
    bffd1->show();
    if (buttons == 2) {
        bffd2->show();
        bffd1->move(10, bffd1->y());
        bffd2->move(width() - 108, bffd2->y());
    } else {
        bffd2->hide();
        bffd1->move((width() - 98) / 2, bffd1->y());
    }
    if (!isVisible()) {
        centre();
        belongTo(QApplication::activeModalWidget());
        show();
    }
    raise();
    activateWindow();

    result = 0;
    QEventLoop wait;
    loop = &wait;
    QPointer<Ttquormessage> self(this);
    emit shownWaiting();
    if (result == 0) wait.exec();
    if (!self) return false;  // destroyed while waiting: the destructor answered Cancel
    loop = nullptr;
    const int answered = result;
    result = 0;
    pdt->SetShowtitle(true);
    hide();
    return answered != 2;
}

// A text longer than the box's four lines makes the box taller and its buttons lower, so that
// none of it is cut; a shorter one gives the box its own size back.
void Ttquormessage::fitText()
{
    const int room = std::max(kTextRoom, Label1->heightForWidth(Label1->width()));
    const int grown = room - kTextRoom;
    if (height() == kHeight + grown) return;
    resize(width(), kHeight + grown);
    pdt->setGeometry(1, 1, width() - 2, height() - 2);
    Label1->resize(Label1->width(), room);
    bffd1->move(bffd1->x(), kButtonsTop + grown);
    bffd2->move(bffd2->x(), kButtonsTop + grown);
    if (isVisible()) centre();
}

void Ttquormessage::belongTo(QWidget* owner)
{
    if (owner == this) return;
    // over a modal window the box is its transient, above it and under what opens later;
    // alone it stays on top of the main form
    const bool onTop = owner == nullptr;
    QWidget* to = owner ? owner : mainForm.data();
    if (owner_ != owner) {
        if (owner_) owner_->removeEventFilter(this);
        owner_ = owner;
        if (owner_) owner_->installEventFilter(this);
    }
    QWindow* parent = to ? to->window()->windowHandle() : nullptr;
    if (windowHandle() && windowHandle()->transientParent() == parent &&
        bool(windowFlags() & Qt::WindowStaysOnTopHint) == onTop)
        return;
    // the window system learns both when the box is mapped: a shown box maps again
    const bool shown = isVisible();
    if (shown) hide();
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (!windowHandle()) create();
    windowHandle()->setTransientParent(parent);
    if (shown) show();
}

bool Ttquormessage::eventFilter(QObject* watched, QEvent* e)
{
    // its owner brought to the front (a click on it) leaves the box over it, still waiting
    if (watched == owner_ && e->type() == QEvent::WindowActivate && loop && isVisible() && !blocked_) raise();
    return QWidget::eventFilter(watched, e);
}

bool Ttquormessage::event(QEvent* e)
{
    if (e->type() == QEvent::WindowUnblocked) {
        // the box opened after it has closed: this one is on top again, and answered
        blocked_ = false;
        if (loop && isVisible()) {
            raise();
            activateWindow();
        }
    }
    if (e->type() == QEvent::WindowBlocked) {
        blocked_ = true;
        // a dialog opened modally while the box waits takes the box over; a box opened
        // meanwhile is answered first
        QWidget* top = QApplication::activeModalWidget();
        if (loop && isVisible() && top && !qobject_cast<QMessageBox*>(top) && !qobject_cast<Ttquormessage*>(top)) {
            QPointer<QWidget> modal(top);
            QMetaObject::invokeMethod(
                this,
                [this, modal] {
                    if (modal && modal->isVisible() && loop && isVisible()) {
                        belongTo(modal);
                        raise();
                        activateWindow();
                    }
                },
                Qt::QueuedConnection);
        }
    }
    return QWidget::event(e);
}

void Ttquormessage::keyPressEvent(QKeyEvent* e)
{
    if (loop && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
        e->accept();
        bffd1Click();
        return;
    }
    QWidget::keyPressEvent(e);
}

void Ttquormessage::answer(int value)
{
    callMmain(true);
    closetime->stop();
    result = value;
    hide();
    if (loop) loop->quit();
}

void Ttquormessage::bffd1Click() { answer(1); }

void Ttquormessage::bffd2Click() { answer(2); }

void Ttquormessage::closetimeTimer() { answer(1); }
