// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProgramWindows.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QTest>

namespace {
QList<QObject*> alerted;

void Record(QAccessibleEvent* event) {
    if (event->type() == QAccessible::Alert)
        alerted << event->object();
}

// Every control of a window that a user can reach, by the keyboard or as a button; Qt's own parts
// ("qt_...", the insides of its popups) are named by Qt.
bool IsControl(const QWidget* widget, const QWidget* window) {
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

    void reminderAnnouncesItselfAsAnAlert() {
        ProgramWindows windows;
        CReminderDlg& reminder = *windows.reminder;
        alerted.clear();
        reminder.show();
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&reminder);
        QCOMPARE(face->role(), QAccessible::AlertMessage);
        QCOMPARE(face->text(QAccessible::Name), UserName);
        const QString description = face->text(QAccessible::Description);
        QVERIFY2(description.startsWith(UserText + QLatin1Char('\n')), qPrintable(description));
        QVERIFY2(description.contains(reminder.lateNote), qPrintable(description));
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
    if (qEnvironmentVariableIsSet("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    }
    QApplication application(argc, argv);
    AccessibilityTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "AccessibilityTest.moc"
