// The primary screen's resolution in pixels per inch, horizontal and vertical, as the X server
// gives it (Xft.dpi: 120 on a 120-DPI screen, though Qt scales such a screen by itself and calls
// its logical resolution 96): 96 x 96 without a GUI application or without a screen. UI thread,
// or before the GUI application exists.
#pragma once

namespace sys {

struct Dpi {
    int x = 96;
    int y = 96;
};

Dpi screenDpi();

}  // namespace sys
