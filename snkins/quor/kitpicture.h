// The kit's pictures, drawn at build time into the ":/kit/" resources (snkins/art/kit_quor.cpp).
// The program and each test link ostrel_art_kit to have them.
#pragma once

#include <QImage>

#include "snkins/vs/vsmask.h"

// The picture ":/kit/<name>" as a 32-bit image; an empty image when the resource is missing.
QImage kitPicture(const char* name);

// A picture "with a transparent colour": KeyedImage of snkins/vs/vsmask.h.

// The colour of the bottom-left pixel, the default transparent colour of a picture; black for
// an empty one.
QRgb bottomLeftColour(const QImage& img);

// A button glyph stretched to `width`: its rounded ends (6 pixels each) kept, its middle
// stretched; the glyph itself when it is empty or already as wide.
QImage widened(const QImage& glyph, int width);
