// SPDX-License-Identifier: GPL-3.0-or-later
#include "SystemLocale.h"

#include <optional>

namespace {
// Keeps one optional locale for the process: while it is set Get() returns it, otherwise the
// system's locale, asked anew.
std::optional<QLocale>& Pinned() {
    static std::optional<QLocale> pinned;
    return pinned;
}
} // namespace

QLocale SystemLocale::Get() {
    return Pinned().value_or(QLocale::system());
}

void SystemLocale::Pin(const QLocale& locale) {
    Pinned() = locale;
}

void SystemLocale::Unpin() {
    Pinned().reset();
}
