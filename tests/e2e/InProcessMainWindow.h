// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FakeDevices.h"
#include "app/CAlarmApp.h"
#include "model/SystemClock.h"
#include "platform/InstanceChannel.h"
#include "platform/LeftNotifications.h"
#include "platform/MissedRingStarter.h"
#include "platform/StoreNotificationService.h"
#include "ui/CMainFrame.h"

#include <QTemporaryDir>

// The application object with the real main window, in the test's own process, on the data
// folder of `executable` and the real store: a main window beside the real daemon and reminders.
// Its instance channel is in `channelFolder`, where the reminders find it, or in a folder of its
// own when none is given. With `reminderProgram`, it starts that program for each missed ring
// when it opens, as the program's own main window does.
struct InProcessMainWindow {
    InProcessMainWindow(const QString& executable, const QString& store, DaemonWatch& watch,
                        const QString& channelFolder = QString(),
                        const QString& reminderProgram = QString())
        : notifications(store),
          channel(channelFolder.isEmpty() ? runtime.filePath(QStringLiteral("tindrel/"))
                                          : channelFolder),
          app(QString(), executable,
              {notifications, SystemClock::Instance(), channel, devices, watch,
               [](CAlarmApp& owner) { return std::make_unique<CMainFrame>(owner); }, nullptr, [] {},
               nullptr, nullptr, MissedRings(reminderProgram),
               [this](const KeptChoice& choice) { return notifications.KeepChoice(choice); },
               [this] { return notifications.ChosenRings(); },
               [this](quint32 ring) { return notifications.TakeChosenRing(ring); },
               [this](quint32 ring) { return notifications.FinishRing(ring); }}) {}

    std::function<MissedRingFailures()> MissedRings(const QString& program) {
        if (program.isEmpty())
            return nullptr;
        return
            [this, program] { return MissedRingStarter(notifications, left, program).StartAll(); };
    }

    StoreNotificationService notifications;
    QTemporaryDir runtime;
    InstanceChannel channel;
    FakeDevices devices;
    LeftNotifications left;
    CAlarmApp app;
};
