/*
 * Keeps a 32-bit picture that others draw into and shows it at the widget's screen pixels.
 * picture() regrows the picture to drawnSize(), keeping the overlap and filling the rest with
 * black, and counts each regrowth. paintEvent runs beforePaint, then either draws the picture
 * directly when it already matches the screen pixels at ratio 1, or reduces it through a cached
 * map of columns and rows: each shown pixel takes the per-channel brightest of the picture pixels
 * it covers.
 */
#include "mainwindow/visual/picturewidget.h"

#include <QPainter>
#include <algorithm>

#include "snkins/vs/screenpicture.h"

namespace {

// For each of `to` pixels along a side, the range of the `from` pixels it covers: at least one.
void spans(int from, int to, std::vector<std::pair<int, int>>& out)
{
    out.resize(size_t(to));
    for (int i = 0; i < to; ++i) {
        // Going from 10 to 4 gives (0,2), (2,5), (5,7), (7,10). Going from 4 to 10, several screen
        // pixels repeat one source pixel through the clamp: i = 0, 1 and 2 each give (0,1). The
        // 64-bit product keeps i * from from overflowing.
        const int a = int(int64_t(i) * from / to);
        const int b = int(int64_t(i + 1) * from / to);
        out[size_t(i)] = {a, std::clamp(b, a + 1, from)};
    }
}

QRgb brighter(QRgb a, QRgb b)
{
    return qRgb(std::max(qRed(a), qRed(b)), std::max(qGreen(a), qGreen(b)), std::max(qBlue(a), qBlue(b)));
}

}  // namespace

PictureWidget::PictureWidget(QWidget* parent) : QWidget(parent)
{
    // every pixel is ours: Qt need not erase the background first
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A 1x1 black image means the picture is never null before the first resize.
    image_ = QImage(1, 1, QImage::Format_RGB32);
    image_.fill(Qt::black);
}

void PictureWidget::setDrawnSize(const QSize& size)
{
    drawn_ = size;
    // Calling picture() applies the new size at once rather than at the next paint.
    picture();
}

QImage& PictureWidget::picture()
{
    const QSize want = drawnSize();
    // An empty drawn size keeps the old picture as it is, so a widget of zero size keeps its last
    // content.
    if (image_.size() != want && want.width() > 0 && want.height() > 0) {
        QImage grown(want, QImage::Format_RGB32);
        grown.fill(Qt::black);
        QPainter(&grown).drawImage(0, 0, image_);
        image_ = grown;
        // A DisplayBox compares this count to tell a change that was made before the picture was
        // remade.
        ++regrown_;
    }
    return image_;
}

void PictureWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    picture();
}

void PictureWidget::paintEvent(QPaintEvent*)
{
    picture();
    beforePaint();
    QPainter p(this);
    const qreal ratio = paintRatio(p);
    const QSize pixels = screenPixels(size(), ratio);
    // Same pixels at ratio 1: the picture is drawn as it is, with no map.
    if (image_.size() == pixels && ratio == 1.0) {
        p.drawImage(0, 0, image_);
        return;
    }
    // The map is rebuilt when the screen canvas no longer fits the widget's size and ratio, when
    // its counts differ from the screen pixels, or when its last span no longer ends at the
    // picture's edge; that last check catches a picture regrown while the screen size stayed the
    // same.
    if (!isScreenCanvas(shown_, size(), ratio) || columns_.size() != size_t(pixels.width()) ||
        rows_.size() != size_t(pixels.height()) || (!columns_.empty() && columns_.back().second != image_.width()) ||
        (!rows_.empty() && rows_.back().second != image_.height())) {
        shown_ = screenCanvas(size(), ratio, QImage::Format_RGB32);
        spans(image_.width(), pixels.width(), columns_);
        spans(image_.height(), pixels.height(), rows_);
        picks_.clear();
        merged_.clear();
        for (size_t x = 0; x < columns_.size(); ++x) {
            picks_.push_back(columns_[x].first);
            // Only the columns that cover more than one source column are listed, so in the common
            // case each shown pixel costs a single copy.
            if (columns_[x].second - columns_[x].first > 1) merged_.push_back(int(x));
        }
    }
    // Nothing is drawn when screenCanvas gives a null image.
    if (shown_.isNull()) return;
    const int sw = image_.width();
    line_.resize(size_t(sw));
    for (int y = 0; y < shown_.height(); ++y) {
        // the picture's rows this row covers, the brightest of each column
        const auto [r0, r1] = rows_[size_t(y)];
        const auto* first = reinterpret_cast<const QRgb*>(image_.constScanLine(r0));
        const QRgb* in = first;
        // Only a screen row that covers several picture rows is combined into line_; otherwise the
        // picture's row is read directly.
        if (r1 - r0 > 1) {
            std::copy(first, first + sw, line_.begin());
            for (int r = r0 + 1; r < r1; ++r) {
                const auto* next = reinterpret_cast<const QRgb*>(image_.constScanLine(r));
                for (int x = 0; x < sw; ++x) line_[size_t(x)] = brighter(line_[size_t(x)], next[x]);
            }
            in = line_.data();
        }
        auto* out = reinterpret_cast<QRgb*>(shown_.scanLine(y));
        // each column's first pixel, then the few columns that cover more than one
        const int* pick = picks_.data();
        for (int x = 0, n = int(picks_.size()); x < n; ++x) out[x] = in[pick[x]];
        for (const int x : merged_) {
            const auto [c0, c1] = columns_[size_t(x)];
            for (int c = c0 + 1; c < c1; ++c) out[x] = brighter(out[x], in[c]);
        }
    }
    drawScreenImage(p, QPointF(0, 0), shown_);
}
