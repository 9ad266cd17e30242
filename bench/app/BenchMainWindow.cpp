// SPDX-License-Identifier: GPL-3.0-or-later
// Start to the main window shown, with many alarms whose registrations are live in a real
// registration store, and the cost of one check-box tick (switch, register, save, show), with
// what the whole-file save alone costs and how much of that is the atomic replace; then a first
// start, where no alarm has a live registration yet and every one gets a new handle.
#include "FakeDaemonWatch.h"
#include "FakeDevices.h"
#include "app/CAlarmApp.h"
#include "model/SoundFolder.h"
#include "model/SystemClock.h"
#include "platform/InstanceChannel.h"
#include "platform/StoreNotificationService.h"
#include "registrations/RegistrationStore.h"
#include "storage/AlarmFile.h"
#include "storage/AtomicWrite.h"
#include "storage/RegularFile.h"
#include "ui/CAlarmListCtrl.h"
#include "ui/CMainFrame.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>

namespace {
// The files need not reach the disk for a benchmark: what is measured is the program's own.
AlarmTable Prepare(const QString& folder, const QString& store, int count, bool live) {
    RegistrationStore registrations(store.toStdString());
    AlarmTable alarms;
    for (int i = 0; i < count; ++i) {
        Alarm alarm;
        alarm.name = QStringLiteral("Alarm %1").arg(i);
        alarm.time = DateTime::FromFields(2026, 1, 1, i / 60 % 24, i % 60, 0);
        if (live)
            alarm.handle =
                registrations
                    .Create({"/bin/true", "", {2030, 1, 1}}, RegistrationStore::Durability::Later)
                    .Value();
        alarms.Append(alarm);
    }
    XmlDocument document;
    if (!SaveAlarms(document, folder + "/alarms.xml", alarms))
        std::printf("the alarm file could not be written\n");
    return alarms;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <typename Step> double Milliseconds(Step step) {
    QElapsedTimer timer;
    timer.start();
    step();
    return timer.nsecsElapsed() / 1e6;
}

CAlarmApp::Services ServicesOf(StoreNotificationService& service, InstanceChannel& channel,
                               FakeDevices& devices, FakeDaemonWatch& scheduler) {
    return {service,   SystemClock::Instance(),
            channel,   devices,
            scheduler, [](CAlarmApp& owner) { return std::make_unique<CMainFrame>(owner); },
            nullptr,   [] {},
            nullptr,   nullptr,
            nullptr};
}

// Shown and painted once, as a user would first see it.
CMainFrame* StartMainWindow(CAlarmApp& app) {
    app.PrepareStart();
    app.OpenMainWindow();
    auto* frame = static_cast<CMainFrame*>(app.Window());
    if (!frame || !QTest::qWaitForWindowExposed(frame))
        std::printf("the window was not shown\n");
    return frame;
}

// The save the tick makes, alone, and the atomic replace of the same bytes within it.
void MeasureSave(const QString& folder, const AlarmTable& alarms, int rounds) {
    const QString path = folder + QStringLiteral("/saved.xml");
    std::vector<double> saves;
    std::vector<double> replaces;
    XmlDocument document;
    for (int round = 0; round < rounds; ++round)
        saves.push_back(Milliseconds([&] { (void)SaveAlarms(document, path, alarms); }));
    const QByteArray content = ReadRegularFile(path, XmlDocument::MaxFileSize).value_or("");
    for (int round = 0; round < rounds; ++round)
        replaces.push_back(Milliseconds([&] { (void)WriteFileAtomically(path, content); }));
    std::printf("        whole-file save %6.2f ms, of which the atomic replace of its %lld KiB "
                "%5.2f ms\n",
                Median(saves), qint64(content.size()) / 1024, Median(replaces));
}

void Measure(int count, int rounds) {
    QTemporaryDir dir;
    const QString store = dir.filePath(QStringLiteral("store"));
    const AlarmTable alarms = Prepare(dir.path(), store, count, true);
    StoreNotificationService service(store);
    FakeDevices devices;
    FakeDaemonWatch scheduler;
    std::vector<double> starts;
    std::vector<double> ticks;
    // Round 0 moves every registration to its alarm's time, as the last run of the program left
    // them; the rounds after it start as a user's program does.
    for (int round = 0; round <= rounds; ++round) {
        InstanceChannel channel(dir.filePath(QStringLiteral("run%1/").arg(round)));
        CMainFrame* frame = nullptr;
        std::unique_ptr<CAlarmApp> app;
        const double start = Milliseconds([&] {
            app = std::make_unique<CAlarmApp>(QString(), dir.filePath(QStringLiteral("tindrel")),
                                              ServicesOf(service, channel, devices, scheduler));
            frame = StartMainWindow(*app);
        });
        if (round == 0)
            continue;
        starts.push_back(start);
        if (count == 0 || !frame)
            continue;
        CAlarmListCtrl* list = frame->List();
        const QPoint box = list->visualRect(list->model()->index(0, 0)).center();
        ticks.push_back(
            Milliseconds([&] { QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box); }));
    }
    if (ticks.empty())
        std::printf("%6d alarms: start to window shown %8.1f ms (median of %d)\n", count,
                    Median(starts), rounds);
    else
        std::printf("%6d alarms: start to window shown %8.1f ms, one tick %6.2f ms (median of "
                    "%d)\n",
                    count, Median(starts), Median(ticks), rounds);
    if (count > 0)
        MeasureSave(dir.path(), alarms, rounds);
}

void MeasureFirstStart(int count) {
    QTemporaryDir dir;
    const QString store = dir.filePath(QStringLiteral("store"));
    Prepare(dir.path(), store, count, false);
    StoreNotificationService service(store);
    FakeDevices devices;
    FakeDaemonWatch scheduler;
    InstanceChannel channel(dir.filePath(QStringLiteral("run/")));
    const double start = Milliseconds([&] {
        CAlarmApp app(QString(), dir.filePath(QStringLiteral("tindrel")),
                      ServicesOf(service, channel, devices, scheduler));
        StartMainWindow(app);
    });
    std::printf("%6d alarms, none registered: first start to window shown %8.1f ms\n", count,
                start);
}
} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    SoundFolder::Set(QStringLiteral("/nonexistent"));
    // Given sizes measure only those, for a profile of one size.
    if (argc > 1) {
        for (int i = 1; i < argc; ++i)
            Measure(QByteArray(argv[i]).toInt(), 3);
        return 0;
    }
    Measure(0, 5);
    Measure(1000, 5);
    Measure(10000, 5);
    Measure(100000, 3);
    MeasureFirstStart(2000);
    MeasureFirstStart(10000);
    return 0;
}
