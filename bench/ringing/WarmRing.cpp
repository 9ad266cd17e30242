// SPDX-License-Identifier: GPL-3.0-or-later
// The least a process already running does to ring: its dialog built and its native window
// made, hidden; a libpulse playback stream with a short buffer connected corked and filled with
// a tone. It writes "ready" on standard output once both are prepared; a byte on standard input
// uncorks the stream and shows the dialog; the end of standard input ends it. Ends with 1 when
// the sound server refuses any step.
#include "CorkedStream.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QSocketNotifier>
#include <QVBoxLayout>
#include <cstdio>
#include <unistd.h>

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
        char byte = 0;
        if (::read(STDIN_FILENO, &byte, 1) != 1) {
            application.quit();
            return;
        }
        sound.Uncork();
        dialog.show();
    });
    std::printf("ready\n");
    std::fflush(stdout);
    return application.exec();
}
