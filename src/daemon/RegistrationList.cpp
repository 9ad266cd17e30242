// SPDX-License-Identifier: GPL-3.0-or-later
#include "RegistrationList.h"

#include "Log.h"
#include "TerminalText.h"
#include "WakeTimer.h"
#include "registrations/DaemonLock.h"
#include "registrations/RegistrationCodec.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <tuple>

namespace {
bool Earlier(const Registration& a, const Registration& b) {
    return std::make_tuple(a.trigger.start.NaiveSeconds(), a.handle) <
           std::make_tuple(b.trigger.start.NaiveSeconds(), b.handle);
}

std::string State(const Registration& registration) {
    if (!registration.started)
        return TerminalText::Get(Phrase::Waiting);
    const std::time_t at = std::time_t(registration.started->at);
    std::tm local{};
    char text[32] = "?";
    if (localtime_r(&at, &local))
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    const int starts = registration.started->starts;
    char state[256];
    std::snprintf(state, sizeof state,
                  TerminalText::Get(starts == 1 ? Phrase::StartedOnce : Phrase::StartedTimes), text,
                  starts);
    return state;
}

std::vector<Registration> ReadAll(const RegistrationStore& store,
                                  const std::vector<std::string>& names) {
    std::vector<Registration> found;
    for (const std::string& name : names) {
        const std::uint32_t handle = RegistrationCodec::ParseHandleName(name);
        if (handle == 0) {
            std::fprintf(stderr, TerminalText::Get(Phrase::NotAHandle), store.Folder().c_str(),
                         name.c_str());
            continue;
        }
        const Result<std::optional<Registration>> read = store.Read(handle);
        if (!read.Ok())
            std::fprintf(stderr, "%s\n", read.Message().c_str());
        else if (read.Value())
            found.push_back(*read.Value());
    }
    std::sort(found.begin(), found.end(), Earlier);
    return found;
}
} // namespace

int RegistrationList::Print(const RegistrationStore& store) {
    const Result<std::vector<std::string>> names = store.Names();
    if (!names.Ok()) {
        std::fprintf(stderr, "tindrel-scheduler: %s\n", names.Message().c_str());
        return 1;
    }
    const pid_t daemon = DaemonLock::Holder(store.Folder());
    std::printf(TerminalText::Get(Phrase::Store), store.Folder().c_str());
    if (daemon > 0)
        std::printf(TerminalText::Get(Phrase::DaemonRunningPid), int(daemon));
    else
        std::fputs(TerminalText::Get(daemon < 0 ? Phrase::DaemonRunning : Phrase::DaemonNotRunning),
                   stdout);
    const std::string note = DaemonLock::Note(store.Folder());
    if (daemon != 0 && !note.empty())
        std::printf("%s\n", note.c_str());
    else if (daemon == 0)
        std::printf(TerminalText::Get(Phrase::WakesOnceItRuns),
                    WakeTimer::Create().Answer(MessageLocale::FromEnvironment()).c_str());
    const std::vector<Registration> registrations = ReadAll(store, names.Value());
    if (registrations.empty()) {
        std::fputs(TerminalText::Get(Phrase::NoRegistrations), stdout);
        return 0;
    }
    std::fputs(TerminalText::Get(Phrase::ListHeader), stdout);
    for (const Registration& registration : registrations)
        std::printf("%10u  %s  %s  %s  %s\n", registration.handle,
                    registration.trigger.start.ToText().c_str(),
                    Log::Quoted(registration.trigger.application).c_str(),
                    Log::Quoted(registration.trigger.arguments).c_str(),
                    State(registration).c_str());
    return 0;
}
