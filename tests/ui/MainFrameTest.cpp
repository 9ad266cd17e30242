// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppFixture.h"
#include "FileSizeLimit.h"
#include "WhenShown.h"
#include "app/Commands.h"
#include "ui/CAlarmListCtrl.h"
#include "ui/CMainFrame.h"
#include "ui/MenuResources.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStyleHints>
#include <QTest>

// The main window on real widgets, checked against the file on disk and the service's calls.
class MainFrameTest : public AppFixture {
    Q_OBJECT

    std::unique_ptr<CAlarmApp> app;

    // One alarm as a test states it. A handle of 0 stands for an alarm without a registration:
    // Start() puts the other handles into the fake service and skips the zeros.
    struct Row {
        QString name;
        quint8 state;
        quint32 handle;
    };

    // Replaces the data file with a table holding just these rows, without going through the app.
    // That lets it set the scene before a start and also play another process that changes the
    // file while the window is open.
    void WriteFile(const QList<Row>& rows) {
        AlarmTable table;
        for (const Row& row : rows) {
            Alarm alarm(clock);
            alarm.name = row.name;
            alarm.state = row.state;
            alarm.handle = row.handle;
            // One fixed time for every row, so a list cell built from such a row ends in 07:30:00
            // unless the test edits it. Day and month keep what the constructor gave them, shown
            // as 00.00.
            alarm.time = DateTime::FromFields(2026, 1, 1, 7, 30, 0);
            table.Append(alarm);
        }
        QVERIFY(SaveFile(table));
    }

    // Brings the app up to a visible, active main window over a file with these rows. The order
    // matters: the file and the registrations exist before the app is prepared, and the delete
    // setting is in place before the window opens. Call it first in a test, since Frame(), List()
    // and the helpers built on them need the app.
    void Start(const QList<Row>& rows, int confirmDelete = 1) {
        WriteFile(rows);
        for (const Row& row : rows) {
            // The service has to know the handles the file mentions. In editConfirmed, handle 7 is
            // found by "exists 7" and updated in place; without the entry the app would have to
            // create a new registration.
            if (row.handle != 0)
                service.registrations.insert(row.handle, {});
        }
        app = std::make_unique<CAlarmApp>(
            QString(), ExecutablePath(),
            Services([](CAlarmApp& owner) { return std::make_unique<CMainFrame>(owner); }));
        QVERIFY(app->PrepareStart());
        Settings settings = app->CurrentSettings();
        settings.confirmDelete = quint8(confirmDelete);
        QVERIFY(app->ChangeSettings(settings));
        app->OpenMainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(Frame()));
        // Window shortcuts need the window active; that must not hang on an earlier test's window.
        Frame()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Frame()));
        // Drops whatever the start itself asked of the service, so a test compares the calls of
        // its own actions and nothing else.
        service.calls.clear();
    }

    // The raw contents, for checking that a failed save left the file byte for byte as it was. A
    // file that can't be opened reads as empty.
    QByteArray FileBytes() const {
        QFile file(DataFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Finds the message boxes about problems by object name among the frame's descendants.
    // Counting them is how a test tells a repeated message from a single one.
    QList<QMessageBox*> Boxes() const {
        return Frame()->findChildren<QMessageBox*>(QStringLiteral("problems"));
    }

    // The cast holds because the factory given to Services in Start() makes a CMainFrame. The
    // pointer belongs to the app and is gone after cleanup().
    CMainFrame* Frame() const { return static_cast<CMainFrame*>(app->Window()); }
    CAlarmListCtrl* List() const { return Frame()->List(); }

    // The middle of a cell in viewport coordinates, which is why the mouse events below go to the
    // viewport and not to the list itself.
    QPoint Cell(int row, int column) const {
        return List()->visualRect(List()->model()->index(row, column)).center();
    }

    // Column 0 holds the check box, so a click there toggles the alarm; a click in column 1, on
    // the name, selects the row.
    void Click(int row, int column) {
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, Cell(row, column));
    }

    // Separators have no text and appear as empty strings, so a comparison also checks where the
    // groups of a menu are divided.
    static QStringList Texts(QWidget* menu) {
        QStringList texts;
        for (QAction* action : menu->actions())
            texts << action->text();
        return texts;
    }

    // Answers the editor: sets the state list and the name, then OK or Cancel.
    static void AnswerEditor(int state, const QString& name, bool ok) {
        // Must be arranged before the command that opens the editor, because that command returns
        // after the editor has closed. The values are captured by copy: AnswerEditor() has already
        // returned when the handler runs.
        WhenModal([=](QWidget* editor) {
            // The state doubles as the index in the combo box. A negative state leaves the
            // editor's choice alone, as an empty name leaves its text.
            if (state >= 0)
                editor->findChild<QComboBox*>(QStringLiteral("stateCombo"))->setCurrentIndex(state);
            if (!name.isEmpty())
                editor->findChild<QLineEdit*>(QStringLiteral("nameEdit"))->setText(name);
            editor
                ->findChild<QPushButton*>(ok ? QStringLiteral("okButton")
                                             : QStringLiteral("cancelButton"))
                ->click();
        });
    }

private slots:
    void init() {
        Reset();
        // New registrations count from 100, well away from the small handles the rows use, so
        // "update 100 100" can't be mistaken for a call on an old one.
        service.nextHandle = 100;
    }
    // Runs after a failed test too, so the window and the app are gone before the next init()
    // resets the fixture.
    void cleanup() { app.reset(); }

    void rowsShowTheAlarms() {
        Start({{"daily", Once, 1}, {"off", Off, 0}, {"hand-edited", Off, 0}});
        // Works on a copy of the table, saves it to the file and has the book load it again. The
        // list must follow the reload without being told by the test.
        AlarmTable edited = app->Book().Alarms();
        edited[1].day = 15;
        edited[1].month = 3;
        // The year and date given here don't reach the cell: its date comes from the alarm's own
        // day and month. Day 15, month 3 and this time read "15.03  09:05:07".
        edited[1].time = DateTime::FromFields(2026, 1, 1, 9, 5, 7);
        edited[2].day = 255; // a file may hold any byte; "%02d" widens to three digits
        edited[2].month = 100;
        QVERIFY(SaveFile(edited));
        app->Book().Load();
        QCOMPARE(List()->topLevelItemCount(), 3);
        QCOMPARE(List()->topLevelItem(0)->checkState(0), Qt::Checked);
        QCOMPARE(List()->topLevelItem(0)->text(1), QStringLiteral("daily"));
        QCOMPARE(List()->topLevelItem(0)->text(2), QStringLiteral("00.00  07:30:00"));
        QCOMPARE(List()->topLevelItem(1)->checkState(0), Qt::Unchecked);
        QCOMPARE(List()->topLevelItem(1)->text(2), QStringLiteral("15.03  09:05:07"));
        QCOMPARE(List()->topLevelItem(2)->text(2), QStringLiteral("255.100  07:30:00"));
        QCOMPARE(Frame()->windowTitle(), QStringLiteral("Напоминания"));
    }

    // What a screen reader says of the list, and of a row from its first cell: the whole row.
    void rowsReadWholeToAScreenReader() {
        Start({{"daily", Once, 1}, {"off", Off, 0}});
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(List());
        QVERIFY(list && list->tableInterface());
        QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Напоминания"));
        // Asks for the name of the cell in column 0, the box, which carries the state, the name
        // and the time of the row in one phrase. A missing cell gives an empty name and fails the
        // comparison.
        const auto cellName = [&](int row) {
            QAccessibleInterface* cell = list->tableInterface()->cellAt(row, 0);
            return cell ? cell->text(QAccessible::Name) : QString();
        };
        QCOMPARE(cellName(0), QStringLiteral("daily, включено, 00.00  07:30:00"));
        QCOMPARE(cellName(1), QStringLiteral("off, выключено, 00.00  07:30:00"));
    }

    void checkBoxSwitchesOffAndOn() {
        Start({{"always", Always, 5}, {"other", Off, 0}});
        // Selects the other row first, so that the check further down can show that toggling row 0
        // doesn't move the selection.
        Click(1, 1);
        Click(0, 0);
        QCOMPARE(service.calls, QStringList({"cancel 5"}));
        QCOMPARE(OnDisk()[0].state, quint8(Off));
        QCOMPARE(List()->topLevelItem(0)->checkState(0), Qt::Unchecked);
        QCOMPARE(List()->selectedItems(), {List()->topLevelItem(1)}); // the tap left it

        Click(0, 0);
        // Switching on again first asks for the old handle 5. It was cancelled a step earlier, so
        // a new registration is created as 100 and then given its time.
        QCOMPARE(service.calls, QStringList({"cancel 5", "exists 5", "create", "update 100 100"}));
        QCOMPARE(OnDisk()[0].state, quint8(Once)); // never back to Always
        QCOMPARE(OnDisk()[0].handle, 100u);
        QCOMPARE(List()->topLevelItem(0)->checkState(0), Qt::Checked);
    }

    void clickElsewhereSelects() {
        Start({{"a", Once, 1}, {"b", Once, 2}});
        Click(1, 1);
        QCOMPARE(List()->selectedItems(), {List()->topLevelItem(1)});
        QVERIFY(service.calls.isEmpty());
    }

    // Each row gives the state chosen in the editor, the service calls expected and the number of
    // alarms on disk at the update. An alarm that is off needs no registration, so there is no
    // update and the count stays -1.
    void newAlarm_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<QStringList>("calls");
        // The file holds the new alarm with its handle when the registration gets its time.
        QTest::addColumn<int>("onDiskAtUpdate"); // alarms in the file when the update came
        QTest::newRow("off") << int(Off) << QStringList() << -1;
        QTest::newRow("once") << int(Once) << QStringList({"create", "update 100 100"}) << 2;
        QTest::newRow("always") << int(Always) << QStringList({"create", "update 100 100"}) << 2;
    }
    void newAlarm() {
        QFETCH(int, state);
        QFETCH(QStringList, calls);
        QFETCH(int, onDiskAtUpdate);
        Start({{"old", Off, 0}});
        int seen = -1;
        // Reads the file from inside the service's update call. Seeing 2, the old alarm and the
        // new one, proves the save came before the update; a check after the command couldn't tell
        // the order.
        service.onUpdate = [&] { seen = OnDisk().Count(); };
        AnswerEditor(state, QStringLiteral("fresh"), true);
        Frame()->OnCommand(CommandNew);
        QCOMPARE(service.calls, calls);
        QCOMPARE(seen, onDiskAtUpdate);
        const AlarmTable disk = OnDisk();
        QCOMPARE(disk.Count(), 2);
        QCOMPARE(disk[1].name, QStringLiteral("fresh"));
        QCOMPARE(int(disk[1].state), state);
        QCOMPARE(disk[1].handle, state == Off ? 0u : 100u);
        QCOMPARE(List()->topLevelItemCount(), 2);
    }

    void newAlarmCancelled() {
        Start({{"old", Off, 0}});
        // Equal contents wouldn't show a needless save, so the time of the last write is compared
        // as well.
        const QDateTime written = QFileInfo(DataFile()).lastModified();
        AnswerEditor(Once, QStringLiteral("never"), false);
        Frame()->OnCommand(CommandNew);
        QVERIFY(service.calls.isEmpty());
        QCOMPARE(OnDisk().Count(), 1);
        QCOMPARE(QFileInfo(DataFile()).lastModified(), written);
    }

    // An alarm that stays on keeps its registration: handle 7 is looked up and updated. One
    // switched off has it cancelled, with no update after.
    void editConfirmed_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("stays on") << int(Once) << QStringList({"exists 7", "update 7 7"});
        QTest::newRow("switched off") << int(Off) << QStringList({"cancel 7"});
    }
    void editConfirmed() {
        QFETCH(int, state);
        QFETCH(QStringList, calls);
        Start({{"a", Once, 7}});
        Click(0, 1);
        AnswerEditor(state, QStringLiteral("renamed"), true);
        Frame()->OnCommand(CommandEdit);
        QCOMPARE(service.calls, calls);
        QCOMPARE(OnDisk()[0].name, QStringLiteral("renamed"));
        QCOMPARE(int(OnDisk()[0].state), state);
        QCOMPARE(List()->topLevelItem(0)->text(1), QStringLiteral("renamed"));
    }

    void editCancelledOrWithoutSelection() {
        Start({{"a", Once, 7}});
        List()->clearSelection();
        Frame()->OnCommand(CommandEdit); // nothing selected: no editor at all
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        Click(0, 1);
        AnswerEditor(Off, QStringLiteral("renamed"), false);
        // A double click on the name opens the editor just as the command does. Cancelling must
        // drop both the new name and the switch to off.
        QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, Cell(0, 1));
        QVERIFY(service.calls.isEmpty());
        QCOMPARE(OnDisk()[0].name, QStringLiteral("a"));
    }

    // The last row turns the question off in the settings; its answer of 0 is a filler that no
    // code reads.
    void deleteAsksFirst_data() {
        QTest::addColumn<int>("confirmDelete");
        QTest::addColumn<int>("answer"); // the button pressed, when asked
        QTest::addColumn<bool>("deleted");
        QTest::newRow("yes") << 1 << int(QMessageBox::Yes) << true;
        QTest::newRow("no") << 1 << int(QMessageBox::No) << false;
        QTest::newRow("not asked") << 0 << 0 << true;
    }
    void deleteAsksFirst() {
        QFETCH(int, confirmDelete);
        QFETCH(int, answer);
        QFETCH(bool, deleted);
        Start({{"first", Once, 3}, {"second", Once, 4}}, confirmDelete);
        Click(0, 1);
        QString asked;
        // The handler is set up just for the rows that expect a question. In the other case the
        // command must go through by itself.
        if (confirmDelete) {
            WhenModal([&](QWidget* shown) {
                auto* box = qobject_cast<QMessageBox*>(shown);
                asked = box->windowTitle() + '|' + box->text() + '|' +
                        box->button(QMessageBox::Yes)->text() + '|' +
                        box->button(QMessageBox::No)->text();
                // Pressed last, after the title, the text and the button captions have been
                // collected, because the press closes the box.
                box->button(QMessageBox::StandardButton(answer))->click();
            });
        }
        Frame()->OnCommand(CommandDelete);
        if (confirmDelete)
            QCOMPARE(asked, QStringLiteral("Вопрос|Вы уверены что хотите удалить напоминание\n"
                                           "\"first\"?|Да|Нет"));
        // The other alarm's handle 4 must not appear here, whatever the answer.
        QCOMPARE(service.calls, deleted ? QStringList({"cancel 3"}) : QStringList());
        QCOMPARE(OnDisk().Count(), deleted ? 1 : 2);
        QCOMPARE(List()->topLevelItemCount(), deleted ? 1 : 2);
    }

    void deleteWithoutSelectionDoesNothing() {
        Start({{"first", Once, 3}});
        List()->clearSelection();
        Frame()->OnCommand(CommandDelete);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QCOMPARE(OnDisk().Count(), 1);
    }

    void contextMenu_data() {
        QTest::addColumn<bool>("onRow");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("on a row") << true << QStringList({"Удалить", "Правка...", "Новое..."});
        QTest::newRow("off a row") << false << QStringList({"Новое..."});
    }
    void contextMenu() {
        QFETCH(bool, onRow);
        QFETCH(QStringList, items);
        Start({{"a", Once, 3}});
        // With a single row in the list, a point 5 pixels above the bottom of the viewport lies
        // below that row, on empty ground.
        const QPoint point = onRow ? Cell(0, 1) : QPoint(10, List()->viewport()->height() - 5);
        QStringList shown;
        WhenPopup([&](QWidget* menu) {
            shown = Texts(menu);
            menu->close();
        });
        // The event is built by hand and sent straight to the viewport, with the same point in
        // local and global coordinates. The menu opens and closes within sendEvent(), so its texts
        // are there for the comparison that follows.
        QContextMenuEvent event(QContextMenuEvent::Mouse, point,
                                List()->viewport()->mapToGlobal(point));
        QCoreApplication::sendEvent(List()->viewport(), &event);
        QCOMPARE(shown, items);
    }

    void holdOnTheCheckBoxTogglesThenOffersTheMenu() {
        Start({{"a", Once, 3}, {"b", Off, 0}});
        Click(1, 1);
        QStringList shown;
        WhenPopup([&](QWidget* menu) {
            shown = Texts(menu);
            menu->close();
        });
        QTest::mousePress(List()->viewport(), Qt::LeftButton, {}, Cell(0, 0));
        // The button stays down while this waits, since the menu comes from the hold. Three
        // entries are the menu of a row; off a row there would be one.
        QTRY_COMPARE(shown.size(), 3);
        QTest::mouseRelease(List()->viewport(), Qt::LeftButton, {}, Cell(0, 0));
        // A single cancel covers press, hold and release: letting go must not toggle the alarm
        // back. The selection made on row 1 also survives.
        QCOMPARE(service.calls, QStringList({"cancel 3"}));
        QCOMPARE(List()->selectedItems(), {List()->topLevelItem(1)});
    }

    // A failed save tells its cause once, however often it fails, and the box it brings up takes
    // the rest of the press: the hold under it opens no menu.
    void failedSaveIsToldOnceAndHoldsNoMenuUnderItsBox() {
        Start({{"a", Once, 3}});
        const QByteArray before = FileBytes();
        // Stays in force to the end of the test, so the second tap below fails for the same cause
        // as the first.
        const FileSizeLimit nothingMore(0);
        QTest::mousePress(List()->viewport(), Qt::LeftButton, {}, Cell(0, 0));
        // Past the hold's time, the menu would be open by now.
        QTest::qWait(QGuiApplication::styleHints()->mousePressAndHoldInterval() + 200);
        QVERIFY(!QApplication::activePopupWidget());
        QTest::mouseRelease(List()->viewport(), Qt::LeftButton, {}, Cell(0, 0));
        QCOMPARE(Boxes().size(), 1);
        QVERIFY(Boxes().first()->text().startsWith(
            QStringLiteral("Не удалось сохранить изменения на диск: ")));
        // Taps again while the first box is still there. The save fails once more and must add
        // nothing to the count.
        Click(0, 0);
        QCOMPARE(Boxes().size(), 1); // the same cause again: no second box
        QCOMPARE(FileBytes(), before);
        // The list shows the file as it is: the alarm still on, its registration untouched.
        QCOMPARE(List()->topLevelItem(0)->checkState(0), Qt::Checked);
        QVERIFY(service.calls.isEmpty());
    }

    void spaceTogglesTheSelectedAlarmAsATapOnItsBox() {
        Start({{"a", Once, 3}, {"b", Off, 0}});
        // Space acts on the selected alarm, so the row is chosen by its name first; a click on the
        // box would already have toggled it.
        Click(0, 1);
        QTest::keyClick(List(), Qt::Key_Space);
        QCOMPARE(int(OnDisk()[0].state), int(Off));
        QCOMPARE(service.calls, QStringList({"cancel 3"}));
        QCOMPARE(List()->topLevelItem(0)->checkState(0), Qt::Unchecked);
        QCOMPARE(List()->selectedItems(), {List()->topLevelItem(0)});
    }

    // Out of a, b and c, removing index 1 moves c into its place and selects it. Removing index 2
    // leaves nothing behind it, so the selection falls back to b.
    void deleteLeavesTheNextRowSelected_data() {
        QTest::addColumn<int>("deleted");
        QTest::addColumn<QString>("selected");
        QTest::newRow("middle: the next") << 1 << QStringLiteral("c");
        QTest::newRow("last: the new last") << 2 << QStringLiteral("b");
    }
    void deleteLeavesTheNextRowSelected() {
        QFETCH(int, deleted);
        QFETCH(QString, selected);
        // The trailing 0 turns the delete question off; otherwise the key would bring up a box
        // that nobody answers.
        Start({{"a", Off, 0}, {"b", Off, 0}, {"c", Off, 0}}, 0);
        Click(deleted, 1);
        QTest::keyClick(List(), Qt::Key_Delete);
        QCOMPARE(OnDisk().Count(), 2);
        QCOMPARE(List()->selectedItems().size(), 1);
        QCOMPARE(List()->selectedItems().first()->text(1), selected);
    }

    void boxColumnIsTwentyPixelsWide() {
        Start({{"a", Once, 3}});
        QCOMPARE(List()->columnWidth(0), 20);
    }

    void contextMenuCommandReachesTheList() {
        Start({{"a", Once, 3}}, 0);
        Click(0, 1);
        // Chooses the first entry by keyboard from inside the open menu, so the test covers the
        // way from a menu entry to the deleted alarm, not just the entries shown.
        WhenPopup([](QWidget* menu) {
            auto* popup = static_cast<QMenu*>(menu);
            popup->setActiveAction(popup->actions().first()); // "Удалить"
            QTest::keyClick(popup, Qt::Key_Return);
        });
        List()->ShowContextMenu(Cell(0, 1), true);
        QCOMPARE(OnDisk().Count(), 0);
    }

    void otherProcessChangeReloads() {
        Start({{"a", Once, 3}});
        // Rewrites the file behind the app's back, then sends the message another instance would
        // send. Handle 9 is unknown to the fake service, yet the reload must not ask about it or
        // create anything.
        WriteFile({{"x", Off, 0}, {"y", Once, 9}});
        QVERIFY(InstanceChannel(dir->filePath(QStringLiteral("run/")))
                    .Send(InstanceChannel::Message::AlarmsChanged));
        // The message arrives through the event loop, so the new row count has to be waited for.
        QTRY_COMPARE(List()->topLevelItemCount(), 2);
        QCOMPARE(List()->topLevelItem(1)->text(1), QStringLiteral("y"));
        QVERIFY(service.calls.isEmpty()); // no registration, no save
    }

    // The file lost its alarms while the editor was open: the edit must not touch a missing row.
    void reloadUnderTheEditorThatEmptiesTheTable() {
        Start({{"a", Once, 3}});
        Click(0, 1);
        // Runs while OnCommand() is still waiting for the editor, which is how the table can
        // shrink between opening the editor and pressing OK.
        WhenModal([this](QWidget* editor) {
            WriteFile({});
            InstanceChannel(dir->filePath(QStringLiteral("run/")))
                .Send(InstanceChannel::Message::AlarmsChanged);
            QTRY_COMPARE(List()->topLevelItemCount(), 0); // refilled under the dialog
            editor->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
        });
        Frame()->OnCommand(CommandEdit);
        QCOMPARE(app->Book().Alarms().Count(), 0);
        // The user is told through a box named "deleted" under the list. The edited alarm isn't
        // put back into the table or the file.
        QVERIFY(List()->findChild<QMessageBox*>(QStringLiteral("deleted")));
        QVERIFY(service.calls.isEmpty());
        QCOMPARE(OnDisk().Count(), 0);
    }

    // Right after the start, with no click: the keys act on the first alarm.
    void keysActOnTheFirstRowFromTheStart_data() {
        // Each row gives the number of alarms, the key, the name selected afterwards, the names
        // left on disk and the name the editor should show. An empty last field means no editor is
        // expected.
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<QString>("edited");
        const QStringList all{"a", "b", "c"};
        QTest::newRow("one, Down stays") << 1 << int(Qt::Key_Down) << "a" << QStringList{"a"} << "";
        QTest::newRow("one, Delete") << 1 << int(Qt::Key_Delete) << "" << QStringList() << "";
        QTest::newRow("one, Return edits")
            << 1 << int(Qt::Key_Return) << "a" << QStringList{"a"} << "a";
        QTest::newRow("three, Down to the second") << 3 << int(Qt::Key_Down) << "b" << all << "";
        QTest::newRow("three, Delete the first")
            << 3 << int(Qt::Key_Delete) << "b" << QStringList{"b", "c"} << "";
        QTest::newRow("three, Return edits the first")
            << 3 << int(Qt::Key_Return) << "a" << all << "a";
    }
    void keysActOnTheFirstRowFromTheStart() {
        QFETCH(int, rows);
        QFETCH(int, key);
        QFETCH(QString, selected);
        QFETCH(QStringList, left);
        QFETCH(QString, edited);
        QList<Row> alarms{{"a", Off, 0}, {"b", Off, 0}, {"c", Off, 0}};
        // Takes the first alarms of the three, as many as the row asks for, with the delete
        // question off.
        Start(alarms.mid(0, rows), 0);
        // Nothing is clicked here, so the window itself must hand the focus to the list when it
        // opens.
        QTRY_COMPARE(QApplication::focusWidget(), List());
        QString editorName;
        // Reads which alarm the editor was opened on and cancels, so the names on disk stay as
        // they were.
        if (!edited.isEmpty()) {
            WhenModal([&](QWidget* editor) {
                editorName = editor->findChild<QLineEdit*>(QStringLiteral("nameEdit"))->text();
                editor->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
            });
        }
        QTest::keyClick(List(), Qt::Key(key));
        QCOMPARE(editorName, edited);
        QStringList onDisk;
        for (int i = 0; i < OnDisk().Count(); ++i)
            onDisk << OnDisk()[i].name;
        QCOMPARE(onDisk, left);
        const QList<QTreeWidgetItem*> chosen = List()->selectedItems();
        QCOMPARE(chosen.isEmpty() ? QString() : chosen.first()->text(1), selected);
    }

    // The menu hangs below a bar at the top: the most used item comes first, so that opening it
    // with the keyboard and pressing Return makes an alarm rather than ends the program.
    void menuInTheDesktopsOrder() {
        Start({{"a", Off, 0}});
        QMenu* options = Frame()->menuBar()->actions().first()->menu();
        QCOMPARE(Texts(options), QStringList({"Новое...", "Правка...", "Удалить", "",
                                              "Настройки...", "", "O Tindrel...", "", "Выход"}));
        QString opened;
        // The handlers are nested because the steps are: the menu opens first, and the one for the
        // dialog must be ready before Return picks an entry.
        WhenPopup([&](QWidget* menu) {
            WhenModal([&](QWidget* shown) {
                opened = QLatin1String(shown->metaObject()->className());
                shown->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
            });
            QTest::keyClick(menu, Qt::Key_Return);
        });
        // The letter after the ampersand is the menu's shortcut. A title such as "&File" would
        // give Alt+F as the key and "f" as its text. Taking it from the title keeps the test right
        // when the wording changes.
        const QString title = MenuResources::MainMenuTitle();
        const QChar mnemonic = title.at(title.indexOf(QLatin1Char('&')) + 1).toLower();
        QTest::sendKeyEvent(QTest::Click, Frame(), Qt::Key(QKeySequence::mnemonic(title)[0].key()),
                            QString(mnemonic), Qt::AltModifier);
        QTRY_COMPARE(opened, QStringLiteral("CAlarmDlg"));
        // The last entry ends the program; a window still visible shows that Return didn't land
        // there.
        QVERIFY(Frame()->isVisible());
    }

    // The list's keys reach the same commands as the menu: Delete removes the selected alarm, and
    // Ctrl+N opens the editor and adds one.
    void keysRunTheCommands() {
        Start({{"a", Once, 3}}, 0);
        Click(0, 1);
        QTest::keyClick(List(), Qt::Key_Delete);
        QCOMPARE(OnDisk().Count(), 0);
        AnswerEditor(Off, QStringLiteral("typed"), true);
        QTest::keyClick(List(), Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(OnDisk().Count(), 1);
    }
};

QTEST_MAIN(MainFrameTest)
#include "MainFrameTest.moc"
