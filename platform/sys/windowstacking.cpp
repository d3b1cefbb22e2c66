/*
 * Asks the X server, over Qt's XCB connection, for the root window's _NET_CLIENT_LIST_STACKING
 * property and copies its window ids; any failed step returns empty.
 */
#include "platform/sys/windowstacking.h"

#include <cstdlib>

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

namespace sys {

std::vector<quintptr> windowStacking()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return {};
    static const char name[] = "_NET_CLIENT_LIST_STACKING";
    // Only if it exists: without a window manager that made the atom, the reply holds
    // XCB_ATOM_NONE.
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof name - 1, name), nullptr);
    if (!atom) return {};
    const xcb_atom_t list = atom->atom;
    free(atom);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (list == XCB_ATOM_NONE || !screen) return {};
    // a few thousand windows at most
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, screen->root, list, XCB_ATOM_WINDOW, 0, 16384), nullptr);
    if (!r) return {};
    std::vector<quintptr> order;
    if (r->format == 32) {
        const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(r));
        // The length is in bytes, so dividing by the 4-byte id gives the count; another format
        // leaves the list empty.
        const int n = xcb_get_property_value_length(r) / int(sizeof(xcb_window_t));
        order.assign(ids, ids + n);
    }
    free(r);
    return order;
}

}  // namespace sys
