#include "mainwindow/views/firstexposure.h"

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWindow>

namespace {

class FirstExposure : public QObject {
public:
    FirstExposure(QWindow* window, std::function<void()> then) : QObject(window), then_(std::move(then))
    {
        window->installEventFilter(this);
        QTimer::singleShot(1000, this, [this] { done(); });
    }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Expose) QTimer::singleShot(0, this, [this] { done(); });
        return false;
    }

private:
    void done()
    {
        if (!then_) return;
        const std::function<void()> then = std::move(then_);
        then_ = nullptr;
        deleteLater();
        then();
    }

    std::function<void()> then_;
};

}  // namespace

void afterExposure(QWindow* window, std::function<void()> then)
{
    if (!window || window->isExposed()) QTimer::singleShot(0, std::move(then));
    else new FirstExposure(window, std::move(then));
}
