#include "mainwindow/views/framepacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QExposeEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "platform/sys/displaycatchup.h"

namespace {
// the region an exposure carries (its accessor is deprecated for widgets, which get paint events)
struct Exposure : QExposeEvent {
    static constexpr QRegion QExposeEvent::*region() { return &Exposure::m_region; }
};
}  // namespace

FramePacer::FramePacer(QWidget* window) : QObject(window), widget_(window)
{
    clock_.start();
    nextFrame_ = new QTimer(this);
    nextFrame_->setSingleShot(true);
    nextFrame_->setTimerType(Qt::PreciseTimer);
    connect(nextFrame_, &QTimer::timeout, this, [this] { paintInNextFrame(); });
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
        // no longer tells that the server is done with what the window sent. A question is asked
        // once Qt has sent that frame.
        if (e->type() == QEvent::Expose) {
            // Another exposure while the server still copies the frame an exposure sent (a
            // window manager exposes a window it has just framed) would wait for that copy:
            // it is held, and Qt handles it once the server has answered.
            const QRegion& region = static_cast<QExposeEvent*>(e)->*Exposure::region();
            if (frameOut_ && window_->isExposed() && !region.isEmpty()) {
                heldExposure_ += region;
                return true;
            }
            clear_ = false;
            ++question_;
            frameOut_ = true;
            QTimer::singleShot(0, this, [this] { ask(); });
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
            lastFrame_ = frameOf(clock_.nsecsElapsed());
            return false;  // Qt paints what was updated and sends the frame
        }
        // Qt goes on gathering what is updated and paints it all at the request that comes with
        // the answer (or with the screen's next frame, when the answer has come)
        if (!asked_ && !nextFrame_->isActive()) ask();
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
    frameOut_ = false;
    if (!heldExposure_.isEmpty() && window_) {
        // the exposures held meanwhile, as one
        QExposeEvent exposure(heldExposure_);
        heldExposure_ = {};
        QCoreApplication::sendEvent(window_, &exposure);
        return;
    }
    paintInNextFrame();
}

double FramePacer::refreshHz() const
{
    const QScreen* screen = widget_->screen();
    return screen && screen->refreshRate() >= 1 ? screen->refreshRate() : 60.0;
}

qint64 FramePacer::frameOf(qint64 ns) const { return qint64(double(ns) * refreshHz() / 1e9); }

void FramePacer::paintInNextFrame()
{
    const qint64 now = clock_.nsecsElapsed(), frame = frameOf(now);
    if (frame <= lastFrame_) {
        // a frame was painted in this frame of the screen already: the next one starts the paint
        const double nextNs = double(lastFrame_ + 1) * 1e9 / refreshHz();
        nextFrame_->start(std::max(1, int(std::ceil((nextNs - double(now)) / 1e6))));
        return;
    }
    clear_ = true;
    QCoreApplication::postEvent(widget_, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
}
