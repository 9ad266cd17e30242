// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeSoundPlayer.h"
#include "FakeWaveVolume.h"
#include "WhenShown.h"
#include "browser/CFileOpenDlg.h"
#include "model/SoundFolder.h"
#include "ui/CAlarmDlg.h"
#include "ui/DialogResult.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>
#include <memory>

namespace {
// Drives the alarm editor as a user does, with clicks, keys, pastes and answers to its boxes, and
// compares its widgets, public fields and result. Each test builds an Editor, whose fakes record
// what the sound test asked of the player and the volume, and sets the dialog's fields before
// showing it; confirming brings the edited values back into them. initTestCase fills one sounds
// folder for all tests, so the list tests depend on its exact contents. A dialog or menu that the
// editor opens is answered by a WhenModal or WhenPopup handler, which has to be set before the
// action that opens it.
constexpr quint32 TestLevel = 65537000; // level 1000 on both channels

// The editor with its sound test on fakes, shown as the main window would run it.
struct Editor {
    explicit Editor(quint32 startVolume = 0) : volume(startVolume), dlg(player, volume) {}

    // Answers null unless a child has both the object name and the type, so T has to be the
    // widget's class or a base of it.
    template <typename T> T* Find(const char* name) {
        return dlg.findChild<T*>(QLatin1String(name));
    }
    QLineEdit* Edit(const char* name) { return Find<QLineEdit>(name); }
    QComboBox* Sounds() { return Find<QComboBox>("soundCombo"); }
    QPushButton* TestButton() { return Find<QPushButton>("testButton"); }
    // Looks for the common button base, so push buttons and tool buttons are clicked the same way.
    void Click(const char* name) { QTest::mouseClick(Find<QAbstractButton>(name), Qt::LeftButton); }
    QStringList SoundItems() {
        QStringList items;
        for (int i = 0; i < Sounds()->count(); ++i)
            items << Sounds()->itemText(i);
        return items;
    }

    // The order of these members matters: dlg is constructed with references to the player and the
    // volume, so both have to be declared before it. They are then also destroyed after it.
    FakeSoundPlayer player;
    FakeWaveVolume volume;
    CAlarmDlg dlg;
};

// Four bytes are enough, since the tests go by names and existence and play through a fake. A
// failed QVERIFY here marks the test as failed but returns only from this function.
void WriteFile(const QString& path) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("RIFF");
}
// Climbs from the focus widget to the nearest ancestor with an object name, so a nameless inner
// part counts as the control that holds it. Empty when nothing has the focus or nothing on the way
// up is named.
QString FocusName() {
    QWidget* focus = QApplication::focusWidget();
    while (focus && focus->objectName().isEmpty())
        focus = focus->parentWidget();
    return focus ? focus->objectName() : QString();
}

// A click in the middle of a section of "HH:mm:ss", found where the field draws it.
void ClickSection(QTimeEdit* field, const QString& section) {
    // The caret position between a section's two digits is 3 * index + 1: 1 for the hours, 4 for
    // the minutes, 7 for the seconds. The loop walks the pixels until the line edit reports that
    // position, so no font width is assumed. The field has to be laid out and hold all of
    // "HH:mm:ss".
    const int index = QStringList{"hours", "minutes", "seconds"}.indexOf(section);
    QVERIFY(index >= 0);
    QLineEdit* line = field->findChild<QLineEdit*>();
    const int y = line->height() / 2;
    int x = 0;
    while (x < line->width() && line->cursorPositionAt(QPoint(x, y)) != 3 * index + 1)
        ++x;
    QVERIFY(x < line->width());
    QTest::mouseClick(line, Qt::LeftButton, {}, QPoint(x, y));
}

// As a keyboard sends it: the Shift key comes first, as a key of its own.
template <typename Typing> void Shifted(QWidget* focus, Typing type) {
    QTest::keyPress(focus, Qt::Key_Shift);
    type();
    QTest::keyRelease(focus, Qt::Key_Shift, Qt::ShiftModifier);
}

// Characters are typed into the focused widget; a bracketed word is a key, a click on a section
// of the field ("[click minutes]") or a paste ("[paste 07:30]").
void TypeKeys(QTimeEdit* field, const QString& keys) {
    const QMap<QString, Qt::Key> named{{"Tab", Qt::Key_Tab},       {"Backspace", Qt::Key_Backspace},
                                       {"Delete", Qt::Key_Delete}, {"Left", Qt::Key_Left},
                                       {"Right", Qt::Key_Right},   {"Home", Qt::Key_Home},
                                       {"End", Qt::Key_End},       {"Up", Qt::Key_Up}};
    for (int i = 0; i < keys.size(); ++i) {
        // Looked up again for each key, because a Tab or a click before it may have moved the
        // focus. Once the focus has left the time field, the keys go to the control that has it.
        QWidget* focus = QApplication::focusWidget();
        if (keys[i] == QLatin1Char(':')) {
            Shifted(focus, [focus] { QTest::keyClick(focus, ':', Qt::ShiftModifier); });
            continue;
        }
        if (keys[i] != QLatin1Char('[')) {
            QTest::keyClicks(focus, QString(keys[i]));
            continue;
        }
        const int end = keys.indexOf(QLatin1Char(']'), i);
        const QString word = keys.mid(i + 1, end - i - 1);
        // Jumps to the closing bracket, which the loop's own step then passes. For "[Tab]7" the
        // bracket is found at 4, the word is the 3 characters from 1, and the next turn reads the
        // 7 at 5. Every "[" therefore needs its "]".
        i = end;
        if (word.startsWith(QLatin1String("click "))) {
            ClickSection(field, word.mid(6));
        } else if (word.startsWith(QLatin1String("paste "))) {
            QApplication::clipboard()->setText(word.mid(6));
            QTest::keyClick(focus, Qt::Key_V, Qt::ControlModifier);
        } else if (word == QLatin1String("Backtab")) {
            Shifted(focus, [focus] { QTest::keyClick(focus, Qt::Key_Backtab, Qt::ShiftModifier); });
        } else {
            // A misspelt key name fails here instead of being sent as a key that the map doesn't
            // know.
            QVERIFY2(named.contains(word), qPrintable(word));
            QTest::keyClick(focus, named.value(word));
        }
    }
}
} // namespace

class AlarmDlgTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir sounds;
    QString folder; // with a trailing "/"

private slots:
    void initTestCase() {
        QVERIFY(sounds.isValid());
        // The first three belong in the sound list, whatever the case of their extension. The
        // others are near misses: another extension, a name that is just "wav" without a dot, and
        // one where ".wav" is not at the end.
        for (const char* name :
             {"Chime.wav", "Alarm1.wav", "bell.WAV", "notes.txt", "wav", "old.wav.bak"})
            WriteFile(sounds.filePath(QLatin1String(name)));
        // More near misses: a folder named like a sound, and a sound one level down, which the
        // list must not reach.
        QVERIFY(QDir(sounds.path()).mkpath(QStringLiteral("folder.wav")));
        QVERIFY(QDir(sounds.path()).mkpath(QStringLiteral("sub")));
        WriteFile(sounds.filePath(QStringLiteral("sub/inner.wav")));
        SoundFolder::Set(sounds.path());
        // Taken from SoundFolder rather than from the temporary folder, since the tests append
        // file names to it directly and need the trailing slash.
        folder = SoundFolder::Path();
    }

    void fieldsShownAndTaken() {
        Editor editor;
        editor.dlg.name = QStringLiteral("Подъём");
        editor.dlg.text = QStringLiteral("первая\nвторая");
        editor.dlg.day = QStringLiteral("15");
        editor.dlg.month = QStringLiteral("3");
        editor.dlg.time = DateTime::FromFields(2026, 3, 15, 7, 5, 9);
        editor.dlg.state = 2;
        editor.dlg.file = folder + QStringLiteral("Chime.wav");
        editor.dlg.show();

        QCOMPARE(editor.Edit("nameEdit")->text(), QStringLiteral("Подъём"));
        QCOMPARE(editor.Find<QPlainTextEdit>("textEdit")->toPlainText(),
                 QStringLiteral("первая\nвторая"));
        QCOMPARE(editor.Edit("dayEdit")->text(), QStringLiteral("15"));
        QCOMPARE(editor.Edit("monthEdit")->text(), QStringLiteral("3"));
        auto* timeEdit = editor.Find<QTimeEdit>("timeEdit");
        QCOMPARE(timeEdit->text(), QStringLiteral("07:05:09"));
        auto* stateCombo = editor.Find<QComboBox>("stateCombo");
        QCOMPARE(stateCombo->currentText(), QStringLiteral("Постоянно"));
        QCOMPARE(editor.Sounds()->currentText(), folder + QStringLiteral("Chime.wav"));

        editor.Edit("nameEdit")->setText(QStringLiteral("Чай"));
        timeEdit->setTime(QTime(18, 30, 45));
        stateCombo->setCurrentIndex(0);
        editor.Click("okButton");

        QCOMPARE(editor.dlg.result(), int(OkResult));
        QCOMPARE(editor.dlg.name, QStringLiteral("Чай"));
        QCOMPARE(editor.dlg.text, QStringLiteral("первая\nвторая"));
        // Only the clock time was edited, so the date the dialog was given, 15 March 2026, has to
        // come back with the new hours, minutes and seconds.
        QCOMPARE(editor.dlg.time, DateTime::FromFields(2026, 3, 15, 18, 30, 45));
        QCOMPARE(editor.dlg.state, 0);
        QCOMPARE(editor.dlg.day, QStringLiteral("15"));
        QCOMPARE(editor.dlg.file, folder + QStringLiteral("Chime.wav"));
    }

    void noStateStaysNone() {
        Editor editor;
        editor.dlg.show();
        // A combo box with no choice has index -1. Confirming must hand back that -1 and not turn
        // it into 0, which is the first state.
        QCOMPARE(editor.Find<QComboBox>("stateCombo")->currentIndex(), -1);
        editor.Click("okButton");
        QCOMPARE(editor.dlg.state, -1);
    }

    void cancelEndsWithCancel() {
        Editor editor;
        editor.dlg.name = QStringLiteral("Было");
        editor.dlg.show();
        editor.Edit("nameEdit")->setText(QStringLiteral("Стало"));
        editor.Click("cancelButton");
        QCOMPARE(editor.dlg.result(), int(CancelResult));
        // The typed name lived in the widget alone; a cancelled dialog leaves the caller's value
        // as it was.
        QCOMPARE(editor.dlg.name, QStringLiteral("Было"));
    }

    void zeroButtonKeepsWhatWasTyped() {
        Editor editor;
        editor.dlg.day = QStringLiteral("15");
        editor.dlg.month = QStringLiteral("3");
        editor.dlg.show();
        editor.Edit("nameEdit")->setText(QStringLiteral("Набрано"));

        // The button shows all fields again after setting the day and month. It has to take the
        // widgets' contents first, or the name typed above would be replaced by the empty one the
        // dialog was opened with.
        editor.Click("zeroButton");

        QCOMPARE(editor.Edit("dayEdit")->text(), QStringLiteral("0"));
        QCOMPARE(editor.Edit("monthEdit")->text(), QStringLiteral("0"));
        QCOMPARE(editor.Edit("nameEdit")->text(), QStringLiteral("Набрано"));
    }

    void browserChoiceGoesIntoTheSoundBox() {
        Editor editor;
        editor.dlg.file = folder + QStringLiteral("Chime.wav");
        editor.dlg.show();
        editor.Edit("nameEdit")->setText(QStringLiteral("Набрано"));
        QString pattern;
        WhenModal([&](QWidget* shown) {
            auto* browser = qobject_cast<CFileOpenDlg*>(shown);
            QVERIFY(browser);
            pattern = browser->filePattern;
            // The folder ends in a slash and the name has none; the sound box has to show the two
            // joined by that single slash.
            browser->folderPath = QStringLiteral("/home/u/Музыка/");
            browser->fileName = QStringLiteral("ring.wav");
            browser->done(CFileOpenDlg::ResultOk);
        });
        editor.Click("browseButton");
        // Compared outside the handler, so it also proves that the browser opened: had the handler
        // not run, the pattern would still be empty.
        QCOMPARE(pattern, QStringLiteral("*.wav"));
        QCOMPARE(editor.Sounds()->currentText(), QStringLiteral("/home/u/Музыка/ring.wav"));
        QCOMPARE(editor.Edit("nameEdit")->text(), QStringLiteral("Набрано"));

        // Leaving the browser without a choice must keep the path chosen before.
        WhenModal([](QWidget* shown) { static_cast<QDialog*>(shown)->reject(); });
        editor.Click("browseButton");
        QCOMPARE(editor.Sounds()->currentText(), QStringLiteral("/home/u/Музыка/ring.wav"));
    }

    void calendarSetsDayAndMonth_data() {
        QTest::addColumn<int>("day");
        QTest::addColumn<int>("month");
        QTest::addColumn<QString>("dayText");
        QTest::addColumn<QString>("monthText");
        QTest::newRow("5 March") << 5 << 3 << "5"
                                 << "3";
        QTest::newRow("31 December") << 31 << 12 << "31"
                                     << "12";
    }

    void calendarSetsDayAndMonth() {
        QFETCH(int, day);
        QFETCH(int, month);
        Editor editor;
        editor.dlg.day = QStringLiteral("0");
        editor.dlg.month = QStringLiteral("0");
        editor.dlg.show();

        editor.Click("calendarButton");
        auto* calendar = editor.Find<QCalendarWidget>("calendar");
        QVERIFY(calendar->isVisible());
        // Day and month 0 name no date, so the calendar opens on today.
        QCOMPARE(calendar->selectedDate(), QDate::currentDate());
        // The year is the current one, so a row may only name a day that exists in every year; 29
        // February would give an invalid date in most of them.
        calendar->setSelectedDate(QDate(QDate::currentDate().year(), month, day));
        // The key goes to the calendar's inner table, the part that takes the keyboard. Return
        // there both takes the date and closes the calendar.
        QTest::keyClick(calendar->findChild<QTableView*>(), Qt::Key_Return);

        QVERIFY(!calendar->isVisible());
        QTEST(editor.Edit("dayEdit")->text(), "dayText");
        QTEST(editor.Edit("monthEdit")->text(), "monthText");
    }

    void arrowsHoldTheirRange_data() {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("steps"); // positive up, negative down
        QTest::addColumn<bool>("byButton");
        QTest::addColumn<QString>("expected");
        // Steps stop at the ends of the range and don't wrap: from 30, three steps up give 31 and
        // stay there. A typed 99 is brought back to 31 by one step up, and an empty field counts
        // as 0, so one step down leaves 0.
        QTest::newRow("day up to 31") << "dayEdit"
                                      << "30" << 3 << false << "31";
        QTest::newRow("day down to 0") << "dayEdit"
                                       << "1" << -3 << true << "0";
        QTest::newRow("typed day above range") << "dayEdit"
                                               << "99" << 1 << false << "31";
        QTest::newRow("month up to 12") << "monthEdit"
                                        << "11" << 3 << true << "12";
        QTest::newRow("month within range") << "monthEdit"
                                            << "5" << -2 << false << "3";
        QTest::newRow("empty month") << "monthEdit"
                                     << "" << -1 << false << "0";
    }

    void arrowsHoldTheirRange() {
        QFETCH(QString, edit);
        QFETCH(QString, start);
        QFETCH(int, steps);
        QFETCH(bool, byButton);
        Editor editor;
        editor.dlg.show();
        QLineEdit* target = editor.Edit(edit.toLatin1().constData());
        target->setText(start);
        // The arrows are named after their field: "dayEdit" without its last 4 characters is
        // "day", which gives "dayArrows".
        auto* arrows = editor.dlg.findChild<QWidget*>(edit.chopped(4) + QStringLiteral("Arrows"));
        const char* arrow = steps > 0 ? "up" : "down";
        for (int i = 0; i < qAbs(steps); ++i) {
            if (byButton)
                QTest::mouseClick(arrows->findChild<QToolButton*>(QLatin1String(arrow)),
                                  Qt::LeftButton);
            else
                QTest::keyClick(target, steps > 0 ? Qt::Key_Up : Qt::Key_Down);
        }
        QTEST(target->text(), "expected");
    }

    void typingTakesTwoDigits() {
        Editor editor;
        editor.dlg.show();
        editor.Edit("dayEdit")->clear();
        // Letters and signs are dropped and a third digit is refused: 9, then 9, and the 3 no
        // longer fits. The limit is on digits and not on the value, so 99 stays in the field;
        // confirming is where an impossible day is refused.
        QTest::keyClicks(editor.Edit("dayEdit"), QStringLiteral("9a93"));
        editor.Edit("monthEdit")->clear();
        QTest::keyClicks(editor.Edit("monthEdit"), QStringLiteral("-45"));
        QCOMPARE(editor.Edit("dayEdit")->text(), QStringLiteral("99"));
        QCOMPARE(editor.Edit("monthEdit")->text(), QStringLiteral("45"));
    }

    // The time as a user types it into a field that holds 12:34:56, starting from the control
    // before it. A bracketed word is one key or a click at the section's place on the screen.
    void timeTypedIsTheTimeSaved_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QTime>("expected");
        QTest::addColumn<QString>("focusAfter");
        const auto row = [&](const char* name, const char* keys, QTime expected,
                             const QString& focus = QStringLiteral("timeEdit")) {
            // The names and key strings are written as plain literals, but the expected focus
            // defaults to the time field, so only rows that leave it have to say where they end.
            QTest::newRow(name) << QString::fromUtf8(keys) << expected << focus;
        };
        row("with colons", "[Tab]07:30:00", QTime(7, 30));
        // QTime(7, 30) is 07:30:00, so the 56 seconds held before must be gone. Typing hours or
        // minutes without seconds sets the seconds to 0: "[click hours]7" below gives 07:34:00.
        // Stepping alone keeps them, as "[Tab][Up]" gives 13:34:56.
        row("with colons, no seconds", "[Tab]07:30", QTime(7, 30));
        row("with dots", "[Tab]7.30", QTime(7, 30));
        row("with dots and seconds", "[Tab]07.30.15", QTime(7, 30, 15));
        row("digits only, no seconds", "[Tab]0730", QTime(7, 30));
        row("digits only", "[Tab]073015", QTime(7, 30, 15));
        // No hour begins with 7, so the field moves on to the minutes by itself. The Tab that
        // follows must not move a second time, or the 30 would land in the seconds. Below, the 1
        // may still become 10 to 19 and waits, so there the Tab does the moving.
        row("one-digit hour, Tab, minutes", "[Tab]7[Tab]30", QTime(7, 30));
        row("hours, Tab, minutes, Tab, seconds", "[Tab]07[Tab]30[Tab]15", QTime(7, 30, 15));
        row("an hour that waits for a second digit", "[Tab]1[Tab]30", QTime(1, 30));
        row("one digit in each section", "[Tab]1:5:7", QTime(1, 5, 7));
        row("a second separator does nothing", "[Tab]07::30", QTime(7, 30));
        row("a separator with no digits does nothing", "[Tab]:7:30", QTime(7, 30));
        // The letter, the space and the minus are ignored. Were the minus taken for a separator,
        // the 3 would be left as minute 3 and the 0 would go to the seconds.
        row("other characters do nothing", "[Tab]7a 3-0", QTime(7, 30));
        row("minutes moved on, Tab stays on the seconds", "[Tab]0730[Tab]15", QTime(7, 30, 15));
        row("Tab without typing steps on", "[Tab][Tab][Tab]15", QTime(12, 34, 15));
        row("Tab after the seconds leaves the field", "[Tab]07:30:00[Tab]", QTime(7, 30),
            QStringLiteral("stateCombo"));
        // The first Tab is absorbed, because the field has just moved on to the seconds by itself;
        // the second one leaves. In the row above, the seconds were typed in full and nothing is
        // left to absorb, so one Tab is enough.
        row("Tab after the moved-on seconds stays, the next leaves", "[Tab]0730[Tab][Tab]",
            QTime(7, 30), QStringLiteral("stateCombo"));
        // The first Tab after the digits leaves the field. Coming back selects the hours and not
        // the seconds last typed, so 0645 is read as a new time from its start.
        row("back with Shift+Tab selects the hours", "[Tab]073000[Tab][Backtab]0645", QTime(6, 45));
        row("Shift+Tab to the section before", "[Tab]07[Backtab]08", QTime(8, 34));
        // The 2 waits for a second digit, but 25 is no hour, so the 5 replaces it. As no hour
        // begins with 5, the field then moves on and 30 goes to the minutes.
        row("hour 25 starts over at 5", "[Tab]2530", QTime(5, 30));
        row("hour 9 moves on at once", "[Tab]99", QTime(9, 9));
        // No minute begins with 7, so it stands as 07 at once and the 15 goes to the seconds.
        row("minute 7 moves on at once", "[Tab]12715", QTime(12, 7, 15));
        // The 35 was complete and the field had moved on to the seconds. Backspace goes back into
        // the minutes and takes the 5, and the 0 then completes the remaining 3 to 30.
        row("Backspace after a section moved on", "[Tab]07:35[Backspace]0", QTime(7, 30));
        row("Backspace into the hours", "[Tab]08[Backspace]7:30", QTime(7, 30));
        row("Backspace after the last digit", "[Tab]073015[Backspace]7", QTime(7, 30, 17));
        // There is no section after the seconds to move on to, so the 9 replaces the full 15 and
        // stands as 09.
        row("a digit after the last starts the seconds over", "[Tab]0730159", QTime(7, 30, 9));
        row("Backspace in a section", "[Tab]07:3[Backspace]45", QTime(7, 45));
        row("Backspace on a selected section empties it", "[Tab][Tab][Backspace]", QTime(12, 0));
        // The first Backspace empties the selected hours and the second has nothing to its left.
        // The 7 then becomes the hour, with the minutes kept at 34.
        row("Backspace before the hours does nothing", "[Tab][Backspace][Backspace]7",
            QTime(7, 34));
        row("Delete on a selected section empties it", "[click minutes][Delete]45", QTime(12, 45));
        // After the 3 the caret stands at the end of the minutes, and the next digit after it is
        // the 4 of the seconds, across the colon. Delete takes that 4, so 47 becomes 7, and the
        // lone 3 is read as minute 03.
        row("Delete takes the digit after the caret", "[click seconds]47[click minutes]3[Delete]",
            QTime(12, 3, 7));
        row("a click on the hours, then digits", "[click hours]7", QTime(7, 34));
        row("a click on the minutes, then digits", "[click minutes]45", QTime(12, 45));
        row("a click on the seconds, then digits", "[click seconds]15", QTime(12, 34, 15));
        row("a click on the hours, then a whole time", "[click hours]0715", QTime(7, 15));
        row("a click on the hours after typing", "[Tab]0730[click hours]9", QTime(9, 30));
        // Two steps right lead from the hours to the seconds, which take the 1. One step left
        // selects the minutes, and the 5 replaces the 34 there.
        row("the arrows move between sections", "[Tab][Right][Right]1[Left]5", QTime(12, 5, 1));
        row("Up steps the hours", "[Tab][Up]", QTime(13, 34, 56));
        row("Up steps the section typing moved to", "[Tab]07[Up]", QTime(7, 35));
        row("Home and End", "[click minutes][End]9[Home]8", QTime(8, 34, 9));
        row("pasted", "[Tab][paste 07:30]", QTime(7, 30));
    }
    void timeTypedIsTheTimeSaved() {
        QFETCH(QString, keys);
        QFETCH(QTime, expected);
        QFETCH(QString, focusAfter);
        Editor editor;
        editor.dlg.time = DateTime::FromFields(2026, 12, 26, 12, 34, 56);
        editor.dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&editor.dlg));
        // The calendar button comes right before the time in the tab order, so the "[Tab]" that
        // starts many rows enters the field. The window has to be active first, as only then does
        // it get the keyboard focus.
        editor.Find<QWidget>("calendarButton")->setFocus();
        auto* timeEdit = editor.Find<QTimeEdit>("timeEdit");
        TypeKeys(timeEdit, keys);

        QCOMPARE(FocusName(), focusAfter);
        // The field's text is compared before Return, so that what the user sees and what is saved
        // are both held to the same time.
        QCOMPARE(timeEdit->text(), expected.toString(QStringLiteral("HH:mm:ss")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(editor.dlg.result(), int(OkResult));
        // The date part, 26 December 2026, must survive the edit.
        QCOMPARE(editor.dlg.time, DateTime::FromFields(2026, 12, 26, expected.hour(),
                                                       expected.minute(), expected.second()));
    }

    // Where the typing goes is what the field shows selected.
    void theSectionEnteredIsSelected_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("selected");
        QTest::newRow("Tab in") << "[Tab]"
                                << "12";
        // Three Tabs lead through the hours, minutes and seconds, and the fourth leaves the field.
        // Coming back selects the hours, 12, and not the seconds, through which it was left.
        QTest::newRow("Shift+Tab back in") << "[Tab][Tab][Tab][Tab][Backtab]"
                                           << "12";
        QTest::newRow("Tab to the minutes") << "[Tab][Tab]"
                                            << "34";
        QTest::newRow("a full section moves on") << "[Tab]07"
                                                 << "34";
        QTest::newRow("a click on the seconds") << "[click seconds]"
                                                << "56";
    }
    void theSectionEnteredIsSelected() {
        Editor editor;
        editor.dlg.time = DateTime::FromFields(2026, 12, 26, 12, 34, 56);
        editor.dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&editor.dlg));
        editor.Find<QWidget>("calendarButton")->setFocus();
        auto* timeEdit = editor.Find<QTimeEdit>("timeEdit");
        QFETCH(QString, keys);
        TypeKeys(timeEdit, keys);
        QTEST(timeEdit->findChild<QLineEdit*>()->selectedText(), "selected");
    }

    // The field's menu offers no edit that would pass the typing: its paste is typed.
    void theTimeMenuPastesAsTyped() {
        Editor editor;
        editor.dlg.time = DateTime::FromFields(2026, 12, 26, 12, 34, 56);
        editor.dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&editor.dlg));
        auto* timeEdit = editor.Find<QTimeEdit>("timeEdit");
        TypeKeys(timeEdit, QStringLiteral("[click hours]"));
        // Typed from the hours on, "7.30" becomes 07:30:00: the 7 moves on by itself, the dot is
        // absorbed and the seconds go to 0. Text merely inserted into "12:34:56" would not give
        // that.
        QApplication::clipboard()->setText(QStringLiteral("7.30"));
        QStringList offered;
        WhenPopup([&](QWidget* shown) {
            auto* menu = qobject_cast<QMenu*>(shown);
            QVERIFY(menu);
            // A menu action's text may carry its shortcut after a tab character; only the part
            // before it is compared.
            for (QAction* action : menu->actions())
                offered << action->text().section(QLatin1Char('\t'), 0, 0);
            if (offered.contains(QStringLiteral("&Paste")))
                menu->actions().at(offered.indexOf(QStringLiteral("&Paste")))->trigger();
            menu->close();
        });
        QLineEdit* line = timeEdit->findChild<QLineEdit*>();
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, line->rect().center(),
                                    line->mapToGlobal(line->rect().center()));
        QApplication::sendEvent(line, &menuEvent);
        // Waits, since the menu may be handled only when the event loop runs. The list of offered
        // actions is compared after this, when the handler has filled it.
        QTRY_COMPARE(timeEdit->text(), QStringLiteral("07:30:00"));
        QCOMPARE(offered, (QStringList{"&Copy", "&Paste"}));
    }

    void longerStoredDayShownInFull() {
        Editor editor;
        editor.dlg.day = QStringLiteral("255");
        editor.dlg.show();
        // The two-digit limit is for typing alone. Cutting a stored value to fit would change the
        // alarm just by opening and confirming it.
        QCOMPARE(editor.Edit("dayEdit")->text(), QStringLiteral("255"));
        WhenModal([](QWidget* box) { static_cast<QMessageBox*>(box)->accept(); });
        editor.Click("okButton"); // taken in full, then refused: day 255 never comes
        QCOMPARE(editor.dlg.day, QStringLiteral("255"));
    }

    void refusesADayAndMonthThatNeverOccur_data() {
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("month");
        QTest::addColumn<bool>("accepted");
        // The question is whether the date comes at all, with 0 or an empty field standing for
        // every one. 29 February passes because leap years have it, and the 31st of every month
        // passes although some months are shorter. With day 0 the month doesn't matter, so even 50
        // is accepted there, while day 5 of month 50 is refused.
        QTest::newRow("31 February") << "31"
                                     << "2" << false;
        QTest::newRow("day 5 of month 50") << "5"
                                           << "50" << false;
        QTest::newRow("day 32 of every month") << "32"
                                               << "0" << false;
        QTest::newRow("29 February: leap years") << "29"
                                                 << "2" << true;
        QTest::newRow("31st of every month") << "31"
                                             << "0" << true;
        QTest::newRow("every day, whatever the month") << "0"
                                                       << "50" << true;
        QTest::newRow("empty: every day") << ""
                                          << "" << true;
    }
    void refusesADayAndMonthThatNeverOccur() {
        QFETCH(QString, day);
        QFETCH(QString, month);
        QFETCH(bool, accepted);
        Editor editor;
        editor.dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&editor.dlg));
        editor.Edit("dayEdit")->setText(day);
        editor.Edit("monthEdit")->setText(month);
        QString message;
        // The handler is set only for the rows that expect the message box, so it can't stay
        // behind and catch a dialog of a later row.
        if (!accepted)
            WhenModal([&](QWidget* shown) {
                auto* box = qobject_cast<QMessageBox*>(shown);
                QVERIFY(box);
                message = box->text();
                box->accept();
            });

        editor.Click("okButton");

        QCOMPARE(editor.dlg.isVisible(), !accepted);
        if (accepted) {
            QCOMPARE(editor.dlg.result(), int(OkResult));
            return;
        }
        QCOMPARE(message, QStringLiteral("Введите число и месяц, которые бывают в календаре."));
        QCOMPARE(editor.dlg.focusWidget(), editor.Edit("dayEdit"));
        // Cancel closes the refused dialog without asking about the changed fields, so no handler
        // is needed here.
        editor.Click("cancelButton");
    }

    void tabOrderFollowsTheScreen() {
        Editor editor;
        editor.dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&editor.dlg));
        const QStringList expected{"nameEdit",       "dayEdit",      "monthEdit",  "zeroButton",
                                   "calendarButton", "timeEdit",     "stateCombo", "textEdit",
                                   "soundCombo",     "browseButton", "testButton", "okButton",
                                   "cancelButton",   "nameEdit"};
        QStringList visited;
        // The list has 14 entries, the last being the first field again, which proves that the
        // order goes round. Reaching it takes 13 moves and two more Tabs inside the time. The
        // bound of 42 leaves room for that and still ends the loop when the focus is stuck.
        for (int i = 0; i < 3 * expected.size() && visited.size() < expected.size(); ++i) {
            // A spin or combo box passes the focus to its own line edit; Tab steps through the
            // time's hours, minutes and seconds before it leaves the time.
            QWidget* focus = QApplication::focusWidget();
            while (focus && !expected.contains(focus->objectName()))
                focus = focus->parentWidget();
            const QString name = focus ? focus->objectName() : QStringLiteral("?");
            // A control that keeps the focus for several Tabs is noted once, so the three stops in
            // the time count as one.
            if (visited.isEmpty() || visited.last() != name)
                visited << name;
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(visited, expected);
    }

    void theNameIsSelectedWhenOpened() {
        Editor editor;
        editor.dlg.name = QStringLiteral("NewAlarm");
        editor.dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&editor.dlg));
        QCOMPARE(QApplication::focusWidget(), editor.Edit("nameEdit"));
        QCOMPARE(editor.Edit("nameEdit")->selectedText(), QStringLiteral("NewAlarm"));
        // Typed without clearing the field: the first letter replaces the selected name.
        QTest::keyClicks(editor.Edit("nameEdit"), QStringLiteral("Tea"));
        QCOMPARE(editor.Edit("nameEdit")->text(), QStringLiteral("Tea"));
    }

    // Escape and the window's close button ask before dropping a change; the answer decides.
    // Cancel is the user's own choice to drop it.
    void closingAsksBeforeDroppingChanges_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("typed"); // into the name, "Wake" when shown
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("closed");
        QTest::newRow("Escape, unchanged") << "escape"
                                           << ""
                                           << "" << false << true;
        // The name is selected when the dialog opens, so typing "Wake" replaces it with the same
        // text. A change is judged by what the fields hold and not by whether keys were pressed.
        QTest::newRow("Escape, typed back as it was") << "escape"
                                                      << "Wake"
                                                      << "" << false << true;
        QTest::newRow("Escape, changed, dropped") << "escape"
                                                  << "Tea"
                                                  << "drop" << true << true;
        QTest::newRow("Escape, changed, kept") << "escape"
                                               << "Tea"
                                               << "keep" << true << false;
        QTest::newRow("Escape, changed, Escape again keeps") << "escape"
                                                             << "Tea"
                                                             << "escape" << true << false;
        QTest::newRow("close button, changed, kept") << "close"
                                                     << "Tea"
                                                     << "keep" << true << false;
        QTest::newRow("close button, unchanged") << "close"
                                                 << ""
                                                 << "" << false << true;
        QTest::newRow("Cancel, changed") << "cancel"
                                         << "Tea"
                                         << "" << false << true;
    }
    void closingAsksBeforeDroppingChanges() {
        QFETCH(QString, how);
        QFETCH(QString, typed);
        QFETCH(QString, answer);
        QFETCH(bool, asked);
        QFETCH(bool, closed);
        Editor editor;
        editor.dlg.name = QStringLiteral("Wake");
        editor.dlg.state = 1;
        editor.dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&editor.dlg));
        if (!typed.isEmpty())
            QTest::keyClicks(editor.Edit("nameEdit"), typed);
        bool questioned = false;
        if (!answer.isEmpty()) {
            WhenModal([&](QWidget* shown) {
                auto* box = qobject_cast<QMessageBox*>(shown);
                // The object name tells this question from any other message box that might open,
                // such as the one about an impossible date.
                questioned = box && box->objectName() == QLatin1String("dropChanges");
                if (answer == QLatin1String("escape"))
                    QTest::keyClick(box, Qt::Key_Escape);
                else
                    for (QAbstractButton* button : box->buttons())
                        if (button->text() == (answer == QLatin1String("drop")
                                                   ? QStringLiteral("Не сохранять")
                                                   : QStringLiteral("Продолжить правку")))
                            button->click();
            });
        }
        if (how == QLatin1String("escape"))
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        else if (how == QLatin1String("close"))
            editor.dlg.close();
        else
            editor.Click("cancelButton");
        QCOMPARE(questioned, asked);
        QCOMPARE(editor.dlg.isVisible(), !closed);
        if (closed)
            QCOMPARE(editor.dlg.result(), int(CancelResult));
        else
            QCOMPARE(editor.Edit("nameEdit")->text(), typed);
    }

    // The text takes Return as a new line, as its Part's several lines do; Ctrl+Return confirms
    // from there as from any other field.
    void ctrlReturnConfirms_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("text, Ctrl+Return")
            << "textEdit" << int(Qt::Key_Return) << int(Qt::ControlModifier);
        // The keypad's Enter arrives with the keypad modifier next to Ctrl, so a test for exactly
        // Ctrl would miss it.
        QTest::newRow("text, Ctrl+Enter of the keypad")
            << "textEdit" << int(Qt::Key_Enter) << int(Qt::ControlModifier | Qt::KeypadModifier);
        QTest::newRow("name, Ctrl+Return")
            << "nameEdit" << int(Qt::Key_Return) << int(Qt::ControlModifier);
    }
    void ctrlReturnConfirms() {
        QFETCH(QString, field);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        Editor editor;
        editor.dlg.text = QStringLiteral("one");
        editor.dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&editor.dlg));
        auto* text = editor.Find<QPlainTextEdit>("textEdit");
        text->setFocus();
        text->moveCursor(QTextCursor::End);
        // A plain Return in the text must add a line and leave the dialog open. The cursor was put
        // at the end first, so "two" follows "one".
        QTest::keyClick(text, Qt::Key_Return);
        QTest::keyClicks(text, QStringLiteral("two"));
        QVERIFY(editor.dlg.isVisible());
        QCOMPARE(text->toPlainText(), QStringLiteral("one\ntwo"));
        QWidget* from = editor.Find<QWidget>(qPrintable(field));
        from->setFocus();
        QTest::keyClick(from, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QVERIFY(!editor.dlg.isVisible());
        QCOMPARE(editor.dlg.result(), int(OkResult));
        QCOMPARE(editor.dlg.text, QStringLiteral("one\ntwo"));
    }

    void dropsWhatXmlCannotCarry_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("pasted"); // else committed by an input method
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("kept");
        // Half of a surrogate pair is no character, while the full pair below is a valid one
        // beyond 16 bits. Dropping all surrogates would lose the bell, and keeping all would let
        // the lone half through.
        const QString lone = QString(QChar(0xD800));
        const QString pair = QString::fromUtf8("\xF0\x9F\x94\x94"); // a bell, outside the BMP
        // XML 1.0 allows no control characters but tab, line feed and carriage return, no lone
        // surrogates and no U+FFFE. Of the seven parts here, "a", "b" and the bell therefore
        // remain.
        const QString bad =
            QStringLiteral("a\x01") + lone + QStringLiteral("b\x1B") + QChar(0xFFFE) + pair;
        const QString good = QStringLiteral("ab") + pair;
        QTest::newRow("name, pasted") << "nameEdit" << true << bad << good;
        QTest::newRow("name, input method") << "nameEdit" << false << bad << good;
        QTest::newRow("sound, pasted") << "soundCombo" << true << "/x" + bad << "/x" + good;
        // Tab and line feed are allowed and stay as they are, and the carriage return comes out as
        // a line feed.
        QTest::newRow("text, pasted") << "textEdit" << true << QStringLiteral("1\t2\n3\r") + bad
                                      << QStringLiteral("1\t2\n3\n") + good;
        QTest::newRow("text, input method") << "textEdit" << false << bad << good;
    }
    void dropsWhatXmlCannotCarry() {
        QFETCH(QString, box);
        QFETCH(bool, pasted);
        QFETCH(QString, input);
        Editor editor;
        editor.dlg.show();
        QWidget* target = editor.Find<QWidget>(box.toLatin1().constData());
        // In an editable combo box it is the inner line edit that takes the text, so the input
        // goes there and the result is read from it.
        if (auto* combo = qobject_cast<QComboBox*>(target))
            target = combo->lineEdit();
        if (auto* line = qobject_cast<QLineEdit*>(target))
            line->clear();
        target->setFocus();
        if (pasted) {
            QApplication::clipboard()->setText(input);
            // Called by name, because the line edit and the plain text edit each have a paste slot
            // but share no base class that declares it.
            QMetaObject::invokeMethod(target, "paste");
        } else {
            // An input method commits whole strings without key presses, so a filter on keys or on
            // pasting alone would let these characters in.
            QInputMethodEvent commit;
            commit.setCommitString(input);
            QApplication::sendEvent(target, &commit);
        }
        editor.Click("zeroButton"); // takes the fields and shows them again
        editor.Click("cancelButton");
        const QString shown = box == QLatin1String("textEdit")
                                  ? static_cast<QPlainTextEdit*>(target)->toPlainText()
                                  : static_cast<QLineEdit*>(target)->text();
        QTEST(shown, "kept");
    }

    void soundListHoldsTheFolderSounds() {
        Editor editor;
        editor.dlg.file = folder + QStringLiteral("ch");
        editor.dlg.show();
        // The order ignores case: by character code, "bell.WAV" would come after "Chime.wav".
        const QStringList expected{folder + QStringLiteral("Alarm1.wav"),
                                   folder + QStringLiteral("bell.WAV"),
                                   folder + QStringLiteral("Chime.wav")};
        QCOMPARE(editor.SoundItems(), expected);
        // At opening the text is the alarm's own, even where it begins a listed path.
        QCOMPARE(editor.Sounds()->currentText(), folder + QStringLiteral("ch"));
    }

    // The user learns before the ring that it will play the default sound: the mark follows the
    // text as it is typed, and the text is taken all the same.
    void missingSoundIsMarked() {
        Editor editor;
        editor.dlg.file = folder + QStringLiteral("Chime.wav");
        editor.dlg.show();
        const QLabel* mark = editor.Find<QLabel>("missingSoundLabel");
        QVERIFY(!mark->isVisible());
        QCOMPARE(mark->text(), QStringLiteral("Файл не найден: прозвенит звуком по умолчанию"));
        QLineEdit* field = editor.Sounds()->lineEdit();
        // Replaces the whole text key by key, so the mark is brought up to date by typing and not
        // by one call that sets the text.
        const auto type = [field](const QString& text) {
            field->selectAll();
            QTest::keyClicks(field, text);
        };
        type(QStringLiteral("/nowhere/Gone.wav"));
        QVERIFY(mark->isVisible());
        QVERIFY(mark->geometry().bottom() < editor.TestButton()->y());
        // A Windows path is not marked here although no such path exists on this system: the
        // sounds folder holds a file of that name, Chime.wav.
        type(QStringLiteral("\\Windows\\Chime.wav"));
        QVERIFY(!mark->isVisible());
        // The path exists but is a folder, which doesn't count as a sound. Confirming it below
        // works all the same, since the mark only informs.
        type(folder + QStringLiteral("sub"));
        QVERIFY(mark->isVisible());
        editor.Click("okButton");
        QCOMPARE(editor.dlg.file, folder + QStringLiteral("sub"));

        Editor opened;
        // Opened with a missing file from the start: the mark has to show without a key being
        // pressed.
        opened.dlg.file = QStringLiteral("/nowhere/Gone.wav");
        opened.dlg.show();
        QVERIFY(opened.Find<QLabel>("missingSoundLabel")->isVisible());
    }

    void soundListEmptyWithoutFolder() {
        SoundFolder::Set(sounds.filePath(QStringLiteral("missing")));
        Editor editor;
        editor.dlg.file = QStringLiteral("/elsewhere/own.wav");
        editor.dlg.show();
        // Put back before the comparisons, because a failing QCOMPARE returns at once and would
        // leave the tests after it with a missing folder. The setting is shared by them all, and
        // the dialog has filled its list by now.
        SoundFolder::Set(sounds.path());
        QCOMPARE(editor.Sounds()->count(), 0);
        QCOMPARE(editor.Sounds()->currentText(), QStringLiteral("/elsewhere/own.wav"));
    }

    void showSelectsByPrefix_data() {
        QTest::addColumn<QString>("typed"); // relative to the sounds folder unless absolute
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("index");
        // Every path begins with the empty text, so the first item matches. "ch" is matched
        // regardless of case and gives item 2, after Alarm1.wav and bell.WAV.
        QTest::newRow("empty text: first item") << ""
                                                << "Alarm1.wav" << 0;
        QTest::newRow("prefix, other case") << "ch"
                                            << "Chime.wav" << 2;
        QTest::newRow("prefix of an upper-case name") << "BELL"
                                                      << "bell.WAV" << 1;
        QTest::newRow("whole path") << "Alarm1.wav"
                                    << "Alarm1.wav" << 0;
        QTest::newRow("no listed path") << "/elsewhere/own.wav"
                                        << "/elsewhere/own.wav" << -1;
    }

    void showSelectsByPrefix() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        const auto path = [&](const QString& text) {
            return text.startsWith(QLatin1Char('/')) ? text : folder + text;
        };
        Editor editor;
        editor.dlg.show();
        // An empty text is set as it is; passed through path() it would become the folder itself.
        editor.Sounds()->setEditText(typed.isEmpty() ? typed : path(typed));

        // Setting the text selects nothing by itself. The button takes the fields and shows them
        // again, and it is this showing that completes a prefix to a listed path.
        editor.Click("zeroButton");

        QCOMPARE(editor.Sounds()->currentText(), path(shown));
        QTEST(editor.Sounds()->currentIndex(), "index");
    }

    void soundTestTogglesAndRestoresVolume_data() {
        QTest::addColumn<quint32>("startVolume");
        QTest::addColumn<QList<quint32>>("whileTesting");
        QTest::addColumn<QList<quint32>>("afterStop");
        // A test at volume 0 would not be heard, so the level is raised while it runs and the old
        // one is set again on stop. 65537000 is 1000 * 65536 + 1000, which is 1000 in the upper
        // and in the lower 16 bits. An audible output must see no change at all, hence the empty
        // lists of the next row.
        QTest::newRow("silent output raised, then put back")
            << quint32(0) << QList<quint32>{TestLevel} << QList<quint32>{TestLevel, 0};
        QTest::newRow("audible output left alone")
            << quint32(0x80008000) << QList<quint32>{} << QList<quint32>{};
    }

    void soundTestTogglesAndRestoresVolume() {
        QFETCH(quint32, startVolume);
        Editor editor(startVolume);
        editor.dlg.file = folder + QStringLiteral("Alarm1.wav");
        editor.dlg.show();
        const QString typed = folder + QStringLiteral("Chime.wav");
        // Differs from the file the dialog was opened with: the test has to play what the box
        // shows now, before it is confirmed.
        editor.Sounds()->setEditText(typed);

        editor.Click("testButton");
        QCOMPARE(editor.TestButton()->text(), QStringLiteral("Стоп"));
        QCOMPARE(editor.player.playing, typed);
        QCOMPARE(editor.dlg.testVolume, startVolume);
        QTEST(editor.volume.history, "whileTesting");

        // The same button ends the test. The player must have been told to stop just once, after
        // the one start.
        editor.Click("testButton");
        QCOMPARE(editor.TestButton()->text(), QStringLiteral("Тест"));
        QCOMPARE(editor.player.calls,
                 (QStringList{QStringLiteral("play ") + typed, QStringLiteral("stop")}));
        QTEST(editor.volume.history, "afterStop");
    }

    void closingStopsTheTest_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("testing");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("soundCalls");
        QTest::addColumn<QList<quint32>>("volumes");
        const QStringList playAndStop{QStringLiteral("play /x.wav"), QStringLiteral("stop")};
        // The editor starts at volume 0 in these rows, so a running test raises it and every way
        // of closing has to bring it back to 0.
        const QList<quint32> raisedAndBack{TestLevel, 0};
        QTest::newRow("OK") << "ok" << true << int(OkResult) << playAndStop << raisedAndBack;
        QTest::newRow("Cancel") << "cancel" << true << int(CancelResult) << playAndStop
                                << raisedAndBack;
        QTest::newRow("window closed")
            << "close" << true << int(CancelResult) << playAndStop << raisedAndBack;
        QTest::newRow("Escape") << "escape" << true << int(CancelResult) << playAndStop
                                << raisedAndBack;
        // With no test running, closing must leave the player and the volume alone, without even a
        // stop.
        QTest::newRow("no test running")
            << "ok" << false << int(OkResult) << QStringList{} << QList<quint32>{};
    }

    void closingStopsTheTest() {
        QFETCH(QString, how);
        QFETCH(bool, testing);
        Editor editor;
        editor.dlg.file = QStringLiteral("/x.wav");
        // Nothing is edited after this, so Escape and the close button end the dialog without the
        // question about dropping changes.
        editor.dlg.show();
        if (testing)
            editor.Click("testButton");

        if (how == QLatin1String("ok"))
            editor.Click("okButton");
        else if (how == QLatin1String("cancel"))
            editor.Click("cancelButton");
        else if (how == QLatin1String("close"))
            editor.dlg.close();
        else
            QTest::keyClick(&editor.dlg, Qt::Key_Escape);

        QVERIFY(!editor.dlg.isVisible());
        QTEST(editor.dlg.result(), "result");
        QTEST(editor.player.calls, "soundCalls");
        QTEST(editor.volume.history, "volumes");
        // The label is back to its first state too, so the dialog would not offer to stop a test
        // that has ended.
        QCOMPARE(editor.TestButton()->text(), QStringLiteral("Тест"));
    }
};

QTEST_MAIN(AlarmDlgTest)
#include "AlarmDlgTest.moc"
