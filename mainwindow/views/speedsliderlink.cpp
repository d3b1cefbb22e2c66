/*
 * Keeps a skinned slider's range and position in step from any thread. A call made on the slider's
 * own thread runs at once, and a call from any other thread is posted to a QueuedCaller that lives
 * on the slider's thread. An atomic copy of the position is refreshed whenever the slider signals
 * a change and after each posted set.
 */
#include "mainwindow/views/speedsliderlink.h"

#include <QThread>

SpeedSliderLink::SpeedSliderLink(TVsSlider* slider) : s_(slider)
{
    if (s_) {
        // The caller must live on the slider's thread so that the lambdas posted to it run there.
        caller_.moveToThread(s_->thread());
        position_ = s_->Position();
        // The slider itself is the connection's context, so the lambda runs on the slider's thread
        // and the connection goes away with the slider.
        QObject::connect(s_, &TVsSlider::OnChange, s_, [this] {
            if (s_) position_ = s_->Position();
        });
    }
}

template <class F>
void SpeedSliderLink::onSliderThread(F&& f)
{
    if (!s_) return;
    if (QThread::currentThread() == s_->thread()) f();
    else caller_.post(std::forward<F>(f));
}

void SpeedSliderLink::setRange(int minimum, int maximum)
{
    onSliderThread([this, minimum, maximum] {
        if (!s_) return;
        // each limit is taken only on its side of the other
        if (minimum >= s_->MaxValue()) {
            s_->SetMaxValue(maximum);
            s_->SetMinValue(minimum);
        } else {
            s_->SetMinValue(minimum);
            s_->SetMaxValue(maximum);
        }
        position_ = s_->Position();
    });
}

void SpeedSliderLink::setPosition(int position)
{
    // The position is stored at once, so position() returns it even before a posted call has run;
    // the posted call then replaces it with what the slider reports after the set.
    position_ = position;
    onSliderThread([this, position] {
        if (s_) s_->SetPosition(position);
        if (s_) position_ = s_->Position();
    });
}
