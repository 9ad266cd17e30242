// SPDX-License-Identifier: GPL-3.0-or-later
#include "LocaleGuard.h"

#include "platform/SystemLocale.h"

// Pins a locale when constructed and unpins it when destroyed.
LocaleGuard::LocaleGuard(const QLocale& locale) {
    SystemLocale::Pin(locale);
}

LocaleGuard::~LocaleGuard() {
    SystemLocale::Unpin();
}
