#include "mainwindow/logic/mainloop.h"
#include "platform/sys/threadrules.h"

// A precise QTimer ticks every kPass ms and runs doPlaying only while running_ is set; mmain sets
// that flag without touching the timer.
MainLoop::MainLoop(Host& host, QObject* parent) : QObject(parent), host_(host)
{
    timer_.setInterval(kPass);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] { pass(); });
}

bool MainLoop::mmain(bool ena)
{
    threads::uiThreadOnly();
    running_ = ena;
    return true;
}

void MainLoop::start() { timer_.start(); }
void MainLoop::stop() { timer_.stop(); }

void MainLoop::pass()
{
    threads::uiThreadOnly();
    if (running_) host_.doPlaying();
}

void MainLoop::TscratchTimer()
{
    threads::uiThreadOnly();
    blinka = !blinka;
    blinkb = blinka;
}
