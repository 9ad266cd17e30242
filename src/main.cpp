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
#include "platform/LoginAutostart.h"
#include "platform/MissedRingStarter.h"
#include "platform/StoreNotificationService.h"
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
    StoreNotificationService notifications;
    InstanceChannel channel;
    DaemonKeeper daemon(executable);
    MissedRingStarter missed(notifications, executable);
    // A start in the session tells the scheduler where the display is, for the rings it makes.
    if (argc <= 1)
        notifications.HandOverSession();
    // TINDREL_LED_ROOT: another LED class folder than the kernel's, for a test's fixture tree.
    SystemDevices devices(
        SoundFolder::DefaultFile(),
        qEnvironmentVariable("TINDREL_LED_ROOT", QStringLiteral("/sys/class/leds")));
    // A reminder's first frame waits for the font database, which is filled meanwhile on a thread
    // of its own while the alarm is taken and saved. Started once the environment is settled.
    std::future<QStringList> fonts;
    if (argc > 1)
        fonts = std::async(std::launch::async, [] { return QFontDatabase::families(); });
    CAlarmApp app(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString(), executable,
                  {notifications, SystemClock::Instance(), channel, devices, daemon,
                   [](CAlarmApp& owner) { return std::make_unique<CMainFrame>(owner); },
                   [&devices](CAlarmApp& owner) {
                       return std::make_unique<RingingReminder>(owner.CurrentSettings(), devices);
                   },
                   [] { CAboutDlg().exec(); },
                   [&notifications] { return notifications.ClaimLaunch(); },
                   [&notifications] { return notifications.FinishClaimedRing(); },
                   [&missed] { missed.StartAll(); }});
    if (!app.PrepareStart())
        return 0;
    LoginAutostart::Report(LoginAutostart::Ensure(executable, LoginAutostart::Places::Current()));
    if (!app.OpenMainWindow())
        return 0;
    return app.ShutDown(QApplication::exec());
}
