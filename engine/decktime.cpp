/*
 * Formats a millisecond count as hours, minutes, seconds and hundredths for the deck display, and
 * for kind 'R' also gives the whole seconds.
 */
#include "engine/decktime.h"

QString decode_time(int64_t ms, char kind, int* rem)
{
    if (ms <= 0) {
        if (kind == 'R' && rem) *rem = -1;
        return QStringLiteral("0:00:00:00");
    }
    const int totalMinutes = static_cast<uint16_t>(ms / 60000);
    const int hours = totalMinutes / 60;
    const int minutes = totalMinutes % 60;
    const int64_t rest = ms % 60000;
    const int seconds = static_cast<int>(rest / 1000);
    const int hundredths = static_cast<int>((rest % 1000) / 10);
    if (kind == 'R' && rem) *rem = hours * 3600 + minutes * 60 + seconds;
    auto two = [](int n) { return QStringLiteral("00%1").arg(n).right(2); };
    // Example: 3723450 ms is 62 minutes, so hour 1, minute 2, 3 seconds and 45 hundredths:
    // "1:02:03:45".
    return QStringLiteral("0%1").arg(hours).right(1) + ':' + two(minutes) + ':' + two(seconds) +
           ':' + two(hundredths);
}
