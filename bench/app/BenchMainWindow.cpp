// Start to the main window shown, with many alarms whose registrations are live in a real
// registration store, and the cost of one check-box tick (switch, register, save, show); then a
// first start, where no alarm has a live registration yet and every one gets a new handle.
#include "FakeDevices.h"
#include "FakeSchedulerWatch.h"
#include "app/CAlarmApp.h"
#include "model/SoundFolder.h"
#include "model/SystemClock.h"
#include "platform/InstanceChannel.h"
#include "platform/SchedulerNotificationService.h"
#include "scheduler/RegistrationStore.h"
#include "storage/AlarmFile.h"
#include "ui/CAlarmListCtrl.h"
#include "ui/CMainFrame.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>

namespace {
void Prepare(const QString& folder, const QString& store, int count, bool live) {
    RegistrationStore registrations(store.toStdString());
    AlarmTable alarms;
    for (int i = 0; i < count; ++i) {
        Alarm alarm;
        alarm.name = QStringLiteral("Alarm %1").arg(i);
        alarm.time = DateTime::FromFields(2026, 1, 1, i / 60 % 24, i % 60, 0);
        if (live)
            alarm.handle = registrations.Create({"/bin/true", "", {2030, 1, 1}}).Value();
        alarms.Append(alarm);
    }
    XmlDocument document;
    SaveAlarms(document, folder + "/alarms.xml", alarms);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void Measure(int count, int rounds) {
    QTemporaryDir dir;
    const QString store = dir.filePath(QStringLiteral("store"));
    Prepare(dir.path(), store, count, true);
    SchedulerNotificationService service(store);
    FakeDevices devices;
    FakeSchedulerWatch scheduler;
    std::vector<double> starts;
    std::vector<double> ticks;
    for (int round = 0; round < rounds; ++round) {
        InstanceChannel channel(dir.filePath(QStringLiteral("run%1/").arg(round)));
        QElapsedTimer timer;
        timer.start();
        CAlarmApp app(QString(), dir.filePath(QStringLiteral("tindrel")),
                      {service, SystemClock::Instance(), channel, devices, scheduler,
                       [](CAlarmApp& owner) { return std::make_unique<CMainFrame>(owner); },
                       nullptr, [] {}, nullptr});
        app.PrepareStart();
        app.OpenMainWindow();
        auto* frame = static_cast<CMainFrame*>(app.Window());
        if (!QTest::qWaitForWindowExposed(frame))
            std::printf("the window was not shown\n");
        starts.push_back(timer.nsecsElapsed() / 1e6);

        CAlarmListCtrl* list = frame->List();
        const QPoint box = list->visualRect(list->model()->index(0, 0)).center();
        timer.restart();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box);
        ticks.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::printf("%6d alarms: start to window shown %8.1f ms, one tick %6.2f ms (median of %d)\n",
                count, Median(starts), Median(ticks), rounds);
}
void MeasureFirstStart(int count) {
    QTemporaryDir dir;
    const QString store = dir.filePath(QStringLiteral("store"));
    Prepare(dir.path(), store, count, false);
    SchedulerNotificationService service(store);
    FakeDevices devices;
    FakeSchedulerWatch scheduler;
    InstanceChannel channel(dir.filePath(QStringLiteral("run/")));
    QElapsedTimer timer;
    timer.start();
    CAlarmApp app(QString(), dir.filePath(QStringLiteral("tindrel")),
                  {service, SystemClock::Instance(), channel, devices, scheduler,
                   [](CAlarmApp& owner) { return std::make_unique<CMainFrame>(owner); }, nullptr,
                   [] {}, nullptr});
    app.PrepareStart();
    app.OpenMainWindow();
    if (!QTest::qWaitForWindowExposed(app.Window() ? static_cast<CMainFrame*>(app.Window())
                                                   : nullptr))
        std::printf("the window was not shown\n");
    std::printf("%6d alarms, none registered: first start to window shown %8.1f ms\n", count,
                timer.nsecsElapsed() / 1e6);
}
} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    SoundFolder::Set(QStringLiteral("/nonexistent"));
    Measure(1000, 5);
    Measure(10000, 3);
    MeasureFirstStart(2000);
    MeasureFirstStart(10000);
    return 0;
}
