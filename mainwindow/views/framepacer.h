// Paces a top-level window's paints to the display server.
//
// Qt's X11 backing store asks the server (a round trip) before it draws over a frame it sent
// earlier, so a paint while the server is busy (copying the window's first full-screen frame, or
// a screen grab of another client) stops the UI thread until the server is done: tens of
// milliseconds on a slow server. The pacer holds each update request of the window until the
// server has answered a question asked after it, then lets everything updated meanwhile paint as
// one frame: the server is known to have carried out what the window sent before, and the UI
// thread goes on with its other work while it waits. A frame also waits for the next frame of
// the screen the window is on (its refresh rate; 60 Hz where the screen tells none): no more
// frames a second than the screen shows, whatever asks for paints meanwhile (the meters' texts
// change every 10 ms). An exposure paints at once, as Qt does it;
// one that comes while the server still copies the frame an exposure sent is held until it is
// done.
// Without a display server (offscreen) the answer comes on the next turn of the event loop.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QRegion>

class QTimer;
class QWidget;
class QWindow;

class FramePacer : public QObject {
public:
    // `window`: a top-level widget; the pacer is its child.
    explicit FramePacer(QWidget* window);

    // Paints what was updated now, answer or not: for a caller that holds the event loop (a long
    // listing), which would keep the answer from coming.
    void paintNow();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void watchWindow();
    void ask();
    void answered(unsigned question);
    void paintInNextFrame();
    double refreshHz() const;         // the window's screen's, 60 where it tells none
    qint64 frameOf(qint64 ns) const;  // the screen's frame a time falls in

    QWidget* widget_;
    QPointer<QWindow> window_;
    bool asked_ = false;    // a question is out; the update requests wait for its answer
    bool clear_ = false;    // answered: the next update request paints
    unsigned question_ = 0; // the question whose answer counts
    bool frameOut_ = false;  // an exposure's frame was sent and the server has not answered since
    QRegion heldExposure_;   // exposures that came meanwhile
    QElapsedTimer clock_;
    qint64 lastFrame_ = -1;  // the screen's frame the last paint fell in
    QTimer* nextFrame_ = nullptr;
};
