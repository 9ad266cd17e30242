// SPDX-License-Identifier: GPL-3.0-or-later
#include "MapWatch.h"

#include "EpochClock.h"

#include <algorithm>
#include <cstdlib>

namespace {
xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, uint16_t(qstrlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return atom;
}
} // namespace

MapWatch::MapWatch(QByteArray title) : title(std::move(title)) {
    connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection))
        return;
    nameAtom = Atom(connection, "_NET_WM_NAME");
    utf8Atom = Atom(connection, "UTF8_STRING");
    root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
}

MapWatch::~MapWatch() {
    xcb_disconnect(connection);
}

void MapWatch::Arm() {
    seen.reset();
    window = XCB_NONE;
    windows.clear();
    eachSeen.clear();
}

// A program creates its window, names it and only then asks for the map, which a window manager
// carries out later still: the selection is in place well before.
void MapWatch::Follow(xcb_window_t created) {
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, created, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
}

// A window mapped again, or told twice, counts once.
void MapWatch::OnMapped(xcb_window_t mapped, qint64 now) {
    if (std::find(windows.begin(), windows.end(), mapped) != windows.end() ||
        TitleOf(mapped) != title)
        return;
    windows.push_back(mapped);
    eachSeen.push_back(now);
    if (seen)
        return;
    seen = now;
    window = mapped;
}

QByteArray MapWatch::TitleOf(xcb_window_t candidate) {
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(connection, 0, candidate, nameAtom, utf8Atom, 0, 1024);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
    QByteArray text;
    if (reply)
        text = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                          xcb_get_property_value_length(reply));
    std::free(reply);
    return text;
}

// A window mapped straight on the root is told twice, through the root and through itself.
void MapWatch::OnReadable() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
        const qint64 now = EpochUs();
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_CREATE_NOTIFY) {
            const auto* created = reinterpret_cast<xcb_create_notify_event_t*>(event);
            if (created->parent == root)
                Follow(created->window);
        } else if (type == XCB_MAP_NOTIFY) {
            OnMapped(reinterpret_cast<xcb_map_notify_event_t*>(event)->window, now);
        }
        std::free(event);
    }
}
