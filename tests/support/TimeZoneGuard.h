// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

// Pins the process's time zone for the guard's lifetime.
class TimeZoneGuard {
public:
    explicit TimeZoneGuard(const char* zone);
    ~TimeZoneGuard();
    TimeZoneGuard(const TimeZoneGuard&) = delete;
    TimeZoneGuard& operator=(const TimeZoneGuard&) = delete;

private:
    bool hadZone;
    QByteArray previous;
};
