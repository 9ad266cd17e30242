// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/ReminderDialog.h"

// What exec() of one of the program's dialogs answers.
enum DialogResult : int {
    OkResult = 1,
    CancelResult = 2,
    SnoozeResult = ReminderDialog::SnoozeResult, // the reminder's snooze button
};
