// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/MissedRingFailures.h"
#include "schedule/AlarmScheduler.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

struct Alarm;
class AlarmTable;
class DateTime;

// What keeps alarms from ringing, gathered where changes are made and shown by the main window:
// causes that concern every alarm (the daemon, the last save) and the alarms of their own (a
// date that never occurs, a registration missing or not moved). A cause lasts until the step that
// failed succeeds.
class AlarmProblems {
public:
    void SetDaemonProblem(const QString& problem) { daemon = problem; }
    // errno of the last save of `path`, 0 when it succeeded.
    void SetSaveError(int error, const QString& path);
    // What became of an alarm file that could not be read; empty when it was, or when there is
    // none yet. The same for the settings file.
    void SetLoadError(const QString& message) { loadError = message; }
    void SetSettingsLoadError(const QString& message) { settingsLoadError = message; }
    // What a change did to the registrations: those it moved or could not move (which keep
    // their old time), why a creation or a cancellation failed, and the handles that name no
    // registration but stay in the file because the save that would have replaced them failed.
    void SetRegistrations(const AlarmScheduler::Report& report);
    // The missed rings whose reminders could not be started, as of the last try.
    void SetMissedRings(const MissedRingFailures& failures) { missedRings = failures; }
    // Why the occurrence an alarm rang could not be kept or read; empty: it could.
    void SetRangError(const QString& problem) { rangError = problem; }

    // The last save's failure as Messages() says it; empty when it succeeded.
    QString SaveProblem() const { return saveError != 0 ? SaveMessage() : QString(); }
    // Whether the alarm has no registration that the store holds.
    bool IsUnregistered(const Alarm& alarm) const;
    bool IsUnmoved(const Alarm& alarm) const;

    // One text per cause, in a stable order.
    QStringList Messages(const AlarmTable& alarms, const DateTime& now) const;
    // Why this alarm will not ring when the list says it will, as of `now`; empty when it will.
    QString AlarmProblem(const Alarm& alarm, const DateTime& now) const;

private:
    QString SaveMessage() const;
    QString UnregisteredText() const;
    QString MissedRingsMessage(const AlarmTable& alarms) const;

    QString daemon;
    int saveError = 0;
    QString savePath;
    QString loadError;
    QString settingsLoadError;
    QString createError;
    QString cancelError;
    QString rangError;
    QString moveError;
    QSet<quint32> unmoved;
    QSet<quint32> stale;
    MissedRingFailures missedRings;
};
