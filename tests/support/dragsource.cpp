// A file manager's drag in miniature: a small window that drags the files it was given, as a
// list of URLs, through the X server (XDND) onto whatever the pointer lets go over.
//
//   dragsource FILE...
//     The window is titled "e2e drag source" and sits at the screen's top right corner; the drag
//     starts when the pointer is pressed on it and moved (with the button held, in steps) and
//     offers copy, move and link. Prints "shown" at once, then "dropped ACTION" (the action's
//     number) or "cancelled" when the drag ends; stays up 3 s after that.
//   dragsource --press-at X Y FILE...
//     The window is frameless at X,Y and the drag, a copy, starts as soon as the pointer is
//     pressed on it (for a pointer that jumps). Prints "ready" once the window is shown, then
//     "dropped" or "refused"; stays up 10 s after that and exits 0 (dropped) or 1.
//
// The target reads the files from the source after the drop, hence the stay; either way it
// ends by itself after 60 s (exit code 3 with --press-at).
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <cstdio>

namespace {

void say(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

class Source : public QWidget {
public:
    Source(QList<QUrl> urls, bool onPress) : urls_(std::move(urls)), onPress_(onPress)
    {
        if (onPress_) {
            setWindowFlag(Qt::FramelessWindowHint);
            setFixedSize(120, 40);
        } else {
            setWindowTitle(QStringLiteral("e2e drag source"));
            setFixedSize(160, 80);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(40, 90, 160));
        p.setPen(Qt::white);
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("drag me\n%1 file(s)").arg(urls_.size()));
    }
    void showEvent(QShowEvent*) override
    {
        // once the window is mapped, since the pointer is pressed on it at once
        if (onPress_) QTimer::singleShot(200, this, [] { say("ready"); });
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        pressAt_ = e->position().toPoint();
        if (onPress_) drag();
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (onPress_ || !(e->buttons() & Qt::LeftButton)) return;
        if ((e->position().toPoint() - pressAt_).manhattanLength() < QApplication::startDragDistance()) return;
        drag();
    }

private:
    void drag()
    {
        if (started_) return;
        started_ = true;
        auto* drag = new QDrag(this);
        auto* mime = new QMimeData;
        mime->setUrls(urls_);
        drag->setMimeData(mime);
        if (onPress_) {
            const bool dropped = drag->exec(Qt::CopyAction) == Qt::CopyAction;
            say(dropped ? "dropped" : "refused");
            QTimer::singleShot(10000, qApp, [dropped] { QCoreApplication::exit(dropped ? 0 : 1); });
            return;
        }
        const Qt::DropAction a = drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
        std::printf(a == Qt::IgnoreAction ? "cancelled\n" : "dropped %d\n", int(a));
        std::fflush(stdout);
        QTimer::singleShot(3000, qApp, &QApplication::quit);
    }

    QList<QUrl> urls_;
    bool onPress_;
    QPoint pressAt_;
    bool started_ = false;
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool onPress = args.value(0) == QStringLiteral("--press-at");
    QPoint at;
    if (onPress) {
        bool xOk = false, yOk = false;
        at = QPoint(args.value(1).toInt(&xOk), args.value(2).toInt(&yOk));
        if (!xOk || !yOk) args.clear();
        args = args.mid(3);
    }
    if (onPress && args.isEmpty()) {
        std::fprintf(stderr, "usage: dragsource [--press-at X Y] FILE...\n");
        return 2;
    }
    QList<QUrl> urls;
    for (const QString& file : args) urls << QUrl::fromLocalFile(file);
    Source s(urls, onPress);
    if (onPress) {
        s.move(at);
    } else {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        s.move(screen.right() - 200, 40);
    }
    s.show();
    if (!onPress) say("shown");
    // a drag that never ends must not outlive the test
    QTimer::singleShot(60000, &app, [onPress] { QCoreApplication::exit(onPress ? 3 : 0); });
    return app.exec();
}
