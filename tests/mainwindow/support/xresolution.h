// The X server's resolution (Xft.dpi) for the tests that run a window at a desktop's pixels per
// inch: set on the root window once the window manager has taken the screen, before the test
// connects, as a desktop at that resolution gives it to every program that starts.
#pragma once

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QThread>

#include "base/microsf.h"
#include "tests/mainwindow/support/windowrig.h"

// Sets the X server's resolution (Xft.dpi) to `dpi` once the window manager has taken the
// screen, then connects the application: Qt scales the screen by the resolution over 96.
inline void connectAtResolution(int dpi)
{
    ASSERT_EQ(QCoreApplication::instance(), nullptr) << "the resolution is read when the application connects";
    // openbox clears the root window's resources while it starts: they are set once it has taken
    // the screen (a slow start outlasts the launcher's wait), and read back
    const auto root = [](const char* property) {
        QProcess p;
        p.start(QStringLiteral("xprop"), {"-root", QString::fromLatin1(property)});
        p.waitForFinished(10000);
        return QString::fromLocal8Bit(p.readAllStandardOutput());
    };
    const QDeadlineTimer wmLimit(60000);
    while (!root("_NET_SUPPORTING_WM_CHECK").contains(QStringLiteral("window id")) && !wmLimit.hasExpired())
        QThread::msleep(100);
    const QString resources = QStringLiteral("Xft.dpi:\t%1\n").arg(dpi);
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {"-root", "-f", "RESOURCE_MANAGER", "8s", "-set", "RESOURCE_MANAGER", resources});
    ASSERT_TRUE(xprop.waitForFinished(10000));
    ASSERT_EQ(xprop.exitCode(), 0);
    ASSERT_TRUE(root("RESOURCE_MANAGER").contains(QStringLiteral("Xft.dpi:\\t%1").arg(dpi)))
        << "the X server holds the resolution";
    windowApp("xcb");
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NEAR(screen->devicePixelRatio(), dpi / 96.0, 0.01) << "Qt scales the screen by the resolution over 96";
    int x = 0, y = 0;
    GetSystemDPI(x, y);
    ASSERT_EQ(x, dpi);
}

// The resolution the test runs at: OSTREL_TEST_XFT_DPI, 120 when unset.
inline int testResolution()
{
    return qEnvironmentVariableIsSet("OSTREL_TEST_XFT_DPI") ? qEnvironmentVariableIntValue("OSTREL_TEST_XFT_DPI") : 120;
}
