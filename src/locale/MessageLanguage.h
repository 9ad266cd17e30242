// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The language of what the programs print on a terminal, from the locale of messages that
// setlocale(3) would take: the first of LC_ALL, LC_MESSAGES and LANG that is set and not empty.
// Russian for a Russian locale ("ru", "ru_RU.UTF-8", "ru_UA@..."), English for any other.
// Standard library only: the daemon uses it.
enum class MessageLanguage { English, Russian };

class MessageLocale {
public:
    static MessageLanguage FromEnvironment();
    // The same choice from the three variables' values, each null when unset.
    static MessageLanguage Of(const char* lcAll, const char* lcMessages, const char* lang);
};
