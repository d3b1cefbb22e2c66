// Light text on a dark ground read back from a picture: the bands of rows that hold its lines,
// its columns, and the same text painted in a label of the same width with room to spare, to
// compare what a widget shows with the whole text.
#pragma once

#include <QImage>
#include <QLabel>
#include <QRect>
#include <utility>
#include <vector>

namespace inked {

// a pixel of the text: light on the dark ground
inline bool ink(QRgb c) { return qGray(c) > 128; }

// The bands of rows of `image` inside `area` that hold text, top to bottom: each band's first
// and last row.
inline std::vector<std::pair<int, int>> lines(const QImage& image, const QRect& area)
{
    std::vector<std::pair<int, int>> bands;
    bool in = false;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        bool inked = false;
        for (int x = area.left(); x <= area.right() && !inked; ++x) inked = ink(image.pixel(x, y));
        if (inked && !in) bands.push_back({y, y});
        if (inked) bands.back().second = y;
        in = inked;
    }
    return bands;
}

// The first and last column of `image` inside `area` that hold text; {-1, -1} when none does.
inline std::pair<int, int> columns(const QImage& image, const QRect& area)
{
    int first = -1, last = -1;
    for (int x = area.left(); x <= area.right(); ++x)
        for (int y = area.top(); y <= area.bottom(); ++y)
            if (ink(image.pixel(x, y))) {
                if (first < 0) first = x;
                last = x;
                break;
            }
    return {first, last};
}

// `label`'s text painted white on black in a label of its font, alignment, wrapping and width,
// 400 pixels high: the whole text.
inline QImage withRoom(const QLabel& label)
{
    QLabel spare;
    spare.setFont(label.font());
    spare.setAlignment(label.alignment());
    spare.setWordWrap(label.wordWrap());
    spare.setStyleSheet(QStringLiteral("background: black; color: white"));
    spare.setText(label.text());
    spare.resize(label.width(), 400);
    return spare.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace inked
