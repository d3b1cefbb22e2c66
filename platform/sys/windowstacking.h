// The window manager's stacking order of the program's top-level windows, as the X server's root
// window holds it (_NET_CLIENT_LIST_STACKING): what stood over what, so that windows raised again
// can keep that order.
#pragma once

#include <vector>

#include <QtGlobal>

namespace sys {

// UI thread. The client windows the window manager stacks, bottom first; empty without X11 or a
// window manager that keeps the list. Asks the X server (one round trip).
std::vector<quintptr> windowStacking();

}  // namespace sys
