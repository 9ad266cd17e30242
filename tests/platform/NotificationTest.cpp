// SPDX-License-Identifier: GPL-3.0-or-later
#include "NotificationCalls.h"
#include "PrivateBus.h"
#include "platform/FreedesktopNotification.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QMutex>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

namespace {
constexpr int WaitMs = 10000;
const QString Summary = QStringLiteral("Планёрка");
const QString Notify = QStringLiteral("Notify");
const QString Capabilities = QStringLiteral("GetCapabilities");
const QString Service = QStringLiteral("org.freedesktop.Notifications");

// A notification server too busy to answer for its capabilities in time, as one that shows fifty
// rings at once may be; it records the bodies it is asked to show.
class BusyServer : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    QStringList Bodies() const {
        const QMutexLocker locked(&mutex);
        return bodies;
    }

public slots:
    QStringList GetCapabilities() {
        setDelayedReply(true); // never answered
        return {};
    }
    uint Notify(const QString&, uint, const QString&, const QString&, const QString& body,
                const QStringList&, const QVariantMap&, int) {
        const QMutexLocker locked(&mutex);
        bodies << body;
        return 7;
    }
    void CloseNotification(uint) {}

private:
    mutable QMutex mutex;
    QStringList bodies;
};

// The busy server on a bus, from a thread of its own, so that the client's blocking calls reach
// it; gone from the bus however the test ends.
struct BusyServing {
    explicit BusyServing(const QString& address)
        : bus(QDBusConnection::connectToBus(address, Service)) {
        server.moveToThread(&thread);
        thread.start();
        serving = bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &server,
                                     QDBusConnection::ExportAllSlots) &&
                  bus.registerService(Service);
    }
    ~BusyServing() {
        bus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
        QDBusConnection::disconnectFromBus(Service);
        thread.quit();
        thread.wait();
    }

    QThread thread;
    BusyServer server;
    QDBusConnection bus;
    bool serving = false;
};
} // namespace

// A notification as the session's notification server receives it, which reads markup in the
// body (dunst, as scripts/session.sh starts it).
class NotificationTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        const QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected() ||
            !bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.Notifications")))
            QSKIP("no notification server on the session bus; run the tests through "
                  "scripts/session.sh, which starts dunst");
    }

    // The server is asked whether it reads markup only where escaping would change the body:
    // a busy server may not answer two calls in time, and the notification would be lost.
    void bodyShowsAsTyped_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<bool>("asked");
        QTest::newRow("plain") << QStringLiteral("Взять отчёт, 3 шт.")
                               << QStringLiteral("Взять отчёт, 3 шт.") << false;
        QTest::newRow("markup") << QStringLiteral("<b>отчёт</b> & \"план\"")
                                << QStringLiteral("&lt;b&gt;отчёт&lt;/b&gt; &amp; &quot;план&quot;")
                                << true;
    }

    void bodyShowsAsTyped() {
        QFETCH(QString, body);
        QFETCH(QString, sent);
        QFETCH(bool, asked);
        NotificationCalls calls;
        QVERIFY(calls.Start());
        FreedesktopNotification notification;
        QSignalSpy shown(&notification, &FreedesktopNotification::shown);
        notification.Show(Summary, body, {{QStringLiteral("dismiss"), QStringLiteral("OK")}});
        QVERIFY(shown.wait(WaitMs));
        notification.Close();

        QTRY_COMPARE_WITH_TIMEOUT(
            calls.Of(Notify, QStringLiteral("string \"%1\"").arg(sent)).size(), qsizetype(1),
            WaitMs);
        QCOMPARE(calls.Of(Capabilities).isEmpty(), !asked);
        const QString closed = QStringLiteral("uint32 %1").arg(shown[0][0].toUInt());
        QTRY_COMPARE_WITH_TIMEOUT(calls.Of(QStringLiteral("CloseNotification"), closed).size(),
                                  qsizetype(1), WaitMs);
    }

    // Shown all the same, escaped as for the common servers, which read markup.
    void busyServerIsToldAllTheSame() {
        const PrivateBus bus;
        if (bus.Address().isEmpty())
            QSKIP("dbus-daemon cannot run here; it makes the test's own bus");
        const BusyServing busy(bus.Address());
        QVERIFY(busy.serving);
        {
            FreedesktopNotification notification(
                QDBusConnection::connectToBus(bus.Address(), QStringLiteral("client")));
            notification.Show(Summary, QStringLiteral("отчёт & план"), {});
            QTRY_COMPARE_WITH_TIMEOUT(busy.server.Bodies(), QStringList{"отчёт &amp; план"},
                                      WaitMs);
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    }
};

QTEST_MAIN(NotificationTest)
#include "NotificationTest.moc"
