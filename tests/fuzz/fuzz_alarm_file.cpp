// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as alarms.xml: the loader refuses or reads them, within the fuzzer's time and memory
// limits; what it read saves and loads back to as many alarms.
#include "MemoryFile.h"
#include "model/AlarmTable.h"
#include "model/SystemClock.h"
#include "storage/AlarmFile.h"

#include <QTemporaryDir>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static MemoryFile input;
    static QTemporaryDir output;
    const QString path = input.Holding(data, size);
    if (path.isEmpty())
        std::abort();
    XmlDocument document;
    AlarmTable alarms;
    if (!LoadAlarms(document, path, alarms, SystemClock::Instance()))
        return 0;
    const QString saved = output.filePath(QStringLiteral("alarms.xml"));
    AlarmTable again;
    if (!SaveAlarms(document, saved, alarms) ||
        !LoadAlarms(document, saved, again, SystemClock::Instance()) ||
        again.Count() != alarms.Count())
        std::abort();
    return 0;
}
