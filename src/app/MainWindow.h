// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the application object asks of its main window; the window itself lives in the UI layer.
class MainWindow {
public:
    virtual ~MainWindow() = default;

    virtual void Show() = 0;
    virtual void BringToFront() = 0;
    virtual void ReloadAlarms() = 0; // another process changed the alarm file
    virtual void ShowProblems() = 0; // what keeps alarms from ringing changed
};
