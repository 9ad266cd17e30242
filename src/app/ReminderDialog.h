// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/DateTime.h"

#include <QString>

// What the reminder flow asks of the dialog that rings an alarm; the dialog lives in the UI
// layer. Run() answers SnoozeResult when the user snoozed, Interrupted when the process was told
// to end, anything else for a dismissal.
class ReminderDialog {
public:
    static constexpr int SnoozeResult = 4;
    // The process was told to end with the dialog up: no choice was made, and the occurrence is
    // to ring again.
    static constexpr int Interrupted = -1;

    virtual ~ReminderDialog() = default;

    virtual void SetAlarm(const QString& name, const QString& text, const QString& file) = 0;
    // For a ring that comes late: when the registration was due. The reminder then says so.
    virtual void SetDue(const DateTime& due) = 0;
    virtual int Run() = 0;
    virtual int SnoozeIndex() const = 0;
};
