// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the application object asks of its main window; the window itself lives in the UI layer and
// follows the alarm book's changes on its own.
class MainWindow {
public:
    virtual ~MainWindow() = default;

    virtual void Show() = 0;
    virtual void BringToFront() = 0; // a user's second start: the window and the keyboard
    virtual void ComeForward() = 0;  // a ring: the window, never the keyboard
};
