// The program ostrelkorvanta: one running copy per user and profile folder, the Korvanta
// style, the splash, then the main window (which shows itself when its start-up ends); a
// start that fails is told in a box.
#include <cstdio>

#include "engine/ostrelli.h"
#include "mainwindow/ostrelapplication.h"
#include "mainwindow/program.h"
#include "mainwindow/startwindow.h"
#include "mainwindow/views/splashlink.h"
#include "platform/sys/singleinstance.h"
#include "snkins/dialogs/tsplashform.h"
#include "snkins/quor/korvantastyle.h"

namespace {

int program(int argc, char** argv)
{
    // the shaped frameless window, its placement and raising the first copy need X11 (XWayland
    // under a Wayland session)
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
    OstrelApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ostrelkorvanta"));

    SingleInstance instance(QStringLiteral("ostrelkorvanta"), GetUserProfile());
    if (instance.claim() == SingleInstance::Claim::Signalled) return 0;

    ApplyKorvantaStyle(app);
    splashform = new Tsplashform();
    splashform->show();
    splashform->repaint();
    SplashLink splash(splashform);

    Tform1::Options options;
    options.splash = &splash;
    options.listAfterShow = true;
    const auto closeSplash = [] {
        delete splashform;
        splashform = nullptr;
    };
    // a start that fails is told in a box, the splash gone
    return startWindow(
        options,
        [&](Tform1& form1) {
            QObject::connect(&instance, &SingleInstance::raiseRequested, &form1, &Tform1::restoreAndRaise);
            const int code = app.exec();
            // With OSTREL_STATS set, two lines on stderr at exit:
            //   ostrelkorvanta stats: ui stall ms (max): S, cpu % of one core: C, jack late callbacks: L (xruns: X,
            //   late starts: T)
            //   ostrelkorvanta stalls: A ms from T1, B ms from T2, ... (RunStats::stallsLine)
            // S: the longest the UI thread kept its 10 ms timer waiting beyond its interval, from the
            // first activation to the close question, in ms with one decimal ("-" when not measured).
            // C: the CPU time of the whole program over the wall time in the same span, in % of one
            // core with one decimal.
            // L = X + T: the xruns JACK reported to our clients and the callbacks that began more
            // than one and a half periods after the one before, over the whole run.
            if (const QString stats = form1.statsLine(); !stats.isEmpty())
                std::fprintf(stderr, "%s\n", qPrintable(stats));
            closeSplash();
            return code;
        },
        closeSplash);
}

}  // namespace

int ostrelkorvantaMain(int argc, char** argv) { return endProgram(program(argc, argv)); }
