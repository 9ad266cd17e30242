// SPDX-License-Identifier: GPL-3.0-or-later
// The other process of the transaction test: changes one alarm of the shared alarm file many
// times, each time through one intent of the alarm book, as the program's own processes do. Each
// change counts up the alarm's text and moves its time on by a minute, which moves its
// registration in the real store.
//
// Usage: tindrel_test_table_worker <executable path> <alarm index> <changes>
// Exits 0 when every change reached the file.
#include "FakeDaemonWatch.h"
#include "FakeDevices.h"
#include "app/CAlarmApp.h"
#include "model/SystemClock.h"
#include "platform/InstanceChannel.h"
#include "platform/LeftNotifications.h"
#include "platform/StoreRegistrations.h"
#include "platform/StoreRingRecords.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>

namespace {
// One more count in the text and one more minute, applied to the alarm as the file holds it then.
AlarmEdit Next(const Alarm& alarm) {
    AlarmEdit edit;
    edit.text = QString::number(alarm.text.toInt() + 1);
    edit.time = alarm.time.AddSpan(0, 0, 1, 0);
    return edit;
}
} // namespace

int main(int argc, char* argv[]) {
    QGuiApplication application(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <executable path> <alarm index> <changes>\n", argv[0]);
        return 2;
    }
    const QString executable = QString::fromLocal8Bit(argv[1]);
    const int index = std::atoi(argv[2]);
    const int changes = std::atoi(argv[3]);
    QTemporaryDir runtime; // no main window to find: this process is neither role's
    StoreRegistrations registrations;
    StoreRingRecords rings;
    InstanceChannel channel(runtime.filePath(QStringLiteral("tindrel/")));
    FakeDevices devices;
    FakeDaemonWatch watch;
    LeftNotifications left{QDBusConnection(QString())}; // it takes no ring
    CAlarmApp app(QString(), executable,
                  {registrations, rings, SystemClock::Instance(), channel, devices, watch, left,
                   nullptr, nullptr, [] {}});
    // The start's own change of the file (registering every alarm) must have reached it too.
    if (!app.PrepareStart() || !app.Book().ProblemMessages().isEmpty()) {
        std::fprintf(stderr, "the start failed: %s\n",
                     app.Book().ProblemMessages().join(QStringLiteral("; ")).toUtf8().constData());
        return 1;
    }
    for (int n = 0; n < changes; ++n) {
        const bool saved = index < app.Book().Alarms().Count() &&
                           app.Book().Replace(index, Next(app.Book().Alarms()[index]));
        if (!saved) {
            std::fprintf(
                stderr, "change %d of alarm %d did not reach the file: %s\n", n, index,
                app.Book().ProblemMessages().join(QStringLiteral("; ")).toUtf8().constData());
            return 1;
        }
    }
    return 0;
}
