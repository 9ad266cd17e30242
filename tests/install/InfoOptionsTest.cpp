// SPDX-License-Identifier: GPL-3.0-or-later
#include "Run.h"
#include "TestHome.h"

#include <QDirIterator>
#include <QTest>

// Asking the program or the scheduler about itself answers, in the locale's language, and ends:
// nothing started, no file made, in a home where a plain start would write its data, its login
// entry and the scheduler's store. So does an option the program does not know, and a start
// without a display ends with one line, never an abort.
class InfoOptionsTest : public QObject {
    Q_OBJECT

    static QStringList Everything(const TestHome& home) {
        // A snapshot holds paths only, so comparing two of them shows entries made or removed, not
        // a changed content.
        QStringList found;
        // Hidden takes in dot folders such as .config, and System takes in sockets and pipes,
        // which a started scheduler or window could leave behind.
        QDirIterator it(home.Path(QString()),
                        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
        // The iterator promises no order, and the lists are compared element by element.
        found.sort();
        return found;
    }

    // Without a display: an answer that needed one would fail.
    static QProcessEnvironment NoDisplay(const TestHome& home) {
        QProcessEnvironment environment = home.Environment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // A platform named here, such as offscreen, would let Qt start without any display and
        // hide the need for one.
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        return environment;
    }

private slots:
    void answersAndTouchesNothing_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("answer");
        // The line break belongs to the expected text, because the version rows compare the whole
        // output and not a part of it.
        const QString version = QStringLiteral("tindrel " TINDREL_VERSION "\n");
        const QString tindrel = QStringLiteral("tindrel");
        const QString scheduler = QStringLiteral("tindrel-scheduler");
        const QString ru = QStringLiteral("ru_RU.UTF-8");
        const QString en = QStringLiteral("en_US.UTF-8");
        QTest::newRow("--help, Russian")
            << tindrel << "--help" << ru << "Использование: tindrel [ОПИСАТЕЛЬ]";
        QTest::newRow("-h, Russian") << tindrel << "-h" << ru << "-V, --version  показать версию";
        QTest::newRow("--help, English") << tindrel << "--help" << en << "Usage: tindrel [HANDLE]";
        // There is no German text to expect: a language other than Russian is answered in English.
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
        // Nothing starts a scheduler in the fresh home, so the list must report none running. The
        // expected text spans two lines, which fixes their order and that nothing stands between
        // them.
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
        // No display at all: an answer that needed one would fail.
        QProcessEnvironment environment = NoDisplay(home);
        // The locale of messages as POSIX orders it: LC_ALL, then LC_MESSAGES, then LANG.
        environment.insert(QStringLiteral("LC_ALL"), QString());
        // An empty LC_ALL counts as unset, so this variable decides. LANG says C in each row: a
        // program that read LANG alone would answer the Russian and the English rows alike, and
        // one of the two would fail.
        environment.insert(QStringLiteral("LC_MESSAGES"), locale);
        environment.insert(QStringLiteral("LANG"), QStringLiteral("C"));
        // Taken after both installs, so that the programs themselves are in both snapshots.
        const QStringList before = Everything(home);

        const Ran ran = Run(program == QLatin1String("tindrel") ? tindrel : scheduler, {word},
                            environment, 30000);

        QCOMPARE(ran.code, 0);
        QVERIFY2(ran.output.contains(answer.toUtf8()), ran.output.constData());
        // The version is the entire answer, so here nothing may stand before or after it; for help
        // and list a contained piece is enough. The prefix --v matches --version and none of the
        // other words in the table.
        if (word.startsWith(QLatin1String("--v")) || word == QLatin1String("-V"))
            QCOMPARE(QString::fromUtf8(ran.output), answer);
        QCOMPARE(Everything(home), before);
    }

    // Under a display, where a start would open the window: an unknown option must not.
    void anUnknownOptionGivesTheUsage_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("--bogus") << QStringList{"--bogus"};
        QTest::newRow("-x") << QStringList{"-x"};
        // The first argument alone would be a valid form, so this row shows that the later ones
        // are looked at too.
        QTest::newRow("after a handle") << QStringList{"17", "--bogus"};
    }
    void anUnknownOptionGivesTheUsage() {
        QFETCH(QStringList, arguments);
        // Without a display the start would end for that reason, and the test would not show that
        // the option stopped it.
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs the session's display (scripts/session.sh)");
        TestHome home;
        const QString tindrel = home.Install(QStringLiteral("tindrel"));
        home.Install(QStringLiteral("tindrel-scheduler"));
        QProcessEnvironment environment = home.Environment();
        environment.insert(QStringLiteral("DISPLAY"), qEnvironmentVariable("DISPLAY"));
        // The scheduler is installed beside the program, so a start that went too far would find
        // it and leave traces that this snapshot lacks.
        const QStringList before = Everything(home);

        // The two streams are needed apart: the complaint belongs on standard error, and standard
        // output must stay empty.
        const Ran ran = RunApart(tindrel, arguments, environment, 30000);

        // A wrong option ends with 2, a missing display with 1, so a caller can tell them apart.
        QCOMPARE(ran.code, 2);
        QCOMPARE(ran.output, QByteArray());
        const QString errors = QString::fromUtf8(ran.errors);
        // The message must come first and name the option at fault: for the arguments 17 and
        // --bogus it quotes --bogus, not 17.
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
        // The expected text stops after the display's name, so whatever follows inside the
        // parenthesis is left open.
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
        // An empty column leaves the variable out altogether instead of setting it to an empty
        // string.
        if (!display.isEmpty())
            environment.insert(QStringLiteral("DISPLAY"), display);
        const QStringList before = Everything(home);

        const Ran ran = RunApart(tindrel, {}, environment, 30000);

        QCOMPARE(ran.code, 1); // not the abort's 134
        QCOMPARE(ran.output, QByteArray());
        // Exactly one line break: a message without one counts 0 and a second line makes 2, and
        // both fail.
        QCOMPARE(ran.errors.count('\n'), 1);
        QVERIFY2(QString::fromUtf8(ran.errors).contains(says), ran.errors.constData());
        QCOMPARE(Everything(home), before);
    }
};

// The test itself runs without a GUI application, so the rows without a display work on a machine
// that has none.
QTEST_GUILESS_MAIN(InfoOptionsTest)
#include "InfoOptionsTest.moc"
