// SPDX-License-Identifier: GPL-3.0-or-later
#include "SettingsFile.h"

#include "DecimalText.h"
#include "model/Settings.h"

namespace {
// An attribute that is present but has no digits gives 0, not `absent`.
qint32 Read(const XmlElement& element, const char* name, qint32 absent) {
    const std::optional<QString> value = element.Attribute(QLatin1String(name));
    return value ? ParseDecimal(*value) : absent;
}
} // namespace

bool LoadSettings(XmlDocument& document, const QString& path, Settings& settings) {
    // A failed load leaves `settings` as it was; nothing is cleared first.
    if (!document.Load(path))
        return false;
    const XmlElement& element = *document.DocumentElement();
    // Absent attributes fall back to these, not to what `settings` held before the load.
    const Settings defaults;
    // A positive number turns into 1; 0, a negative number or text without digits into 0.
    settings.confirmDelete = Read(element, "confirmDelete", defaults.confirmDelete) > 0 ? 1 : 0;
    // The casts keep the low bits: 65537 becomes 1 here, and 300 becomes 44 in the eight-bit
    // fields below.
    settings.countSec = quint16(Read(element, "countSec", defaults.countSec));
    settings.countSecUp = quint16(Read(element, "countSecUp", defaults.countSecUp));
    settings.procFrom = quint8(Read(element, "procFrom", defaults.procFrom));
    settings.procTo = quint8(Read(element, "procTo", defaults.procTo));
    return true;
}

bool SaveSettings(XmlDocument& document, const QString& path, const Settings& settings) {
    XmlElement* element =
        document.SetDocumentElement(std::make_unique<XmlElement>(QStringLiteral("Settings")));
    // These names must match those LoadSettings reads, or the value would load as its default.
    element->SetAttribute(QStringLiteral("confirmDelete"), QString::number(settings.confirmDelete));
    element->SetAttribute(QStringLiteral("countSec"), QString::number(settings.countSec));
    element->SetAttribute(QStringLiteral("countSecUp"), QString::number(settings.countSecUp));
    element->SetAttribute(QStringLiteral("procFrom"), QString::number(settings.procFrom));
    element->SetAttribute(QStringLiteral("procTo"), QString::number(settings.procTo));
    return document.Save(path);
}
