// SPDX-License-Identifier: GPL-3.0-or-later
#include "Run.h"
#include "TestHome.h"

#include <QDirIterator>
#include <QTest>

// Asking the program or the scheduler about itself answers, in the locale's language, and ends:
// nothing started, no file made, in a home where a plain start would write its data, its login
// entry and the scheduler's store.
class InfoOptionsTest : public QObject {
    Q_OBJECT

    static QStringList Everything(const TestHome& home) {
        QStringList found;
        QDirIterator it(home.Path(QString()),
                        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
        found.sort();
        return found;
    }

private slots:
    void answersAndTouchesNothing_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("answer");
        const QString version = QStringLiteral("tindrel " TINDREL_VERSION "\n");
        const QString tindrel = QStringLiteral("tindrel");
        const QString scheduler = QStringLiteral("tindrel-scheduler");
        const QString ru = QStringLiteral("ru_RU.UTF-8");
        const QString en = QStringLiteral("en_US.UTF-8");
        QTest::newRow("--help, Russian")
            << tindrel << "--help" << ru << "Использование: tindrel [ОПИСАТЕЛЬ]";
        QTest::newRow("-h, Russian") << tindrel << "-h" << ru << "-V, --version  показать версию";
        QTest::newRow("--help, English") << tindrel << "--help" << en << "Usage: tindrel [HANDLE]";
        QTest::newRow("--help, German") << tindrel << "--help"
                                        << "de_DE.UTF-8"
                                        << "-V, --version  print the version";
        QTest::newRow("--version") << tindrel << "--version" << ru << version;
        QTest::newRow("-V") << tindrel << "-V" << en << version;
        QTest::newRow("scheduler --help, Russian")
            << scheduler << "--help" << ru
            << "Использование: tindrel-scheduler [--replace | --list | --help]";
        QTest::newRow("scheduler --help, English")
            << scheduler << "--help" << en
            << "Usage: tindrel-scheduler [--replace | --list | --help]";
        QTest::newRow("scheduler --list, Russian")
            << scheduler << "--list" << ru << "демон: не работает\nбудит компьютер из сна";
        QTest::newRow("scheduler --list, English")
            << scheduler << "--list" << en << "daemon: not running\nwakes the computer from sleep";
    }
    void answersAndTouchesNothing() {
        QFETCH(QString, program);
        QFETCH(QString, word);
        QFETCH(QString, locale);
        QFETCH(QString, answer);
        TestHome home;
        const QString tindrel = home.Install(QStringLiteral("tindrel"));
        const QString scheduler = home.Install(QStringLiteral("tindrel-scheduler"));
        QProcessEnvironment environment = home.Environment();
        // The locale of messages as POSIX orders it: LC_ALL, then LC_MESSAGES, then LANG.
        environment.insert(QStringLiteral("LC_ALL"), QString());
        environment.insert(QStringLiteral("LC_MESSAGES"), locale);
        environment.insert(QStringLiteral("LANG"), QStringLiteral("C"));
        // No display at all: an answer that needed one would fail.
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        const QStringList before = Everything(home);

        const Ran ran = Run(program == QLatin1String("tindrel") ? tindrel : scheduler, {word},
                            environment, 30000);

        QCOMPARE(ran.code, 0);
        QVERIFY2(ran.output.contains(answer.toUtf8()), ran.output.constData());
        if (word.startsWith(QLatin1String("--v")) || word == QLatin1String("-V"))
            QCOMPARE(QString::fromUtf8(ran.output), answer);
        QCOMPARE(Everything(home), before);
    }
};

QTEST_GUILESS_MAIN(InfoOptionsTest)
#include "InfoOptionsTest.moc"
