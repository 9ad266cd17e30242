// SPDX-License-Identifier: GPL-3.0-or-later
#include "Run.h"

#include <QStandardPaths>
#include <QTest>

// The manual pages as the build compressed them for the install, read by man(1) as a user would.
class ManPageTest : public QObject {
    Q_OBJECT

private slots:
    // Each row gives a page path below TINDREL_MAN_DIR, the line its NAME section must render to,
    // and the headings it must hold. The Russian rows expect translated headings, so Cyrillic text
    // that groff garbled would fail on them.
    void rendersWithoutWarnings_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("sections");
        const QStringList english{"SYNOPSIS", "DESCRIPTION", "OPTIONS", "SEE ALSO"};
        const QStringList russian{"ОБЗОР", "ОПИСАНИЕ", "ПАРАМЕТРЫ", "СМОТРИТЕ ТАКЖЕ"};
        QTest::newRow("tindrel") << "tindrel.1.gz"
                                 << "tindrel - alarm clock for the desktop" << english;
        QTest::newRow("tindrel-scheduler")
            << "tindrel-scheduler.1.gz"
            << "tindrel-scheduler - start Tindrel's alarms" << english;
        QTest::newRow("tindrel, Russian") << "ru/tindrel.1.gz"
                                          << "tindrel - будильник для рабочего стола" << russian;
        QTest::newRow("tindrel-scheduler, Russian")
            << "ru/tindrel-scheduler.1.gz"
            << "tindrel-scheduler - запускает напоминания Tindrel" << russian;
    }
    void rendersWithoutWarnings() {
        QFETCH(QString, page);
        QFETCH(QString, name);
        QFETCH(QStringList, sections);
        // Fails instead of skipping, so that a machine without man cannot pass unnoticed.
        if (QStandardPaths::findExecutable(QStringLiteral("man")).isEmpty())
            QFAIL("no man: scripts/deps.sh installs man-db");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The name is looked up as one unbroken string, so the width must not depend on the
        // terminal. The longest, 49 characters plus man's usual indent of 7, still fits in 80
        // columns.
        environment.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
        // LC_ALL overrides LANG and the other LC_ variables. It keeps tool messages untranslated,
        // which the search for "warning" relies on.
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        // groff's warnings come with the page: "troff: <standard input>:12: warning: ...".
        const Ran ran =
            Run(QStringLiteral("man"),
                {QStringLiteral("--warnings"), QStringLiteral("-E"), QStringLiteral("UTF-8"),
                 QStringLiteral("-l"), QStringLiteral(TINDREL_MAN_DIR "/") + page},
                environment);
        const QString text = QString::fromUtf8(ran.output);
        QVERIFY2(ran.code == 0, qPrintable(text));
        // The search covers the rendered page as well as the messages, so a page whose own prose
        // says "warning" fails too.
        QVERIFY2(!text.contains(QLatin1String("warning")) &&
                     !text.contains(QLatin1String("troff:")),
                 qPrintable(text));
        QVERIFY2(text.contains(name), qPrintable(text));
        for (const QString& section : sections)
            QVERIFY2(text.contains(section), qPrintable(section));
        // One @ is enough to fail, so an e-mail address in a page would be caught like an
        // unreplaced @NAME@.
        QVERIFY2(!text.contains(QLatin1Char('@')), "a build variable left in the page");
    }
};

QTEST_GUILESS_MAIN(ManPageTest)
#include "ManPageTest.moc"
