/*
 * Drives two sampler sides, 0 and 1, each with pads, a player and a volume slider; every entry
 * point ignores any other side. A pad press records the pad's tag and plays that sample through
 * playsample, which reloads the player only when the sample name changes.
 */
#include "mainwindow/logic/samplercontrols.h"

#include "base/microsf.h"
#include "mainwindow/logic/buttonview.h"
#include "mainwindow/logic/positionview.h"
#include "platform/sys/threadrules.h"

void SamplerControls::padMouseDown(int sampler, ButtonView* pad)
{
    threads::uiThreadOnly();
    if (!pad || sampler < 0 || sampler > 1) return;
    side[size_t(sampler)].selected = pad->tag();
    playsample(sampler, pad->tag());
}

void SamplerControls::stopMouseDown(int sampler)
{
    threads::uiThreadOnly();
    if (sampler < 0 || sampler > 1) return;
    Side& s = side[size_t(sampler)];
    for (ButtonView* p : s.pads) p->setDown(false);
    s.player.stop();
}

void SamplerControls::playsample(int sampler, int n)
{
    threads::uiThreadOnly();
    if (sampler < 0 || sampler > 1) return;
    Side& s = side[size_t(sampler)];
    // Pads 1..9 pick sp[n-1]; any other n keeps the previous samplename.
    if (n >= 1 && n <= 9) samplename = shortName ? shortName(sp[size_t(n - 1)]) : ShortFileName(sp[size_t(n - 1)]);
    const bool wasPlaying = s.player.playing();
    s.player.stop();
    bool fresh = false;
    // A new file is loaded and given the slider's volume; the same file is not reloaded.
    if (s.player.fileName() != samplename) {
        s.player.load(samplename);
        s.player.setVolume(s.volume->position());
        fresh = true;
    }
    // Releases every pad of the side before playing.
    stopMouseDown(sampler);
    // A new sample always plays, while the same sample toggles: pressing it while it plays leaves
    // it stopped.
    if (fresh || !wasPlaying) {
        s.player.play();
        s.playing = true;
    }
}

void SamplerControls::volumeChange(int sampler)
{
    threads::uiThreadOnly();
    if (sampler < 0 || sampler > 1) return;
    Side& s = side[size_t(sampler)];
    s.player.setVolume(s.volume->position());
    // volumeCopy keeps the last position that was applied.
    s.volumeCopy = s.volume->position();
}
