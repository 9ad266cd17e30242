// SPDX-License-Identifier: GPL-3.0-or-later
#include "RegistrationCodec.h"

#include <cstdio>
#include <optional>
#include <vector>

namespace {
const char* const Magic = "tindrel-registration 1";

std::string Escape(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '\n')
            escaped += "\\n";
        else
            escaped += c;
    }
    return escaped;
}

std::optional<std::string> Unescape(const std::string& text) {
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            plain += text[i];
            continue;
        }
        if (++i == text.size() || (text[i] != '\\' && text[i] != 'n'))
            return std::nullopt;
        plain += text[i] == 'n' ? '\n' : '\\';
    }
    return plain;
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t begin = 0;
    for (std::size_t end; (end = text.find('\n', begin)) != std::string::npos; begin = end + 1)
        lines.push_back(text.substr(begin, end - begin));
    return lines;
}

// The value of "<key> <value>", or nullopt when the line holds another key.
std::optional<std::string> Field(const std::string& line, const std::string& key) {
    if (line.compare(0, key.size() + 1, key + ' ') != 0)
        return std::nullopt;
    return line.substr(key.size() + 1);
}

// "started <seconds> <count>" with a count of at least 1.
std::optional<Registration::Started> ParseStarted(const std::string& line) {
    const std::optional<std::string> value = Field(line, "started");
    long long at = 0;
    int starts = 0;
    int length = 0;
    if (!value || std::sscanf(value->c_str(), "%lld %d%n", &at, &starts, &length) != 2 ||
        std::size_t(length) != value->size() || starts < 1 ||
        *value != std::to_string(at) + " " + std::to_string(starts))
        return std::nullopt;
    return Registration::Started{at, starts};
}

Result<Registration> Fail(int line, const std::string& what) {
    return Result<Registration>::Failure("corrupt: line " + std::to_string(line) + ": " + what);
}
} // namespace

std::string RegistrationCodec::Encode(const Registration& registration) {
    const RegistrationTrigger& trigger = registration.trigger;
    std::string text = std::string(Magic) + "\nhandle " + HandleName(registration.handle) +
                       "\nstart " + trigger.start.ToText() + "\n";
    if (registration.started)
        text += "started " + std::to_string(registration.started->at) + " " +
                std::to_string(registration.started->starts) + "\n";
    return text + "application " + Escape(trigger.application) + "\narguments " +
           Escape(trigger.arguments) + "\n";
}

Result<Registration> RegistrationCodec::Decode(const std::string& text) {
    if (text.find('\0') != std::string::npos)
        return Result<Registration>::Failure("corrupt: holds a NUL byte");
    if (text.empty() || text.back() != '\n')
        return Result<Registration>::Failure("truncated: no final newline");
    std::vector<std::string> lines = SplitLines(text);
    Registration registration;
    if (lines.size() == 6) {
        registration.started = ParseStarted(lines[3]);
        if (!registration.started)
            return Fail(4, "expected \"started <seconds since the epoch> <count>\"");
        lines.erase(lines.begin() + 3);
    } else if (lines.size() != 5) {
        return Fail(1, "expected 5 or 6 lines, found " + std::to_string(lines.size()));
    }
    const int shift = registration.started ? 1 : 0;
    if (lines[0] != Magic)
        return Fail(1, "expected \"" + std::string(Magic) + "\"");
    const std::optional<std::string> handle = Field(lines[1], "handle");
    registration.handle = handle ? ParseHandleName(*handle) : 0;
    if (registration.handle == 0)
        return Fail(2, "expected \"handle <non-zero decimal number>\"");
    const std::optional<std::string> start = Field(lines[2], "start");
    const std::optional<WallTime> startTime = start ? WallTime::FromText(*start) : std::nullopt;
    if (!startTime)
        return Fail(3, "expected \"start YYYY-MM-DD HH:MM:SS\" with a real date and time");
    registration.trigger.start = *startTime;
    const std::optional<std::string> application = Field(lines[3], "application");
    const std::optional<std::string> path = application ? Unescape(*application) : std::nullopt;
    if (!path || path->empty())
        return Fail(4 + shift, "expected \"application <path>\"");
    registration.trigger.application = *path;
    const std::optional<std::string> arguments = Field(lines[4], "arguments");
    const std::optional<std::string> argumentText = arguments ? Unescape(*arguments) : std::nullopt;
    if (!argumentText)
        return Fail(5 + shift, "expected \"arguments <text>\"");
    registration.trigger.arguments = *argumentText;
    return Result<Registration>::Success(registration);
}

std::string RegistrationCodec::HandleName(std::uint32_t handle) {
    return std::to_string(handle);
}

std::uint32_t RegistrationCodec::ParseHandleName(const std::string& name) {
    if (name.empty() || name.size() > 10 || name[0] == '0')
        return 0;
    std::uint64_t value = 0;
    for (const char c : name) {
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + std::uint64_t(c - '0');
    }
    return value > 0xFFFFFFFFu ? 0 : std::uint32_t(value);
}
