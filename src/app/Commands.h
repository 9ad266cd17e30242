// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The program's command numbers, shared by its menus, bar buttons and handlers.
enum Command : int {
    CommandDelete = 32774,
    CommandEdit = 32775,
    CommandNew = 32777,
    CommandExit = 32778,
    CommandSettings = 32779,
    CommandAbout = 57664,
};
