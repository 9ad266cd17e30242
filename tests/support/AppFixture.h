// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CountingRegistrations.h"
#include "CountingRingRecords.h"
#include "FakeDaemonWatch.h"
#include "FakeDevices.h"
#include "PinnedClock.h"
#include "app/CAlarmApp.h"
#include "platform/InstanceChannel.h"
#include "platform/LeftNotifications.h"

#include <QObject>
#include <QTemporaryDir>
#include <memory>

// What the application object runs on in a test: the counting fakes, a pinned clock and a data
// folder of its own with its instance channel. Test classes derive from it and call Reset() from
// init(), so that each test function starts afresh.
class AppFixture : public QObject {
    Q_OBJECT

protected:
    PinnedClock clock;
    CountingRegistrations service;
    CountingRingRecords rings;
    LeftNotifications left{QDBusConnection(QString())}; // on no bus: asks nothing
    FakeDevices devices;
    std::unique_ptr<FakeDaemonWatch> daemon;
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<InstanceChannel> channel;

    void Reset();
    QString DataFile() const { return dir->filePath(QStringLiteral("alarms.xml")); }
    QString RunFolder() const { return dir->filePath(QStringLiteral("run/")); }
    // Where the program is taken to run from; its files are beside it.
    QString ExecutablePath() const { return dir->filePath(QStringLiteral("tindrel")); }
    CAlarmApp::Services Services(
        CAlarmApp::MainWindowFactory makeMainWindow,
        CAlarmApp::ReminderFactory makeReminder = nullptr, std::function<void()> showAbout = [] {});
    // Saves the table as the alarm file; false when that failed.
    bool SaveFile(const AlarmTable& table) const;
    AlarmTable OnDisk() const;
};
