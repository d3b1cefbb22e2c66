/*
 * Copies a QImage into a new TDIBUltra of the same size by blitting a 32-bit RGB view of it onto
 * the DIB's canvas; a null image gives nullptr.
 */
#include "mainwindow/visual/visualpicture.h"

std::shared_ptr<TDIBUltra> dibFromImage(const QImage& image)
{
    if (image.isNull()) return nullptr;
    // The conversion gives four-byte pixels that fit the canvas's uint32_t view; source points
    // into rgb's bits, so rgb must live until the blit is done.
    QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    DibCanvas source(reinterpret_cast<uint32_t*>(rgb.bits()), rgb.width(), rgb.height(), int(rgb.bytesPerLine()));
    auto dib = std::make_shared<TDIBUltra>(rgb.width(), rgb.height(), DUpf24);
    dib->Cnv.BitBlt(0, 0, rgb.width(), rgb.height(), source, 0, 0);
    return dib;
}
