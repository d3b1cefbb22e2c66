// Tells, without waiting for it, when the display server has carried out what the program sent
// it so far. A large window's first frame, for instance, is on the screen only once the server
// has copied it, which takes a while on a busy or slow server; a program that asks the server
// anything meanwhile (Qt does, when a window is mapped or moved) waits for that copy first.
//
// On X11 a property of the window is changed and the call comes with the server's notice of the
// change, which the server sends after carrying out every request before it. Without X11 (the
// offscreen platform) there is nothing to wait for: the call comes on the next turn of the event
// loop.
#pragma once

#include <functional>

class QWindow;

namespace sys {

// UI thread: asks the server now what later calls need of it (a round trip), so that they wait
// for nothing. A window's owner calls it before the window is first shown.
void prepareDisplayCatchUp();

// UI thread. `then` runs once on the UI thread: when the server has caught up with `window`'s
// requests, or after `timeoutMs` whatever the server did; never once `window` is destroyed.
// Without a window, on the next turn of the event loop.
void whenDisplayCaughtUp(QWindow* window, std::function<void()> then, int timeoutMs = 1000);

}  // namespace sys
