// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SysfsNotificationLed.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

// A tree shaped like /sys/class/leds: one folder per LED with its trigger file.
class SysfsNotificationLedTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    // Not created here: AddLed makes it on the way, and a test without LEDs has to make it itself.
    QString Root() const { return dir.filePath(QStringLiteral("leds")); }
    QString Led(const QString& name) const { return Root() + '/' + name; }

    // A trigger file starts as "none" and other files as "100", so a later read tells whether the
    // code wrote to them. A QVERIFY that fails here records the failure but leaves only this
    // helper, not the calling test.
    void AddLed(const QString& name, const QStringList& files = {QStringLiteral("trigger")}) {
        QVERIFY(QDir().mkpath(Led(name)));
        for (const QString& file : files) {
            QFile out(Led(name) + '/' + file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(file == QLatin1String("trigger") ? "none\n" : "100\n");
        }
    }

    // A file that can't be opened reads as an empty string, which differs from "none", so a
    // missing trigger can't pass for an idle one.
    QString Read(const QString& path) const {
        QFile in(path);
        return in.open(QIODevice::ReadOnly) ? QString::fromUtf8(in.readAll()).trimmed() : QString();
    }

    QString Trigger(const QString& name) const { return Read(Led(name) + "/trigger"); }

private slots:
    void init() { QVERIFY(dir.isValid()); }

    void countsOnlyLedsWithAWritableTrigger() {
        AddLed(QStringLiteral("phone:green"));
        AddLed(QStringLiteral("input3::capslock"));
        AddLed(QStringLiteral("no-trigger"), {QStringLiteral("brightness")});
        // The name exists but is a folder, so a check for existence alone would count it wrongly.
        QVERIFY(QDir().mkpath(Led(QStringLiteral("trigger-is-a-folder/trigger"))));
        // The class folder lists its LEDs as links to their devices.
        AddLed(QStringLiteral("../devices/vibrator"));
        // The device folder was made outside the root, through "..", so it is found only by
        // following this link.
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("devices/vibrator")),
                            Led(QStringLiteral("vibrator"))));

        SysfsNotificationLed leds(Root());
        // Counted are input3::capslock, phone:green and vibrator, in name order, which makes the
        // linked one index 2.
        QCOMPARE(leds.GetLedCount(), 3);
        leds.SetLed(2, NotificationLed::Blink);
        QCOMPARE(Trigger(QStringLiteral("vibrator")), QStringLiteral("timer"));
    }

    void modesSelectTriggersInNameOrder() {
        // Made before a-first on purpose: index 1 must still mean b-second, so the order comes
        // from the names and not from creation.
        AddLed(QStringLiteral("b-second"), {QStringLiteral("trigger"), QStringLiteral("delay_on"),
                                            QStringLiteral("delay_off")});
        AddLed(QStringLiteral("a-first"));
        SysfsNotificationLed leds(Root());
        QCOMPARE(leds.GetLedCount(), 2);

        leds.SetLed(1, NotificationLed::Blink);
        QCOMPARE(Trigger(QStringLiteral("b-second")), QStringLiteral("timer"));
        // The delay files held 100 before, so 500 shows that blinking writes both times, in
        // milliseconds, beside choosing the timer trigger.
        QCOMPARE(Read(Led(QStringLiteral("b-second")) + "/delay_on"), QStringLiteral("500"));
        QCOMPARE(Read(Led(QStringLiteral("b-second")) + "/delay_off"), QStringLiteral("500"));
        QCOMPARE(Trigger(QStringLiteral("a-first")), QStringLiteral("none"));

        // This LED has no delay files; on and off need only the trigger.
        leds.SetLed(0, NotificationLed::On);
        QCOMPARE(Trigger(QStringLiteral("a-first")), QStringLiteral("default-on"));
        leds.SetLed(0, NotificationLed::Off);
        leds.SetLed(1, NotificationLed::Off);
        QCOMPARE(Trigger(QStringLiteral("a-first")), QStringLiteral("none"));
        QCOMPARE(Trigger(QStringLiteral("b-second")), QStringLiteral("none"));
    }

    void ledsThatAreNotThereAreLeftAlone() {
        AddLed(QStringLiteral("only"));
        SysfsNotificationLed leds(Root());
        // With one LED the only valid index is 0, so this is the first one past the end, and the
        // next is below the start.
        leds.SetLed(1, NotificationLed::Blink);
        leds.SetLed(-1, NotificationLed::Blink);
        QCOMPARE(Trigger(QStringLiteral("only")), QStringLiteral("none"));
        // Besides the untouched trigger, no new entry may have appeared from a write to a made-up
        // name.
        QCOMPARE(QDir(Root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("only")});
    }

    void noLedsGiveCountZero() {
        QVERIFY(QDir().mkpath(Root()));
        SysfsNotificationLed empty(Root());
        QCOMPARE(empty.GetLedCount(), 0);
        // A class folder that doesn't exist counts like an empty one, and setting an LED there
        // must do nothing.
        SysfsNotificationLed missing(dir.filePath(QStringLiteral("no-such-class")));
        QCOMPARE(missing.GetLedCount(), 0);
        missing.SetLed(0, NotificationLed::Blink);
    }

    void readOnlyTriggerIsNotCounted() {
        // File permissions don't hold root back, so the trigger would count as writable and the
        // test would fail for no reason.
        if (geteuid() == 0)
            QSKIP("root may write every file, so a read-only trigger cannot be made here");
        AddLed(QStringLiteral("system-led"));
        QFile::setPermissions(Led(QStringLiteral("system-led")) + "/trigger",
                              QFileDevice::ReadOwner | QFileDevice::ReadGroup |
                                  QFileDevice::ReadOther);
        SysfsNotificationLed leds(Root());
        QCOMPARE(leds.GetLedCount(), 0);
    }

    // Runs after each test, failed ones too, so the counts start from an empty tree. Removing the
    // tree takes the temporary folder with it, so it is made again at the same path for the next
    // test.
    void cleanup() {
        QDir(dir.path()).removeRecursively();
        QVERIFY(QDir().mkpath(dir.path()));
    }
};

QTEST_GUILESS_MAIN(SysfsNotificationLedTest)
#include "SysfsNotificationLedTest.moc"
