// The visual step: the spectrum view of one deck, with its position bar and decaying meters.
#include <algorithm>

#include "engine/carga.h"
#include "engine/decktime.h"
#include "base/precord.h"
#include "engine/speedslider.h"
#include "engine/progressview.h"
#include "engine/visual/levelbar.h"
#include "engine/visual/needlemeter.h"
#include "engine/visual/paintbox.h"
#include "engine/visual/peaklamp.h"
#include "engine/visual/platter.h"
#include "engine/visual/tvisualesdeck.h"
#include "platform/sound/sound.h"

void TVisuales::DrawSpectrum(Deck& d)
{
    PRecord& r = *d.rec;
    if (!r.loaded) return;
    const bool moved = positionUpdate(d);
    // the FFT of what the deck played last, or the zero frame: the bars fall away
    const TFFTData* frame = &FFTFata2;
    if (r.Fstatus == sPlay && d.player &&
        sound::getFft(d.player->activeStream(), FFTFata.data(), 1024))
        frame = &FFTFata;
    if (d.box && d.dib && d.spec) {
        // into the deck's surface, which the box's paint event copies, as in the waveform view
        d.spec->Draw(d.dib->Cnv, *frame, 0, 0);
        d.dib->DrawOn({0, 0, d.box->Width(), d.box->Height()}, d.box->Canvas(), 0, 0);
        d.box->Changed();
    }

    if (d.player && d.player->vdmcslider) d.player->vdmcslider->setPosition(d.player->dmcslider);
    if (d.pro) d.pro->setPosition(r.gfx_posp);
    if (!d.disp) return;

    // the levels fall 750 a spectrum frame's time (one frame's fall at the first)
    const int64_t since = d.specat < 0 ? kSpectrumFrameNs : std::max<int64_t>(d.now - d.specat, 0);
    d.specat = d.now;
    const int fall = int(std::min<int64_t>(roundEven(double(since) * kLevelFall / double(kSpectrumFrameNs)), 1 << 20));
    d.levl = std::max(d.levl - fall, 0);
    d.levr = std::max(d.levr - fall, 0);
    const int64_t i = 2 * int64_t(r.surface) + r.gfx_pos;
    const int l = peakAt(r.wavebufL.get().get(), i), rr = peakAt(r.wavebufR.get().get(), i);
    // a new level every 200 ms, or at once when the left channel is loud
    const bool take = d.updatecount.due(d.now);
    if ((take || uint16_t(l * 420 + 1) > 21999) && moved) {
        const double gain = r.percgain;
        d.levl = std::max(d.levl, uint16_t(l * 420) + 1);
        d.levr = std::max(d.levr, uint16_t(rr * 420) + 1);
        d.levl = int(std::min<int64_t>(roundEven(d.levl * gain), 36000));
        d.levr = int(std::min<int64_t>(roundEven(d.levr * gain), 36000));
    }
    if (d.left) d.left->SetPosition(std::min(d.levl, 29999));
    if (d.right) d.right->SetPosition(std::min(d.levr, 29999));
    if (d.vu && d.vu->Enabled()) {
        d.vu->SetPico(std::clamp((d.levl + d.levr) / 2, 0, d.n == 1 ? 32700 : 29999));
        if (d.vu->Position() < 0) d.vu->SetPosition(0);
        if (d.led) d.led->SetActive(d.vu->Position() > 22500);
    }
    if (d.disp->Enabled()) d.disp->SetHeading(int(roundEven(r.ms * 360 / 100.0)));
    stateWord(d);
}
