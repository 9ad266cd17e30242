// SPDX-License-Identifier: GPL-3.0-or-later
#include "MessageLanguage.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {
bool IsSet(const char* value) {
    return value != nullptr && *value != '\0';
}

// The language part of a locale name, language[_territory][.codeset][@modifier]; "ru" alone
// too, since strchr finds the terminating null.
bool IsRussian(const char* name) {
    return std::strncmp(name, "ru", 2) == 0 && std::strchr("_.@", name[2]) != nullptr;
}
} // namespace

MessageLanguage MessageLocale::FromEnvironment() {
    return Of(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

MessageLanguage MessageLocale::Of(const char* lcAll, const char* lcMessages, const char* lang) {
    for (const char* name : {lcAll, lcMessages, lang}) {
        if (IsSet(name))
            return IsRussian(name) ? MessageLanguage::Russian : MessageLanguage::English;
    }
    return MessageLanguage::English;
}
