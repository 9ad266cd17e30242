// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeDevices.h"
#include "ToneFile.h"
#include "WhenShown.h"
#include "platform/PulseSoundPlayer.h"
#include "platform/PulseWaveVolume.h"
#include "platform/SessionBusDisplayPower.h"
#include "platform/SysfsNotificationLed.h"
#include "ui/CReminderDlg.h"
#include "ui/RingingReminder.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

// The reminder on the real devices of a machine that has none: no sound server (so no audio
// device), no buses and no LEDs. It must ring, end and clean up all the same.
class ReminderDlgBareTest : public QObject {
    Q_OBJECT

private slots:
    void ringsWithNothingBehindIt() {
        QTemporaryDir leds;
        const QString tone = leds.filePath(QStringLiteral("tone.wav"));
        QVERIFY(WriteToneFile(tone));
        PulseSoundPlayer player(QStringLiteral("/nonexistent/sounds/Alarm1.wav"));
        PulseWaveVolume volume(player);
        QVERIFY(!volume.UsesSoundServer());
        SysfsNotificationLed led(leds.path());
        SessionBusDisplayPower display;
        QVERIFY(!display.SupportsPowerOn());

        Settings settings;
        settings.countSec = 1;
        settings.countSecUp = 2;
        CReminderDlg dlg(settings, player, volume, led, display);
        dlg.name = QStringLiteral("Будильник");
        dlg.file = tone;
        WhenShown([&] { return dlg.isVisible() ? &dlg : nullptr; },
                  [&](QWidget*) {
                      if (!QTest::qWaitFor([&] { return dlg.TakesInput(); })) {
                          dlg.close(); // a failure the result shows
                          return;
                      }
                      QTest::mouseClick(&dlg, Qt::LeftButton, {}, QPoint(2, 2));
                      QTimer::singleShot(2500, &dlg, [&] {
                          QTest::mouseClick(
                              dlg.findChild<QPushButton*>(QStringLiteral("snoozeButton")),
                              Qt::LeftButton);
                      });
                  });
        QVERIFY(!player.HasOutput());
        QCOMPARE(dlg.exec(), SnoozeResult);
        QVERIFY(dlg.findChild<QLabel*>(QStringLiteral("soundLabel"))->isVisibleTo(&dlg));
        QVERIFY(!player.IsPlaying());
        QCOMPARE(player.Level(), 1.0); // put back to the level found at the start
    }

    // No notification server, login manager or screen saver to hold: the dialog rings alone.
    void reminderRingsAloneWithoutTheDesktop() {
        FakeDevices devices;
        RingingReminder reminder(Settings(), devices);
        reminder.SetAlarm(QStringLiteral("Будильник"), QString(), QString());
        CReminderDlg& dlg = reminder.Dialog();
        WhenShown([&] { return dlg.isVisible() ? &dlg : nullptr; },
                  [&](QWidget*) {
                      if (!QTest::qWaitFor([&] { return dlg.TakesInput(); })) {
                          dlg.close(); // a failure the result shows
                          return;
                      }
                      QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("okButton")),
                                        Qt::LeftButton);
                  });
        QCOMPARE(reminder.Run(), OkResult);
        QCOMPARE(devices.player.calls.size(), 2);
    }
};

// Pointed at a sound server and buses that are not there, before Qt looks for any.
int main(int argc, char* argv[]) {
    qputenv("PULSE_SERVER", "unix:/nonexistent/tindrel/pulse/native");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tindrel/bus");
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/tindrel/system-bus");
    qunsetenv("DISPLAY");
    QApplication application(argc, argv);
    ReminderDlgBareTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ReminderDlgBareTest.moc"
