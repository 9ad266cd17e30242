// SPDX-License-Identifier: GPL-3.0-or-later
#include "MissedRingStarter.h"

#include "LeftNotifications.h"
#include "StoreNotificationService.h"

#include <QLoggingCategory>
#include <QProcess>

// Starts the program once, detached, for each missed ring the store lists, and gathers the starts
// that failed for the caller to show.
Q_LOGGING_CATEGORY(lcMissed, "tindrel.missed")

MissedRingStarter::MissedRingStarter(StoreNotificationService& store, LeftNotifications& left,
                                     QString executable)
    : store(store), left(left), executable(std::move(executable)) {}

// The result can carry a reason but no alarms, when only the store's reading failed. A later start
// failure replaces that reason.
MissedRingFailures MissedRingStarter::StartAll() {
    MissedRingFailures failures;
    const QVector<StoreNotificationService::MissedRing> rings = store.MissedRings();
    // Ring records it could not read are missed rings as well, and nobody rings them.
    failures.reason = store.LastError();
    for (const StoreNotificationService::MissedRing& ring : rings) {
        left.Withdraw(ring.notification);
        QProcess reminder;
        reminder.setProgram(executable);
        // The ring's arguments go over as one argument, not split at spaces.
        reminder.setArguments({ring.arguments});
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The child gets a copy of our environment, so a registration we were started with
        // ourselves must not reach it beside the missed ring's handle.
        environment.remove(QStringLiteral("TINDREL_REGISTRATION"));
        environment.insert(QString::fromLatin1(StoreNotificationService::MissedRingVariable),
                           QString::number(ring.handle));
        reminder.setProcessEnvironment(environment);
        qint64 pid = 0;
        if (reminder.startDetached(&pid)) {
            qCInfo(lcMissed, "started the missed ring of registration %u (pid %lld): %s",
                   ring.handle, pid, qUtf8Printable(ring.why));
            continue;
        }
        // The number comes from the arguments, not from ring.handle; text that is no number gives
        // 0.
        failures.alarms << ring.arguments.toUInt();
        failures.reason = executable + QStringLiteral(": ") + reminder.errorString();
        qCWarning(lcMissed) << "cannot start a reminder for the missed ring" << ring.handle << ":"
                            << failures.reason;
    }
    return failures;
}
