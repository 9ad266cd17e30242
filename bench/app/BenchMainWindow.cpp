// SPDX-License-Identifier: GPL-3.0-or-later
// Start to the main window, with many alarms whose registrations are live in a real registration
// store, measured twice: the real program from its spawn to its window mapped on the X display
// under a window manager (ProgramStart), and in this process on the offscreen platform, which
// leaves out the process start, Qt's start and the display. In-process also the cost of one
// check-box tick (switch, register, save, show), with what the whole-file save alone costs and
// how much of that is the atomic replace. Then a first start, where no alarm has a live
// registration yet and every one gets a new handle.
//
// Usage: bench_main_window [alarms...]   (run in a session of scripts/session.sh for the real
// process; without a display only the in-process figures are printed)
#include "FakeDaemonWatch.h"
#include "FakeDevices.h"
#include "ProgramStart.h"
#include "XdoTool.h"
#include "app/CAlarmApp.h"
#include "model/SoundFolder.h"
#include "model/SystemClock.h"
#include "platform/InstanceChannel.h"
#include "platform/LeftNotifications.h"
#include "platform/StoreRegistrations.h"
#include "platform/StoreRingRecords.h"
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

// The real store's registrations and ring records; no ring is taken, so nothing is withdrawn.
struct StoreServices {
    explicit StoreServices(const QString& store) : registrations(store), rings(store) {}

    StoreRegistrations registrations;
    StoreRingRecords rings;
    LeftNotifications left{QDBusConnection(QString())};
};

CAlarmApp::Services ServicesOf(StoreServices& store, InstanceChannel& channel, FakeDevices& devices,
                               FakeDaemonWatch& scheduler) {
    return {store.registrations,
            store.rings,
            SystemClock::Instance(),
            channel,
            devices,
            scheduler,
            store.left,
            [](CAlarmApp& owner) { return std::make_unique<CMainFrame>(owner); },
            nullptr,
            [] {}};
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
    StoreServices service(store);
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
        std::printf("%6d alarms: in-process start to window shown %8.1f ms (median of %d)\n", count,
                    Median(starts), rounds);
    else
        std::printf("%6d alarms: in-process start to window shown %8.1f ms, one tick %6.2f ms "
                    "(median of %d)\n",
                    count, Median(starts), Median(ticks), rounds);
    if (count > 0)
        MeasureSave(dir.path(), alarms, rounds);
}

void MeasureFirstStart(int count) {
    QTemporaryDir dir;
    const QString store = dir.filePath(QStringLiteral("store"));
    Prepare(dir.path(), store, count, false);
    StoreServices service(store);
    FakeDevices devices;
    FakeDaemonWatch scheduler;
    InstanceChannel channel(dir.filePath(QStringLiteral("run/")));
    const double start = Milliseconds([&] {
        CAlarmApp app(QString(), dir.filePath(QStringLiteral("tindrel")),
                      ServicesOf(service, channel, devices, scheduler));
        StartMainWindow(app);
    });
    std::printf("%6d alarms, none registered: in-process first start to window shown %8.1f "
                "ms\n",
                count, start);
}

// Round 0 is the program's own first start with these registrations, as in Measure.
void MeasureProcess(int count, int rounds) {
    ProgramStart start;
    if (!start.IsReady() || !start.WriteAlarms(count, true)) {
        std::printf("%6d alarms: the program's home or the X display is not ready\n", count);
        return;
    }
    std::vector<double> starts;
    for (int round = 0; round <= rounds; ++round) {
        const std::optional<double> mapped = start.Measure();
        if (!mapped) {
            std::printf("%6d alarms: the program's main window was not mapped\n", count);
            return;
        }
        if (round > 0)
            starts.push_back(*mapped);
    }
    std::printf("%6d alarms: process spawn to main window mapped %8.1f ms (median of %d; "
                "in-process below)\n",
                count, Median(starts), rounds);
}

void MeasureProcessFirstStart(int count) {
    ProgramStart start;
    const std::optional<double> mapped =
        start.IsReady() && start.WriteAlarms(count, false) ? start.Measure() : std::nullopt;
    if (mapped)
        std::printf("%6d alarms, none registered: process first start to main window mapped "
                    "%8.1f ms\n",
                    count, *mapped);
    else
        std::printf("%6d alarms, none registered: the program's main window was not mapped\n",
                    count);
}

void MeasureBoth(int count, int rounds, bool display) {
    if (display)
        MeasureProcess(count, rounds);
    Measure(count, rounds);
}

void MeasureBothFirstStarts(int count, bool display) {
    if (display)
        MeasureProcessFirstStart(count);
    MeasureFirstStart(count);
}
} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (!qEnvironmentVariableIsSet("TINDREL_BIN_DIR"))
        qputenv("TINDREL_BIN_DIR", TINDREL_BIN_DIR);
    // The programs it starts show on the display; only this process is offscreen.
    const bool display = XdoTool::DisplayAnswers();
    if (!display)
        std::printf("no X display: the real process is not measured (run it in a shell that "
                    "sourced scripts/session.sh)\n");
    SoundFolder::Set(QStringLiteral("/nonexistent"));
    // Given sizes measure only those, for a profile of one size.
    if (argc > 1) {
        for (int i = 1; i < argc; ++i)
            MeasureBoth(QByteArray(argv[i]).toInt(), 3, display);
        return 0;
    }
    MeasureBoth(0, 5, display);
    MeasureBoth(1000, 5, display);
    MeasureBoth(10000, 5, display);
    MeasureBoth(100000, 3, display);
    MeasureBothFirstStarts(2000, display);
    MeasureBothFirstStarts(10000, display);
    return 0;
}
