// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CAlarmApp.h"
#include "model/SoundFolder.h"
#include "model/SystemClock.h"
#include "platform/CommandLineInfo.h"
#include "platform/DaemonKeeper.h"
#include "platform/DataPaths.h"
#include "platform/DisplayGuard.h"
#include "platform/InstanceChannel.h"
#include "platform/InterfaceLanguage.h"
#include "platform/LeftNotifications.h"
#include "platform/LoginAutostart.h"
#include "platform/MissedRingStarter.h"
#include "platform/StoreRegistrations.h"
#include "platform/StoreRingRecords.h"
#include "platform/SystemDevices.h"
#include "ui/CAboutDlg.h"
#include "ui/CMainFrame.h"
#include "ui/RingingReminder.h"

#include <QApplication>
#include <QFontDatabase>
#include <cstdio>
#include <future>
#include <optional>

int main(int argc, char* argv[]) {
    if (const auto answer = CommandLineInfo::AnswerFor(argc, argv)) {
        std::FILE* out = answer->toStandardError ? stderr : stdout;
        return std::fputs(answer->text.c_str(), out) < 0 ? 1 : answer->status;
    }
    if (const std::string missing = DisplayGuard::MissingDisplay(); !missing.empty()) {
        std::fputs(missing.c_str(), stderr);
        return DisplayGuard::FailureStatus;
    }
    std::optional<DisplayGuard> displayGuard(std::in_place);
    QApplication application(argc, argv);
    displayGuard.reset();
    QApplication::setApplicationName(QStringLiteral("tindrel"));
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.tindrel.Tindrel"));
    const QString executable = QCoreApplication::applicationFilePath();
    const InterfaceLanguage language(executable, QLocale::system());
    SoundFolder::Set(DataPaths::SoundsFolder(executable));
    StoreRegistrations registrations;
    StoreRingRecords rings;
    InstanceChannel channel;
    DaemonKeeper daemon(executable);
    // What killed reminders left on screen goes with the next process that takes their rings.
    LeftNotifications left;
    MissedRingStarter missed(rings, left, executable);
    // A start in the session tells the daemon where the display is, for the rings it makes.
    if (argc <= 1)
        rings.HandOverSession();
    // TINDREL_LED_ROOT: another LED class folder than the kernel's, for a test's fixture tree.
    SystemDevices devices(
        SoundFolder::DefaultFile(),
        qEnvironmentVariable("TINDREL_LED_ROOT", QStringLiteral("/sys/class/leds")));
    // A reminder's first frame waits for the font database, which is filled meanwhile on a thread
    // of its own while the alarm is taken and saved. Started once the environment is settled.
    std::future<QStringList> fonts;
    if (argc > 1)
        fonts = std::async(std::launch::async, [] { return QFontDatabase::families(); });
    CAlarmApp app(
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString(), executable,
        {registrations, rings, SystemClock::Instance(), channel, devices, daemon, left,
         [](CAlarmApp& owner) { return std::make_unique<CMainFrame>(owner); },
         [&devices](CAlarmApp& owner, quint32 ring) {
             auto reminder = std::make_unique<RingingReminder>(owner.CurrentSettings(), devices);
             QObject::connect(reminder.get(), &RingingReminder::NotificationShown,
                              [&owner, ring](quint32 id) { owner.NotificationShown(ring, id); });
             return reminder;
         },
         [] { CAboutDlg().exec(); }, [&missed] { return missed.StartAll(); }});
    if (!app.PrepareStart())
        return 0;
    LoginAutostart::Report(LoginAutostart::Ensure(executable, LoginAutostart::Places::Current()));
    if (!app.OpenMainWindow())
        return 0;
    return app.ShutDown(QApplication::exec());
}
