// The rescale that a window makes of itself on a screen of exactly 120 pixels per inch (the
// splash and the configuration dialog): its size, its children's places and sizes, the fonts
// they set and the pixel lengths of the style sheets, by the screen's pixels per inch over 157,
// on top of Qt's own scaling by the pixels per inch over 96. Every other resolution keeps the
// designed size. UI thread.
#pragma once

#include <QImage>

class QWidget;

struct DpiRescale {
    int m = 1;
    int d = 1;
    bool active() const { return m != d; }
    int operator()(int v) const;  // v * m / d, rounded
    int designed(int v) const;    // v * d / m, rounded: a scaled length at its designed size
};

// {120, 157} when the screen reports exactly 120 pixels per inch across, else {1, 1}
DpiRescale dpiRescale();

// The window's size (a fixed size stays fixed) and its children as scaleChildren does.
void scaleWindow(QWidget* window, const DpiRescale& s);

// Every child widget under `parent` that is not a window of its own: place, size, fixed or
// minimum sizes, the font it set itself and the pixel lengths of its own style sheet; a label
// showing a picture draws it to its box.
void scaleChildren(QWidget* parent, const DpiRescale& s);

// The widget `root`, its place and size left as they are, and every child widget as
// scaleChildren does; the fonts they inherit scaled too and made their own, since a style
// sheet on the way stops a font set on `root` from reaching the widgets under it; the item
// views' icon sizes and the trees' indentation scaled too.
void scaleBranch(QWidget* root, const DpiRescale& s);

// One widget alone, its place and size left as they are: the font it set itself (or the one it
// inherits, made its own) and the pixel lengths of its own style sheet.
void scaleWidget(QWidget* w, const DpiRescale& s);

// A strip of `cells` pictures side by side (a button's five faces, a thumb's two, a knob's
// frames), each cell scaled on its own to whole pixels: the picture smoothly, the see-through
// key (fuchsia) exactly where the nearest source pixel had it, so no key colour blends into
// the picture and a mask read from the key stays clean. Identity when the rescale is.
QImage scaledCells(const QImage& strip, int cells, const DpiRescale& s);

// The same strip at the pixels of a screen of pixel ratio `ratio`: each cell the size
// scaledCells gives it times the ratio, the ratio set: the twin of scaledCells' picture
// (screenpicture.h). Drawn straight from the strip, each pixel one of the strip's: of the pixels
// it covers, the one that stands out most from the cell's face, so that at a scale near 1 a
// caption stays as crisp as drawn and no line of a pixel is dropped.
QImage screenCells(const QImage& strip, int cells, const DpiRescale& s, qreal ratio);

// A picture with see-through key (fuchsia) shown at `points` on a screen of pixel ratio `ratio`,
// drawn at its pixels as screenCells draws, the ratio set, with no key colour left in it: the
// picture's colours run on into the key's place, black further out. For a window whose mask is cut from
// the key: wherever the mask's edge falls on the screen's pixels, no key colour shows.
QImage screenPictureWithoutKey(const QImage& picture, const QSize& points, qreal ratio);

// The primary screen's pixel ratio (Qt's scale of a screen of more than 96 pixels per inch; 1
// without a GUI application or a screen): the screen dpiRescale reads.
qreal screenPixelRatio();
