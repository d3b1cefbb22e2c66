// The window's wiring: the window as main builds it (fakes for the devices only) binds every seam
// of its logic objects that is still assigned after construction (callbacks, late views) and
// every reference they hold (views, panels, grids, the controller values), and every handler, jog
// wheel and controller shares the window's one set of deck flags. What a logic object asks of the
// window through its host interface is checked by the compiler and has no row here.
//
// A concern that adds an assigned seam or reference adds its row to seamRows() below.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "controllers/controllerset.h"
#include "mainwindow/logic/automixswitch.h"
#include "mainwindow/explorerpanelview.h"
#include "mainwindow/logic/updatecheck.h"
#include "mainwindow/songpanelviews.h"
#include "tests/mainwindow/support/configdialogrig.h"

namespace {

template <class Signature>
bool isBound(const std::function<Signature>& f)
{
    return bool(f);
}
template <class T>
bool isBound(T* p)
{
    return p != nullptr;
}
template <class T, size_t N>
bool isBound(const std::array<T*, N>& all)
{
    for (T* p : all)
        if (!p) return false;
    return true;
}

struct Row {
    const char* name;
    std::function<bool(Tform1&)> bound;
};

// one row per seam or reference: its path from the window
#define OSTREL_WIRED(path) Row{#path, [](Tform1& w) { return isBound(w.path); }}

const std::vector<Row>& seamRows()
{
    // clang-format off
    static const std::vector<Row> rows = {
        // mixer (its engine and controller values, and the decks', are bound by their constructors)
        OSTREL_WIRED(mixer.crossfader),
        OSTREL_WIRED(mixer.volrec),
        // status timer and automix walk
        OSTREL_WIRED(status.Timet),
        OSTREL_WIRED(status.VsButton3),
        OSTREL_WIRED(status.imgplay1),
        OSTREL_WIRED(status.implay2),
        OSTREL_WIRED(walk.playlist),
        OSTREL_WIRED(walk.laut_t1),
        OSTREL_WIRED(walk.laut_t2),
        // song loading
        OSTREL_WIRED(loader.isCdrom),
        OSTREL_WIRED(loader.ep3),
        OSTREL_WIRED(loader.ep),
        OSTREL_WIRED(loader.ep2),
        OSTREL_WIRED(loader.sgdrag),
        // library panels
        OSTREL_WIRED(panels.focusWindow),
        OSTREL_WIRED(panels.todo),
        OSTREL_WIRED(panels.playlist),
        OSTREL_WIRED(panels.grupos),
        OSTREL_WIRED(panels.explorer),
        OSTREL_WIRED(panels.bpplaylist),
        OSTREL_WIRED(panels.bggrupos),
        OSTREL_WIRED(panels.bpexplorer),
        OSTREL_WIRED(panels.nzoom),
        OSTREL_WIRED(panels.ep3),
        OSTREL_WIRED(panels.ep),
        OSTREL_WIRED(panels.ep2),
        Row{"ep->visualStep", [](Tform1& w) { return w.ep && w.ep->visualStepBound(); }},
        Row{"ep2->visualStep", [](Tform1& w) { return w.ep2 && w.ep2->visualStepBound(); }},
        Row{"ep3->visualStep", [](Tform1& w) { return w.ep3 && w.ep3->visualStepBound(); }},
        // centre selectors, samplers
        OSTREL_WIRED(selectors.raise), OSTREL_WIRED(selectors.lower), OSTREL_WIRED(selectors.raiseClock),
        OSTREL_WIRED(selectors.playlistsAlone), OSTREL_WIRED(selectors.bmix), OSTREL_WIRED(selectors.bfx),
        OSTREL_WIRED(selectors.bax), OSTREL_WIRED(selectors.bsampler), OSTREL_WIRED(selectors.effects),
        OSTREL_WIRED(selectors.pautomix), OSTREL_WIRED(selectors.sampler), OSTREL_WIRED(selectors.bifx),
        OSTREL_WIRED(selectors.biautomix), OSTREL_WIRED(selectors.bisampler), OSTREL_WIRED(selectors.pancentral),
        // (the samplers' players and volume copies, and the effects' targets, by their constructors)
        OSTREL_WIRED(samplers.side[0].pads), OSTREL_WIRED(samplers.side[0].stop), OSTREL_WIRED(samplers.side[0].volume),
        OSTREL_WIRED(samplers.side[1].pads), OSTREL_WIRED(samplers.side[1].stop), OSTREL_WIRED(samplers.side[1].volume),
        // automix switch
        OSTREL_WIRED(automix->after),
        OSTREL_WIRED(automix->playlist),
        OSTREL_WIRED(automix->auto_enable),
        OSTREL_WIRED(automix->random),
        OSTREL_WIRED(automix->track1),
        OSTREL_WIRED(automix->track2),
        OSTREL_WIRED(automix->laut_t1),
        OSTREL_WIRED(automix->laut_t2),
        OSTREL_WIRED(automix->ffout),
        OSTREL_WIRED(automix->ffin),
        OSTREL_WIRED(automix->lfout),
        OSTREL_WIRED(automix->lfin),
        OSTREL_WIRED(automix->primeraautomix),
        OSTREL_WIRED(automix->number),
        OSTREL_WIRED(automix->found),
        // presets
        OSTREL_WIRED(presets.configup),
        OSTREL_WIRED(presets.configbu),
        OSTREL_WIRED(presets.timeLabels),
        OSTREL_WIRED(presets.jogPanels),
        OSTREL_WIRED(presets.needles),
        OSTREL_WIRED(presets.compasses),
        OSTREL_WIRED(presets.centreMeters),
        OSTREL_WIRED(presets.leds),
        // update check and the outward links
        OSTREL_WIRED(updateCheck),
        OSTREL_WIRED(urlOpener),
        OSTREL_WIRED(launcher),
        // activation and shut-down
        OSTREL_WIRED(firstActivationDialog),
        // controllers
        OSTREL_WIRED(set->keyboard.onHeldRelease),
    };
    // clang-format on
    return rows;
}

// The window as main builds it, its first activation finished (after the configuration dialog
// when the output did not start).
struct Running : WindowRig {
    Running() { closeFirstActivationDialog(*form); }
};

}  // namespace

TEST(Wiring, EverySeamAndReferenceOfTheWindowsLogicIsBound)
{
    Running rig;
    Tform1& f = *rig.form;
    ASSERT_TRUE(f.mainRunning()) << "the first activation has run";
    for (const Row& r : seamRows()) EXPECT_TRUE(r.bound(f)) << r.name << " is not bound";
}

TEST(Wiring, EveryControlOfBothDecksIsBound)
{
    Running rig;
    Tform1& f = *rig.form;
    const auto check = [&](const auto& table) {
        for (const auto& s : table)
            for (DeckControls* d : {&f.deckA, &f.deckB}) EXPECT_TRUE(s.ref(*d)) << d->name(s.a, s.b) << " is not bound";
    };
    check(DeckControls::buttonSlots());
    check(DeckControls::positionSlots());
    check(DeckControls::labelSlots());
    check(DeckControls::controlSlots());
}

TEST(Wiring, OneSetOfDeckFlagsForTheHandlersAndTheControllers)
{
    Running rig;
    Tform1& f = *rig.form;
    EXPECT_EQ(&f.deckA.state, &f.state);
    EXPECT_EQ(&f.deckB.state, &f.state);
    ASSERT_TRUE(f.set);
    EXPECT_EQ(&f.set->state, &f.state);
}
