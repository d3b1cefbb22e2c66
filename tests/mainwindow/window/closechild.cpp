// The program in a process of its own, run as main() runs it, with a hand on it: each line on
// standard input asks for what the DJ does through the window, and standard output says where
// it is. "ready" once the window shows and its output plays; "rebuild" makes the outputs anew,
// as the configuration dialog's OK does after a routing change; "close" moves the automix
// fade-out slider to 42 (kept by the close in the configuration) and closes the window.
#include <QApplication>
#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

#include "engine/audiobase.h"
#include "mainwindow/logic/positionview.h"
#include "mainwindow/program.h"
#include "mainwindow/tform1.h"

namespace {

Tform1* window()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<Tform1*>(w)) return f;
    return nullptr;
}

// `fn` on the UI thread, waited for
template <class Fn>
void onUi(Fn fn)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), fn, Qt::BlockingQueuedConnection);
}

void say(const char* what)
{
    std::printf("%s\n", what);
    std::fflush(stdout);
}

void hand()
{
    while (!QCoreApplication::instance()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (std::atomic<bool> up{false}; !up;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        onUi([&] {
            Tform1* f = window();
            up = f && f->isVisible() && f->adj && !f->adj->outputs().empty();
        });
    }
    say("ready");
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == "rebuild") {
            onUi([] {
                if (Tform1* f = window()) f->adj->rebuildoutputs({});
            });
            say("rebuilding");
        } else if (line == "close") {
            // not waited for: the close ends the event loop
            QMetaObject::invokeMethod(QCoreApplication::instance(), [] {
                Tform1* f = window();
                if (!f) return;
                if (PositionView* fade = f->positionView(QStringLiteral("ffout"))) fade->setPosition(42);
                f->close();
            });
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    std::thread(hand).detach();
    return ostrelkorvantaMain(argc, argv);
}
