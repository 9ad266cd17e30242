#include "app/CAlarmApp.h"
#include "model/SystemClock.h"
#include "platform/InstanceChannel.h"
#include "platform/SchedulerDaemon.h"
#include "platform/SchedulerNotificationService.h"
#include "ui/CMainFrame.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tindrel"));

    const QString executable = QCoreApplication::applicationFilePath();
    SchedulerNotificationService notifications;
    InstanceChannel channel;
    CAlarmApp app(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString(), executable,
                  {notifications, SystemClock::Instance(), channel,
                   [](CAlarmApp& owner) { return std::make_unique<CMainFrame>(owner); },
                   [executable] { SchedulerDaemon::EnsureRunning(executable); }});
    if (!app.PrepareStart())
        return 0;
    app.OpenMainWindow();
    return app.ShutDown(QApplication::exec());
}
