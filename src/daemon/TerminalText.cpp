// SPDX-License-Identifier: GPL-3.0-or-later
#include "TerminalText.h"

#include "Usage.h"

namespace {
// Turns a Phrase into the text or printf format to print, in English or Russian. Callers either
// let the environment choose the language, which is then settled once for the process, or pass the
// language themselves; both ways end in the same lookup. The help text comes from Usage,
// everything else from the table of entries below. The results are string literals, so callers may
// keep the pointers but must not free them. Since formats are picked at run time, the caller has
// to pass the arguments that the phrase calls for.
struct Entry {
    // The search key. Rows need not follow the order of the enum, but with two rows for one phrase
    // only the first would be found.
    Phrase phrase;
    // Phrases that are whole lines carry their own newline; those set into a longer line, such as
    // "waiting" or "yes", have none.
    const char* english;
    // Counts stand after a colon ("запусков: 3"), so the Russian noun need not change its ending
    // with the number.
    const char* russian;
};

// The list's header is written out per language: printf pads bytes, not letters.
const Entry Entries[] = {
    {Phrase::UnknownOption, "tindrel-scheduler: unknown option %s; see --help\n",
     "tindrel-scheduler: неизвестный параметр %s; см. --help\n"},
    {Phrase::NotAHandle, "%s/%s: ignored: its name is not a handle\n",
     "%s/%s: пропущен: его имя не описатель\n"},
    {Phrase::Store, "store: %s\n", "хранилище: %s\n"},
    {Phrase::DaemonRunningPid, "daemon: running (pid %d)\n", "демон: работает (pid %d)\n"},
    {Phrase::DaemonRunning, "daemon: running\n", "демон: работает\n"},
    {Phrase::DaemonNotRunning, "daemon: not running\n", "демон: не работает\n"},
    {Phrase::WakesOnceItRuns, "wakes the computer from sleep once it runs: %s\n",
     "будит компьютер из сна, когда запущен: %s\n"},
    {Phrase::NoRegistrations, "no registrations\n", "регистраций нет\n"},
    {Phrase::ListHeader, "    HANDLE  START                APPLICATION  ARGUMENTS  STATE\n",
     " ОПИСАТЕЛЬ  СРОК                 ПРИЛОЖЕНИЕ  АРГУМЕНТЫ  СОСТОЯНИЕ\n"},
    {Phrase::Waiting, "waiting", "ждёт"},
    {Phrase::Parked,
     "parked: not registered, its program has not given it a time yet (it ended first, or gives "
     "it now)",
     "не зарегистрировано: программа ещё не задала время (она завершилась раньше или задаёт его "
     "сейчас)"},
    {Phrase::Prepared, "waiting, prepared (pid %d rings it at its time)",
     "ждёт, подготовлена (процесс %d позвонит в срок)"},
    {Phrase::StartedOnce, "started %s (1 start), not yet claimed",
     "запущена %s (запусков: 1), ещё не принята"},
    {Phrase::StartedTimes, "started %s (%d starts), not yet claimed",
     "запущена %s (запусков: %d), ещё не принята"},
    {Phrase::Missed, "missed: ", "пропущено: "},
    {Phrase::Ringing, "ringing (taken by pid %d)", "звенит (его взял процесс %d)"},
    {Phrase::AnsweredGone, "answered (pid %d ended after the user's choice); rings no more",
     "отвечено (процесс %d завершился после выбора пользователя); больше не звенит"},
    {Phrase::Ring, "ring", "звонок"},
    {Phrase::ChoiceWaiting, "choice waiting to be saved: ", "выбор ждёт сохранения: "},
    {Phrase::Dismissed, "dismissed", "закрыто"},
    {Phrase::Snoozed, "snoozed until %s", "отложено до %s"},
    {Phrase::Yes, "yes", "да"},
    {Phrase::No, "no: %s", "нет: %s"},
    {Phrase::LacksCapability,
     "it lacks the capability CAP_WAKE_ALARM (to grant it, run as root: setcap "
     "cap_wake_alarm+ep %s)",
     "у него нет права CAP_WAKE_ALARM (чтобы дать его, выполните от имени root: setcap "
     "cap_wake_alarm+ep %s)"},
    {Phrase::NoAlarmTimer, "the kernel offers no alarm timer (%s)",
     "ядро не даёт таймера пробуждения (%s)"},
};
} // namespace

const char* TerminalText::Get(Phrase phrase) {
    // Set on the first call and kept: a later change of LC_ALL, LC_MESSAGES or LANG in this
    // process has no effect here.
    static const MessageLanguage language = MessageLocale::FromEnvironment();
    return Get(phrase, language);
}

const char* TerminalText::Get(Phrase phrase, MessageLanguage language) {
    const bool russian = language == MessageLanguage::Russian;
    // Usage has no row in Entries; without this branch a request for it would run through the
    // table and find nothing.
    if (phrase == Phrase::Usage)
        return russian ? Usage::Russian() : Usage::English();
    // A linear search is enough for a few dozen rows looked up when a line is printed.
    for (const Entry& entry : Entries) {
        if (entry.phrase == phrase)
            return russian ? entry.russian : entry.english;
    }
    // Reached only by a phrase without a row. The compiler does not report a forgotten row, so a
    // new enumerator needs its entry added by hand; the result is still a string and not null,
    // which printf and fputs can take.
    return "";
}
