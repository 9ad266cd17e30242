// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FakeDisplayPower.h"
#include "FakeNotificationLed.h"
#include "FakeSoundPlayer.h"
#include "FakeWaveVolume.h"
#include "browser/CFileOpenDlg.h"
#include "model/DateTime.h"
#include "ui/CAboutDlg.h"
#include "ui/CAlarmDlg.h"
#include "ui/CReminderDlg.h"
#include "ui/CSettingsDlg.h"
#include "ui/LateNote.h"

#include <QTemporaryDir>
#include <memory>

// The user's own alarm, in Russian whatever the interface's language.
const QString UserName = QStringLiteral("Планёрка");
const QString UserText = QStringLiteral("Взять отчёт");

// Each window the program opens besides the main one, built on fakes.
struct ProgramWindows {
    // The members are already built when this body runs, so the windows can take references to the
    // fakes.
    ProgramWindows() {
        alarm = std::make_unique<CAlarmDlg>(player, volume);
        alarm->name = UserName;
        alarm->text = UserText;
        reminder = std::make_unique<CReminderDlg>(Settings(), player, volume, led, display);
        reminder->name = UserName;
        reminder->text = UserText;
        // Due on the 21st at 07:00 and shown on the 22nd at 07:05, a day and five minutes late, so
        // the note has a delay to tell.
        reminder->lateNote = LateNote::Text(DateTime::FromFields(2026, 12, 21, 7, 0, 0),
                                            DateTime::FromFields(2026, 12, 22, 7, 5, 0));
        browser = std::make_unique<CFileOpenDlg>(nullptr, folder.path(), QStringLiteral("disk"));
    }

    // "alarm", "reminder", "settings", "about" or "browser".
    QWidget* Named(const QString& name) {
        // The order must match All(), as the name's index picks the window. An unknown name gives
        // index -1 and so a null pointer.
        const QStringList names{"alarm", "reminder", "settings", "about", "browser"};
        return All().value(int(names.indexOf(name)));
    }

    QList<QWidget*> All() {
        return {alarm.get(), reminder.get(), &settings, &about, browser.get()};
    }

    // The fakes and the folder stand before the windows: members are destroyed in reverse order,
    // so the windows go first.
    FakeSoundPlayer player;
    FakeWaveVolume volume;
    FakeNotificationLed led;
    FakeDisplayPower display;
    QTemporaryDir folder;
    std::unique_ptr<CAlarmDlg> alarm;
    std::unique_ptr<CReminderDlg> reminder;
    CSettingsDlg settings;
    CAboutDlg about;
    std::unique_ptr<CFileOpenDlg> browser;
};
