// SPDX-License-Identifier: GPL-3.0-or-later
#include "StepHold.h"

#include <QByteArray>
#include <csignal>
#include <unistd.h>

void StepHold::At(const char* step) {
    static const QByteArray held = qgetenv(Variable);
    const qsizetype colon = held.indexOf(':');
    if (held.isEmpty() || held.left(colon < 0 ? held.size() : colon) != step)
        return;
    // Removing the file is what makes one process of many the one that stops.
    if (colon < 0 || ::unlink(held.mid(colon + 1).constData()) == 0)
        std::raise(SIGSTOP);
}
