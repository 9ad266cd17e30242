// SPDX-License-Identifier: GPL-3.0-or-later
// The least a process already running does to ring: its dialog built and its native window
// made, hidden; a libpulse playback stream with a short buffer connected corked and filled with
// a tone. It writes "ready" on standard output once both are prepared; a line on standard input
// names the due second (seconds since the epoch), which it waits for on an absolute wall-clock
// timer, as a prepared reminder does, then uncorks the stream and shows the dialog; the end of
// standard input ends it. Ends with 1 when the sound server refuses any step.
#include "CorkedStream.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QSocketNotifier>
#include <QVBoxLayout>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace {
// Blocks until the wall clock reaches the second; a clock set cancels the timer, which is armed
// again for the same second.
void WaitUntil(std::time_t due) {
    const int timer = timerfd_create(CLOCK_REALTIME, TFD_CLOEXEC);
    itimerspec when{};
    when.it_value.tv_sec = due;
    while (timer >= 0 && std::time(nullptr) < due &&
           timerfd_settime(timer, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &when, nullptr) ==
               0) {
        pollfd fd{timer, POLLIN, 0};
        if (::poll(&fd, 1, -1) < 0 && errno != EINTR)
            break;
        std::uint64_t expirations = 0;
        if (::read(timer, &expirations, sizeof expirations) == sizeof expirations)
            break;
    }
    if (timer >= 0)
        ::close(timer);
}
} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("bench warm dialog"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("Напоминание")));
    layout->addWidget(new QPushButton(QStringLiteral("OK")));
    dialog.ensurePolished();
    dialog.adjustSize();
    dialog.winId();
    CorkedStream sound;
    if (!sound.Prepare())
        return 1;
    QSocketNotifier told(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&told, &QSocketNotifier::activated, [&] {
        char line[32] = {};
        if (::read(STDIN_FILENO, line, sizeof line - 1) <= 0) {
            application.quit();
            return;
        }
        WaitUntil(std::time_t(std::atoll(line)));
        sound.Uncork();
        dialog.show();
    });
    std::printf("ready\n");
    std::fflush(stdout);
    return application.exec();
}
