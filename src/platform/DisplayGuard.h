// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// A start without a display ends with one clear line on standard error and status 1, never with
// the abort the platform layer answers it with. Made before the application object and dropped
// once it stands.
class DisplayGuard {
public:
    static constexpr int FailureStatus = 1;

    // Why there is certainly no display to open, looked at before anything starts: the platform
    // is the X or Wayland one (QT_QPA_PLATFORM unset, or naming only those) and neither DISPLAY
    // nor WAYLAND_DISPLAY is set. Empty when a display may be there.
    [[nodiscard]] static std::string MissingDisplay();

    // While it lives, the platform's fatal failure to start ends the process with one line
    // instead; its messages meanwhile are held and passed on when the guard ends.
    DisplayGuard();
    ~DisplayGuard();
    DisplayGuard(const DisplayGuard&) = delete;
    DisplayGuard& operator=(const DisplayGuard&) = delete;
};
