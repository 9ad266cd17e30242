// SPDX-License-Identifier: GPL-3.0-or-later
#include "DateTimeTestSupport.h"
#include "FakeDevices.h"
#include "PinnedClock.h"
#include "platform/InterfaceLanguage.h"
#include "ui/CReminderDlg.h"
#include "ui/DialogResult.h"
#include "ui/RingTimeNote.h"
#include "ui/RingingReminder.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <optional>

namespace {
// The month is fixed at March 2026, so rows differ by day and time alone: At(10, 23, 50) is what
// the expected text writes as 10.03.2026 23:50.
DateTime At(int day, int hour, int minute, int second = 0) {
    return DateTime::FromFields(2026, 3, day, hour, minute, second);
}
} // namespace

// The reminder's time of day, and, once silent, when it rang and how long ago, by a pinned clock
// in each language of the windows.
class ReminderTimeTest : public QObject {
    Q_OBJECT

    FakeDevices devices;
    // Optional so that one language can be dropped and the next built in place while the test
    // object lives on from row to row.
    std::optional<InterfaceLanguage> language;

    // Called before a test builds its dialog or line, so that the texts come out in that language.
    // The check takes the first two letters of the locale's name: "ru_RU" must give "ru".
    void Speak(const QString& locale) {
        language.reset();
        language.emplace(QCoreApplication::applicationFilePath(), QLocale(locale));
        QCOMPARE(language->Language(), QLocale(locale).name().left(2));
    }

    // Finds a label by its object name; null if the dialog has none of that name.
    static QLabel* Line(CReminderDlg& dlg, const char* name) {
        return dlg.findChild<QLabel*>(QLatin1String(name));
    }

private slots:
    void rangLine_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<DateTime>("rang");
        QTest::addColumn<DateTime>("now");
        QTest::addColumn<QString>("line");
        // Seconds short of a full minute are dropped: 07:30:20 to 07:42:30 is 12 min 10 s, told as
        // 12 min. From 60 minutes on hours are split off, so 95 minutes read 1 h 35 min. The date
        // is told only when the day has changed, and a clock now behind the ring counts as just
        // now.
        const struct {
            const char* row;
            DateTime rang, now;
            const char *ru, *en;
        } rows[] = {
            {"at once", At(10, 7, 30), At(10, 7, 30, 59), "прозвенело в 07:30, только что",
             "rang at 07:30, just now"},
            {"a minute", At(10, 7, 30), At(10, 7, 31), "прозвенело в 07:30, 1 мин назад",
             "rang at 07:30, 1 min ago"},
            {"minutes", At(10, 7, 30, 20), At(10, 7, 42, 30), "прозвенело в 07:30, 12 мин назад",
             "rang at 07:30, 12 min ago"},
            {"last minute of the hour", At(10, 7, 30), At(10, 8, 29, 59),
             "прозвенело в 07:30, 59 мин назад", "rang at 07:30, 59 min ago"},
            {"an hour", At(10, 7, 30), At(10, 8, 30), "прозвенело в 07:30, 1 ч 0 мин назад",
             "rang at 07:30, 1 h 0 min ago"},
            {"hours", At(10, 7, 30), At(10, 9, 5), "прозвенело в 07:30, 1 ч 35 мин назад",
             "rang at 07:30, 1 h 35 min ago"},
            {"past midnight", At(10, 23, 50), At(11, 0, 10),
             "прозвенело в 10.03.2026 23:50, 20 мин назад", "rang at 10.03.2026 23:50, 20 min ago"},
            {"clock set back", At(10, 7, 30), At(10, 7, 0), "прозвенело в 07:30, только что",
             "rang at 07:30, just now"},
        };
        // Each row is run once per language, with the language in front of its name to keep the
        // names distinct.
        for (const auto& row : rows) {
            QTest::addRow("ru %s", row.row) << "ru_RU" << row.rang << row.now << row.ru;
            QTest::addRow("en %s", row.row) << "en_US" << row.rang << row.now << row.en;
        }
    }
    void rangLine() {
        QFETCH(QString, locale);
        QFETCH(DateTime, rang);
        QFETCH(DateTime, now);
        QFETCH(QString, line);
        Speak(locale);
        QCOMPARE(RingTimeNote::Rang(rang, now), line);
    }

    // Ringing it shows the time of day alone, the time it was due for a late ring; silenced, when
    // it rang too, following the clock.
    void linesShownAndKeptCurrent_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<DateTime>("occurrence"); // invalid: not told
        QTest::addColumn<DateTime>("due");        // for a late ring; invalid: on time
        QTest::addColumn<QString>("timeLine");
        QTest::addColumn<QStringList>("rangLines"); // at once, 12 minutes later, a minute after
        // One text for each clock setting after the sound ends, in that order; the test reads them
        // by index.
        const QStringList ru{"прозвенело в 07:30, только что", "прозвенело в 07:30, 12 мин назад",
                             "прозвенело в 07:30, 13 мин назад"};
        const QStringList en{"rang at 07:30, just now", "rang at 07:30, 12 min ago",
                             "rang at 07:30, 13 min ago"};
        // Stands for a time the test leaves unset; the time line then comes from the clock, pinned
        // at 07:30:05.
        const DateTime none = DateTime::Invalid();
        QTest::newRow("ru shown at") << "ru_RU" << none << none << "Время будильника: 07:30" << ru;
        QTest::newRow("en shown at") << "en_US" << none << none << "Alarm time: 07:30" << en;
        // The occurrence changes the time line to 07:29, while the expected rang lines stay at
        // 07:30, the moment the ringing began.
        QTest::newRow("ru occurrence")
            << "ru_RU" << At(10, 7, 29, 58) << none << "Время будильника: 07:29" << ru;
        QTest::newRow("en occurrence")
            << "en_US" << At(10, 7, 29, 58) << none << "Alarm time: 07:29" << en;
        QTest::newRow("ru late") << "ru_RU" << none << At(10, 6, 45) << "Время будильника: 06:45"
                                 << ru;
        QTest::newRow("en late") << "en_US" << At(10, 6, 45) << At(10, 6, 45) << "Alarm time: 06:45"
                                 << en;
    }
    void linesShownAndKeptCurrent() {
        QFETCH(QString, locale);
        QFETCH(DateTime, occurrence);
        QFETCH(DateTime, due);
        QFETCH(QString, timeLine);
        QFETCH(QStringList, rangLines);
        Speak(locale);
        // The ring starts here, and the later settings are measured from it: 07:42:06 is 12 min 1
        // s on, but only 11 min 36 s after the sound ends at 07:30:30, so the expected 12 proves
        // which moment is counted from.
        PinnedClock clock(At(10, 7, 30, 5));
        RingingReminder reminder(Settings(), devices, clock);
        reminder.SetAlarm(QStringLiteral("Подъём"), QString(), QString());
        if (occurrence.IsValid())
            reminder.SetOccurrence(occurrence);
        if (due.IsValid())
            reminder.SetDue(due);
        CReminderDlg& dlg = reminder.Dialog();
        // Shown without exec(), which would block the steps below.
        dlg.show();
        QLabel* time = Line(dlg, "timeLabel");
        QLabel* rang = Line(dlg, "rangLabel");
        QVERIFY(time && rang);
        QVERIFY(time->isVisible());
        QCOMPARE(time->text(), timeLine);
        QVERIFY(!rang->isVisible());
        // The next minute, still ringing: nothing says it rang.
        clock.Set(At(10, 7, 31, 5));
        // Two refresh periods, so that a refresh running too early would have had time to show the
        // line.
        QTest::qWait(2 * CReminderDlg::RangRefreshMs);
        QVERIFY(!rang->isVisible());

        // Set back within the first minute, as the first text expected is "just now".
        clock.Set(At(10, 7, 30, 30));
        // Ends the sound by calling the timer's handler directly, with no wait for the real time
        // to pass.
        dlg.OnTimer(CReminderDlg::SoundTimer);
        QVERIFY(rang->isVisible());
        QCOMPARE(rang->text(), rangLines[0]);
        clock.Set(At(10, 7, 42, 6));
        // Nothing here asks for an update: the text has to change by the dialog's own refresh,
        // hence the retrying compare.
        QTRY_COMPARE(rang->text(), rangLines[1]);
        clock.Set(At(10, 7, 43, 6));
        QTRY_COMPARE(rang->text(), rangLines[2]);
        QCOMPARE(time->text(), timeLine);
        dlg.done(OkResult);
    }

    // A tap that silences it says when it rang as the sound's end does.
    void tapSilencesAndTellsWhenItRang() {
        Speak(QStringLiteral("ru_RU"));
        PinnedClock clock(At(10, 7, 30));
        CReminderDlg dlg(Settings(), devices.player, devices.volume, devices.led, devices.display,
                         clock);
        dlg.file = QStringLiteral("/sounds/Alarm1.wav");
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // A tap before the dialog takes input would not count.
        QTRY_VERIFY_WITH_TIMEOUT(dlg.TakesInput(), 10000);
        QCOMPARE(devices.player.playing, dlg.file);
        clock.Set(At(10, 7, 35));
        // Near the corner, on the dialog itself and not through one of its buttons.
        QTest::mouseClick(&dlg, Qt::LeftButton, {}, QPoint(2, 2));
        QCOMPARE(devices.player.playing, QString());
        // Compared at once, without retrying: the tap itself must have filled the line in, with
        // 07:30 to 07:35 giving 5 minutes.
        QCOMPARE(Line(dlg, "rangLabel")->text(), QStringLiteral("прозвенело в 07:30, 5 мин назад"));
        dlg.done(OkResult);
    }

    // Runs inside qExec, so the language goes while the application still exists.
    void cleanupTestCase() { language.reset(); }
};

QTEST_MAIN(ReminderTimeTest)
#include "ReminderTimeTest.moc"
