// SPDX-License-Identifier: GPL-3.0-or-later
#include "NotificationCalls.h"
#include "PrivateBus.h"
#include "platform/FreedesktopNotification.h"
#include "platform/LeftNotifications.h"
#include "platform/NotificationServer.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QMutex>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <memory>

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
// A notification server that numbers its notifications from 1, as every server does anew when
// it starts, and records which numbers it was asked to close.
class NumberingServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    QList<uint> Closed() const {
        const QMutexLocker locked(&mutex);
        return closed;
    }

public slots:
    QStringList GetCapabilities() { return {}; }
    uint Notify(const QString&, uint, const QString&, const QString&, const QString&,
                const QStringList&, const QVariantMap&, int) {
        const QMutexLocker locked(&mutex);
        return ++last;
    }
    void CloseNotification(uint id) {
        const QMutexLocker locked(&mutex);
        closed << id;
    }

private:
    mutable QMutex mutex;
    uint last = 0;
    QList<uint> closed;
};

// One run of a server on the bus, under a connection (a unique name) of its own.
struct NumberingServing {
    NumberingServing(const QString& address, const QString& connection)
        : connection(connection), bus(QDBusConnection::connectToBus(address, connection)) {
        server.moveToThread(&thread);
        thread.start();
        serving = bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &server,
                                     QDBusConnection::ExportAllSlots) &&
                  bus.registerService(Service);
    }
    ~NumberingServing() {
        bus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
        QDBusConnection::disconnectFromBus(connection);
        thread.quit();
        thread.wait();
    }
    // What another program shows through it.
    uint ShowForeign(const QDBusConnection& other) const {
        QDBusMessage call = QDBusMessage::createMethodCall(
            bus.baseService(), QStringLiteral("/org/freedesktop/Notifications"), Service, Notify);
        call << QStringLiteral("other") << uint(0) << QString() << QStringLiteral("its own")
             << QString() << QStringList() << QVariantMap() << -1;
        const QDBusMessage answer = other.call(call, QDBus::Block, WaitMs);
        return answer.arguments().isEmpty() ? 0 : answer.arguments().constFirst().toUInt();
    }
    void Emit(uint id, const QString& key) const {
        QDBusMessage signal =
            QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"), Service,
                                       QStringLiteral("ActionInvoked"));
        signal << id << key;
        bus.send(signal);
    }
    // Answered only once every call the client sent before it was served.
    QList<uint> ClosedAfter(const QDBusConnection& client) const {
        client.call(QDBusMessage::createMethodCall(bus.baseService(),
                                                   QStringLiteral("/org/freedesktop/Notifications"),
                                                   Service, Capabilities),
                    QDBus::Block, WaitMs);
        return server.Closed();
    }

    QString connection;
    QThread thread;
    NumberingServer server;
    QDBusConnection bus;
    bool serving = false;
};

enum class Between { Nothing, ServerRestarted };
// Hears the signals the client hears, so that a test knows when one has come.
class ActionListener : public QObject {
    Q_OBJECT

public:
    explicit ActionListener(QDBusConnection bus) {
        bus.connect(Service, QStringLiteral("/org/freedesktop/Notifications"), Service,
                    QStringLiteral("ActionInvoked"), this, SLOT(Heard(uint, QString)));
    }

signals:
    void heard(const QString& key);

private slots:
    void Heard(uint, const QString& key) { emit heard(key); }
};
} // namespace

Q_DECLARE_METATYPE(Between)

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

    // A number means a notification only to the server that gave it: one that restarted numbers
    // its own from 1 again, and another program's of that number stays up. A ring record of the
    // earlier version names no server: its number is left alone too.
    void numberClosesOnlyOnItsServer_data() {
        QTest::addColumn<Between>("between");
        QTest::addColumn<bool>("serverKnown");
        QTest::addColumn<int>("closes"); // of number 1, on the server that serves at the end
        QTest::newRow("the same server") << Between::Nothing << true << 2;
        QTest::newRow("the server restarted") << Between::ServerRestarted << true << 0;
        // Only the reminder's own close, which knows its server.
        QTest::newRow("no server kept") << Between::Nothing << false << 1;
    }

    void numberClosesOnlyOnItsServer() {
        QFETCH(Between, between);
        QFETCH(bool, serverKnown);
        QFETCH(int, closes);
        const PrivateBus bus;
        if (bus.Address().isEmpty())
            QSKIP("dbus-daemon cannot run here; it makes the test's own bus");
        const QDBusConnection client =
            QDBusConnection::connectToBus(bus.Address(), QStringLiteral("client"));
        const QDBusConnection other =
            QDBusConnection::connectToBus(bus.Address(), QStringLiteral("other"));
        auto first = std::make_unique<NumberingServing>(bus.Address(), QStringLiteral("first"));
        QVERIFY(first->serving);
        FreedesktopNotification reminder(client);
        QSignalSpy shown(&reminder, &FreedesktopNotification::shown);
        reminder.Show(Summary, QStringLiteral("отчёт"), {});
        QVERIFY(shown.wait(WaitMs));
        const ShownNotification kept{
            shown[0][0].toUInt(), serverKnown ? NotificationServer::Identity(client) : QString()};
        QCOMPARE(kept.id, 1u);
        std::unique_ptr<NumberingServing> second;
        if (between == Between::ServerRestarted) {
            first.reset();
            second = std::make_unique<NumberingServing>(bus.Address(), QStringLiteral("second"));
            QVERIFY(second->serving);
            QCOMPARE(second->ShowForeign(other), kept.id);
            QVERIFY(NotificationServer::Identity(client) != kept.server);
        }
        NumberingServing& now = second ? *second : *first;

        {
            LeftNotifications left(client); // as the next process takes down what a killed one left
            left.Withdraw(kept);
        }
        reminder.Close(); // the reminder's own close as well
        QCOMPARE(now.ClosedAfter(client), QList<uint>(closes, 1u));
        second.reset();
        first.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        QDBusConnection::disconnectFromBus(QStringLiteral("other"));
    }

    // An action on another program's notification of the same number, from the server that took
    // over after a restart, is not this reminder's: it neither snoozes nor dismisses it.
    void actionsCountOnlyFromItsServer_data() {
        QTest::addColumn<Between>("between");
        QTest::addColumn<bool>("heeded");
        QTest::newRow("the same server") << Between::Nothing << true;
        QTest::newRow("the server restarted") << Between::ServerRestarted << false;
    }

    void actionsCountOnlyFromItsServer() {
        QFETCH(Between, between);
        QFETCH(bool, heeded);
        const PrivateBus bus;
        if (bus.Address().isEmpty())
            QSKIP("dbus-daemon cannot run here; it makes the test's own bus");
        const QDBusConnection client =
            QDBusConnection::connectToBus(bus.Address(), QStringLiteral("client"));
        auto serving = std::make_unique<NumberingServing>(bus.Address(), QStringLiteral("first"));
        QVERIFY(serving->serving);
        {
            FreedesktopNotification reminder(client);
            QSignalSpy shown(&reminder, &FreedesktopNotification::shown);
            QSignalSpy invoked(&reminder, &FreedesktopNotification::actionInvoked);
            reminder.Show(Summary, QStringLiteral("отчёт"), {{QStringLiteral("dismiss"), "OK"}});
            QVERIFY(shown.wait(WaitMs));
            if (between == Between::ServerRestarted) {
                serving.reset();
                serving =
                    std::make_unique<NumberingServing>(bus.Address(), QStringLiteral("second"));
                QVERIFY(serving->serving);
            }
            const ActionListener listener(client);
            QSignalSpy heard(&listener, &ActionListener::heard);
            serving->Emit(shown[0][0].toUInt(), QStringLiteral("dismiss"));
            QVERIFY(heard.wait(WaitMs));
            // Its every delivery is posted once the client's bus thread has answered a later call.
            serving->ClosedAfter(client);
            QCoreApplication::sendPostedEvents();
            if (heeded)
                QTRY_COMPARE_WITH_TIMEOUT(invoked.size(), qsizetype(1), WaitMs);
            else
                QCOMPARE(invoked.size(), qsizetype(0));
            reminder.Leave();
        }
        serving.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    }
};

QTEST_MAIN(NotificationTest)
#include "NotificationTest.moc"
