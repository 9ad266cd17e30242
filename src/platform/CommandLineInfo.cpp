// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandLineInfo.h"

namespace {
const char* const Usage = R"(Использование: tindrel [ОПИСАТЕЛЬ]

Без аргументов открывает список напоминаний, а если он уже открыт, выводит
его на передний план. С описателем регистрации (так программу запускает
tindrel-scheduler в срок напоминания) звонит это напоминание.

  -h, --help     показать эту справку и выйти
  -V, --version  показать версию и выйти
)";
} // namespace

std::string CommandLineInfo::TextFor(const std::string& word) {
    if (word == "-h" || word == "--help")
        return Usage;
    if (word == "-V" || word == "--version")
        return std::string("tindrel ") + TINDREL_VERSION + "\n";
    return {};
}
