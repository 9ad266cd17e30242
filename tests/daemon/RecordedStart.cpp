// SPDX-License-Identifier: GPL-3.0-or-later
#include "RecordedStart.h"

#include <QFile>
#include <QList>

namespace {
// Turns the recorder's file back into RecordedStart values. The file is split at newlines and each
// line at single spaces, then the fixed fields are converted and the arguments decoded from hex. A
// line that fails a check is dropped whole, and a file that cannot be opened gives an empty list.
bool ParseArgument(const QByteArray& token, std::string& argument) {
    // The prefix keeps an empty argument visible as a field: "x" alone decodes to an empty string.
    if (!token.startsWith('x'))
        return false;
    argument = QByteArray::fromHex(token.mid(1)).toStdString();
    return true;
}

bool Parse(const QByteArray& line, RecordedStart& start) {
    const QList<QByteArray> fields = line.split(' ');
    if (fields.size() < 8)
        return false;
    const QList<QByteArray> time = fields[0].split('.');
    if (time.size() != 2)
        return false;
    start.seconds = time[0].toLongLong();
    start.nanoseconds = time[1].toLongLong();
    start.pid = fields[1].toLongLong();
    start.sessionLeader = fields[2] == "1";
    start.stdinIsNull = fields[3] == "1";
    start.signalsAtDefault = fields[4] == "1";
    start.registration = fields[5].toStdString();
    start.claim = fields[6].toStdString();
    const int count = fields[7].toInt();
    // Guards the indexing below: a count of 2 needs exactly 10 fields, and a negative count can
    // never match.
    if (fields.size() != 8 + count)
        return false;
    start.arguments.resize(std::size_t(count));
    for (int i = 0; i < count; ++i)
        if (!ParseArgument(fields[8 + i], start.arguments[std::size_t(i)]))
            return false;
    return true;
}
} // namespace

std::vector<RecordedStart> RecordedStart::ReadAll(const QString& recordFile) {
    std::vector<RecordedStart> starts;
    QFile file(recordFile);
    if (!file.open(QIODevice::ReadOnly))
        return starts;
    for (const QByteArray& line : file.readAll().split('\n')) {
        RecordedStart start;
        if (Parse(line, start))
            starts.push_back(start);
    }
    return starts;
}
