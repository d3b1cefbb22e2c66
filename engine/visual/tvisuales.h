// The visual step of the deck displays: the scrolling waveform around the play position, the
// overview of the whole track with its play head, the spectrum view in place of both, and the
// needle meters, LED level bars, peak LEDs, platters and state words beside them.
//
// No thread of its own draws. A timer of the display's thread calls muevelo at the start of
// each display frame (the screen's refresh rate, 60 Hz when the screen tells none; in the
// spectrum view every 50 ms, as its bars fall by the frame); a step draws both decks, deck A
// then deck B, and a deck at most once a frame, whoever asks: muevelo called again within the
// frame (by the library panels during long listings, by the peaks workers' progress through
// the engine's conteo) draws nothing. muevelo called from another thread is handed over as a
// queued call. What the displays do at a rate of their own keeps its rate by the clock, not by
// the count of frames: the overview is redrawn every 80 ms, its end-of-track warning blinks
// in steps of 80 ms, the spectrum view's meters take a new level every 200 ms and fall 750 in
// 50 ms. Drawing goes into off-screen surfaces that are copied onto the paint boxes; every
// other control is reached through the small interfaces beside this file (the main window
// gives the real controls, tests fakes).
//
// Deck state comes from the decks' records: scalars are atomics, and the peak buffers are
// taken whole (a shared pointer copy) once a frame and read only inside their bounds.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include <QObject>

#include "engine/dib/dibtypes.h"
#include "base/peakbuffer.h"
#include "base/shared.h"
#include "engine/visual/cadence.h"
#include "engine/visual/frameclock.h"
#include "engine/visual/tspectrum.h"
#include "engine/visualstep.h"

class CueStrip;
class LevelBar;
class NeedleMeter;
class PRecord;
class PaintBox;
class PeakLamp;
class Platter;
class ProgressView;
class QTimer;
class ShownImage;
class TDIBUltra;
class TextLabel;
class carga;

class TVisuales : public QObject, public VisualStep {
public:
    // The cadences of the redraws.
    static constexpr int64_t kMs = 1000000;
    static constexpr int64_t kOverviewNs = 80 * kMs;       // a deck's overview
    static constexpr int64_t kSpectrumFrameNs = 50 * kMs;  // a deck's frame in the spectrum view
    static constexpr int64_t kLevelTakeNs = 200 * kMs;     // the spectrum meters' new level
    static constexpr int kLevelFall = 750;                 // the spectrum meters' fall in a frame

    // Stopped until init: visualing set, waveform view, 60 frames a second. The clock outlives
    // the step.
    explicit TVisuales(const FrameClock& clock, QObject* parent = nullptr);
    ~TVisuales() override;
    TVisuales(const TVisuales&) = delete;
    TVisuales& operator=(const TVisuales&) = delete;

    // ---- set by the main window before init (any may stay empty)
    PaintBox* paintbox1 = nullptr;   // waveform of deck A
    PaintBox* paintbox2 = nullptr;   // waveform of deck B
    PaintBox* paintboxp1 = nullptr;  // overview of deck A
    PaintBox* paintboxp2 = nullptr;  // overview of deck B
    // waveform backgrounds of deck A, deck B and of an active loop
    std::shared_ptr<TDIBUltra> bmp1, bmp2, bmp3;
    bool bmpfondo = true;  // draw the waveform over the backgrounds
    Platter* xdispa = nullptr;
    Platter* xdispb = nullptr;
    NeedleMeter* vu1 = nullptr;
    NeedleMeter* vu2 = nullptr;
    // "Remain" captions and remaining-time labels: deck A 1, 2; deck B 3, 4
    TextLabel* lab1 = nullptr;
    TextLabel* lab2 = nullptr;
    TextLabel* lab3 = nullptr;
    TextLabel* lab4 = nullptr;
    TColor labcolor = 0xDDDDDD;
    PeakLamp* led1 = nullptr;
    PeakLamp* led2 = nullptr;
    ProgressView* pro1 = nullptr;  // position bars of the spectrum view
    ProgressView* pro2 = nullptr;
    LevelBar* xrll1 = nullptr;
    LevelBar* xrlr1 = nullptr;
    LevelBar* xrll2 = nullptr;
    LevelBar* xrlr2 = nullptr;
    CueStrip* imgcues1 = nullptr;
    CueStrip* imgcues2 = nullptr;
    ShownImage* imgend1 = nullptr;
    ShownImage* imgend2 = nullptr;
    // colour tables of the waveform and the overview (0xBBGGRR), as the main window sets them
    std::array<TColor, 13> cg{0x000000, 0x00B4FF, 0x0AB2FE, 0x1BCE8A, 0x0000FF, 0x12704A, 0x1BCE8A,
                              0x4E401C, 0x241124, 0x9A2F8E, 0x50401B, 0, 0};
    std::array<TColor, 13> cp{0x000000, 0x666669, 0x575757, 0x808080, 0x018ECB, 0xFFFF00, 0x91328D,
                              0x2121A9, 0x1C3039, 0x002638, 0x003220, 0x018ECB, 0x0AB2FE};

    // Builds the surfaces and the spectrum drawers for the boxes as they are now, binds the
    // boxes' paint events and starts the steps. Called once.
    void init(PRecord* deckA, PRecord* deckB);
    // One step: both decks, when their display frame has not been drawn yet.
    void muevelo() override;
    // Spectrum view (true) or waveform view (false) on both decks; the new view is drawn at
    // the next step.
    void setdisplayspec(bool valor);
    // The screen's refresh rate in Hz; none (0 or less) counts as 60.
    void setRefreshRate(double hz);
    // Ends the regular steps; muevelo still works when called.
    void suspender() override;
    // Paint events of the four boxes: the surface at the box's size, copied onto it.
    void spaint1();
    void spaint1p();
    void spaint2();
    void spaint2p();

    // The frame in which each deck is drawn at most once, in nanoseconds.
    int64_t frameNs() const { return frame_.period(); }
    // The timer's next step, in milliseconds from the last step (the start of the next frame).
    int nextStepMs() const { return nextStepMs_; }
    bool running() const;

    // ---- owned
    std::unique_ptr<TDIBUltra> dib1, dib2, dib1p, dib2p;  // 24-bit: waveforms, overviews
    std::unique_ptr<TDIBUltra> dibf1, dibf2, dibf3;       // bmp1..bmp3 at 16-bit depth, in 24-bit surfaces
    std::unique_ptr<TSpectrum> mspectrum;
    std::unique_ptr<TSpectrum2> mspectrum2;
    TFFTData FFTFata{};
    TFFTData FFTFata2{};  // stays zero: the frame of a deck that does not play
    PRecord* ox1 = nullptr;
    PRecord* ox2 = nullptr;
    Shared<bool> visualing{true};
    bool displayspec = false;
    Cadence dibpeq{kOverviewNs}, dibpeq2{kOverviewNs};  // overview redraws
    int drawpar = 0, drawpar2 = 0;    // end-warning blink: overview periods gone by
    bool dawpar = false, dawpar2 = false;  // end warning shown
    int zpos1 = 0, zpos2 = 0;         // waveform point drawn last
    int pmpos = 0, posit = 0;
    int levl = 0, levr = 0, levl2 = 0, levr2 = 0;  // meter levels
    Cadence updatecount{kLevelTakeNs}, updatecount2{kLevelTakeNs};  // spectrum meters' level takes
    int64_t specat = -1, specat2 = -1;  // when the spectrum frame was drawn last (none: -1)

    // One deck drawn now, whatever its frame.
    void moveit();   // deck A
    void moveit2();  // deck B

private:
    struct Deck;
    Deck side(int n);
    void step();
    void moveDeck(int n);
    bool positionUpdate(Deck& d);
    void DrawingNextImage(Deck& d, bool drawn);
    void Drawpeq(Deck& d);
    void DrawSpectrum(Deck& d);
    void meters(Deck& d, bool moved);
    void stateWord(Deck& d);
    void endWarning(Deck& d, bool on);
    static void paintSurface(TDIBUltra* surface, PaintBox* box);

    void restartFrames();
    int64_t refreshFrameNs_ = 1000000000 / 60;
    int64_t lastMeterNs_[2] = {0, 0};  // the clock at each deck's last meter frame
    const FrameClock& clock_;
    Cadence frame_{refreshFrameNs_};
    int nextStepMs_ = 0;
    bool started_ = false;
    QTimer* timer_;
};
