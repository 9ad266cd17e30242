// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FakeDevices.h"
#include "app/CAlarmApp.h"
#include "model/SystemClock.h"
#include "platform/InstanceChannel.h"
#include "platform/LeftNotifications.h"
#include "platform/MissedRingStarter.h"
#include "platform/StoreRegistrations.h"
#include "platform/StoreRingRecords.h"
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
        : registrations(store), rings(store),
          channel(channelFolder.isEmpty() ? runtime.filePath(QStringLiteral("tindrel/"))
                                          : channelFolder),
          app(QString(), executable,
              {registrations, rings, SystemClock::Instance(), channel, devices, watch, left,
               [](CAlarmApp& owner) { return std::make_unique<CMainFrame>(owner); }, nullptr, [] {},
               MissedRings(reminderProgram)}) {}

    std::function<MissedRingFailures()> MissedRings(const QString& program) {
        if (program.isEmpty())
            return nullptr;
        return [this, program] { return MissedRingStarter(rings, left, program).StartAll(); };
    }

    StoreRegistrations registrations;
    StoreRingRecords rings;
    QTemporaryDir runtime;
    InstanceChannel channel;
    FakeDevices devices;
    LeftNotifications left;
    CAlarmApp app;
};
