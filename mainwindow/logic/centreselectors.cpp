/*
 * Carries out the centre selectors' presses. Each press sets its selector's Tag to 1 and the
 * others' to 0, brings its panel to pancentral in front, and parks the other panels back at their
 * markers, under the browser. A press on bfx or bsampler while its Tag is already 1 falls back to
 * the mixer view.
 */
#include "mainwindow/logic/centreselectors.h"

#include "mainwindow/logic/buttonview.h"

void CentreSelectors::tags(ButtonView* on)
{
    for (ButtonView* b : {bmix, bfx, bax, bsampler})
        if (b) b->setTag(b == on ? 1 : 0);
}

// The panel takes the marker's place and size: a section fills the place it is shown in.
void CentreSelectors::park(ControlView* panel, ControlView* marker)
{
    if (!panel || !marker) return;
    panel->setBounds(marker->bounds());
    if (lower) lower(panel);
}

void CentreSelectors::centre(ControlView* panel)
{
    if (!panel) return;
    if (pancentral) panel->setBounds(pancentral->bounds());
    if (raise) raise(panel);
}

void CentreSelectors::bmixMouseDown()
{
    tags(bmix);
    park(pautomix, biautomix);
    park(effects, bifx);
    park(sampler, bisampler);
}

void CentreSelectors::bfxMouseDown()
{
    // Tag 1 means the effects are already shown, so this press closes them and shows the mixer.
    if (bfx && bfx->tag() == 1) {
        bmixMouseDown();
        bfx->setTag(0);
        return;
    }
    tags(bfx);
    centre(effects);
    park(pautomix, biautomix);
    park(sampler, bisampler);
    if (bfx) bfx->setDown(true);
    if (raiseClock) raiseClock();
}

void CentreSelectors::bsamplerMouseDown()
{
    if (bsampler && bsampler->tag() == 1) {
        bmixMouseDown();
        bsampler->setTag(0);
        return;
    }
    tags(bsampler);
    centre(sampler);
    park(pautomix, biautomix);
    park(effects, bifx);
    if (raiseClock) raiseClock();
}

void CentreSelectors::baxMouseDown()
{
    tags(bax);
    centre(pautomix);
    park(effects, bifx);
    park(sampler, bisampler);
    if (playlistsAlone) playlistsAlone();
    if (raiseClock) raiseClock();
}
