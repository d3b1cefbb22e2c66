#include "mainwindow/visual/displaybox.h"

DibCanvas& DisplayBox::Canvas()
{
    // bits() detaches a picture someone holds a copy of: the canvas follows the pixels
    QImage& p = picture();
    changed_ = false;  // whoever takes the canvas may draw on it
    canvas_ = DibCanvas(reinterpret_cast<uint32_t*>(p.bits()), p.width(), p.height(), int(p.bytesPerLine()));
    return canvas_;
}
