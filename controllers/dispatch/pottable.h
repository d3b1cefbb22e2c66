// A row of a pot table: the controller code, the controller value global it writes, the control
// whose bounds and position it follows, the absolute span, the relative step and whether a
// relative step wraps past the ends.
#pragma once

#include <algorithm>
#include <cstddef>

#include "controllers/dispatch/controllersurface.h"
#include "controllers/dispatch/controllervalues.h"

struct Pot {
    int code;
    int ControllerValues::*global;
    SurfaceControl control;
    int span;
    int step = 1;
    bool wrap = false;
};

// the row of `code` in `table`; null when it has none
template <std::size_t N>
const Pot* findPot(const Pot (&table)[N], int code)
{
    const Pot* p = std::find_if(table, table + N, [code](const Pot& q) { return q.code == code; });
    return p == table + N ? nullptr : p;
}
