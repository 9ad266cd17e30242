// SPDX-License-Identifier: GPL-3.0-or-later
#include "MissedRingStarter.h"

#include "LeftNotifications.h"
#include "StoreRingRecords.h"

#include <QLoggingCategory>
#include <QProcess>

// Starts a detached process for each missed ring and gathers those that would not start. The
// ring's registration travels in an environment variable and its alarm handle as the only
// argument. One failed start does not stop the loop.
Q_LOGGING_CATEGORY(lcMissed, "tindrel.missed")

MissedRingStarter::MissedRingStarter(RingRecords& rings, LeftNotifications& left,
                                     QString executable)
    : rings(rings), left(left), executable(std::move(executable)) {}

MissedRingFailures MissedRingStarter::StartAll() {
    MissedRingFailures failures;
    // The answer may carry a failure and rings together: those that were read are still started.
    const RingAnswer<QVector<MissedRing>> missed = rings.MissedRings();
    // Ring records it could not read are missed rings as well, and nobody rings them.
    failures.reason = missed.failure;
    for (const MissedRing& ring : missed.value) {
        left.Withdraw(ring.leftNotification);
        QProcess reminder;
        reminder.setProgram(executable);
        reminder.setArguments({ring.arguments});
        // A fresh copy for each ring; this process's own environment stays unchanged.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // It rings the missed ring at once, and no registration of this process's own start.
        environment.remove(QString::fromLatin1(StoreRingRecords::RegistrationVariable));
        environment.remove(QString::fromLatin1(StoreRingRecords::PreparedVariable));
        environment.insert(QString::fromLatin1(StoreRingRecords::MissedRingVariable),
                           QString::number(ring.ring));
        reminder.setProcessEnvironment(environment);
        qint64 pid = 0;
        // True means only that the process was launched; it runs on by itself and its later fate
        // is not seen here.
        if (reminder.startDetached(&pid)) {
            qCInfo(lcMissed, "started the missed ring of registration %u (pid %lld): %s", ring.ring,
                   pid, qUtf8Printable(ring.why));
            continue;
        }
        failures.alarms << ring.arguments.toUInt();
        // Replaces an earlier reason, the store's included, while the list of alarms keeps
        // growing.
        failures.reason = executable + QStringLiteral(": ") + reminder.errorString();
        qCWarning(lcMissed) << "cannot start a reminder for the missed ring" << ring.ring << ":"
                            << failures.reason;
    }
    return failures;
}
