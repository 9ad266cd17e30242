// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProgramWindows.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {
// Checks the names, descriptions, values, roles and relations that the program's windows give
// through QAccessible. Each test builds its own ProgramWindows, shows a window and queries the
// interfaces of its widgets, so only the list of alerts and the bridged flag live longer than a
// test. initTestCase installs Record, which adds the source of every alert to that list; the
// reminder test clears it, shows the dialog and then looks for it there. Without an active bridge
// that last check is skipped, after the direct queries have run.
QList<QObject*> alerted;

void Record(QAccessibleEvent* event) {
    // The list may keep pointers to dialogs that are already destroyed, so its entries may be
    // compared but not dereferenced.
    if (event->type() == QAccessible::Alert)
        alerted << event->object();
}

// Every control of a window that a user can reach, by the keyboard or as a button; Qt's own parts
// ("qt_...", the insides of its popups) are named by Qt.
bool IsControl(const QWidget* widget, const QWidget* window) {
    // findChildren also descends into child windows such as popups, whose widgets answer another
    // window() and are left out here.
    if (widget->window() != window || widget->objectName().startsWith(QLatin1String("qt_")))
        return false;
    return widget->focusPolicy() != Qt::NoFocus || qobject_cast<const QAbstractButton*>(widget);
}
} // namespace

// What assistive technology learns through Qt's accessibility interfaces, which the AT-SPI
// bridge hands on to a screen reader. Events flow only while the bridge is on the session's
// accessibility bus (scripts/session.sh starts one) on the X display.
class AccessibilityTest : public QObject {
    Q_OBJECT

    bool bridged = false;

private slots:
    void initTestCase() {
        QAccessible::installUpdateHandler(Record);
        // The bridge comes up asynchronously, so it gets up to ten seconds of event loop. On
        // another platform the flag stays false without a wait.
        if (QGuiApplication::platformName() == QLatin1String("xcb"))
            bridged = QTest::qWaitFor([] { return QAccessible::isActive(); }, 10000);
    }

    void everyControlHasANameAndADescription() {
        ProgramWindows windows;
        for (QWidget* window : windows.All()) {
            window->show();
            QStringList unnamed;
            for (QWidget* widget : window->findChildren<QWidget*>()) {
                if (!IsControl(widget, window))
                    continue;
                QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
                QVERIFY(face);
                const QString name = face->text(QAccessible::Name);
                const QString description = face->text(QAccessible::Description);
                // Trimming makes a text of blanks count as missing. The offenders are gathered
                // rather than failed at once, so one run reports all of a window's, each with its
                // class, object name, name and description.
                if (name.trimmed().isEmpty() || description.trimmed().isEmpty())
                    unnamed << QStringLiteral("%1 %2: \"%3\", \"%4\"")
                                   .arg(QLatin1String(widget->metaObject()->className()),
                                        widget->objectName(), name, description);
            }
            QVERIFY2(unnamed.isEmpty(),
                     qPrintable(window->objectName() + QLatin1Char('\n') + unnamed.join('\n')));
            window->hide();
        }
    }

    // A field is named by its label, whatever it holds: Qt's own combo box gives its item instead.
    void fieldsNamedByTheirLabels_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value"); // empty: not compared
        QTest::newRow("name") << "alarm"
                              << "nameEdit"
                              << "Имя" << UserName;
        QTest::newRow("day") << "alarm"
                             << "dayEdit"
                             << "Число"
                             << "15";
        QTest::newRow("month") << "alarm"
                               << "monthEdit"
                               << "Месяц"
                               << "3";
        QTest::newRow("state") << "alarm"
                               << "stateCombo"
                               << "Состояние"
                               << "Один раз";
        QTest::newRow("text") << "alarm"
                              << "textEdit"
                              << "Текст" << UserText;
        QTest::newRow("sound") << "alarm"
                               << "soundCombo"
                               << "Аудиофайл"
                               << "/nowhere/ring.wav";
        QTest::newRow("snooze") << "reminder"
                                << "snoozeList"
                                << "Отложить на"
                                << "";
        QTest::newRow("duration") << "settings"
                                  << "countSecEdit"
                                  << "Продолжительность, сек."
                                  << "";
        QTest::newRow("folders") << "browser"
                                 << "folderTree"
                                 << "Папки"
                                 << "";
        QTest::newRow("files") << "browser"
                               << "fileList"
                               << "Файлы"
                               << "";
    }
    void fieldsNamedByTheirLabels() {
        QFETCH(QString, window);
        QFETCH(QString, field);
        QFETCH(QString, name);
        QFETCH(QString, value);
        ProgramWindows windows;
        // Set before the window is shown, since the rows compare what the widgets then hold: state
        // 1, for one, must read "Один раз". The same values are set for each row, also when it
        // looks at another window.
        windows.alarm->day = QStringLiteral("15");
        windows.alarm->month = QStringLiteral("3");
        windows.alarm->state = 1;
        windows.alarm->file = QStringLiteral("/nowhere/ring.wav");
        QWidget* shown = windows.Named(window);
        shown->show();
        QWidget* widget = shown->findChild<QWidget*>(field);
        QVERIFY(widget);
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
        QCOMPARE(face->text(QAccessible::Name), name);
        if (!value.isEmpty())
            QCOMPARE(face->text(QAccessible::Value), value);
        // Naming a combo box by its label must not cost it the rest of its interface: it keeps its
        // role, its list as child 0 and, when editable, its line edit as child 1.
        if (auto* box = qobject_cast<QComboBox*>(widget)) {
            QCOMPARE(face->role(), QAccessible::ComboBox);
            QVERIFY(face->childCount() >= 1); // its list, and the edit of an editable one
            QCOMPARE(face->child(0)->object(), box->view());
            // Clients walk the tree in both directions, so child() and indexOfChild() have to
            // agree.
            QCOMPARE(face->indexOfChild(face->child(0)), 0);
            if (box->isEditable()) {
                QAccessibleInterface* edit = face->child(1);
                QCOMPARE(edit->object(), box->lineEdit());
                QCOMPARE(edit->text(QAccessible::Name), name); // where the focus is
            }
        }
    }

    // The warning that the sound file is missing describes the sound box while it shows.
    void missingSoundWarningDescribesItsField() {
        ProgramWindows windows;
        windows.alarm->file = QStringLiteral("/nowhere/ring.wav");
        windows.alarm->show();
        auto* box = windows.alarm->findChild<QComboBox*>(QStringLiteral("soundCombo"));
        auto* warning = windows.alarm->findChild<QLabel*>(QStringLiteral("missingSoundLabel"));
        QVERIFY(warning->isVisible());
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(box);
        QAccessibleInterface* warned = QAccessible::queryAccessibleInterface(warning);
        // Asks for the relations anew at each call, because the relation has to come and go with
        // the warning.
        const auto controls = [&] {
            return face->relations(QAccessible::Controlled)
                .contains({warned, QAccessible::Controlled});
        };
        QVERIFY(controls());
        // The box and its line edit are separate interfaces. The warning has to end the
        // description of both, or a user whose focus is in the edit would not hear it.
        for (QAccessibleInterface* field :
             {face, QAccessible::queryAccessibleInterface(box->lineEdit())}) {
            const QString description = field->text(QAccessible::Description);
            QVERIFY2(description.endsWith(warning->text()), qPrintable(description));
        }

        // The file has to exist before its path is entered: the warning is checked right after the
        // change, with no wait in between.
        QFile sound(windows.folder.filePath(QStringLiteral("ring.wav")));
        QVERIFY(sound.open(QIODevice::WriteOnly) && sound.write("RIFF") == 4);
        sound.close();
        box->setEditText(sound.fileName());
        QVERIFY(!warning->isVisible());
        QVERIFY(!controls());
        QVERIFY(!face->text(QAccessible::Description).contains(warning->text()));
    }

    void reminderAnnouncesItselfAsAnAlert() {
        ProgramWindows windows;
        CReminderDlg& reminder = *windows.reminder;
        // Drops the alerts of windows shown by earlier tests, so that only this show can satisfy
        // the last check.
        alerted.clear();
        reminder.show();
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&reminder);
        QCOMPARE(face->role(), QAccessible::AlertMessage);
        QCOMPARE(face->text(QAccessible::Name), UserName);
        const QString description = face->text(QAccessible::Description);
        QVERIFY2(description.startsWith(UserText + QLatin1Char('\n')), qPrintable(description));
        QVERIFY2(description.contains(reminder.lateNote), qPrintable(description));
        // Closes the reminder before the skip, because QSKIP returns from the test; the alert is
        // already recorded by then, if one was sent.
        reminder.done(0);
        if (!bridged)
            QSKIP("no accessibility bridge: run on the X display with the session's accessibility "
                  "bus (scripts/session.sh) to see the alert sent");
        QVERIFY(alerted.contains(&reminder));
    }
};

// On the X display when there is one, with the accessibility bridge on whether or not a screen
// reader asked for it.
int main(int argc, char* argv[]) {
    // Both variables have to be set before the QApplication is constructed, as it picks and loads
    // the platform plugin there. Without DISPLAY the platform stays as the environment or Qt
    // chooses.
    if (qEnvironmentVariableIsSet("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    }
    QApplication application(argc, argv);
    AccessibilityTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "AccessibilityTest.moc"
