// The deck handlers on a real engine rendering offline (loadrig's decks, views and loader), with
// the controllers' shared flags, the transport, mixer, hot cue, jog and status handlers wired as
// the window wires them.
#pragma once

#include "controllers/dispatch/dispatcherstate.h"
#include "base/hintmailbox.h"
#include "mainwindow/logic/automixwalk.h"
#include "mainwindow/logic/hotcues.h"
#include "mainwindow/logic/jogwheel.h"
#include "mainwindow/logic/statustimer.h"
#include "mainwindow/logic/transport.h"
#include "platform/sound/sound.h"
#include "tests/mainwindow/logic/loadrig.h"

namespace handlerrig {

// The handlers' host: records or answers what the window would do.
struct Rig : loadrig::Rig, Transport::Host, JogWheel::Host, AutomixWalk::Host, StatusTimer::Host, HotCues::Host {
    Rig()
    {
        for (int n = 1; n <= 2; ++n) {
            FakeDeckViews& v = views(n);
            for (int i = 1; i <= 8; ++i)
                v.button(QStringLiteral("r%1").arg(i).toLatin1().constData(), QStringLiteral("l%1").arg(i).toLatin1().constData())
                    .tag_ = i;
            for (int i = 0; i < 6; ++i) controls(n).cue[size_t(i)]->setTag(i + 1);
        }
        viewsA.position("trackfrequency", "trackfrequency2").onChange = [this] { transport.trackfrequencyChange(deckA); };
        viewsB.position("trackfrequency", "trackfrequency2").onChange = [this] { transport.trackfrequencyChange(deckB); };
        viewsA.position("trackvolume", "trackvolume2").onChange = [this] { mixer.trackvolumeChange(deckA); };
        viewsB.position("trackvolume", "trackvolume2").onChange = [this] { mixer.trackvolumeChange(deckB); };
        crossfader.onChange = [this] { mixer.crossfaderChange(); };
        for (int n = 1; n <= 2; ++n) {
            FakeDeckViews& v = views(n);
            DeckControls& d = controls(n);
            v.position("gain1", "gain2") = FakePosition(0, 20, 10);
            for (const char* a : {"tre1", "mid1", "bas1"}) {
                std::string b = a;
                b.back() = '2';
                v.position(a, b.c_str()) = FakePosition(0, 30, 15);
            }
            v.position("gain1", "gain2").onChange = [this, &d] { mixer.gainChange(d, d.name("gain1", "gain2")); };
            v.position("tre1", "tre2").onChange = [this, &d] { mixer.gainChange(d, d.name("tre1", "tre2")); };
            v.position("mid1", "mid2").onChange = [this, &d] { mixer.gainChange(d, d.name("mid1", "mid2")); };
            v.position("bas1", "bas2").onChange = [this, &d] { mixer.gainChange(d, d.name("bas1", "bas2")); };
            v.position("wet1", "wet2") = FakePosition(100, 950, 525);
        }
    }

    // transport and automix walk
    void automixOff() override { ++automixOffs; }
    void lucesloop() override { cues.lucesloop(); }
    using loadrig::Rig::lucesloop;
    void bmixMouseDown() override { ++mixerViews; }
    void bfxMouseDown() override { ++fxViews; }
    bool bfxDown() override { return false; }
    bool stripShowsEffects() override { return false; }
    void btnloadMouseDown(int deck) override { loader->btnloadMouseDown(deck); }
    // jog wheels
    int wheelCount(int) override { return wheel; }
    bool nobend(int) override { return noBend; }
    void rotate(int, float) override {}
    // status timer
    QTime now() override { return clock.isValid() ? clock : QTime::currentTime(); }
    bool iskeyboard() override { return false; }
    void followHint(const QString& word) override { follows << word; }
    bool blink(int) override { return false; }
    void salvatag(int deck, bool) override { saved.push_back(deck); }
    void fxswitch(int, bool) override {}
    void meter(int, const QString&, const QString&) override {}
    void others() override {}
    // hot cues
    void salvacues(int deck) override { saved.push_back(deck); }
    void btnplayMouseDown(DeckControls& d) override { transport.btnplayMouseDown(d); }

    DeckControls& controls(int n) { return n == 2 ? deckB : deckA; }
    carga& player(int n) { return *controls(n).player(); }
    PRecord& record(int n) { return *player(n).basseqfx; }
    TBassStatus stateOf(int n) { return record(n).Fstatus; }

    // a tone of `seconds` on deck n, loaded from row 1 of the Playlists grid
    bool loadTone(int n, double seconds = 10, const QString& bpm = QStringLiteral("120.000"))
    {
        const QString path = tone(QStringLiteral("deck%1.wav").arg(n), seconds);
        put(playlists.grid_, 1, path, QStringLiteral("Artist"), QStringLiteral("Title"), bpm);
        source.msender = &playlists.grid_;
        return load(n);
    }

    // the rate the deck's stream plays at
    float rate(int n)
    {
        float f = 0;
        sound::getAttribute(player(n).Channel, sound::Attribute::Freq, f);
        return f;
    }

    Transport transport{deckA, deckB, source, *this};
    HotCues cues{deckA, deckB, *this};
    JogWheel jog{deckA, deckB, source, transport, *this};
    HintMailbox mailbox;
    AutomixWalk walk{deckA, deckB, source, *this};
    StatusTimer status{deckA, deckB, mailbox, walk, cues, *this};
    int automixOffs = 0;
    int mixerViews = 0, fxViews = 0;  // the mixer and effects views shown in the centre
    int wheel = 0;                    // the wheels' count
    bool noBend = false;              // nobenda / nobendb
    QTime clock;                      // the clock shown; invalid: the system's
    QStringList follows;              // the keyboard focus words followed
    std::vector<int> saved;
};

}  // namespace handlerrig
