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

bool LooksLikeOption(const std::string& word) {
    return word.size() > 1 && word[0] == '-' && !(word[1] >= '0' && word[1] <= '9');
}
} // namespace

std::string CommandLineInfo::TextFor(const std::string& word) {
    if (word == "-h" || word == "--help")
        return Usage;
    if (word == "-V" || word == "--version")
        return std::string("tindrel ") + TINDREL_VERSION + "\n";
    return {};
}

std::optional<CommandLineInfo::Answer> CommandLineInfo::AnswerFor(int argc,
                                                                  const char* const argv[]) {
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (std::string text = TextFor(word); !text.empty())
            return Answer{text, false, 0};
        if (LooksLikeOption(word))
            return Answer{"tindrel: неизвестный параметр «" + word +
                              "»\nИспользование: tindrel [ОПИСАТЕЛЬ]\nПодробнее: tindrel --help\n",
                          true, 2};
    }
    return std::nullopt;
}
