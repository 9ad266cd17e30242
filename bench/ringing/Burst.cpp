// SPDX-License-Identifier: GPL-3.0-or-later
#include "Burst.h"

#include "MapWatch.h"
#include "ProgramHome.h"
#include "model/SystemClock.h"
#include "storage/AlarmFile.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <poll.h>

namespace {
// Times how a burst of alarms due together reaches the screen. Measure starts the daemon on an
// empty alarm table, registers the whole burst for one due time, then polls the map watch until it
// has seen as many dialogs as there are alarms or the deadline passes. Instants are kept in
// microseconds since the epoch and turned into milliseconds after the due time for printing. A
// partial result is still printed and counts as success; only an empty one fails.
constexpr int AheadSeconds = 3; // time enough to register every alarm before any lead begins
constexpr int WaitMs = 60000;
constexpr int PollMs = 10;
constexpr int Shown = 10; // the first mapped, each printed: more than the daemon prepares at once

bool Failed(const char* message) {
    std::fprintf(stderr, "bench_ringing: %s\n", message);
    return false;
}

// The date and time are read as local time, since QDateTime is given no zone.
qint64 EpochUsOf(const DateTime& t) {
    return QDateTime(t.Date(), t.Time()).toMSecsSinceEpoch() * 1000;
}

bool Start(ProgramHome& home, bool withMainWindow, int leadSeconds) {
    home.SetVariable(QStringLiteral("TINDREL_TEST_PREPARE_LEAD"), QString::number(leadSeconds));
    XmlDocument document;
    if (!home.Prepare() || !SaveAlarms(document, home.AlarmsPath(), AlarmTable()) ||
        !home.StartDaemon())
        return false;
    return !withMainWindow || home.StartProgram();
}
} // namespace

bool Burst::Measure(bool withMainWindow) const {
    ProgramHome home;
    MapWatch map(ProgramHome::ReminderTitle.toUtf8());
    if (!map.IsReady() || !Start(home, withMainWindow, leadSeconds))
        return Failed("the daemon, the program or the X display is not ready");
    const int aheadSeconds = leadSeconds + AheadSeconds;
    const DateTime due = SystemClock::Instance().Now().AddSpan(0, 0, 0, aheadSeconds);
    AlarmTable table;
    for (int i = 0; i < alarms; ++i) {
        Alarm alarm;
        alarm.name = QStringLiteral("Burst %1").arg(i);
        alarm.state = Once;
        alarm.time = due;
        table.Append(alarm);
    }
    if (!home.WriteAlarms(table, due))
        return Failed("the burst's alarms could not be registered");
    map.OnReadable();
    map.Arm();
    // The deadline also covers the time left before the alarms are due: a lead of 5 s puts them 8
    // s ahead, so the wait lasts at most 68 s.
    const QDeadlineTimer deadline(aheadSeconds * 1000 + WaitMs);
    while (int(map.EachSeen().size()) < alarms && !deadline.hasExpired()) {
        pollfd fd{map.Fd(), POLLIN, 0};
        ::poll(&fd, 1, PollMs);
        map.OnReadable();
    }
    std::vector<double> after;
    for (const qint64 seen : map.EachSeen())
        after.push_back(double(seen - EpochUsOf(due)) / 1000.0);
    // The front, back and median below need at least one element.
    if (after.empty())
        return Failed("no reminder of the burst was mapped");
    std::sort(after.begin(), after.end());
    // Only the upper bound is tested, so a dialog mapped before the due time, whose figure is
    // negative, is counted too.
    const auto within =
        std::count_if(after.begin(), after.end(), [](double ms) { return ms <= 1000; });
    // The median is the element at size / 2 with no averaging: of 4 dialogs, the third.
    std::printf("%d alarms due in one second, lead %d s, %s: %zu dialogs mapped, %ld within 1 s; "
                "after the due second: first %.0f ms, median %.0f ms, last %.0f ms\n",
                alarms, leadSeconds, withMainWindow ? "main window open" : "no window open",
                after.size(), long(within), after.front(), after[after.size() / 2], after.back());
    const int prepared = int(home.Logs().count(QStringLiteral("prepared registration")));
    std::printf("  %d started before their time; the first %d mapped (ms):", prepared, Shown);
    for (size_t i = 0; i < after.size() && i < size_t(Shown); ++i)
        std::printf(" %.0f", after[i]);
    std::printf("\n");
    std::fflush(stdout);
    return true;
}
