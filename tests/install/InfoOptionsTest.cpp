// SPDX-License-Identifier: GPL-3.0-or-later
#include "Run.h"
#include "TestHome.h"

#include <QDirIterator>
#include <QTest>

// Asking the program about itself answers and ends: nothing started, no file made, in a home
// where a plain start would write its data, its login entry and the scheduler's store. So does an
// option it does not know, and a start without a display ends with one line, never an abort.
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

    // Without a display: an answer that needed one would fail.
    static QProcessEnvironment NoDisplay(const TestHome& home) {
        QProcessEnvironment environment = home.Environment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        return environment;
    }

private slots:
    void answersAndTouchesNothing_data() {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("answer");
        const QString version = QStringLiteral("tindrel " TINDREL_VERSION "\n");
        QTest::newRow("--help") << "--help"
                                << "Использование: tindrel [ОПИСАТЕЛЬ]";
        QTest::newRow("-h") << "-h"
                            << "-V, --version";
        QTest::newRow("--version") << "--version" << version;
        QTest::newRow("-V") << "-V" << version;
    }
    void answersAndTouchesNothing() {
        QFETCH(QString, word);
        QFETCH(QString, answer);
        TestHome home;
        const QString tindrel = home.Install(QStringLiteral("tindrel"));
        home.Install(QStringLiteral("tindrel-scheduler"));
        const QStringList before = Everything(home);

        const Ran ran = Run(tindrel, {word}, NoDisplay(home), 30000);

        QCOMPARE(ran.code, 0);
        QVERIFY2(ran.output.contains(answer.toUtf8()), ran.output.constData());
        if (word.startsWith(QLatin1String("--v")) || word == QLatin1String("-V"))
            QCOMPARE(QString::fromUtf8(ran.output), answer);
        QCOMPARE(Everything(home), before);
    }

    // Under a display, where a start would open the window: an unknown option must not.
    void anUnknownOptionGivesTheUsage_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("--bogus") << QStringList{"--bogus"};
        QTest::newRow("-x") << QStringList{"-x"};
        QTest::newRow("after a handle") << QStringList{"17", "--bogus"};
    }
    void anUnknownOptionGivesTheUsage() {
        QFETCH(QStringList, arguments);
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs the session's display (scripts/session.sh)");
        TestHome home;
        const QString tindrel = home.Install(QStringLiteral("tindrel"));
        home.Install(QStringLiteral("tindrel-scheduler"));
        QProcessEnvironment environment = home.Environment();
        environment.insert(QStringLiteral("DISPLAY"), qEnvironmentVariable("DISPLAY"));
        const QStringList before = Everything(home);

        const Ran ran = RunApart(tindrel, arguments, environment, 30000);

        QCOMPARE(ran.code, 2);
        QCOMPARE(ran.output, QByteArray());
        const QString errors = QString::fromUtf8(ran.errors);
        QVERIFY2(errors.startsWith(
                     QStringLiteral("tindrel: неизвестный параметр «%1»\n").arg(arguments.last())),
                 ran.errors.constData());
        QVERIFY2(errors.contains(QStringLiteral("Использование: tindrel [ОПИСАТЕЛЬ]")),
                 ran.errors.constData());
        QCOMPARE(Everything(home), before);
    }

    void withoutADisplayOneLineAndAFailure_data() {
        QTest::addColumn<QString>("display"); // empty: none set
        QTest::addColumn<QString>("says");
        QTest::newRow("none set") << QString() << "нет дисплея";
        QTest::newRow("no server there") << ":987"
                                         << "не удаётся открыть дисплей (DISPLAY=:987";
    }
    void withoutADisplayOneLineAndAFailure() {
        QFETCH(QString, display);
        QFETCH(QString, says);
        TestHome home;
        const QString tindrel = home.Install(QStringLiteral("tindrel"));
        home.Install(QStringLiteral("tindrel-scheduler"));
        QProcessEnvironment environment = NoDisplay(home);
        if (!display.isEmpty())
            environment.insert(QStringLiteral("DISPLAY"), display);
        const QStringList before = Everything(home);

        const Ran ran = RunApart(tindrel, {}, environment, 30000);

        QCOMPARE(ran.code, 1); // not the abort's 134
        QCOMPARE(ran.output, QByteArray());
        QCOMPARE(ran.errors.count('\n'), 1);
        QVERIFY2(QString::fromUtf8(ran.errors).contains(says), ran.errors.constData());
        QCOMPARE(Everything(home), before);
    }
};

QTEST_GUILESS_MAIN(InfoOptionsTest)
#include "InfoOptionsTest.moc"
