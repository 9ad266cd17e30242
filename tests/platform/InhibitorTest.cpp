// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeInhibitServices.h"
#include "PrivateBus.h"
#include "platform/LogindInhibitor.h"
#include "platform/ScreenSaverInhibitor.h"

#include <QDBusConnection>
#include <QTest>
#include <memory>

namespace {
const QString Reason = QStringLiteral("Звенит напоминание");
const QString LoginCall = QStringLiteral("login1 Inhibit sleep:idle|Tindrel|") + Reason + "|block";
const QString ScreenSaverCall = QStringLiteral("ScreenSaver Inhibit Tindrel|") + Reason;
const QString UnInhibitCall = QStringLiteral("ScreenSaver UnInhibit 42");
} // namespace

// The two holds that keep the computer awake while an alarm rings, against recording services on
// a bus of the test's own, and on a bus where neither service runs.
class InhibitorTest : public QObject {
    Q_OBJECT

    std::unique_ptr<PrivateBus> bus;
    QString address;

    QDBusConnection Client() {
        return QDBusConnection::connectToBus(address, QStringLiteral("client"));
    }

private slots:
    void initTestCase() {
        bus = std::make_unique<PrivateBus>();
        address = bus->Address();
        if (address.isEmpty())
            QSKIP("dbus-daemon cannot run here; it makes the test's own bus");
        QVERIFY(Client().isConnected());
    }

    void cleanupTestCase() {
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        bus.reset();
    }

    // Released at once too: an answer still on its way is waited for, so no hold outlives it.
    void heldWhileRingingAndGivenBack_data() {
        QTest::addColumn<bool>("answered"); // the answer came before the release
        QTest::newRow("answered") << true;
        QTest::newRow("released before the answer") << false;
    }

    void heldWhileRingingAndGivenBack() {
        QFETCH(bool, answered);
        FakeInhibitServices services(address);
        QVERIFY(services.Serving());
        LogindInhibitor sleep(Client());
        ScreenSaverInhibitor screenSaver(Client());
        sleep.Hold(Reason);
        screenSaver.Hold(Reason);
        if (answered) {
            QTRY_VERIFY(sleep.Holds() && screenSaver.Holds());
            QCOMPARE(services.Calls(), (QStringList{LoginCall, ScreenSaverCall}));
            QVERIFY(!services.LocksReleased());
        }
        sleep.Release();
        screenSaver.Release();
        QVERIFY(!sleep.Holds() && !screenSaver.Holds());
        QTRY_VERIFY(services.LocksReleased());
        QCOMPARE(services.Calls(), (QStringList{LoginCall, ScreenSaverCall, UnInhibitCall}));
    }

    void noServicesNoHold() {
        LogindInhibitor sleep(Client());
        ScreenSaverInhibitor screenSaver(Client());
        sleep.Hold(Reason);
        screenSaver.Hold(Reason);
        // The failed calls send nothing to wait for: a hold taken by mistake would show by now.
        QTest::qWait(200);
        QVERIFY(!sleep.Holds() && !screenSaver.Holds());
        sleep.Release();
        screenSaver.Release();

        const QDBusConnection nowhere = QDBusConnection::connectToBus(
            QStringLiteral("unix:path=/nonexistent/tindrel/bus"), QStringLiteral("nowhere"));
        LogindInhibitor noBus(nowhere);
        noBus.Hold(Reason);
        QVERIFY(!noBus.Holds());
        noBus.Release();
    }
};

QTEST_GUILESS_MAIN(InhibitorTest)
#include "InhibitorTest.moc"
