// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SessionBusDisplayPower.h"

#include <QDBusConnection>
#include <QTest>

// Stands for the desktop's screen saver: counts the user activity it is told of.
class ScreenSaverService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    int activity = 0;

public slots:
    // Exported by its name under the interface given in the class info, so both have to match what
    // the display power calls.
    void SimulateUserActivity() { ++activity; }
};

// On the private session bus that the test session starts.
class SessionBusDisplayPowerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus; run the tests through scripts/session.sh");
    }

    void withoutTheServiceNothingIsSent() {
        SessionBusDisplayPower display;
        QVERIFY(!display.SupportsPowerOn());
    }

    void theServiceHearsOfUserActivity() {
        // A second, named connection to the same bus, so the service is a separate peer from the
        // sender, as a real desktop would be.
        QDBusConnection desktop =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("desktop"));
        ScreenSaverService service;
        // The object is registered before the name, so whoever sees the name can already reach the
        // object.
        QVERIFY(desktop.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &service,
                                       QDBusConnection::ExportAllSlots));
        QVERIFY(desktop.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));

        SessionBusDisplayPower display;
        QVERIFY(display.SupportsPowerOn());
        display.PowerOn();
        // The call arrives through the event loop, so it is waited for; exactly one activity must
        // be counted.
        QTRY_COMPARE_WITH_TIMEOUT(service.activity, 1, 10000);

        // The name is given up so that the service isn't found after this test.
        desktop.unregisterService(QStringLiteral("org.freedesktop.ScreenSaver"));
        QDBusConnection::disconnectFromBus(QStringLiteral("desktop"));
    }

    void aBusThatIsNotThereOffersNothing() {
        // A connection name that was never connected gives a disconnected QDBusConnection. PowerOn
        // on it has no result to check; it only has to return.
        SessionBusDisplayPower display(QDBusConnection(QStringLiteral("never-connected")));
        QVERIFY(!display.SupportsPowerOn());
        display.PowerOn();
    }
};

QTEST_GUILESS_MAIN(SessionBusDisplayPowerTest)
#include "SessionBusDisplayPowerTest.moc"
