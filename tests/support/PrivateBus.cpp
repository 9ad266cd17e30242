// SPDX-License-Identifier: GPL-3.0-or-later
#include "PrivateBus.h"

namespace {
constexpr int WaitMs = 5000;
}

PrivateBus::PrivateBus() {
    // With --nofork the daemon stays the process that `daemon` holds, so the destructor can end
    // it; --print-address=1 sends the address to standard output, where the first line is read
    // below.
    daemon.start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--session"), QStringLiteral("--nofork"),
                  QStringLiteral("--print-address=1"),
                  QStringLiteral("--address=unix:path=") + dir.filePath(QStringLiteral("bus"))});
    if (daemon.waitForStarted(WaitMs) && daemon.waitForReadyRead(WaitMs))
        address = QString::fromUtf8(daemon.readLine().trimmed());
}

PrivateBus::~PrivateBus() {
    daemon.terminate();
    daemon.waitForFinished(WaitMs);
}
