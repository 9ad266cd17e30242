// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLocale>

// Pins the locale that the program takes for the system's, for the guard's lifetime.
class LocaleGuard {
public:
    explicit LocaleGuard(const QLocale& locale);
    ~LocaleGuard();
    LocaleGuard(const LocaleGuard&) = delete;
    LocaleGuard& operator=(const LocaleGuard&) = delete;
};
