// SPDX-License-Identifier: GPL-3.0-or-later
#include "locale/MessageLanguage.h"

#include <QTest>

// Checks which message language MessageLocale::Of picks from the values of LC_ALL, LC_MESSAGES and
// LANG. Each row holds the three values and the expected language, and the test passes the values
// on as C strings in that order. The metatype declaration lets a QTest column carry the enum.
Q_DECLARE_METATYPE(MessageLanguage)

// The locale of messages, as setlocale(3) finds it in the three variables.
class MessageLanguageTest : public QObject {
    Q_OBJECT

private slots:
    void choosesAsPosixOrders_data() {
        QTest::addColumn<QByteArray>("lcAll");
        QTest::addColumn<QByteArray>("lcMessages");
        QTest::addColumn<QByteArray>("lang");
        QTest::addColumn<MessageLanguage>("language");
        const QByteArray unset; // null: the variable is not in the environment
        const auto ru = MessageLanguage::Russian;
        const auto en = MessageLanguage::English;
        QTest::newRow("LANG") << unset << unset << QByteArray("ru_RU.UTF-8") << ru;
        QTest::newRow("LC_MESSAGES over LANG")
            << unset << QByteArray("en_US.UTF-8") << QByteArray("ru_RU.UTF-8") << en;
        QTest::newRow("LC_ALL over both")
            << QByteArray("ru_UA.UTF-8") << QByteArray("C") << QByteArray("en_US.UTF-8") << ru;
        // QByteArray("") is empty but not null, so it reaches Of as an empty string, and the
        // choice must still fall through to LANG.
        QTest::newRow("an empty one is unset")
            << QByteArray("") << QByteArray("") << QByteArray("ru_RU.UTF-8") << ru;
        QTest::newRow("the language alone") << unset << unset << QByteArray("ru") << ru;
        QTest::newRow("with a modifier") << unset << unset << QByteArray("ru@latin") << ru;
        // "rue" begins with "ru", so comparing just two letters would wrongly give Russian.
        QTest::newRow("another language starting so")
            << unset << unset << QByteArray("rue_UA.UTF-8") << en;
        QTest::newRow("no translation of its own") << unset << unset << QByteArray("de_DE") << en;
        QTest::newRow("nothing set") << unset << unset << unset << en;
    }
    void choosesAsPosixOrders() {
        QFETCH(QByteArray, lcAll);
        QFETCH(QByteArray, lcMessages);
        QFETCH(QByteArray, lang);
        QFETCH(MessageLanguage, language);
        // Turns a null array into nullptr, as getenv reports an unset variable. constData() alone
        // would return a pointer to an empty string, and the unset rows would then repeat the
        // empty case.
        const auto value = [](const QByteArray& v) { return v.isNull() ? nullptr : v.constData(); };
        QCOMPARE(MessageLocale::Of(value(lcAll), value(lcMessages), value(lang)), language);
    }
};

QTEST_GUILESS_MAIN(MessageLanguageTest)
#include "MessageLanguageTest.moc"
