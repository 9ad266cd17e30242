// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as settings.xml: the loader refuses or reads them, within the fuzzer's limits; what
// it read saves and loads back the same.
#include "MemoryFile.h"
#include "model/Settings.h"
#include "storage/SettingsFile.h"

#include <QTemporaryDir>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static MemoryFile input;
    static QTemporaryDir output;
    const QString path = input.Holding(data, size);
    if (path.isEmpty())
        std::abort();
    XmlDocument document;
    Settings settings;
    if (!LoadSettings(document, path, settings))
        return 0;
    const QString saved = output.filePath(QStringLiteral("settings.xml"));
    Settings again;
    again.countSec = quint16(settings.countSec + 1);
    if (!SaveSettings(document, saved, settings) || !LoadSettings(document, saved, again) ||
        again.confirmDelete != settings.confirmDelete || again.countSec != settings.countSec ||
        again.countSecUp != settings.countSecUp || again.procFrom != settings.procFrom ||
        again.procTo != settings.procTo)
        std::abort();
    return 0;
}
