// A paint box of the deck displays: a widget that shows a picture the visual step draws into.
// Its paint event first runs the step's paint handler (OnPaint), then shows the picture.
#pragma once

#include "engine/dib/dibcanvas.h"
#include "engine/visual/paintbox.h"
#include "mainwindow/visual/picturewidget.h"

class DisplayBox : public PictureWidget, public PaintBox {
    Q_OBJECT
public:
    explicit DisplayBox(QWidget* parent = nullptr) : PictureWidget(parent) {}

    // the picture's size: the box's, or the size it is drawn at (setDrawnSize)
    int Width() const override { return drawnSize().width(); }
    int Height() const override { return drawnSize().height(); }
    DibCanvas& Canvas() override;
    void Changed() override
    {
        changedAt_ = Regrown();
        changed_ = true;
        update();
    }
    // the canvas was not handed out since, nor the picture made anew
    bool HoldsLastChange() const override
    {
        return changed_ && changedAt_ == Regrown() && Picture().size() == drawnSize();
    }

protected:
    void beforePaint() override
    {
        if (OnPaint) OnPaint();
    }

private:
    DibCanvas canvas_{nullptr, 0, 0, 0};
    bool changed_ = false;
    int changedAt_ = 0;
};
