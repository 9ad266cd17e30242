// SPDX-License-Identifier: GPL-3.0-or-later
#include "DeviceName.h"

#include <QFile>
#include <QSysInfo>
#include <QTextStream>

namespace {
// machine-info is a shell-style assignment list: values may be quoted, and inside double quotes a
// backslash escapes the next character.
QString Unquote(const QString& value) {
    // The size check also keeps a lone quote character from being taken as both opening and
    // closing quote.
    if (value.size() < 2 || value.front() != value.back())
        return value;
    const QChar quote = value.front();
    if (quote != QLatin1Char('"') && quote != QLatin1Char('\''))
        return value;
    const QString inner = value.mid(1, value.size() - 2);
    if (quote == QLatin1Char('\''))
        return inner;
    QString result;
    for (int i = 0; i < inner.size(); ++i) {
        // Skips the backslash and keeps what follows, so a\"b becomes a"b; a backslash at the very
        // end has nothing to escape and stays.
        if (inner[i] == QLatin1Char('\\') && i + 1 < inner.size())
            ++i;
        result += inner[i];
    }
    return result;
}

QString PrettyHostName(const QString& machineInfoPath) {
    QFile file(machineInfoPath);
    // A file that can't be opened yields an empty name, which lets From fall back to the host
    // name.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QTextStream in(&file);
    QString name;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        // Only the first "=" separates name from value, so later ones remain part of the value.
        const int equals = line.indexOf(QLatin1Char('='));
        if (line.startsWith(QLatin1Char('#')) || equals < 0)
            continue;
        // Reading goes on after a match, so the last assignment wins, as it would in a shell.
        if (line.left(equals).trimmed() == QLatin1String("PRETTY_HOSTNAME"))
            name = Unquote(line.mid(equals + 1).trimmed());
    }
    return name;
}
} // namespace

QString DeviceName::Read() {
    return From(QStringLiteral("/etc/machine-info"), QSysInfo::machineHostName());
}

QString DeviceName::From(const QString& machineInfoPath, const QString& hostName) {
    const QString pretty = PrettyHostName(machineInfoPath);
    // An assignment with an empty value counts as no name and falls through to the host name.
    if (!pretty.isEmpty())
        return pretty;
    if (!hostName.isEmpty())
        return hostName;
    return QStringLiteral("My Device");
}
