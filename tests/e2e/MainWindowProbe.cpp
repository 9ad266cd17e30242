// SPDX-License-Identifier: GPL-3.0-or-later
// Starts the application object with the real main window (offscreen) as a plain start does, on
// the current user's files and store, and prints what the window told the user, so that a test
// can run it as another user (setpriv). After the start it makes a second change of the file
// (registering every alarm again, as the next start or a reload does), so that a cause met
// twice shows whether it is told twice.
//
// Usage: tindrel_test_window_probe <executable path>
// Prints "box: <text>" per problem box (line feeds as "|") and "mark <row>: <tooltip>" per row.
#include "FakeDaemonWatch.h"
#include "FakeDevices.h"
#include "ShownProblems.h"
#include "model/SystemClock.h"
#include "platform/InstanceChannel.h"
#include "platform/LeftNotifications.h"
#include "platform/StoreRegistrations.h"
#include "platform/StoreRingRecords.h"

#include <QTest>
#include <cstdio>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <executable path>\n", argv[0]);
        return 2;
    }
    StoreRegistrations registrations;
    StoreRingRecords rings;
    InstanceChannel channel;
    FakeDevices devices;
    FakeDaemonWatch watch; // the daemon is not what this probe looks at
    LeftNotifications left{QDBusConnection(QString())}; // it takes no ring
    CAlarmApp app(QString(), QString::fromLocal8Bit(argv[1]),
                  {registrations, rings, SystemClock::Instance(), channel, devices, watch, left,
                   [](CAlarmApp& owner) { return std::make_unique<CMainFrame>(owner); }, nullptr,
                   [] {}});
    if (!app.PrepareStart() || !app.OpenMainWindow())
        return 1;
    QTest::qWait(100);
    app.RegisterAllAlarms();
    QTest::qWait(100);
    const ShownProblems shown = ShownProblems::Of(app);
    for (const QString& box : shown.boxes)
        std::printf("box: %s\n", QString(box).replace('\n', '|').toUtf8().constData());
    for (int row = 0; row < shown.marks.size(); ++row)
        std::printf("mark %d: %s\n", row, shown.marks[row].toUtf8().constData());
    return 0;
}
