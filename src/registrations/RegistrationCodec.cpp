// SPDX-License-Identifier: GPL-3.0-or-later
#include "RegistrationCodec.h"

#include "ChoiceCheck.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

namespace {
// Translates a registration or ring record to a text of "<key> <value>" lines and back, and
// handles to file names and back. Encoding picks the lowest format that can hold the fields set,
// then writes the lines in one fixed order. Decoding checks the text as a whole, reads the format,
// handle and start, then passes a line index through the optional states until the two last lines
// remain. Many parsers scan a value loosely, write it out again and compare, so that each value
// has one accepted spelling. No state is kept between calls.
const char* const MagicPrefix = "tindrel-registration ";
// Decode puts these words into its message and IsLaterFormat looks for them there, so both must
// use this one constant.
const char* const LaterFormat = "written in a later format";
const char* const RingSuffix = ".ring";

// Keeps a value on one line. The backslash is doubled as well, so that a backslash followed by the
// letter n in a path is not read back as a newline.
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

// The inverse of Escape; nullopt for an escape that Escape never writes.
std::optional<std::string> Unescape(const std::string& text) {
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            plain += text[i];
            continue;
        }
        // Steps onto the character after the backslash, so escapes are consumed in pairs: two
        // backslashes and an n give one backslash and an n, not a newline. A backslash at the very
        // end is refused.
        if (++i == text.size() || (text[i] != '\\' && text[i] != 'n'))
            return std::nullopt;
        plain += text[i] == 'n' ? '\n' : '\\';
    }
    return plain;
}

// Text after the last newline is dropped, so Decode checks for the final newline first.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t begin = 0;
    for (std::size_t end; (end = text.find('\n', begin)) != std::string::npos; begin = end + 1)
        lines.push_back(text.substr(begin, end - begin));
    return lines;
}

// The value of "<key> <value>", or nullopt when the line holds another key.
std::optional<std::string> Field(const std::string& line, const std::string& key) {
    // The space is part of the comparison, so "started" does not match a line beginning
    // "startedx". A key with nothing after its space gives an empty string, not nullopt, which is
    // how empty arguments are read.
    if (line.compare(0, key.size() + 1, key + ' ') != 0)
        return std::nullopt;
    return line.substr(key.size() + 1);
}

// Also the yardstick of ParseChoice, which compares a line with this text: a change here changes
// what can be read.
std::string ChoiceText(const Registration::Choice& choice) {
    std::string text = std::string(choice.snooze ? "snooze " : "dismiss ") +
                       RegistrationCodec::HandleName(choice.alarm) +
                       (choice.once ? " once" : " always");
    if (choice.snooze)
        text += " " + std::to_string(choice.snoozeIndex) + " " + choice.moment.ToText();
    return text;
}

// "started <seconds> <count>" with a count of at least 1.
std::optional<Registration::Started> ParseStarted(const std::string& line) {
    const std::optional<std::string> value = Field(line, "started");
    long long at = 0;
    int starts = 0;
    int length = 0;
    // The scan alone would let through extra spaces, plus signs and leading zeros. "1919556600 02"
    // scans as a count of 2, is written again as "1919556600 2", differs and is refused.
    if (!value || std::sscanf(value->c_str(), "%lld %d%n", &at, &starts, &length) != 2 ||
        std::size_t(length) != value->size() || starts < 1 ||
        *value != std::to_string(at) + " " + std::to_string(starts))
        return std::nullopt;
    return Registration::Started{at, starts};
}

// Lines count from 1 here, so callers holding an index add 1. Parsers with another result type
// take just the message.
Result<Registration> Fail(int line, const std::string& what) {
    return Result<Registration>::Failure("corrupt: line " + std::to_string(line) + ": " + what);
}

// "<key> <pid> <since>" with a positive pid: "taken", "prepared".
std::optional<ProcessStamp> ParseStamp(const std::string& line, const std::string& key) {
    const std::optional<std::string> value = Field(line, key);
    long long pid = 0;
    unsigned long long since = 0;
    // Writing the numbers again also refuses a negative start time, which the unsigned scan would
    // wrap to a large number. A start time of 0 is accepted, though ProcessStamp::Alive is false
    // for it.
    if (!value || std::sscanf(value->c_str(), "%lld %llu", &pid, &since) != 2 || pid <= 0 ||
        *value != std::to_string(pid) + " " + std::to_string(since))
        return std::nullopt;
    return ProcessStamp{pid, since};
}

// "choice dismiss <alarm> <once|always>" or
// "choice snooze <alarm> <once|always> <index> YYYY-MM-DD HH:MM:SS".
std::optional<Registration::Choice> ParseChoice(const std::string& line) {
    const std::optional<std::string> value = Field(line, "choice");
    // Sized for the longest words, "dismiss" and "always", with their terminating NUL; the widths
    // in the scan below must stay one less than these sizes.
    char kind[8] = {}, repeat[7] = {};
    unsigned long alarm = 0;
    int index = 0, length = 0;
    if (!value || std::sscanf(value->c_str(), "%7s %lu %6s%n", kind, &alarm, repeat, &length) != 3)
        return std::nullopt;
    Registration::Choice choice;
    choice.snooze = std::strcmp(kind, "snooze") == 0;
    // Gives 0 for an alarm of 0 or one beyond 32 bits, which the check at the end refuses.
    choice.alarm = RegistrationCodec::ParseHandleName(std::to_string(alarm));
    choice.once = std::strcmp(repeat, "once") == 0;
    if (choice.snooze) {
        int indexLength = 0;
        const std::string rest = value->substr(std::size_t(length));
        if (std::sscanf(rest.c_str(), " %d%n", &index, &indexLength) != 1 || index < 0)
            return std::nullopt;
        // For " 2 2030-03-31 07:40:00" the index scan ends at 2, and one more for the space puts
        // the moment at 3. The size test keeps the substring within the text.
        const std::optional<WallTime> moment =
            rest.size() > std::size_t(indexLength) + 1
                ? WallTime::FromText(rest.substr(std::size_t(indexLength) + 1))
                : std::nullopt;
        if (!moment)
            return std::nullopt;
        choice.snoozeIndex = index;
        choice.moment = *moment;
    }
    // Any word other than "snooze" or "once" has left its flag false, so the opposite word is
    // checked by name here. The comparison with the whole line then catches odd spacing, leading
    // zeros and trailing text.
    if ((!choice.snooze && std::strcmp(kind, "dismiss") != 0) || choice.alarm == 0 ||
        (!choice.once && std::strcmp(repeat, "always") != 0) ||
        "choice " + ChoiceText(choice) != line)
        return std::nullopt;
    return choice;
}

// Holds both values until the whole line has passed, so that a refused line sets neither in the
// registration.
struct Notification {
    std::uint32_t id = 0;
    std::string server;
};

// A server's identity: one word of printable characters.
bool IsServerName(const std::string& text) {
    // Encode and ParseNotification share this test, so a name that is written can be read back. A
    // space would be taken for a separator; bytes beyond ASCII fail whether char is signed or not.
    return !text.empty() && text.size() <= RegistrationCodec::MaxServerName &&
           std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c <= '~'; });
}

// "notification <id>" with a positive id; from format 3 on, "notification <id> <server>".
std::optional<Notification> ParseNotification(const std::string& line, int format) {
    const std::optional<std::string> value = Field(line, "notification");
    if (!value)
        return std::nullopt;
    // Without a space this is npos, and the substring below is then the whole value.
    const std::size_t space = value->find(' ');
    const std::string number = value->substr(0, space);
    Notification notification;
    if (space != std::string::npos)
        notification.server = value->substr(space + 1);
    unsigned long id = 0;
    // The server word has to be absent before format 3 and present from it on: "notification 7" is
    // valid in format 2 and refused in format 3. The upper bound comes before the narrowing to 32
    // bits, as unsigned long may be wider.
    if (std::sscanf(number.c_str(), "%lu", &id) != 1 || id == 0 || id > 0xFFFFFFFFu ||
        number != std::to_string(id) || (format < 3) != (space == std::string::npos) ||
        (format >= 3 && !IsServerName(notification.server)))
        return std::nullopt;
    notification.id = std::uint32_t(id);
    return notification;
}

// The format of the first line; 0 when it is not one.
int ParseFormat(const std::string& line) {
    const std::optional<std::string> number = Field(line, "tindrel-registration");
    // Nine digits always fit an int, so std::stoi cannot throw. A higher number such as 12 is
    // returned as it is, for Decode to report as a later format.
    if (!number || number->empty() || number->size() > 9 || (*number)[0] == '0' ||
        number->find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return std::stoi(*number);
}

// The ring record's last optional lines, "answered" and "notification <id>", from `at` on.
Result<std::size_t> ParseRingEnd(const std::vector<std::string>& lines, std::size_t at, int format,
                                 Registration& registration) {
    using Answer = Result<std::size_t>;
    if (at < lines.size() && lines[at] == "answered") {
        registration.answered = true;
        ++at;
    }
    // Field serves as a test of the key: a line with another key is left for the caller, while
    // this key with a bad value is a failure.
    if (at < lines.size() && Field(lines[at], "notification")) {
        const std::optional<Notification> shown = ParseNotification(lines[at], format);
        if (!shown)
            return Answer::Failure(Fail(int(at) + 1, format < 3
                                                         ? "expected \"notification <positive "
                                                           "number>\""
                                                         : "expected \"notification <positive "
                                                           "number> <server>\"")
                                       .Message());
        registration.notification = shown->id;
        registration.notificationServer = shown->server;
        ++at;
    }
    return Answer::Success(at);
}

// The optional lines between "start" and "application", from `at` on; answers the line after
// them, or a failure.
Result<std::size_t> ParseStates(const std::vector<std::string>& lines, std::size_t at, int format,
                                Registration& registration) {
    using Answer = Result<std::size_t>;
    // The states have one fixed order, each at most once. A line out of order is not consumed here
    // and makes Decode's line count fail.
    if (at < lines.size() && Field(lines[at], "started")) {
        registration.started = ParseStarted(lines[at]);
        if (!registration.started)
            return Answer::Failure(Fail(int(at) + 1, "expected \"started <seconds since the "
                                                     "epoch> <count>\"")
                                       .Message());
        ++at;
    }
    // Format 1 knows no state but "started"; any other state line in it stays unread and is
    // refused by Decode.
    if (format < 2 || at >= lines.size())
        return Answer::Success(at);
    // Encode writes no such line, but one that is there is read.
    if (Field(lines[at], "prepared")) {
        registration.prepared = ParseStamp(lines[at], "prepared");
        if (!registration.prepared)
            return Answer::Failure(
                Fail(int(at) + 1, "expected \"prepared <pid> <process start time>\"").Message());
        ++at;
    }
    // Checked again after each line consumed, as Decode promises just five lines: with "started"
    // and "prepared" as the fourth and fifth, the index is now 5, past the end.
    if (at >= lines.size())
        return Answer::Success(at);
    if (lines[at] == "shown") {
        registration.shown = true;
        ++at;
    }
    if (at >= lines.size())
        return Answer::Success(at);
    // A ring is either taken or missed. Encode writes at most one of the two, and a "missed" line
    // after "taken" is left unread.
    if (Field(lines[at], "taken")) {
        registration.taken = ParseStamp(lines[at], "taken");
        if (!registration.taken)
            return Answer::Failure(
                Fail(int(at) + 1, "expected \"taken <pid> <process start time>\"").Message());
        ++at;
    } else if (const std::optional<std::string> missed = Field(lines[at], "missed")) {
        registration.missed = Unescape(*missed);
        if (!registration.missed)
            return Answer::Failure(Fail(int(at) + 1, "expected \"missed <reason>\"").Message());
        ++at;
    }
    // A choice that cannot be read is refused, not the record: its ring then rings again.
    if (at < lines.size() && Field(lines[at], "choice")) {
        registration.choice = ParseChoice(lines[at]);
        if (!registration.choice)
            registration = ChoiceCheck::Refused(
                registration, "line " + std::to_string(at + 1) +
                                  ": expected \"choice dismiss|snooze <alarm> once|always "
                                  "[<index> YYYY-MM-DD HH:MM:SS]\"");
        // Passed over even when the choice was refused, so that the lines after it are still read.
        ++at;
    }
    return ParseRingEnd(lines, at, format, registration);
}
} // namespace

// The order of the lines is the one ParseStates and ParseRingEnd walk; a line moved here has to
// move there too.
std::string RegistrationCodec::Encode(const Registration& registration) {
    const RegistrationTrigger& trigger = registration.trigger;
    // The prepared mark lives in a file of its own (PreparedMark): a registration never holds it.
    const bool ring = registration.shown || registration.taken || registration.missed ||
                      registration.choice || registration.answered ||
                      registration.notification != 0;
    // Each format only where the file needs it, so that earlier releases read what they can.
    // A server it could not read back is not named: the record stays readable.
    const bool server =
        registration.notification != 0 && IsServerName(registration.notificationServer);
    // A registration that was merely started stays in format 1, one that was shown needs 2, and a
    // notification with a nameable server needs 3.
    const int format = server ? 3 : ring ? 2 : 1;
    std::string text = MagicPrefix + std::to_string(format) + "\nhandle " +
                       HandleName(registration.handle) + "\nstart " + trigger.start.ToText() + "\n";
    if (registration.started)
        text += "started " + std::to_string(registration.started->at) + " " +
                std::to_string(registration.started->starts) + "\n";
    if (registration.shown)
        text += "shown\n";
    // When both are set, taken wins and the reason is not written.
    if (registration.taken)
        text += "taken " + std::to_string(registration.taken->pid) + " " +
                std::to_string(registration.taken->since) + "\n";
    else if (registration.missed)
        text += "missed " + Escape(*registration.missed) + "\n";
    if (registration.choice)
        text += "choice " + ChoiceText(*registration.choice) + "\n";
    if (registration.answered)
        text += "answered\n";
    // The flag that chose the format also decides on the server word, so the two agree: without a
    // nameable server the line has the short form that formats before 3 require.
    if (registration.notification != 0)
        text += "notification " + std::to_string(registration.notification) +
                (server ? " " + registration.notificationServer : std::string()) + "\n";
    return text + "application " + Escape(trigger.application) + "\narguments " +
           Escape(trigger.arguments) + "\n";
}

Result<Registration> RegistrationCodec::Decode(const std::string& text) {
    // The parsers scan values as C strings, which end at the first NUL.
    if (text.find('\0') != std::string::npos)
        return Result<Registration>::Failure("corrupt: holds a NUL byte");
    // Encode ends its text with a newline, so a file cut off midway is mostly caught here. It also
    // ensures that there is a first line to look at below.
    if (text.empty() || text.back() != '\n')
        return Result<Registration>::Failure("truncated: no final newline");
    const std::vector<std::string> lines = SplitLines(text);
    const int format = ParseFormat(lines[0]);
    // Comes before every check of the other lines, so that a file of a later format is not called
    // corrupt for lines unknown here.
    if (format > Format)
        return Result<Registration>::Failure(std::string(LaterFormat) + " (\"" + lines[0] +
                                             "\") than this version reads (" +
                                             std::to_string(Format) + ")");
    if (format == 0)
        return Fail(1, "expected \"" + std::string(MagicPrefix) + "<1 to " +
                           std::to_string(Format) + ">\"");
    // Format, handle, start, application and arguments are the least there can be; this makes
    // lines[1] and lines[2] valid.
    if (lines.size() < 5)
        return Fail(1, "expected at least 5 lines, found " + std::to_string(lines.size()));
    Registration registration;
    const std::optional<std::string> handle = Field(lines[1], "handle");
    // 0 stands for a missing key as well as for a bad number, as no registration has that handle.
    registration.handle = handle ? ParseHandleName(*handle) : 0;
    if (registration.handle == 0)
        return Fail(2, "expected \"handle <non-zero decimal number>\"");
    const std::optional<std::string> start = Field(lines[2], "start");
    const std::optional<WallTime> startTime = start ? WallTime::FromText(*start) : std::nullopt;
    if (!startTime)
        return Fail(3, "expected \"start YYYY-MM-DD HH:MM:SS\" with a real date and time");
    registration.trigger.start = *startTime;
    // Index 3 is the line after "start"; the answer is the index where "application" should stand.
    const Result<std::size_t> states = ParseStates(lines, 3, format, registration);
    if (!states.Ok())
        return Result<Registration>::Failure(states.Message());
    const std::size_t at = states.Value();
    // The count must be exact. With "started" as the one state, the index is 4 and there must be 6
    // lines. This refuses unknown or surplus lines and makes both reads below valid.
    if (lines.size() != at + 2)
        return Fail(int(at) + 1, "expected \"application <path>\" and \"arguments <text>\" as "
                                 "the last 2 of " +
                                     std::to_string(at + 2) + " lines, found " +
                                     std::to_string(lines.size()) + " lines");
    const std::optional<std::string> application = Field(lines[at], "application");
    const std::optional<std::string> path = application ? Unescape(*application) : std::nullopt;
    // An empty path is refused, while empty arguments are valid below.
    if (!path || path->empty())
        return Fail(int(at) + 1, "expected \"application <path>\"");
    registration.trigger.application = *path;
    const std::optional<std::string> arguments = Field(lines[at + 1], "arguments");
    const std::optional<std::string> argumentText = arguments ? Unescape(*arguments) : std::nullopt;
    if (!argumentText)
        return Fail(int(at) + 2, "expected \"arguments <text>\"");
    registration.trigger.arguments = *argumentText;
    return Result<Registration>::Success(registration);
}

// Searches the whole message, so it still matches when a caller has put a path in front.
bool RegistrationCodec::IsLaterFormat(const std::string& message) {
    return message.find(LaterFormat) != std::string::npos;
}

std::string RegistrationCodec::RingName(std::uint32_t handle) {
    return HandleName(handle) + RingSuffix;
}

// The inverse of RingName, 0 for any other name: "12.ring" gives 12, while ".ring" and "012.ring"
// give 0.
std::uint32_t RegistrationCodec::ParseRingName(const std::string& name) {
    const std::size_t suffix = std::strlen(RingSuffix);
    // The size test comes first, as the subtraction would wrap around for a name shorter than the
    // suffix.
    if (name.size() <= suffix || name.compare(name.size() - suffix, suffix, RingSuffix) != 0)
        return 0;
    return ParseHandleName(name.substr(0, name.size() - suffix));
}

std::string RegistrationCodec::HandleName(std::uint32_t handle) {
    return std::to_string(handle);
}

std::uint32_t RegistrationCodec::ParseHandleName(const std::string& name) {
    // Refusing a leading zero leaves one name for each handle, so "07" is not a second name for 7;
    // it refuses "0" too. Ten digits are enough for the largest handle, 4294967295.
    if (name.empty() || name.size() > 10 || name[0] == '0')
        return 0;
    // 64 bits hold any ten digits, so the sum cannot overflow before the range check: 4294967296
    // is computed in full and then answered with 0.
    std::uint64_t value = 0;
    for (const char c : name) {
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + std::uint64_t(c - '0');
    }
    return value > 0xFFFFFFFFu ? 0 : std::uint32_t(value);
}
