// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppFixture.h"

#include "storage/AlarmFile.h"

// Gives each test a fresh set of fakes, a clock at a fixed time and an empty data folder, and
// hands them to the application as its services. Reset must run first, because the other methods
// use the folder, channel and daemon it creates. Tables are saved to and read from the alarm file
// in that folder.
void AppFixture::Reset() {
    clock.Set(DateTime::FromFields(2026, 5, 4, 6, 0, 0));
    service = CountingRegistrations();
    rings = CountingRingRecords();
    devices.player.calls.clear();
    daemon = std::make_unique<FakeDaemonWatch>();
    // The old channel goes before the folder that holds its run folder is deleted.
    channel.reset();
    dir = std::make_unique<QTemporaryDir>();
    channel = std::make_unique<InstanceChannel>(RunFolder());
}

CAlarmApp::Services AppFixture::Services(CAlarmApp::MainWindowFactory makeMainWindow,
                                         CAlarmApp::ReminderFactory makeReminder,
                                         std::function<void()> showAbout) {
    return {service,
            rings,
            clock,
            *channel,
            devices,
            *daemon,
            left,
            std::move(makeMainWindow),
            std::move(makeReminder),
            std::move(showAbout)};
}

bool AppFixture::SaveFile(const AlarmTable& table) const {
    XmlDocument document;
    return SaveAlarms(document, DataFile(), table);
}

AlarmTable AppFixture::OnDisk() const {
    XmlDocument document;
    AlarmTable table;
    LoadAlarms(document, DataFile(), table, clock);
    return table;
}
