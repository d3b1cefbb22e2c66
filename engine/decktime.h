// The deck's time texts and the rounding the deck arithmetic uses.
#pragma once

#include <cmath>
#include <cstdint>

#include <QString>

#include "base/microsf.h"  // formatFixed and roundEven, the deck's numbers

// "H:MM:SS:CC" of `ms`; the hour is its last digit only. For kind 'R' *rem gets the
// whole seconds (hours before the wrap), or -1 when `ms` is 0 or less.
QString decode_time(int64_t ms, char kind, int* rem = nullptr);
