// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/MainWindow.h"

// Counts what the application object asks of its main window.
class FakeMainWindow : public MainWindow {
public:
    void Show() override { ++shown; }
    void BringToFront() override { ++raised; }
    void ReloadAlarms() override { ++reloads; }
    void ShowProblems() override { ++problemShows; }

    int shown = 0;
    int raised = 0;
    int reloads = 0;
    int problemShows = 0;
};
