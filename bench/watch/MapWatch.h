// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <optional>
#include <vector>
#include <xcb/xcb.h>

// When a window with the title is next mapped on the X display. Each window created on the root
// is followed by its own structure notifications, so the map is seen whether or not a window
// manager reparents it into a frame (one that maps client and frame under one server grab, as
// openbox does, shows the window at the client's map).
class MapWatch {
public:
    explicit MapWatch(QByteArray title);
    ~MapWatch();
    MapWatch(const MapWatch&) = delete;
    MapWatch& operator=(const MapWatch&) = delete;

    bool IsReady() const { return connection && !xcb_connection_has_error(connection); }
    int Fd() const { return xcb_get_file_descriptor(connection); }
    void Arm();
    void OnReadable();
    // Microseconds since the epoch at the first such map after Arm, and the window.
    std::optional<qint64> Seen() const { return seen; }
    xcb_window_t Window() const { return window; }
    // The same for each window with the title mapped since Arm, in the order mapped.
    const std::vector<qint64>& EachSeen() const { return eachSeen; }

private:
    void Follow(xcb_window_t created);
    void OnMapped(xcb_window_t mapped, qint64 now);
    QByteArray TitleOf(xcb_window_t candidate);

    const QByteArray title;
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = XCB_NONE;
    xcb_atom_t nameAtom = XCB_NONE;
    xcb_atom_t utf8Atom = XCB_NONE;
    std::optional<qint64> seen;
    xcb_window_t window = XCB_NONE;
    std::vector<xcb_window_t> windows;
    std::vector<qint64> eachSeen;
};
