// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/DateTime.h"

#include <QString>

// A time trigger: start `application` with `arguments` as its one argument at `startTime`,
// a local wall-clock time.
struct NotificationTrigger {
    QString application;
    QString arguments;
    DateTime startTime;
};
