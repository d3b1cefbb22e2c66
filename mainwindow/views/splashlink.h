// The kit's splash form as the start-up steps reach it. A step repaints the splash at once (the
// splash must be on the screen by then); nothing waits and no events are handled.
#pragma once

#include <functional>

#include <QPointer>

#include "mainwindow/logic/splashview.h"
#include "snkins/dialogs/tsplashform.h"

class SplashLink : public SplashView {
public:
    explicit SplashLink(Tsplashform* splash) : s_(splash) {}

    void step(const QString& text, int position) override;
    void setVersion(const QString& text) override;
    void setLabel1(const QString& text) override;
    void hideProgress() override;
    void startupEnded(const QString& exever) override;

    // called with each step's text once the step is painted
    std::function<void(const QString& step)> painted;

private:
    QPointer<Tsplashform> s_;
};
