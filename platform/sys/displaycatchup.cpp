#include "platform/sys/displaycatchup.h"

#include <deque>
#include <memory>

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

namespace sys {
namespace {

using Call = std::shared_ptr<std::function<void()>>;  // shared by the notice and the time-out

// Runs a call once, from the next turn of the event loop (not from inside Qt's handling of the
// X event that brought it), and not once its window is gone.
void runOnce(const QPointer<QWindow>& window, const Call& call)
{
    if (!*call) return;
    std::function<void()> f = std::move(*call);
    *call = nullptr;
    if (window) QTimer::singleShot(0, window, std::move(f));
}

// The property changes asked for and not yet noticed, oldest first. Qt hands X events to native
// filters on the UI thread.
class CatchUp : public QObject, public QAbstractNativeEventFilter {
public:
    // nullptr when the program does not talk to an X server
    static CatchUp* instance()
    {
        static QPointer<CatchUp> current;
        if (current) return current;
        auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        xcb_connection_t* c = x11 ? x11->connection() : nullptr;
        if (!c) return nullptr;
        static const char name[] = "_OSTREL_CAUGHT_UP";
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
        if (!r) return nullptr;
        current = new CatchUp(c, r->atom);
        free(r);
        return current;
    }

    void ask(QWindow* window, const Call& call)
    {
        const auto w = xcb_window_t(window->winId());
        const std::uint32_t value = ++asked_;
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, atom_, XCB_ATOM_CARDINAL, 32, 1, &value);
        xcb_flush(c_);
        // a window gone gets no notice: its entries go
        std::erase_if(waiting_, [](const Waiting& x) { return !x.qwindow; });
        waiting_.push_back({w, window, call});
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t") return false;
        auto* e = static_cast<xcb_generic_event_t*>(message);
        if ((e->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
        auto* p = reinterpret_cast<xcb_property_notify_event_t*>(e);
        if (p->atom != atom_) return false;
        // the oldest change of that window is the one noticed
        for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
            if (it->window != p->window) continue;
            const Waiting done = *it;
            waiting_.erase(it);
            runOnce(done.qwindow, done.call);
            break;
        }
        return true;
    }

private:
    struct Waiting {
        xcb_window_t window;
        QPointer<QWindow> qwindow;
        Call call;
    };

    CatchUp(xcb_connection_t* c, xcb_atom_t atom) : QObject(qGuiApp), c_(c), atom_(atom)
    {
        qGuiApp->installNativeEventFilter(this);
    }

    xcb_connection_t* c_;
    xcb_atom_t atom_;
    std::uint32_t asked_ = 0;
    std::deque<Waiting> waiting_;
};

}  // namespace

void prepareDisplayCatchUp() { CatchUp::instance(); }

void whenDisplayCaughtUp(QWindow* window, std::function<void()> then, int timeoutMs)
{
    if (!then) return;
    if (!window) {
        QTimer::singleShot(0, qApp, std::move(then));
        return;
    }
    auto call = std::make_shared<std::function<void()>>(std::move(then));
    const QPointer<QWindow> guard(window);
    CatchUp* catchUp = window->handle() ? CatchUp::instance() : nullptr;
    if (!catchUp) {
        runOnce(guard, call);
        return;
    }
    catchUp->ask(window, call);
    QTimer::singleShot(timeoutMs, window, [guard, call] { runOnce(guard, call); });
}

}  // namespace sys
