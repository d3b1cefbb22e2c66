#include "mainwindow/views/framepacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "platform/sys/displaycatchup.h"

FramePacer::FramePacer(QWidget* window) : QObject(window), widget_(window)
{
    widget_->installEventFilter(this);
    watchWindow();
    sys::prepareDisplayCatchUp();
}

void FramePacer::watchWindow()
{
    QWindow* w = widget_->windowHandle();
    if (!w || w == window_) return;
    window_ = w;
    w->installEventFilter(this);
}

bool FramePacer::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == window_) {
        // An exposure paints and sends a frame at once: an answer to a question asked before it
        // no longer tells that the server is done with what the window sent. The question is
        // asked again once Qt has sent that frame.
        if (e->type() == QEvent::Expose) {
            clear_ = false;
            if (asked_) {
                ++question_;
                QTimer::singleShot(0, this, [this] {
                    if (asked_) ask();
                });
            }
        }
        return false;
    }
    if (watched != widget_) return false;
    switch (e->type()) {
    case QEvent::WinIdChange:
    case QEvent::Show:
        watchWindow();
        // a question about a window gone is never answered
        if (e->type() == QEvent::WinIdChange && asked_) answered(question_);
        break;
    case QEvent::UpdateRequest:
        if (clear_) {
            clear_ = false;
            return false;  // Qt paints what was updated and sends the frame
        }
        // Qt goes on gathering what is updated and paints it all at the request that comes with
        // the answer
        if (!asked_) ask();
        return true;
    default:
        break;
    }
    return false;
}

void FramePacer::paintNow()
{
    clear_ = true;
    QEvent paint(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(widget_, &paint);
    clear_ = false;
}

void FramePacer::ask()
{
    asked_ = true;
    const unsigned question = ++question_;
    sys::whenDisplayCaughtUp(widget_->windowHandle(), [this, question] { answered(question); });
}

void FramePacer::answered(unsigned question)
{
    if (question != question_ || !asked_) return;
    ++question_;
    asked_ = false;
    clear_ = true;
    QCoreApplication::postEvent(widget_, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
}
