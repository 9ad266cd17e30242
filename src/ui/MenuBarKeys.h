// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QMenuBar;

// The desktop's keys for a window's menu bar: F10 opens its first menu. Alt alone and Alt with a
// menu's mnemonic are the menu bar's own.
class MenuBarKeys {
public:
    static void Attach(QMenuBar* bar);
};
