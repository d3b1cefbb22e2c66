// Any widget as a control the window may give the focus to (Focusable). It can take the focus
// when it takes focus at all, is enabled and is shown; it took it when it has it, or when its
// window is not the active one yet (Qt gives it the focus once its window is).
#pragma once

#include <QPointer>
#include <QWidget>

#include "mainwindow/logic/focusable.h"

class WidgetFocus : public Focusable {
public:
    explicit WidgetFocus(QWidget* w) : w_(w) {}

    static bool canFocus(const QWidget* w)
    {
        return w && w->focusPolicy() != Qt::NoFocus && w->isEnabled() && w->isVisible();
    }
    static bool takeFocus(QWidget* w)
    {
        if (!w) return false;
        w->setFocus(Qt::OtherFocusReason);
        return w->hasFocus() || !w->window()->isActiveWindow();
    }

    bool canFocus() const override { return canFocus(w_); }
    bool takeFocus() override { return takeFocus(w_); }
    bool focused() const override { return w_ && w_->hasFocus(); }

private:
    QPointer<QWidget> w_;
};
