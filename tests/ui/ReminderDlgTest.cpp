// SPDX-License-Identifier: GPL-3.0-or-later
#include "DateTimeTestSupport.h"
#include "FakeDisplayPower.h"
#include "FakeNotificationLed.h"
#include "FakeSoundPlayer.h"
#include "FakeWaveVolume.h"
#include "WhenShown.h"
#include "ui/CReminderDlg.h"
#include "ui/DialogResult.h"
#include "ui/LateNote.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <memory>

// Checks the reminder dialog on fake devices: what it shows, how it rings, how the volume climbs,
// what ends it and what it puts back. A test builds a Ringing, which owns the fakes and the
// dialog; showing the dialog starts sound, light and ramp, and the test then compares the calls
// the fakes recorded. Ramp ticks are mostly made by hand through OnTimer, while waits run the
// event loop, where the dialog's own timers fire too. Keys and clicks do nothing just after
// showing, so tests that end the dialog with them first wait until it takes input.
Q_DECLARE_METATYPE(Settings)

namespace {
using Levels = QList<int>; // the left level set on each tick, from tick 1

// The halves differ while the ramp writes equal ones, so no ramp level can pass for the restored
// volume.
constexpr quint32 SavedVolume = 0x30002000; // left and right apart, as the user left them

// Puts one level into both 16-bit halves: 1310 (0x051E) becomes 0x051E051E. The level must lie in
// 0 to 65535; the top value gives 0xFFFFFFFF, which still fits.
quint32 Both(int level) {
    return quint32(level) * 65537u;
}

// The percentages are narrowed to 8 bits and the seconds to 16, so a row must keep percentages
// within 255; 150 still gets through unchanged.
Settings Ramp(int from, int to, int countSec, int countSecUp) {
    Settings settings;
    settings.procFrom = quint8(from);
    settings.procTo = quint8(to);
    settings.countSec = quint16(countSec);
    settings.countSecUp = quint16(countSecUp);
    return settings;
}

// A dialog on fakes that count what it does to the devices.
struct Ringing {
    // Zero leds or a false display stands for a machine without that device. The texts and the
    // file are set before any show, because showing starts the ring.
    explicit Ringing(const Settings& settings = Settings(), int leds = 1, bool display = true)
        : led(leds), screen(display) {
        dlg = std::make_unique<CReminderDlg>(settings, player, volume, led, screen);
        dlg->name = QStringLiteral("Планёрка");
        dlg->text = QStringLiteral("Взять отчёт");
        dlg->file = QStringLiteral("/sounds/Alarm2.wav");
    }

    // Looks the child up by object name at any depth, and gives null when no child of type T has
    // that name.
    template <typename T> T* Find(const char* name) const {
        return dlg->findChild<T*>(QLatin1String(name));
    }

    // Ticks the ramp by hand until it ends, at most `most` times; the levels each tick set.
    Levels TickRamp(int most) {
        Levels levels;
        for (int tick = 1; tick <= most && dlg->IsTimerActive(CReminderDlg::RampTimer); ++tick) {
            // The length of the history is compared, not the level, so a tick that sets the same
            // level again still counts, as in the "step below 1" row.
            const qsizetype before = volume.history.size();
            dlg->OnTimer(CReminderDlg::RampTimer);
            if (volume.history.size() > before)
                levels << int(volume.volume & 0xFFFF);
        }
        return levels;
    }

    bool Rings() const { return dlg->isVisible() && !player.playing.isEmpty(); }

    // The fakes come before the dialog so that they outlive it: its destructor still calls them
    // when it is destroyed while ringing.
    FakeSoundPlayer player;
    FakeWaveVolume volume{SavedVolume};
    FakeNotificationLed led;
    FakeDisplayPower screen;
    std::unique_ptr<CReminderDlg> dlg;
};
// Four times the guard time leaves room for a slow machine. The wait runs the event loop, so the
// ramp may tick by itself meanwhile and a test can't count on an exact level afterwards.
bool WaitUntilItTakesInput(const CReminderDlg& dlg) {
    return QTest::qWaitFor([&] { return dlg.TakesInput(); }, CReminderDlg::InputGuardMs * 4);
}

// The label as it is drawn, against one that draws the same text as plain text: tags and entities
// as typed, line breaks kept.
bool ShowsLiterally(QLabel* label) {
    // Wrapping, alignment, font and size are copied because each of them moves pixels; only the
    // text format is left to make a difference.
    QLabel literal;
    literal.setTextFormat(Qt::PlainText);
    literal.setWordWrap(label->wordWrap());
    literal.setAlignment(label->alignment());
    literal.setFont(label->font());
    literal.setText(label->text());
    literal.resize(label->size());
    // Both pictures get the same pixel format, so that the comparison is about what was drawn.
    const auto drawn = [](QLabel* shown) {
        return shown->grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    return drawn(label) == drawn(&literal);
}
} // namespace

class ReminderDlgTest : public QObject {
    Q_OBJECT

private slots:
    void showsTheTemplate() {
        Ringing ringing;
        CReminderDlg& dlg = *ringing.dlg;
        dlg.show();
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Напоминание !!!"));
        QVERIFY(dlg.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(dlg.parentWidget(), nullptr);
        QCOMPARE(ringing.Find<QLabel>("nameLabel")->text(), QStringLiteral("Планёрка"));
        QCOMPARE(ringing.Find<QLabel>("textLabel")->text(), QStringLiteral("Взять отчёт"));
        QCOMPARE(ringing.Find<QLabel>("snoozeLabel")->text(), QStringLiteral("на"));
        QCOMPARE(ringing.Find<QPushButton>("okButton")->text(), QStringLiteral("OK"));
        QVERIFY(ringing.Find<QPushButton>("okButton")->isDefault());
        QCOMPARE(ringing.Find<QPushButton>("snoozeButton")->text(), QStringLiteral("Отложить"));
        const QComboBox* list = ringing.Find<QComboBox>("snoozeList");
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items << list->itemText(i);
        // The order matters as much as the words: snoozeIndex is a position in this list, so "1
        // день" is reported as 5.
        QCOMPARE(items, (QStringList{"1 мин", "5 мин", "10 мин", "30 мин", "1 час", "1 день"}));
        QCOMPARE(list->currentIndex(), 0);
        QVERIFY(!list->isEditable());
    }

    void markupAndLineBreaksShowAsTyped() {
        Ringing ringing;
        ringing.dlg->name = QStringLiteral("<b>bold?</b> & more");
        ringing.dlg->text = QStringLiteral("<i>курсив?</i> &amp; первая строка\nвторая <br>третья");
        ringing.dlg->show();
        QLabel* name = ringing.Find<QLabel>("nameLabel");
        QLabel* text = ringing.Find<QLabel>("textLabel");
        QCOMPARE(name->text(), ringing.dlg->name);
        QCOMPARE(text->text(), ringing.dlg->text);
        // text() returns the same string whether or not it is drawn as markup, so only the picture
        // tells the two apart.
        QVERIFY(ShowsLiterally(name));
        QVERIFY(ShowsLiterally(text));
    }

    void notesUnderTheText_data() {
        QTest::addColumn<QString>("late");
        QTest::addColumn<bool>("output");
        QTest::addColumn<QString>("notSaved");
        const QString late = QStringLiteral("должно было прозвенеть в 07:00");
        const QString full =
            QStringLiteral("Не удалось сохранить изменения на диск: на диске нет места");
        QTest::newRow("on time, with sound") << QString() << true << QString();
        QTest::newRow("late") << late << true << QString();
        QTest::newRow("no sound") << QString() << false << QString();
        QTest::newRow("late, no sound") << late << false << QString();
        QTest::newRow("not saved") << QString() << true << full;
        QTest::newRow("late, no sound, not saved") << late << false << full;
    }

    void notesUnderTheText() {
        QFETCH(QString, late);
        QFETCH(bool, output);
        QFETCH(QString, notSaved);
        Ringing ringing;
        ringing.player.output = output;
        ringing.dlg->lateNote = late;
        ringing.dlg->saveNote = notSaved;
        ringing.dlg->show();
        const QLabel* lateLabel = ringing.Find<QLabel>("lateLabel");
        const QLabel* soundLabel = ringing.Find<QLabel>("soundLabel");
        const QLabel* saveLabel = ringing.Find<QLabel>("saveLabel");
        QCOMPARE(lateLabel->isVisible(), !late.isEmpty());
        QCOMPARE(lateLabel->text(), late);
        QCOMPARE(saveLabel->isVisible(), !notSaved.isEmpty());
        QCOMPARE(saveLabel->text(), notSaved);
        // An empty note is contained in any string, so this line tests something only in the rows
        // with a save note.
        QVERIFY(ringing.dlg->accessibleDescription().contains(notSaved));
        QCOMPARE(soundLabel->isVisible(), !output);
        QCOMPARE(soundLabel->text(),
                 QStringLiteral("Звук не воспроизводится: нет устройства вывода"));
        // Rings visibly all the same, and the notes stay above the buttons.
        QCOMPARE(ringing.player.calls, QStringList{"play /sounds/Alarm2.wav"});
        QCOMPARE(ringing.led.calls, QStringList{"set 0 2"});
        const int buttons = ringing.Find<QPushButton>("snoozeButton")->y();
        QVERIFY(ringing.Find<QLabel>("textLabel")->geometry().bottom() < buttons);
        // A hidden note is passed over, as its geometry doesn't matter to the layout.
        for (const QLabel* note : {lateLabel, saveLabel, soundLabel})
            QVERIFY(!note->isVisible() || note->geometry().bottom() < buttons);
    }

    void lateNote_data() {
        QTest::addColumn<DateTime>("due");
        QTest::addColumn<DateTime>("now");
        QTest::addColumn<QString>("note");
        const DateTime now = DateTime::FromFields(2026, 12, 22, 7, 12, 30);
        QTest::newRow("the same day") << DateTime::FromFields(2026, 12, 22, 7, 0, 0) << now
                                      << QStringLiteral("должно было прозвенеть в 07:00");
        // 23:05:59 is shown as 23:05: the seconds are dropped, not rounded. The date appears
        // because the day differs, although less than a day has passed.
        QTest::newRow("the day before, later in the day")
            << DateTime::FromFields(2026, 12, 21, 23, 5, 59) << now
            << QStringLiteral("должно было прозвенеть 21.12.2026 в 23:05");
        // The time of day equals that of now, so a comparison of times alone would miss that the
        // alarm is late by more than a year.
        QTest::newRow("another year")
            << DateTime::FromFields(2025, 1, 2, 7, 12, 30) << now
            << QStringLiteral("должно было прозвенеть 02.01.2025 в 07:12");
    }

    void lateNote() {
        QFETCH(DateTime, due);
        QFETCH(DateTime, now);
        QFETCH(QString, note);
        QCOMPARE(LateNote::Text(due, now), note);
    }

    void keysAtFirstPressNothing_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("result"); // what the key does once the dialog takes keys
        QTest::newRow("Escape") << int(Qt::Key_Escape) << int(CancelResult);
        QTest::newRow("Return") << int(Qt::Key_Return) << int(OkResult);
        QTest::newRow("Enter") << int(Qt::Key_Enter) << int(OkResult);
        QTest::newRow("space on the focused OK") << int(Qt::Key_Space) << int(OkResult);
    }

    void keysAtFirstPressNothing() {
        QFETCH(int, key);
        QFETCH(int, result);
        Ringing ringing;
        CReminderDlg& dlg = *ringing.dlg;
        int ended = 0;
        QObject::connect(&dlg, &QDialog::finished, [&](int code) { ended = code; });
        dlg.show();
        ringing.Find<QPushButton>("okButton")->setFocus();
        QVERIFY(!dlg.TakesInput());
        // The text contains a space, which would press a focused button, so this stands for a user
        // who was typing when the dialog came up.
        QTest::keyClicks(ringing.Find<QPushButton>("okButton"), QStringLiteral("hello there"));
        // Escape and Return are handled by the dialog and space by the focused button, so the key
        // goes to both.
        for (QWidget* target : {static_cast<QWidget*>(&dlg), dlg.focusWidget()})
            QTest::keyClick(target, Qt::Key(key));
        QVERIFY(ringing.Rings());
        QCOMPARE(ended, 0);

        // The same key must work once the guard is over; otherwise a dialog deaf to it would pass
        // the first half.
        QVERIFY(WaitUntilItTakesInput(dlg));
        QTest::keyClick(dlg.focusWidget(), Qt::Key(key));
        QCOMPARE(ended, result);
        QVERIFY(!ringing.Rings());
    }

    // A click meant for a reminder that stood at the same spot a moment ago: on a button or on
    // the dialog, it neither ends nor silences this one; the desktop notification's buttons, which
    // the user sees with this alarm's name, act at once.
    void clicksAtFirstPressNothing_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("result");
        QTest::newRow("OK") << "okButton" << int(OkResult);
        QTest::newRow("Отложить") << "snoozeButton" << int(SnoozeResult);
    }

    void clicksAtFirstPressNothing() {
        QFETCH(QString, button);
        QFETCH(int, result);
        Ringing ringing;
        CReminderDlg& dlg = *ringing.dlg;
        int ended = 0;
        QObject::connect(&dlg, &QDialog::finished, [&](int code) { ended = code; });
        dlg.show();
        // This wait uses up part of the guard time, so the check below makes sure that the clicks
        // still fall within it.
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QPushButton* pressed = ringing.Find<QPushButton>(qPrintable(button));
        QVERIFY(!dlg.TakesInput());
        QTest::mouseClick(pressed, Qt::LeftButton);
        QTest::mouseDClick(pressed, Qt::LeftButton);
        // A point in the corner, off the buttons. Once the dialog takes input, a click there
        // silences the sound.
        QTest::mouseClick(&dlg, Qt::LeftButton, {}, QPoint(2, 2));
        // Early clicks must not cut the guard short.
        QVERIFY(!dlg.TakesInput());
        QVERIFY(ringing.Rings());
        QCOMPARE(ended, 0);

        QVERIFY(WaitUntilItTakesInput(dlg));
        QTest::mouseClick(pressed, Qt::LeftButton);
        QCOMPARE(ended, result);
    }

    void notificationButtonsActAtOnce_data() {
        QTest::addColumn<bool>("snooze");
        QTest::addColumn<int>("result");
        QTest::newRow("OK") << false << int(OkResult);
        QTest::newRow("Отложить") << true << int(SnoozeResult);
    }

    void notificationButtonsActAtOnce() {
        QFETCH(bool, snooze);
        QFETCH(int, result);
        Ringing ringing;
        CReminderDlg& dlg = *ringing.dlg;
        int ended = 0;
        QObject::connect(&dlg, &QDialog::finished, [&](int code) { ended = code; });
        dlg.show();
        QVERIFY(!dlg.TakesInput());
        // Called directly, as opposed to a click on the dialog's own button, these act even while
        // TakesInput() is false.
        snooze ? dlg.PressSnooze() : dlg.PressOk();
        QCOMPARE(ended, result);
    }

    void longTextRanUnderTheButtons() {
        Ringing ringing;
        CReminderDlg& dlg = *ringing.dlg;
        dlg.text = QStringLiteral("Взять отчёт за квартал и проект бюджета на следующий год. ")
                       .repeated(12);
        dlg.show();
        const QLabel* text = ringing.Find<QLabel>("textLabel");
        // The label is at least as high as its wrapped text needs at this width, so no line is cut
        // off.
        QVERIFY(text->height() >= text->heightForWidth(text->width()));
        QVERIFY(text->geometry().bottom() < ringing.Find<QPushButton>("snoozeButton")->y());
        // Growing for a long text must not push the dialog beyond the usable screen.
        QVERIFY(dlg.height() <= dlg.screen()->availableGeometry().height());
    }

    void showingStartsTheRing() {
        Ringing ringing;
        ringing.dlg->show();
        QCOMPARE(ringing.screen.powerOns, 1);
        QCOMPARE(ringing.led.calls, QStringList{"set 0 2"});
        QCOMPARE(ringing.player.calls, QStringList{"play /sounds/Alarm2.wav"});
        // Showing sets the starting level, 0 by default, at once; the first tick comes later.
        QCOMPARE(ringing.volume.history, QList<quint32>{Both(0)});
        QVERIFY(ringing.dlg->IsTimerActive(CReminderDlg::SoundTimer));
        QVERIFY(ringing.dlg->IsTimerActive(CReminderDlg::RampTimer));

        // The ring starts at the first show only; hiding and showing again must not play the file
        // a second time.
        ringing.dlg->hide();
        ringing.dlg->show();
        QCOMPARE(ringing.player.calls.size(), 1);
    }

    void rampLevels_data() {
        QTest::addColumn<Settings>("settings");
        QTest::addColumn<int>("start");
        QTest::addColumn<QList<int>>("ticks"); // ticks whose level is checked
        QTest::addColumn<Levels>("levels");    // the levels at those ticks
        QTest::addColumn<int>("killedAt");     // the tick that finds the end; 0: it never does
        // 65535 / 50 is cut down to a step of 1310, so tick 50 reaches 65500. Tick 51 would pass
        // the end and is held at 65535, and tick 52 finds the end reached and kills the timer.
        QTest::newRow("defaults") << Settings() << 0 << QList<int>{1, 2, 3, 50, 51}
                                  << Levels{1310, 2620, 3930, 65500, 65535} << 52;
        // 40 % of 65535 is 26214, which is both start and end, so the first tick kills the timer
        // without setting a level.
        QTest::newRow("equal levels")
            << Ramp(40, 40, 60, 50) << 26214 << QList<int>{} << Levels{} << 1;
        // With 100 seconds the step is 655: tick 100 gives 65500, tick 101 the end itself.
        QTest::newRow("countSecUp 0 ramps over countSec")
            << Ramp(0, 100, 100, 0) << 0 << QList<int>{1, 2, 100, 101}
            << Levels{655, 1310, 65500, 65535} << 102;
        // With no time to ramp over, the first tick goes straight to the end level.
        QTest::newRow("both 0") << Ramp(0, 100, 0, 0) << 0 << QList<int>{1} << Levels{65535} << 2;
        QTest::newRow("both 0, downwards")
            << Ramp(90, 10, 0, 0) << 58981 << QList<int>{1} << Levels{6553} << 2;
        // Downwards there is no gradual ramp even with 50 seconds: the first tick drops from 58981
        // to 6553.
        QTest::newRow("start above end")
            << Ramp(90, 10, 60, 50) << 58981 << QList<int>{1} << Levels{6553} << 2;
        // 1 % is 655 and 2 % is 1310; the difference of 655 over 999 seconds gives a step of 0, so
        // the level stands still and the timer keeps running.
        QTest::newRow("step below 1")
            << Ramp(1, 2, 999, 999) << 655 << QList<int>{1, 2000} << Levels{655, 655} << 0;
        // 150 % comes to 98302, of which 16 bits keep 98302 - 65536 = 32766. That is the end
        // level, and the step is 32766 / 50 = 655.
        QTest::newRow("150 % wraps") << Ramp(0, 150, 60, 50) << 0 << QList<int>{1, 50, 51}
                                     << Levels{655, 32750, 32766} << 52;
        // From 6553 to 32767 in 4 seconds the step is 6553. Tick 4 reaches 32765, so a fifth is
        // needed for the last 2.
        QTest::newRow("10 % to 50 %") << Ramp(10, 50, 60, 4) << 6553 << QList<int>{1, 2, 3, 4, 5}
                                      << Levels{13106, 19659, 26212, 32765, 32767} << 6;
    }

    void rampLevels() {
        QFETCH(Settings, settings);
        QFETCH(int, start);
        QFETCH(QList<int>, ticks);
        QFETCH(Levels, levels);
        QFETCH(int, killedAt);
        Ringing ringing(settings);
        ringing.dlg->show();
        QCOMPARE(ringing.volume.history, QList<quint32>{Both(start)});

        // A ramp that never ends is followed for 2000 ticks, the last one its row checks.
        const int most = killedAt > 0 ? killedAt : 2000;
        const Levels set = ringing.TickRamp(most);
        // Every tick before the end sets a level; the tick that finds the end sets none.
        const int setting = killedAt > 0 ? killedAt - 1 : most;
        QCOMPARE(set.size(), setting);
        for (int i = 0; i < ticks.size(); ++i)
            QCOMPARE(set.at(ticks.at(i) - 1), levels.at(i));
        QCOMPARE(ringing.dlg->IsTimerActive(CReminderDlg::RampTimer), killedAt == 0);
        // Left and right are written alike on each change, the starting level included.
        for (quint32 value : std::as_const(ringing.volume.history))
            QCOMPARE(value >> 16, value & 0xFFFF);
    }

    void tapSilencesWhileTheRampGoesOn() {
        Ringing ringing;
        ringing.dlg->show();
        QVERIFY(WaitUntilItTakesInput(*ringing.dlg)); // the ramp ticks on by itself meanwhile
        ringing.TickRamp(1);
        // Read rather than computed, because an unknown number of ticks passed during the wait.
        const int level = int(ringing.volume.volume & 0xFFFF);
        QTest::mouseClick(ringing.dlg.get(), Qt::LeftButton, {}, QPoint(2, 2));
        QCOMPARE(ringing.player.playing, QString());
        // A tap gives the user's volume back at once, without waiting for the dialog to end, while
        // the light stays as it was.
        QCOMPARE(ringing.volume.volume, SavedVolume);
        QVERIFY(!ringing.dlg->IsTimerActive(CReminderDlg::SoundTimer));
        QVERIFY(ringing.dlg->IsTimerActive(CReminderDlg::RampTimer));
        QCOMPARE(ringing.led.calls, QStringList{"set 0 2"});

        ringing.dlg->OnTimer(CReminderDlg::RampTimer);
        // The ramp counts on from its own last level, not from the volume the tap restored.
        QCOMPARE(ringing.volume.volume, Both(level + 1310));
        QTest::mouseClick(ringing.Find<QLabel>("textLabel"), Qt::LeftButton);
        QCOMPARE(ringing.volume.volume, SavedVolume);
        // This moves the volume away from the saved one again, so that done() below has something
        // to put back.
        ringing.dlg->OnTimer(CReminderDlg::RampTimer);
        QCOMPARE(ringing.player.calls, (QStringList{"play /sounds/Alarm2.wav", "stop", "stop"}));

        ringing.dlg->done(OkResult);
        QCOMPARE(ringing.volume.volume, SavedVolume);
        QCOMPARE(ringing.led.calls, (QStringList{"set 0 2", "set 0 0"}));
    }

    void soundTimerEndsTheSound_data() {
        QTest::addColumn<int>("countSec");
        QTest::newRow("one second") << 1;
        // Even with no time the sound is started; it ends only when the event loop gets to the
        // timer.
        QTest::newRow("no time") << 0;
    }

    void soundTimerEndsTheSound() {
        QFETCH(int, countSec);
        Ringing ringing(Ramp(0, 100, countSec, 50));
        ringing.dlg->show();
        QCOMPARE(ringing.player.playing, QStringLiteral("/sounds/Alarm2.wav"));
        QTRY_COMPARE_WITH_TIMEOUT(ringing.player.playing, QString(), 10000);
        // Looked for anywhere in the history, since the ramp outlasts the sound and may have set a
        // new level after the restore.
        QVERIFY(ringing.volume.history.contains(SavedVolume));
        QVERIFY(ringing.dlg->IsTimerActive(CReminderDlg::RampTimer));
        QVERIFY(ringing.dlg->isVisible());
    }

    void endings_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("chosen"); // the list item picked before the end
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("snoozeIndex");
        QTest::newRow("snooze untouched") << "snooze" << -1 << int(SnoozeResult) << 0;
        QTest::newRow("snooze 1 день") << "snooze" << 5 << int(SnoozeResult) << 5;
        QTest::newRow("OK") << "ok" << 3 << int(OkResult) << 3;
        // The item picked in the list isn't taken over when the dialog is cancelled: 2 was chosen,
        // yet snoozeIndex stays 0. OK and snooze both take it over.
        QTest::newRow("Escape") << "escape" << 2 << int(CancelResult) << 0;
        QTest::newRow("window closed") << "close" << 2 << int(CancelResult) << 0;
    }

    void endings() {
        QFETCH(QString, how);
        QFETCH(int, chosen);
        QFETCH(int, result);
        QFETCH(int, snoozeIndex);
        Ringing ringing;
        CReminderDlg& dlg = *ringing.dlg;
        // Arranged before exec(), which doesn't return until one of these actions ends the dialog.
        WhenShown([&] { return dlg.isVisible() ? &dlg : nullptr; },
                  [&](QWidget*) {
                      if (chosen >= 0)
                          ringing.Find<QComboBox>("snoozeList")->setCurrentIndex(chosen);
                      // Closing the window needs no wait, as the guard doesn't hold it back. If
                      // the dialog never takes input, closing it lets exec() return instead of
                      // hanging the test.
                      if (how == QLatin1String("close") || !WaitUntilItTakesInput(dlg))
                          dlg.close();
                      else if (how == QLatin1String("snooze"))
                          QTest::mouseClick(ringing.Find<QPushButton>("snoozeButton"),
                                            Qt::LeftButton);
                      else if (how == QLatin1String("ok"))
                          QTest::mouseClick(ringing.Find<QPushButton>("okButton"), Qt::LeftButton);
                      else
                          QTest::keyClick(&dlg, Qt::Key_Escape);
                  });
        QCOMPARE(dlg.exec(), result);
        QCOMPARE(dlg.snoozeIndex, snoozeIndex);
        QCOMPARE(ringing.player.calls, (QStringList{"play /sounds/Alarm2.wav", "stop"}));
        QCOMPARE(ringing.volume.volume, SavedVolume);
        QCOMPARE(ringing.led.calls, (QStringList{"set 0 2", "set 0 0"}));
        QVERIFY(!dlg.IsTimerActive(CReminderDlg::SoundTimer));
        QVERIFY(!dlg.IsTimerActive(CReminderDlg::RampTimer));

        // The ending has already cleaned up, so destroying the dialog must add neither a second
        // stop nor another call to the light.
        ringing.dlg.reset();
        QCOMPARE(ringing.player.calls.size(), 2);
        QCOMPARE(ringing.led.calls.size(), 2);
    }

    void destroyedWhileRinging() {
        Ringing ringing;
        ringing.dlg->show();
        // Five ticks take the level away from the start, so the destructor has a changed volume to
        // put back.
        ringing.TickRamp(5);
        ringing.dlg.reset();
        QCOMPARE(ringing.player.playing, QString());
        QCOMPARE(ringing.volume.volume, SavedVolume);
        QCOMPARE(ringing.led.calls, (QStringList{"set 0 2", "set 0 0"}));
    }

    void noLedAndNoDisplayAreLeftAlone() {
        Ringing ringing(Settings(), 0, false);
        ringing.dlg->show();
        ringing.dlg->done(OkResult);
        QVERIFY(ringing.led.calls.isEmpty());
        // The display is asked once whether it can be switched on, and after a no it is left
        // alone; the sound still plays and stops.
        QCOMPARE(ringing.screen.questions, 1);
        QCOMPARE(ringing.screen.powerOns, 0);
        QCOMPARE(ringing.player.calls.size(), 2);
    }

    void neverShownTouchesNothing() {
        Ringing ringing;
        // The destructor undoes only what a show has started, so here it must not stop the player
        // or write a volume.
        ringing.dlg.reset();
        QVERIFY(ringing.player.calls.isEmpty());
        QVERIFY(ringing.volume.history.isEmpty());
        QVERIFY(ringing.led.calls.isEmpty());
    }
};

QTEST_MAIN(ReminderDlgTest)
#include "ReminderDlgTest.moc"
