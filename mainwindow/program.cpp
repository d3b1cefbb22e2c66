// The program ostrelkorvanta: one running copy per user and profile folder, the Korvanta
// style, the splash, then the main window (which shows itself when its start-up ends); a
// start that fails is told in a box.
#include <cstdio>
#include <latch>
#include <memory>

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <QThreadPool>
#include <QWindow>

#include "base/ostrelli.h"
#include "mainwindow/ostrelapplication.h"
#include "mainwindow/program.h"
#include "mainwindow/startwindow.h"
#include "mainwindow/views/firstexposure.h"
#include "mainwindow/views/splashlink.h"
#include "platform/sys/jacksection.h"
#include "platform/sys/singleinstance.h"
#include "snkins/dialogs/tsplashform.h"
#include "snkins/quor/korvantastyle.h"

namespace {

// For the tests that look at the splash from outside: with OSTREL_SPLASH_HOLD naming a step and
// OSTREL_SPLASH_HOLD_FILES a path prefix, the start stops once that step is painted, leaves the
// splash's own picture in <prefix>.png and its window id in <prefix>.id, and goes on when
// <prefix>.go exists (a minute at most).
void holdAtStep(Tsplashform* splash, const QString& step)
{
    const QString wanted = qEnvironmentVariable("OSTREL_SPLASH_HOLD");
    const QString prefix = qEnvironmentVariable("OSTREL_SPLASH_HOLD_FILES");
    if (wanted.isEmpty() || prefix.isEmpty() || step != wanted) return;
    splash->grab().save(prefix + QStringLiteral(".png"));
    QFile id(prefix + QStringLiteral(".id"));
    if (id.open(QIODevice::WriteOnly)) id.write(QByteArray::number(qulonglong(splash->winId())));
    id.close();
    const QDeadlineTimer limit(60000);
    while (!QFile::exists(prefix + QStringLiteral(".go")) && !limit.hasExpired()) QThread::msleep(20);
}

// Qt's raster engine blends a large picture in bands on the global thread pool, whose threads are
// made by whoever hands it work while none is idle: the window's first frame, the first to draw
// many large pictures, made them on the UI thread, in the middle of its paint. Here the pool
// gets one task, which hands it the others from the pool's own thread; each waits until all
// run, so every thread the pool may have is made, off the UI thread, while the splash shows.
// They stand idle for the pool's expiry time (30 s) before they go.
void readyPaintThreads()
{
    QThreadPool* pool = QThreadPool::globalInstance();
    const int n = pool->maxThreadCount();
    if (n < 2) return;
    pool->start([pool, n] {
        auto all = std::make_shared<std::latch>(n);
        for (int i = 1; i < n; ++i) pool->start([all] { all->arrive_and_wait(); });
        all->arrive_and_wait();
    });
}

int program(int argc, char** argv)
{
    // an ending signal never lands inside libjack's shared lock (see jacksection.h)
    jacksection::holdEndingSignalsOutsideSections();
    // the shaped frameless window, its placement and raising the first copy need X11 (XWayland
    // under a Wayland session)
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
    OstrelApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ostrelkorvanta"));

    SingleInstance instance(QStringLiteral("ostrelkorvanta"), GetUserProfile());
    if (instance.claim() == SingleInstance::Claim::Signalled) return 0;

    ApplyKorvantaStyle(app);
    readyPaintThreads();
    splashform = new Tsplashform();
    splashform->show();
    SplashLink splash(splashform);
    if (qEnvironmentVariableIsSet("OSTREL_SPLASH_HOLD"))
        splash.painted = [](const QString& step) { holdAtStep(splashform, step); };

    Tform1::Options options;
    options.splash = &splash;
    options.listAfterShow = true;
    const auto closeSplash = [] {
        delete splashform;
        splashform = nullptr;
    };
    // The window is made once the splash is on the screen (a window manager maps it when the
    // event loop runs): from then on each start-up step paints the splash at once. A start that
    // fails is told in a box, the splash gone.
    std::unique_ptr<Tform1> form1;
    afterExposure(splashform->windowHandle(), [&] {
        form1 = startWindow(options, closeSplash);
        if (!form1) {
            QCoreApplication::exit(1);
            return;
        }
        QObject::connect(&instance, &SingleInstance::raiseRequested, form1.get(), &Tform1::restoreAndRaise);
    });
    const int code = app.exec();
    // With OSTREL_STATS set, these lines on stderr at exit:
    //   ostrelkorvanta stats: ui stall ms (max): S, cpu % of one core: C, jack late callbacks: L (xruns: X,
    //   late starts: T)
    //   ostrelkorvanta stalls: A ms from T1, B ms from T2, ... (RunStats::stallsLine)
    //   ostrelkorvanta own late periods: FROM-TO K C/D/M, ... (RunStats::ownLateLine)
    // S: the longest the UI thread kept its 10 ms timer waiting beyond its interval, from the
    // first activation to the close question, in ms with one decimal ("-" when not measured).
    // C: the CPU time of the whole program over the wall time in the same span, in % of one
    // core with one decimal.
    // L = X + T: the xruns JACK reported to our clients and the callbacks that began more
    // than one and a half periods after the one before, over the whole run.
    if (form1)
        if (const QString stats = form1->statsLine(); !stats.isEmpty()) std::fprintf(stderr, "%s\n", qPrintable(stats));
    // a start the window ended itself (the library found damaged after the show) is told now
    const int answer = endWindow(std::move(form1), code, closeSplash);
    if (splashform) closeSplash();
    return answer;
}

}  // namespace

int ostrelkorvantaMain(int argc, char** argv) { return endProgram(program(argc, argv)); }
