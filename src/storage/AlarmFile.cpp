// SPDX-License-Identifier: GPL-3.0-or-later
#include "AlarmFile.h"

#include "DecimalText.h"
#include "model/AlarmTable.h"
#include "model/Clock.h"
#include "model/FieldText.h"

namespace {
void ReadTime(const std::optional<QString>& value, Alarm& alarm) {
    if (!value)
        return;
    const DateTime parsed = DateTime::ParseTime(*value);
    if (parsed.IsValid()) // an unreadable time keeps the new alarm's time
        alarm.time = parsed;
}

// Starts from a copy of `fresh` and overwrites only what the element carries. An empty `name` or
// `text` counts as present and clears the field, unlike an empty `file`.
Alarm AlarmFrom(const XmlElement& element, const Alarm& fresh) {
    Alarm alarm = fresh;
    if (auto name = element.Attribute(QStringLiteral("name")))
        alarm.name = *name;
    if (auto text = element.Attribute(QStringLiteral("text")))
        alarm.text = *text;
    // ParseDecimal gives 32 bits and the cast keeps the low eight: "256" becomes 0 and "-1"
    // becomes 255. `month` and `day` behave the same.
    if (auto state = element.Attribute(QStringLiteral("state")))
        alarm.state = quint8(ParseDecimal(*state));
    if (auto month = element.Attribute(QStringLiteral("month")))
        alarm.month = quint8(ParseDecimal(*month));
    if (auto day = element.Attribute(QStringLiteral("day")))
        alarm.day = quint8(ParseDecimal(*day));
    ReadTime(element.Attribute(QStringLiteral("time")), alarm);
    // A negative text wraps to the unsigned handle it was saved from: "-1" becomes 4294967295.
    if (auto handle = element.Attribute(QStringLiteral("handle")))
        alarm.handle = quint32(ParseDecimal(*handle));
    // Kept as written, also in the handheld's form: what plays it resolves it
    // (SoundFolder::Resolve). Absent or empty: the new alarm's default sound.
    if (auto file = element.Attribute(QStringLiteral("file")); file && !file->isEmpty())
        alarm.file = *file;
    return alarm;
}

// ReadTime has to understand this text again: one that ParseTime refuses would come back as the
// new alarm's time.
QString TimeText(const DateTime& time) {
    return FieldText()
        .Number(unsigned(time.Hour()))
        .Separator(QLatin1String(":"))
        .Number(unsigned(time.Minute()))
        .Separator(QLatin1String(":"))
        .Number(unsigned(time.Second()))
        .Text();
}

// The handle has to be written as signed, since ParseDecimal stops at 2147483647. Handle
// 4294967295 goes out as "-1" and comes back whole, while its unsigned text would be read as
// 2147483647.
std::unique_ptr<XmlElement> ElementFrom(const Alarm& alarm) {
    return std::make_unique<XmlElement>(
        QStringLiteral("Alarm"),
        XmlElement::Attributes{{QStringLiteral("name"), alarm.name},
                               {QStringLiteral("text"), alarm.text},
                               {QStringLiteral("state"), QString::number(alarm.state)},
                               {QStringLiteral("month"), QString::number(alarm.month)},
                               {QStringLiteral("day"), QString::number(alarm.day)},
                               {QStringLiteral("time"), TimeText(alarm.time)},
                               {QStringLiteral("handle"), QString::number(qint32(alarm.handle))},
                               {QStringLiteral("file"), alarm.file}});
}
} // namespace

bool LoadAlarms(XmlDocument& document, const QString& path, AlarmTable& alarms,
                const Clock& clock) {
    alarms.Clear();
    if (!document.Load(path))
        return false;
    // Load has succeeded here, so the root is used without a null test; keep this below the check
    // above.
    const XmlElement& top = *document.DocumentElement();
    const Alarm fresh(clock); // one reading of the clock for the whole file: it is the load's time
    for (const XmlElement* element : XmlDocument::ElementsByTagName(top, QStringLiteral("Alarm")))
        alarms.Append(AlarmFrom(*element, fresh));
    return true;
}

bool SaveAlarms(XmlDocument& document, const QString& path, const AlarmTable& alarms) {
    // The document takes ownership of the new root; `top` only borrows it, to hang the alarms
    // under it.
    XmlElement* top =
        document.SetDocumentElement(std::make_unique<XmlElement>(QStringLiteral("Alarms")));
    for (int i = 0; i < alarms.Count(); ++i)
        top->AppendChild(ElementFrom(alarms[i]));
    return document.Save(path);
}
