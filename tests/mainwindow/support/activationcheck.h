// What a return to the window must do, on the window of a rig whose HID controller 1 is
// configured and plugged in: the start was one activation (each driver's first device list and
// one set-up's two), and each return (`awayAndBack`: the activation given to another window and
// taken back) runs the every-activation steps alone: one set-up, the fixed-mode text flags
// cleared, the main loop on; no driver made, no dialog, no view restored. Twice.
#pragma once

#include <functional>

#include <gtest/gtest.h>

#include "mainwindow/config/tfnewconfig.h"
#include "mainwindow/logic/positionview.h"
#include "tests/mainwindow/support/windowrig.h"

inline void checkReturns(WindowRig& rig, const std::function<void()>& awayAndBack)
{
    Tform1& f = *rig.form;
    EXPECT_EQ(hidSetUpReads(rig), 4);
    EXPECT_EQ(f.set->hid.loads(1), 1);
    TOstrelHid* const driver = f.set->hid.hidcontrol1.get();
    ASSERT_TRUE(driver);
    for (int i = 1; i <= 2; ++i) {
        SCOPED_TRACE(i);
        // what the first activation's views would set again
        f.positionView(QStringLiteral("zoomleft"))->setPosition(5);
        f.panels.applyWexp(1);
        f.set->state.changedis1 = f.set->state.changedis2 = 1;
        f.mmain(false);
        const int reads = hidSetUpReads(rig);
        awayAndBack();
        if (::testing::Test::HasFatalFailure()) return;
        EXPECT_EQ(f.set->hid.loads(1), 1 + i) << "one set-up";
        EXPECT_EQ(hidSetUpReads(rig), reads + 2);
        EXPECT_EQ(f.set->state.changedis1, 0);
        EXPECT_EQ(f.set->state.changedis2, 0);
        EXPECT_TRUE(f.mainRunning());
        EXPECT_EQ(f.set->hid.hidcontrol1.get(), driver) << "no driver made";
        EXPECT_FALSE(Tfnewconfig::fnewconfig()) << "no dialog";
        EXPECT_EQ(f.positionView(QStringLiteral("zoomleft"))->position(), 5) << "no view restored";
        EXPECT_TRUE(f.panels.vex && !f.panels.vpl);
    }
}
