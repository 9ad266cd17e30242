// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/AlarmBook.h"
#include "app/MainWindow.h"

// Counts what the application object asks of its main window, and the book's changes it sees.
class FakeMainWindow : public MainWindow {
public:
    explicit FakeMainWindow(AlarmBook& book) {
        QObject::connect(&book, &AlarmBook::Changed, &context, [this] { ++changes; });
    }

    void Show() override { ++shown; }
    void BringToFront() override { ++raised; }
    void ComeForward() override { ++cameForward; }

    int shown = 0;
    int raised = 0;
    int cameForward = 0;
    int changes = 0;

private:
    QObject context; // ends the connection with the window
};
