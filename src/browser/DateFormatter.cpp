// SPDX-License-Identifier: GPL-3.0-or-later
#include "DateFormatter.h"

#include "platform/SystemLocale.h"

#include <algorithm>
#include <cstdio>

namespace {
// The pattern letters, in the order of the run counters.
constexpr char16_t Letters[DateFormatter::LetterCount + 1] = u"dMywqghHmst";
// The values index both Letters and runs, so this order and the order of the characters in Letters
// must change together: Month is 1 because M stands second.
enum Letter { Day, Month, Year, Week, Quarter, Era, Hour12, Hour24, Minute, Second, Designator };

constexpr int LiteralCapacity = 127;
constexpr int FieldCapacity = 127;
constexpr char16_t Quote = u'\'';

int LetterOf(char16_t c) {
    const char16_t* found = std::find(Letters, Letters + DateFormatter::LetterCount, c);
    return found == Letters + DateFormatter::LetterCount ? -1 : int(found - Letters);
}

// Locale name lists run Monday to Sunday; DateTime counts 1 = Sunday to 7 = Saturday.
int LocaleWeekday(int dayOfWeek) {
    // Sunday, 1, becomes 7; Monday, 2, becomes 1.
    return dayOfWeek == 1 ? 7 : dayOfWeek - 1;
}

// Literal text that waits for its place in the result.
struct LiteralBuffer {
    char16_t text[LiteralCapacity];
    int length = 0;

    QStringView View() const { return QStringView(text, length); }
};
} // namespace

// Until the first Format, GetText returns an empty view.
DateFormatter::DateFormatter() {
    std::fill(runs, runs + LetterCount, 0);
    result[0] = 0;
}

void DateFormatter::SetValue(const DateTime& newValue) {
    if (newValue.IsValid())
        value = newValue;
}

// Letters are only counted as they are read; a field is written once a different character or the
// picture's end closes its run. For "dd.MM" on 5 March, the point closes the d run and "05" is
// written, the point waits in the literal buffer, and the end of the picture writes "." and then
// "03".
void DateFormatter::Format(QStringView picture) {
    resultLength = 0;
    result[0] = 0;
    std::fill(runs, runs + LetterCount, 0);
    LiteralBuffer literal;
    const auto flush = [&] {
        Append(literal.View());
        literal.length = 0;
    };
    // A full buffer goes out early: everything in it precedes any field still to come.
    const auto addLiteral = [&](char16_t c) {
        if (literal.length == LiteralCapacity)
            flush();
        literal.text[literal.length++] = c;
    };
    bool quoted = false;
    for (const QChar ch : picture) {
        const char16_t c = ch.unicode();
        const int pending = PendingRun();
        // Closing the old run before this character is handled keeps at most one counter above
        // zero, which PendingRun relies on. The buffered literal stood before the run, so it goes
        // out first.
        if (pending >= 0 && Letters[pending] != c) {
            flush();
            EmitRun(pending);
        }
        if (quoted) {
            if (c == Quote) {
                quoted = false;
                flush();
            } else {
                // Letters inside quotes are plain text here and start no run. Without a closing
                // quote, this holds to the end of the picture.
                addLiteral(c);
            }
        } else if (c == Quote) {
            quoted = true;
        } else if (const int letter = LetterOf(c); letter >= 0) {
            ++runs[letter];
        } else {
            addLiteral(c);
        }
    }
    flush();
    if (const int pending = PendingRun(); pending >= 0)
        EmitRun(pending);
}

int DateFormatter::PendingRun() const {
    const int* found = std::find_if(runs, runs + LetterCount, [](int n) { return n != 0; });
    return found == runs + LetterCount ? -1 : int(found - runs);
}

void DateFormatter::EmitRun(int letter) {
    const int n = runs[letter];
    std::fill(runs, runs + LetterCount, 0);
    if (letter != Era && (n > 4 || !EmitField(letter, n)))
        Append(u"???");
}

// Writes the field of a run of n (1 to 4) letters; false when the table has no such field.
bool DateFormatter::EmitField(int letter, int n) {
    // Used only by the name forms: three letters give the short name, four the long one.
    const QLocale::FormatType form = n == 3 ? QLocale::ShortFormat : QLocale::LongFormat;
    switch (letter) {
    case Day:
        if (n <= 2)
            return EmitNumber(n, value.Day());
        return EmitText(SystemLocale::Get().dayName(LocaleWeekday(value.DayOfWeek()), form));
    case Month:
        if (n <= 2)
            return EmitNumber(n, value.Month());
        return EmitText(SystemLocale::Get().monthName(value.Month(), form));
    case Year:
        if (n == 4) {
            AppendNumber("%04d", value.Year());
            return true;
        }
        // For 2005, "y" writes 2005 and "yy" writes 05; "yyy" fails in EmitNumber.
        return EmitNumber(n, n == 1 ? value.Year() : value.Year() % 100);
    case Week:
        return EmitNumber(n, WeekNumber());
    case Quarter:
        // Integer division groups the months by three: March gives 2 / 3 + 1 = 1, October 9 / 3 +
        // 1 = 4.
        return n == 1 && EmitNumber(n, (value.Month() - 1) / 3 + 1);
    case Hour12:
        // 13 to 23 become 1 to 11; 0 and 12 stay as they are.
        return EmitNumber(n, value.Hour() > 12 ? value.Hour() - 12 : value.Hour());
    case Hour24:
        return EmitNumber(n, value.Hour());
    case Minute:
        return EmitNumber(n, value.Minute());
    case Second:
        return EmitNumber(n, value.Second());
    case Designator:
        return n <= 2 && EmitText(DesignatorText(n));
    }
    return false;
}

// One letter writes "%d", two letters "%02d"; longer runs have no number form.
bool DateFormatter::EmitNumber(int n, int number) {
    if (n > 2)
        return false;
    AppendNumber(n == 1 ? "%d" : "%02d", number);
    return true;
}

bool DateFormatter::EmitText(const QString& text) {
    Append(QStringView(text).left(FieldCapacity));
    return true;
}

QString DateFormatter::DesignatorText(int n) const {
    const QLocale locale = SystemLocale::Get();
    const QString text = value.Hour() < 12 ? locale.amText() : locale.pmText();
    return n == 1 ? text.left(1) : text;
}

void DateFormatter::Append(QStringView text) {
    // Text beyond the capacity is dropped without an error, and once the result is full later
    // calls copy nothing. The array's extra element keeps room for the terminating zero.
    const int count = std::min(int(text.size()), ResultCapacity - resultLength);
    std::copy(text.utf16(), text.utf16() + count, result + resultLength);
    resultLength += count;
    result[resultLength] = 0;
}

void DateFormatter::AppendNumber(const char* format, int number) {
    // Sixteen bytes hold the longest 32-bit number, eleven characters with its sign, and the
    // terminator, so snprintf's returned length is the length written.
    char digits[16];
    const int length = std::snprintf(digits, sizeof digits, format, number);
    char16_t text[sizeof digits];
    std::copy(digits, digits + length, text);
    Append(QStringView(text, length));
}

// Counts weeks from the Sunday on or before 1 January: 1 January itself is always in week 1 or 2.
int DateFormatter::WeekNumber() const {
    const int firstWeekday = DateTime::FromFields(value.Year(), 1, 1, 0, 0, 0).DayOfWeek();
    return (value.DayOfYear() + firstWeekday) / 7 + 1;
}
