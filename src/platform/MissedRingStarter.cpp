// SPDX-License-Identifier: GPL-3.0-or-later
#include "MissedRingStarter.h"

#include "StoreNotificationService.h"

#include <QLoggingCategory>
#include <QProcess>

Q_LOGGING_CATEGORY(lcMissed, "tindrel.missed")

MissedRingStarter::MissedRingStarter(StoreNotificationService& store, QString executable)
    : store(store), executable(std::move(executable)) {}

int MissedRingStarter::StartAll() {
    int started = 0;
    for (const StoreNotificationService::MissedRing& ring : store.MissedRings()) {
        QProcess reminder;
        reminder.setProgram(executable);
        reminder.setArguments({ring.arguments});
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("TINDREL_REGISTRATION"));
        environment.insert(QString::fromLatin1(StoreNotificationService::MissedRingVariable),
                           QString::number(ring.handle));
        reminder.setProcessEnvironment(environment);
        if (reminder.startDetached()) {
            ++started;
            qCInfo(lcMissed) << "ringing the missed ring of registration" << ring.handle << "("
                             << ring.why << ")";
        } else {
            qCWarning(lcMissed) << "cannot start a reminder for the missed ring" << ring.handle;
        }
    }
    return started;
}
