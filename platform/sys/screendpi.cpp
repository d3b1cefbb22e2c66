#include "platform/sys/screendpi.h"

#include <cmath>

#include <QGuiApplication>
#include <QScreen>

namespace sys {

Dpi screenDpi()
{
    Dpi d;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return d;
    const QScreen* s = QGuiApplication::primaryScreen();
    if (!s) return d;
    // Qt scales a screen of more than 96 pixels per inch by itself and reports it as 96 times the
    // scale: the X server's resolution (Xft.dpi) is the two together
    const qreal ratio = s->devicePixelRatio();
    const int x = int(std::lround(s->logicalDotsPerInchX() * ratio));
    const int y = int(std::lround(s->logicalDotsPerInchY() * ratio));
    if (x > 0) d.x = x;
    if (y > 0) d.y = y;
    return d;
}

}  // namespace sys
