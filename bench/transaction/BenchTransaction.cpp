// SPDX-License-Identifier: GPL-3.0-or-later
// The cost of one change of the alarm file (take its lock, read it again, apply, save it) with
// 1,000 and 10,000 alarms, in process, piece by piece; and how soon an alarm rings with 1,000
// alarms in the file, through the real daemon and program of TINDREL_BIN_DIR, so that the same
// harness measures a build before the transaction and one after. Prints its figures; asserts
// nothing.
//
// Usage: bench_transaction [rings]   (default 10; the rings need a session of scripts/session.sh,
//                                     and are left out without one)
#include "FakeDaemonWatch.h"
#include "FakeDevices.h"
#include "MapWatch.h"
#include "ProgramHome.h"
#include "SaveWatch.h"
#include "XdoTool.h"
#include "app/CAlarmApp.h"
#include "model/SystemClock.h"
#include "platform/FileLock.h"
#include "platform/InstanceChannel.h"
#include "platform/LeftNotifications.h"
#include "platform/StoreRegistrations.h"
#include "platform/StoreRingRecords.h"
#include "storage/AlarmFile.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <poll.h>
#include <vector>

namespace {
constexpr int DefaultRings = 10;
constexpr int RingAlarms = 1000;
constexpr int LeadSeconds = 2;
constexpr int WaitMs = ProgramHome::WaitMs;
constexpr int KeyGuardMs = 2000; // the reminder ignores keys for its first 1.5 s

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// Milliseconds of each of `times` runs.
double MedianMs(int times, const std::function<void()>& run) {
    std::vector<double> ms;
    for (int i = 0; i < times; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    return Median(ms);
}

// Switched on with no registration and a far time, so that nothing rings or saves for them.
AlarmTable Others(int count) {
    AlarmTable alarms;
    for (int i = 0; i < count; ++i) {
        Alarm alarm;
        alarm.name = QStringLiteral("Alarm %1").arg(i);
        alarm.text = QStringLiteral("Текст напоминания %1").arg(i);
        alarm.time = DateTime::FromFields(2026, 1, 1, i / 60 % 24, i % 60, 0);
        alarm.day = quint8(1 + i % 28);
        alarm.month = quint8(1 + i % 12);
        alarms.Append(alarm);
    }
    return alarms;
}

void MeasureChanges(int count) {
    QTemporaryDir dir;
    const QString alarmsPath = dir.filePath(QStringLiteral("alarms.xml"));
    AlarmTable alarms = Others(count);
    for (int i = 0; i < count; ++i)
        alarms[i].state = Off;
    XmlDocument document;
    if (!SaveAlarms(document, alarmsPath, alarms)) {
        std::printf("%6d alarms: cannot write the file\n", count);
        return;
    }
    StoreRegistrations registrations(dir.filePath(QStringLiteral("store")));
    StoreRingRecords rings(dir.filePath(QStringLiteral("store")));
    InstanceChannel channel(dir.filePath(QStringLiteral("run/")));
    FakeDevices devices;
    FakeDaemonWatch watch;
    LeftNotifications left{QDBusConnection(QString())}; // it takes no ring
    CAlarmApp app(QString(), dir.filePath(QStringLiteral("tindrel")),
                  {registrations, rings, SystemClock::Instance(), channel, devices, watch, left,
                   nullptr, nullptr, [] {}});
    app.PrepareStart();
    const int times = count > 1000 ? 20 : 100;
    const double lock = MedianMs(times, [&] { FileLock held(dir.filePath(".alarms.xml.lock")); });
    const double reload = MedianMs(times, [&] { app.Book().Load(); });
    const double save =
        MedianMs(times, [&] { (void)SaveAlarms(document, alarmsPath, app.Book().Alarms()); });
    int n = 0;
    bool allSaved = true;
    const auto changeOne = [&] {
        AlarmEdit edit;
        edit.text = QString::number(++n);
        allSaved = app.Book().Replace(count / 2, edit) && allSaved;
    };
    // As when another process saved since: the change must read the file again.
    std::vector<double> afterOthers;
    XmlDocument other;
    for (int i = 0; i < times; ++i) {
        allSaved = SaveAlarms(other, alarmsPath, alarms) && allSaved;
        afterOthers.push_back(MedianMs(1, changeOne));
    }
    const double alone = MedianMs(times, changeOne); // the file as this process left it
    std::printf("%6d alarms: one change %8.2f ms after another process saved, %.2f ms after "
                "its own save (lock %.3f, reload %.2f, save %.2f)%s\n",
                count, Median(afterOthers), alone, lock, reload, save,
                allSaved ? "" : "  SOME CHANGES FAILED");
}

struct RingFigures {
    double saved = 0; // ms after the start time
    double mapped = 0;
};

void Pump(SaveWatch& save, MapWatch& map) {
    pollfd fds[] = {{save.Fd(), POLLIN, 0}, {map.Fd(), POLLIN, 0}};
    ::poll(fds, 2, 10);
    save.OnReadable();
    map.OnReadable();
}

std::optional<RingFigures> RingOnce(ProgramHome& home, SaveWatch& save, MapWatch& map) {
    const DateTime start = SystemClock::Instance().Now().AddSpan(0, 0, 0, LeadSeconds);
    Alarm alarm;
    alarm.state = Once;
    alarm.time = start;
    alarm.file = home.ToneFile();
    const quint32 handle = home.Ring(alarm, start, Others(RingAlarms - 1));
    if (handle == 0)
        return std::nullopt;
    save.OnReadable();
    map.OnReadable();
    save.Arm();
    map.Arm();
    const QDeadlineTimer deadline(LeadSeconds * 1000 + WaitMs);
    while (!(save.Seen() && map.Seen()) && !deadline.hasExpired())
        Pump(save, map);
    if (!save.Seen() || !map.Seen())
        return std::nullopt;
    // The watches answer in microseconds.
    const qint64 at = QDateTime(start.Date(), start.Time()).toMSecsSinceEpoch() * 1000;
    const RingFigures ring{(*save.Seen() - at) / 1000.0, (*map.Seen() - at) / 1000.0};
    const QDeadlineTimer takesKeys(KeyGuardMs);
    while (!takesKeys.hasExpired())
        Pump(save, map);
    if (!XdoTool::Type(QString::number(map.Window()), {QStringLiteral("Return")}) ||
        !home.Daemon().WaitForExit(handle))
        return std::nullopt;
    return ring;
}

void MeasureRings(int rings) {
    if (!XdoTool::DisplayAnswers()) {
        std::printf("rings left out: no X display (run in a session of scripts/session.sh)\n");
        return;
    }
    Settings settings;
    settings.countSec = 60;
    ProgramHome home(settings);
    if (!home.StartRinging()) {
        std::printf("rings left out: the daemon or the main instance did not start\n");
        return;
    }
    SaveWatch save(home.AlarmsPath());
    MapWatch map(ProgramHome::ReminderTitle.toUtf8());
    if (!save.IsReady() || !map.IsReady()) {
        std::printf("rings left out: cannot watch the alarm file or the X display\n");
        return;
    }
    std::vector<double> saves, maps;
    for (int i = 0; i < rings; ++i) {
        const std::optional<RingFigures> ring = RingOnce(home, save, map);
        if (!ring) {
            std::printf("ring %d failed:\n%s\n", i + 1, qPrintable(home.Logs()));
            return;
        }
        saves.push_back(ring->saved);
        maps.push_back(ring->mapped);
    }
    std::printf("%d alarms in the file, median over %d rings after the start time: saved off "
                "%.1f ms, dialog mapped %.1f ms (programs of %s)\n",
                RingAlarms, rings, Median(saves), Median(maps),
                qPrintable(qEnvironmentVariable("TINDREL_BIN_DIR")));
}
} // namespace

int main(int argc, char* argv[]) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    if (!qEnvironmentVariableIsSet("TINDREL_BIN_DIR"))
        qputenv("TINDREL_BIN_DIR", TINDREL_BIN_DIR);
    const int rings = argc > 1 ? std::max(1, std::atoi(argv[1])) : DefaultRings;
    for (int count : {1000, 10000})
        MeasureChanges(count);
    MeasureRings(rings);
    return 0;
}
