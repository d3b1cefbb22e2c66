// A start of the main window as main makes it (startWindow, endWindow), with the fakes of the
// window rig: the box it ends with, what it wrote to standard error, its answer.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "mainwindow/startwindow.h"
#include "tests/mainwindow/support/windowrig.h"

// A start as main makes it, with the fakes: the box it ends with (its text), what it wrote to
// standard error, its answer, and whether the splash was gone before the box.
struct StartOutcome {
    bool made = false;  // the window was made
    int code = 0;
    QString shown;
    std::string err;
    bool goneBeforeBox = false;
};

inline StartOutcome startOn(const QString& profile, bool listAfterShow, const std::function<int(Tform1&)>& run)
{
    FakeSplash splash;
    midi::FakeMidiBackend midi;
    hid::FakeHidBackend hid;
    FakeSleep sleep;
    Tform1::Options o;
    o.profile = profile;
    o.splash = &splash;
    o.midi = &midi;
    o.hid = &hid;
    o.sleep = &sleep;
    o.offlineEngine = true;
    o.listAfterShow = listAfterShow;
    o.tell = [](const QString& t) { ADD_FAILURE() << "told: " << t.toStdString(); };

    StartOutcome out;
    bool splashGone = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() && out.shown.isEmpty()) {
                out.shown = box->text();
                out.goneBeforeBox = splashGone;
                box->button(QMessageBox::Ok)->click();
            }
    });
    watch.start(20);
    ::testing::internal::CaptureStderr();
    std::unique_ptr<Tform1> form = startWindow(o, [&] { splashGone = true; });
    out.made = bool(form);
    if (form) {
        const int code = run(*form);
        out.code = endWindow(std::move(form), code, [&] { splashGone = true; });
    } else {
        out.code = 1;
    }
    out.err = ::testing::internal::GetCapturedStderr();
    return out;
}

inline QString profileIn(const QTemporaryDir& dir)
{
    const QString profile = dir.filePath(QStringLiteral("Documents/OSTREL_KORVANTA/"));
    EXPECT_TRUE(QDir().mkpath(profile));
    return profile;
}
