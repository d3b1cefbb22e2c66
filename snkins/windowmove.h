// A frameless window moved by the pointer: the window system moves it where it can.
#pragma once

#include <QWindow>

// Starts the window system's move of `window` under the pressed button; false when there is no
// window or the window system cannot move it (the caller then moves it by hand, or not at all).
inline bool startWindowMove(QWindow* window) { return window && window->startSystemMove(); }
