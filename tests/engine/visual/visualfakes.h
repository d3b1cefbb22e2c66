// Stand-ins for the controls the visual step reaches: paint boxes over plain pixel blocks, a cue
// strip, meters, bars, lamps, platters, labels and pictures that record what they were told; and
// a clock moved by hand.
#pragma once

#include <cstdint>
#include <vector>

#include <QString>

#include "engine/dib/dibcanvas.h"
#include "engine/visual/cuestrip.h"
#include "engine/visual/frameclock.h"
#include "engine/visual/levelbar.h"
#include "engine/visual/needlemeter.h"
#include "engine/visual/paintbox.h"
#include "engine/visual/peaklamp.h"
#include "engine/visual/platter.h"
#include "engine/visual/shownimage.h"
#include "engine/visual/textlabel.h"

struct FakeBox : PaintBox {
    // Every pixel starts as 0xFF123456, so a pixel the step never painted reads back through at()
    // as 0x563412 and is told apart from drawn colours.
    FakeBox(int w, int h) : pixels(size_t(w) * size_t(h), 0xFF123456u), w(w), h(h) {}
    int Width() const override { return w; }
    int Height() const override { return h; }
    DibCanvas& Canvas() override
    {
        // The canvas is rebuilt on each call over the current pixels buffer, with a row stride of
        // w * 4 bytes (one 32-bit word a pixel).
        canvas = DibCanvas(pixels.data(), w, h, w * 4);
        return canvas;
    }
    void Changed() override { ++changes; }
    // the pixel as 0xBBGGRR
    TColor at(int x, int y) const
    {
        const uint32_t p = pixels[size_t(y) * size_t(w) + size_t(x)];
        // Swaps the low and high colour bytes of the stored word and drops the top byte, e.g.
        // 0xFF0AB2FE becomes 0xFEB20A.
        return ((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16);
    }
    // rows of column x in colour c
    int count(int x, TColor c) const
    {
        int n = 0;
        // x is not checked; it must lie in [0, w) or the read leaves the buffer.
        for (int y = 0; y < h; ++y) n += at(x, y) == c;
        return n;
    }
    std::vector<uint32_t> pixels;
    int w, h;
    DibCanvas canvas{nullptr, 0, 0, 0};
    int changes = 0;
};

struct FakeStrip : CueStrip {
    struct Mark {
        int x, y;
        bool loop;
    };
    struct Text {
        int x, y;
        QString text;
        TColor color;
    };
    // Clear() empties the recorded marks and texts but leaves marksThere as set, so a test
    // controls HasMarks() alone.
    bool HasMarks() const override { return marksThere; }
    void Clear() override
    {
        ++clears;
        marks.clear();
        texts.clear();
    }
    void DrawMark(int x, int y, bool loop) override { marks.push_back({x, y, loop}); }
    void DrawText(int x, int y, const QString& t, TColor c) override { texts.push_back({x, y, t, c}); }
    bool marksThere = true;
    int clears = 0;
    std::vector<Mark> marks;
    std::vector<Text> texts;
};

struct FakeMeter : NeedleMeter {
    void SetPico(int v) override
    {
        picos.push_back(v);
        // The needle only rises here: with position 5, SetPico(3) records 3 and leaves position at
        // 5; only SetPosition lowers it.
        if (v > position) position = v;
    }
    void FrameStep(double ms, int v) override
    {
        frameMs.push_back(ms);
        // Each frame value is also recorded in picos, so picos holds both direct and frame-driven
        // values.
        SetPico(v);
    }
    double Position() const override { return position; }
    void SetPosition(double v) override { position = v; }
    bool Enabled() const override { return enabled; }
    void SetStateWord(const QString& w, TColor c) override
    {
        word = w;
        wordColor = c;
    }
    void SetRemainColor(TColor c) override { remainColor = c; }
    std::vector<int> picos;
    std::vector<double> frameMs;
    double position = 0;
    bool enabled = true;
    QString word;
    // 0x123456 is a default the step is not expected to set, so a test can tell whether either
    // setter ran.
    TColor wordColor = 0x123456, remainColor = 0x123456;
};

struct FakeBar : LevelBar {
    // Unlike FakeMeter, every call is only recorded and no level is kept.
    void SetPico(int v) override { picos.push_back(v); }
    void FrameStep(double ms, int v) override
    {
        frameMs.push_back(ms);
        SetPico(v);
    }
    void SetPosition(int v) override { positions.push_back(v); }
    std::vector<int> picos, positions;
    std::vector<double> frameMs;
};

struct FakeLamp : PeakLamp {
    void SetActive(bool v) override { on = v; }
    bool on = false;
};

struct FakePlatter : Platter {
    bool Enabled() const override { return enabled; }
    void SetHeading(int d) override { heading = d; }
    bool enabled = true;
    // -1 stays until SetHeading is called.
    int heading = -1;
};

struct FakeLabel : TextLabel {
    void SetFontColor(TColor c) override { color = c; }
    TColor color = 0x123456;
};

struct FakeImage : ShownImage {
    void SetVisible(bool v) override { visible = v; }
    bool visible = false;
};

// A clock that stands still until the test moves it.
struct FakeClock : FrameClock {
    int64_t nanoseconds() const override { return ns; }
    // Fractions of a nanosecond are cut off by the conversion, e.g. 40 ms adds 40,000,000.
    void advanceMs(double ms) { ns += int64_t(ms * 1e6); }
    // The clock starts at one second rather than zero.
    int64_t ns = int64_t(1000) * 1000 * 1000;
};
