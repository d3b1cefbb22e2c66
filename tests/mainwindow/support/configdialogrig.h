// The configuration dialog on the window a test made: the one the first activation opens when
// the output did not start, closed by CANCEL; the one the configuration button opens, over one
// ALSA device with two outputs so that the audio page's lists hold a choice for OK until the
// lists read from the machine arrive.
#pragma once

#include <gtest/gtest.h>

#include "engine/audiobase.h"
#include "mainwindow/config/configbridge.h"
#include "mainwindow/config/tfnewconfig.h"
#include "tests/mainwindow/support/windowrig.h"

inline void closeFirstActivationDialog(Tform1& f)
{
    if (!f.showpanel && !f.deviceGone) return;
    ASSERT_TRUE(waitUntil([&] { return Tfnewconfig::fnewconfig() && Tfnewconfig::fnewconfig()->isVisible(); }));
    Tfnewconfig::fnewconfig()->model().cancel();
    ASSERT_TRUE(waitUntil([&] { return !f.configBridge->open(); }));
}

// The configuration button pressed: the dialog it made, shown a moment later (null when it did
// not open).
inline Tfnewconfig* pressConfigButton(Tform1& f)
{
    f.adj->listads = {QString(), QStringLiteral("ostrel_one")};
    f.adj->listadsoutcha = {0, 2};
    f.adj->dsdevices = 1;
    f.MouseDown(SurfaceButton::bconfig);
    return Tfnewconfig::fnewconfig();
}

// The dialog opened by the configuration button, once it shows (null when it did not open).
inline Tfnewconfig* openConfigDialog(Tform1& f)
{
    if (!pressConfigButton(f)) return nullptr;
    waitUntil([] { return !Tfnewconfig::fnewconfig() || Tfnewconfig::fnewconfig()->isVisible(); });
    return Tfnewconfig::fnewconfig();
}

// Once the dialog's device lists have arrived: `device` chosen for the first row (false when it
// is not listed). The lists are read from the machine: a test lists its own with AlsaFilePcms.
inline bool chooseListedDevice(Tfnewconfig* d, const QString& device)
{
    if (!d || !waitUntil([d] { return !d->model().audio.waiting; })) return false;
    const int at = int(d->model().audio.dev[0].items.indexOf(device));
    if (at < 0) return false;
    d->model().audio.chooseDevice(0, at);
    return true;
}
