/*
 * Applies one of three performance presets: level 0 is high, 1 is medium and 2 is low. All of them
 * go through set, which shows or hides the meter views and writes the update period and buffer
 * length into the deck's player.
 */
#include "mainwindow/logic/presetcontrols.h"

#include "mainwindow/logic/controlview.h"
#include "platform/sys/threadrules.h"

void PresetControls::higp() { set(0); }
void PresetControls::medp() { set(1); }
void PresetControls::lowp() { set(2); }

void PresetControls::apply(int level)
{
    threads::uiThreadOnly();
    // set indexes its tables by level, so any level outside 0..2 is ignored.
    if (level >= 0 && level <= 2) set(level);
}

void PresetControls::set(int level)
{
    threads::uiThreadOnly();
    const bool high = level == 0;
    const bool low = level == 2;
    meters_ = high;
    // In high the time labels hide in the extended view; medium and low always show them.
    const bool labels = high ? !host_.extendedView() : true;
    for (ControlView* l : timeLabels)
        if (l) l->setVisible(labels);
    // High leaves the jog panels as they are.
    if (!high)
        for (ControlView* j : jogPanels)
            if (j) j->setVisible(true);
    host_.setdisplayspec(low ? 1 : 0);
    for (ControlView* v : needles)
        if (v) {
            v->setEnabled(high);
            v->setVisible(high);
        }
    for (ControlView* c : compasses)
        if (c) {
            c->setEnabled(!low);
            c->setVisible(!low);
        }
    for (ControlView* c : centreMeters)
        if (c) c->setVisible(high);
    for (ControlView* l : leds)
        if (l) l->setVisible(high);
    host_.setFace(1, high ? QStringLiteral("vuanalogicoA") : QStringLiteral("vuanalogico"));
    host_.setFace(2, high ? QStringLiteral("vuanalogicob") : QStringLiteral("vuanalogico2"));
    // For example, level 1 writes 8 and 200; a null pointer skips its write.
    static constexpr int kUpdate[3] = {5, 8, 10}, kBuffer[3] = {75, 200, 250};
    if (configup) *configup = kUpdate[level];
    if (configbu) *configbu = kBuffer[level];
}
