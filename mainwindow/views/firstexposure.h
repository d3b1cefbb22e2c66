// Runs a call once a window has been exposed and has painted that exposure (Qt paints it while
// it handles the event, so a zero timer posted from the filter comes after), or after a second
// with no exposure. A window exposed already gets the call on the next turn of the event loop.
#pragma once

#include <functional>

class QWindow;

void afterExposure(QWindow* window, std::function<void()> then);
