// The status timer Timer1 (50 ms): the clock, the hot cue and loop lights, the deck texts and
// every button that mirrors the decks' or the engine's state; then the Hint mailbox. The mailbox
// is a FIFO: each tick takes every word waiting, in the order posted, each distinct refresh and
// automix word once. "NOKEY" and "KEY" set the keyboard focus state, which the tick applies on
// every tick until the other word arrives. UI thread only.
#pragma once

#include <QLocale>
#include <QString>
#include <QTime>

class AutomixWalk;
class ButtonView;
class ControlView;
class DeckControls;
class HintMailbox;
class HotCues;
class LabelView;

class StatusTimer {
public:
    // What other concerns of the window own: the window implements it.
    class Host {
    public:
        virtual ~Host() = default;
        virtual QTime now() = 0;                              // the clock
        virtual bool iskeyboard() = 0;                        // the user's keyboard switch
        virtual void followHint(const QString& word) = 0;     // the keyboard focus word, every tick
        virtual bool blink(int deck) = 0;                     // blinka / blinkb
        virtual void salvatag(int deck, bool playcount) = 0;  // the deck's file refreshed in the grids
        virtual void fxswitch(int deck, bool on) = 0;         // fxa / fxb
        virtual void meter(int deck, const QString& remain, const QString& elapsed) = 0;  // vu1 / vu2
        // the samplers, the recording button and the view buttons: the effects' and views' own
        virtual void others() = 0;
    };

    StatusTimer(DeckControls& deckA, DeckControls& deckB, HintMailbox& mailbox, AutomixWalk& walk, HotCues& cues,
                Host& host);

    LabelView* Timet = nullptr;           // the clock
    ButtonView* VsButton3 = nullptr;      // the keyboard button
    ControlView* imgplay1 = nullptr;      // deck A's play image
    ControlView* implay2 = nullptr;       // deck B's

    QLocale locale;

    // Timer1Timer
    void tick();
    // the mailbox's words alone (the last part of a tick)
    void mailbox();

    // "hh:mm:ss", 24-hour, with the locale's time separator
    static QString clockText(const QTime& t, const QLocale& locale);
    // the keyboard focus word last seen ("NOKEY", "KEY"), empty before either came
    QString focusWord;

private:
    void deckLights(DeckControls& d);
    DeckControls& a_;
    DeckControls& b_;
    HintMailbox& mailbox_;
    AutomixWalk& walk_;
    HotCues& cues_;
    Host& host_;
};
