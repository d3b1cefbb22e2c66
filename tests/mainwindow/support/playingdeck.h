// For the benches that time the window while a deck plays: deck A playing the first entry of a
// Groups node, loaded as a DJ loads it, and the paints of its waveform, timed, with the UI
// thread's CPU time at each.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

#include <QEvent>
#include <QWidget>

#include "engine/audiobase.h"
#include "engine/carga.h"
#include "library/groupslogic.h"
#include "mainwindow/songpanelviews.h"
#include "snkins/quor/tquorgrid.h"
#include "tests/mainwindow/support/windowrig.h"

// The paints of a widget: when, and the CPU time the painting (UI) thread had used by then, ms.
class PaintClock : public QObject {
public:
    using Clock = std::chrono::steady_clock;
    explicit PaintClock(QWidget* w) { w->installEventFilter(this); }
    std::vector<Clock::time_point> paints;
    std::vector<double> cpu;
    void clear()
    {
        paints.clear();
        cpu.clear();
    }
    // The longest span without a paint from `start` to the first paint after `end` (or to
    // `end` when `upToEnd`), in ms.
    double longestGap(Clock::time_point start, Clock::time_point end, bool upToEnd = false) const
    {
        double gap = 0;
        Clock::time_point last = start;
        for (Clock::time_point t : paints) {
            const Clock::time_point until = upToEnd ? std::min(t, end) : t;
            gap = std::max(gap, std::chrono::duration<double, std::milli>(until - last).count());
            last = t;
            if (t > end) break;
        }
        return gap;
    }
    static double threadCpuMs()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) {
            paints.push_back(Clock::now());
            cpu.push_back(threadCpuMs());
        }
        return false;
    }
};

// Deck A loads the first entry of Groups node `group` and plays it for a second; its waveform
// display, or null (and why on stderr).
inline QWidget* playOnDeckA(Tform1& f, double group)
{
    GroupsLogic& groups = f.ep->panel()->logic();
    groups.buildTree();
    groups.nodeClicked(group);
    f.ep->sg()->setRow(1);
    f.gruposEnter();
    f.btnload1MouseDown(&f, Qt::LeftButton, Qt::NoModifier, 1, 1);
    if (!waitUntil([&] { return f.adj->carga1->loaded && !f.loader.loading(1); }, 30000)) {
        std::fprintf(stderr, "deck A did not load its track\n");
        return nullptr;
    }
    f.btnplay1MouseDown(&f, Qt::LeftButton, Qt::NoModifier, 1, 1);
    const int64_t from = f.adj->carga1->Getposition();
    if (!waitUntil([&] { return f.adj->carga1->Getposition() > from + 44100; })) {
        std::fprintf(stderr, "deck A does not play\n");
        return nullptr;
    }
    auto* display = f.get<QWidget>(QStringLiteral("display1grande"));
    QWidget* waveform = display ? display->findChild<QWidget*>() : nullptr;
    if (!waveform) std::fprintf(stderr, "no waveform display\n");
    return waveform;
}
