// SPDX-License-Identifier: GPL-3.0-or-later
#include "registrations/RegistrationCodec.h"

#include <QtTest>

namespace {
std::string RingText(int format, const std::string& notificationLine) {
    return "tindrel-registration " + std::to_string(format) +
           "\nhandle 42\nstart 2030-03-31 07:30:00\nshown\ntaken 4242 7\n" + notificationLine +
           "application /usr/bin/tindrel\narguments 42\n";
}
} // namespace

// The ring record's line of the desktop notification its reminder showed: the number and, from
// format 3 on, the server that gave it, since numbers start again with each server.
class NotificationLineTest : public QObject {
    Q_OBJECT

private slots:
    void lines_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("server");
        QTest::newRow("number alone, as 0.2.0 wrote it") << 2 << "notification 7\n"
                                                         << true << QString();
        QTest::newRow("number and server") << 3 << "notification 7 :1.42@0123456789abcdef\n"
                                           << true << ":1.42@0123456789abcdef";
        QTest::newRow("format 3 without its server") << 3 << "notification 7\n"
                                                     << false << QString();
        QTest::newRow("format 2 naming a server") << 2 << "notification 7 :1.42@ab\n"
                                                  << false << QString();
        QTest::newRow("server of two words") << 3 << "notification 7 :1.42 ab\n"
                                             << false << QString();
        QTest::newRow("server with a tab") << 3 << "notification 7 :1.42\tab\n"
                                           << false << QString();
        QTest::newRow("number 0") << 3 << "notification 0 :1.42@ab\n" << false << QString();
    }

    // A valid line reads back as written, in the format written; any other is named by its line.
    void lines() {
        QFETCH(int, format);
        QFETCH(QString, line);
        QFETCH(bool, valid);
        QFETCH(QString, server);
        const std::string text = RingText(format, line.toStdString());
        const Result<Registration> decoded = RegistrationCodec::Decode(text);
        QCOMPARE(decoded.Ok(), valid);
        if (!valid) {
            QVERIFY2(QString::fromStdString(decoded.Message()).startsWith("corrupt: line 6"),
                     decoded.Message().c_str());
            return;
        }
        QCOMPARE(decoded.Value().notification, 7u);
        QCOMPARE(QString::fromStdString(decoded.Value().notificationServer), server);
        QCOMPARE(RegistrationCodec::Encode(decoded.Value()), text);
    }

    // A server the line could not carry is left out, so that the record stays readable.
    void unreadableServerIsNotWritten() {
        Registration ring{42, {"/usr/bin/tindrel", "42", {2030, 3, 31, 7, 30, 0}}};
        ring.shown = true;
        ring.notification = 7;
        ring.notificationServer = ":1.42 with a space";
        const std::string text = RegistrationCodec::Encode(ring);
        QCOMPARE(text, std::string("tindrel-registration 2\nhandle 42\nstart 2030-03-31 07:30:00\n"
                                   "shown\nnotification 7\napplication /usr/bin/tindrel\n"
                                   "arguments 42\n"));
        QVERIFY(RegistrationCodec::Decode(text).Ok());
    }
};

QTEST_GUILESS_MAIN(NotificationLineTest)
#include "NotificationLineTest.moc"
