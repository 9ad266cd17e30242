// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

// The missed rings that a main window could not start a reminder for, and why: they stay missed
// in the store, and the user must learn that they did not ring.
struct MissedRingFailures {
    QList<quint32> alarms; // the handles of their alarms, as their registrations name them
    QString reason;        // the last failure's; empty when none failed

    bool Any() const { return !reason.isEmpty(); }
};
