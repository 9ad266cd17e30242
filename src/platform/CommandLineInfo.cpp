// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandLineInfo.h"

#include "locale/MessageLanguage.h"

namespace {
// Decides from the arguments alone whether to print a text and exit or to let the program start.
// AnswerFor walks the words and asks TextFor about each, then LooksLikeOption; the first match
// settles the stream and exit status. Help and error texts are Russian or English, chosen from the
// environment whenever one is needed.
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

std::string UnknownOption(const std::string& word) {
    if (MessageLocale::FromEnvironment() == MessageLanguage::Russian)
        return "tindrel: неизвестный параметр «" + word +
               "»\nИспользование: tindrel [ОПИСАТЕЛЬ]\nПодробнее: tindrel --help\n";
    return "tindrel: unknown option \"" + word +
           "\"\nUsage: tindrel [HANDLE]\nMore: tindrel --help\n";
}

bool LooksLikeOption(const std::string& word) {
    // A lone "-" is too short to count, and "-5" is excluded as a possible handle, while "-x" and
    // "--x" count.
    return word.size() > 1 && word[0] == '-' && !(word[1] >= '0' && word[1] <= '9');
}
} // namespace

std::string CommandLineInfo::TextFor(const std::string& word) {
    if (word == "-h" || word == "--help")
        return Usage();
    if (word == "-V" || word == "--version")
        return std::string("tindrel ") + TINDREL_VERSION + "\n";
    // Empty means the word is not a question, which AnswerFor relies on to go on checking.
    return {};
}

std::optional<CommandLineInfo::Answer> CommandLineInfo::AnswerFor(int argc,
                                                                  const char* const argv[]) {
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        // Known words must be tested first, because "--help" also looks like an option and would
        // be reported as unknown. Words matching neither test are passed over, so "12 --help"
        // still prints the help.
        if (std::string text = TextFor(word); !text.empty())
            return Answer{text, false, 0};
        if (LooksLikeOption(word))
            return Answer{UnknownOption(word), true, 2};
    }
    return std::nullopt;
}
