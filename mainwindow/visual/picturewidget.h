// A widget that shows a picture kept in memory and drawn into by others (the paint boxes and cue
// strips of the deck displays). The picture starts black and follows the widget's size, also
// while the widget is hidden (when Qt holds its resize events back), or keeps a drawn size of its
// own: a box drawn at its designed size on a screen the form is made smaller for (so that a
// waveform shows the same stretch of the track at every resolution). It is shown at the widget's
// size at the screen's pixels: a picture of another size takes, in each pixel shown, the
// brightest of the pixels it covers, so that a line one pixel wide (the centre, the play head, a
// cue flag) stays in sight however the sizes round.
#pragma once

#include <QImage>
#include <QWidget>
#include <utility>
#include <vector>

class PictureWidget : public QWidget {
    Q_OBJECT
public:
    explicit PictureWidget(QWidget* parent = nullptr);

    // What the widget shows now.
    const QImage& Picture() const { return image_; }
    // Counts the times the picture was made anew at another size.
    int Regrown() const { return regrown_; }
    // The picture's size: the drawn size set, else the widget's.
    QSize drawnSize() const { return drawn_.isEmpty() ? size() : drawn_; }
    // Keeps the picture at `size` whatever the widget's (an empty size: the widget's).
    void setDrawnSize(const QSize& size);

protected:
    // The picture at drawnSize(): kept where it overlaps, black elsewhere.
    QImage& picture();
    // Runs before the picture is shown.
    virtual void beforePaint() {}

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QImage image_;  // 32-bit
    int regrown_ = 0;
    QSize drawn_;
    // the picture at the screen's pixels, when they are not the picture's, and for each of its
    // columns and rows the picture's columns and rows it takes
    QImage shown_;
    std::vector<std::pair<int, int>> columns_, rows_;
    std::vector<QRgb> line_;   // the brightest of a row's rows
    std::vector<int> picks_;   // each column's first column of the picture
    std::vector<int> merged_;  // the columns that cover more than one
};
