// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandLineInfo.h"

#include "locale/MessageLanguage.h"

namespace {
const char* const RussianUsage = R"(Использование: tindrel [ОПИСАТЕЛЬ]

Без аргументов открывает список напоминаний, а если он уже открыт, выводит
его на передний план. С описателем регистрации (так программу запускает
tindrel-scheduler в срок напоминания) включает звонок этого напоминания.

  -h, --help     показать эту справку и выйти
  -V, --version  показать версию и выйти
)";

const char* const EnglishUsage = R"(Usage: tindrel [HANDLE]

Without an argument it opens the list of alarms, or brings it to the front
when it is open already. With a registration's handle (as tindrel-scheduler
starts the program at an alarm's time) it rings that alarm.

  -h, --help     print this help and exit
  -V, --version  print the version and exit
)";

const char* Usage() {
    return MessageLocale::FromEnvironment() == MessageLanguage::Russian ? RussianUsage
                                                                        : EnglishUsage;
}
} // namespace

std::string CommandLineInfo::TextFor(const std::string& word) {
    if (word == "-h" || word == "--help")
        return Usage();
    if (word == "-V" || word == "--version")
        return std::string("tindrel ") + TINDREL_VERSION + "\n";
    return {};
}
