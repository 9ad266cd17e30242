// SPDX-License-Identifier: GPL-3.0-or-later
#include "SaveWatch.h"

#include "EpochClock.h"

#include <QFile>
#include <QFileInfo>
#include <sys/inotify.h>
#include <unistd.h>

// Watches the folder of the alarm file through a non-blocking inotify descriptor and records when,
// after Arm, an event naming the file first finds state="0" in it. Watching the folder keeps the
// watch valid when a rename replaces the file. If setup fails, fd stays -1.
SaveWatch::SaveWatch(const QString& alarmsPath) : alarmsPath(alarmsPath) {
    fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    const QByteArray folder = QFile::encodeName(QFileInfo(alarmsPath).absolutePath());
    if (fd >= 0 && inotify_add_watch(fd, folder.constData(), IN_MOVED_TO | IN_CLOSE_WRITE) < 0) {
        ::close(fd);
        fd = -1;
    }
}

SaveWatch::~SaveWatch() {
    if (fd >= 0)
        ::close(fd);
}

void SaveWatch::Arm() {
    seen.reset();
}

void SaveWatch::OnReadable() {
    alignas(inotify_event) char buffer[4096];
    const QByteArray name = QFile::encodeName(QFileInfo(alarmsPath).fileName());
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) {
        const qint64 now = EpochUs();
        for (char* at = buffer; at < buffer + got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            at += sizeof(inotify_event) + event->len;
            // Events after the first match are still read, which empties the queue, but no longer
            // open the file.
            if (seen || event->len == 0 || name != event->name)
                continue;
            QFile file(alarmsPath);
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains("state=\"0\""))
                seen = now;
        }
    }
}
