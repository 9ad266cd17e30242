// SPDX-License-Identifier: GPL-3.0-or-later
#include "PendingDBusAnswer.h"

#include <QDBusPendingCallWatcher>

PendingDBusAnswer::PendingDBusAnswer() = default;

PendingDBusAnswer::~PendingDBusAnswer() = default;

void PendingDBusAnswer::Await(const QDBusPendingCall& call, Handler handler) {
    this->handler = std::move(handler);
    watcher = std::make_unique<QDBusPendingCallWatcher>(call);
    QObject::connect(watcher.get(), &QDBusPendingCallWatcher::finished, watcher.get(),
                     [this] { Answered(); });
}

// The watcher is still emitting here, so it goes later; the answer and the handler are taken
// first, since the handler may await the next call.
void PendingDBusAnswer::Answered() {
    const QDBusPendingCall answer = *watcher;
    const Handler handle = std::move(handler);
    watcher.release()->deleteLater();
    handle(answer);
}

void PendingDBusAnswer::Wait() {
    while (watcher) {
        const QDBusPendingCallWatcher* waiting = watcher.get();
        watcher->waitForFinished();
        // Qt hands the answer over from within the wait; where it would not, we do.
        if (watcher.get() == waiting)
            Answered();
    }
}
