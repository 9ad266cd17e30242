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
    // When the registration was due, late or not: the reminder shows its time of day. Without it
    // (or SetDue) it shows the time it began to ring.
    virtual void SetOccurrence(const DateTime& due) { Q_UNUSED(due); }
    // The ring's own change (the Off of a Once alarm, an Always alarm's next time) could not be
    // saved, and why: the reminder says so as it rings.
    virtual void SetNotSaved(const QString& problem) = 0;
    // For a ring that is to show later at once: its window made now, hidden.
    virtual void Prepare() {}
    virtual int Run() = 0;
    // After Run(): the user's choice could not be saved; `message` says why and what becomes of it.
    virtual void TellNotSaved(const QString& message) = 0;
    virtual int SnoozeIndex() const = 0;
};
