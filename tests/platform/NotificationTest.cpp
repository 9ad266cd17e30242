// SPDX-License-Identifier: GPL-3.0-or-later
#include "NotificationCalls.h"
#include "platform/FreedesktopNotification.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QSignalSpy>
#include <QTest>

namespace {
constexpr int WaitMs = 10000;
const QString Summary = QStringLiteral("Планёрка");
const QString Notify = QStringLiteral("Notify");
const QString Capabilities = QStringLiteral("GetCapabilities");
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
};

QTEST_MAIN(NotificationTest)
#include "NotificationTest.moc"
