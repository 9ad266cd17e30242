// SPDX-License-Identifier: GPL-3.0-or-later
#include "Run.h"
#include "TestHome.h"

#include <QDirIterator>
#include <QTest>

// Asking the program about itself answers and ends: nothing started, no file made, in a home
// where a plain start would write its data, its login entry and the scheduler's store.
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
        QProcessEnvironment environment = home.Environment();
        // No display at all: an answer that needed one would fail.
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        const QStringList before = Everything(home);

        const Ran ran = Run(tindrel, {word}, environment, 30000);

        QCOMPARE(ran.code, 0);
        QVERIFY2(ran.output.contains(answer.toUtf8()), ran.output.constData());
        if (word.startsWith(QLatin1String("--v")) || word == QLatin1String("-V"))
            QCOMPARE(QString::fromUtf8(ran.output), answer);
        QCOMPARE(Everything(home), before);
    }
};

QTEST_GUILESS_MAIN(InfoOptionsTest)
#include "InfoOptionsTest.moc"
