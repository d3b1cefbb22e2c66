// The status timer Timer1 (50 ms): the clock, the hot cue and loop lights, the deck texts and
// every button that mirrors the decks' or the engine's state; then the Hint mailbox. The mailbox
// is a FIFO: each tick takes every word waiting, in the order posted, each distinct refresh and
// automix word once. "NOKEY" and "KEY" set the keyboard focus state, which the tick applies on
// every tick until the other word arrives. UI thread only.
#pragma once

#include <QLocale>
#include <QString>
#include <QTime>

#include "mainwindow/logic/seam.h"

class AutomixWalk;
class ButtonView;
class ControlView;
class DeckControls;
class HintMailbox;
class HotCues;
class LabelView;

class StatusTimer {
public:
    StatusTimer(DeckControls& deckA, DeckControls& deckB, HintMailbox& mailbox, AutomixWalk& walk, HotCues& cues);

    LabelView* Timet = nullptr;           // the clock
    ButtonView* VsButton3 = nullptr;      // the keyboard button
    ControlView* imgplay1 = nullptr;      // deck A's play image
    ControlView* implay2 = nullptr;       // deck B's

    struct Hooks {
        Seam<QTime()> now{"StatusTimer::now", [] { return QTime::currentTime(); }};  // the clock
        Seam<bool()> iskeyboard{"StatusTimer::iskeyboard"};                  // the user's keyboard switch
        Seam<void(const QString& word)> followHint{"StatusTimer::followHint"};  // the keyboard focus word, every tick
        Seam<bool(int deck)> blink{"StatusTimer::blink"};                    // blinka / blinkb
        Seam<void(int deck, bool playcount)> salvatag{"StatusTimer::salvatag"};  // the deck's file refreshed in the grids
        Seam<void(int deck, bool on)> fxswitch{"StatusTimer::fxswitch"};     // fxa / fxb
        Seam<void(int deck, const QString& remain, const QString& elapsed)> meter{"StatusTimer::meter"};  // vu1 / vu2
        // the samplers, the recording button and the view buttons: the effects' and views' own
        Seam<void()> others{"StatusTimer::others"};
    };
    Hooks hooks;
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
};
