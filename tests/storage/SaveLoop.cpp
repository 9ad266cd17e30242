// SPDX-License-Identifier: GPL-3.0-or-later
// Saves one of two alarm tables over and over into the file named on the command line, until it
// is killed. With "--file-size-limit N" it saves once under that file size limit instead, as a
// full disk would stop it, and exits 0 when the save reported the failure.
#include "PinnedClock.h"
#include "model/AlarmTable.h"
#include "storage/AlarmFile.h"

#include <QCoreApplication>
#include <QStringList>
#include <csignal>
#include <cstdio>
#include <sys/resource.h>

namespace {
AlarmTable TableOf(int count, const QString& name) {
    AlarmTable table;
    for (int i = 0; i < count; ++i) {
        Alarm alarm{PinnedClock()};
        alarm.name = name;
        alarm.handle = quint32(i + 1);
        alarm.text = QString(200, QLatin1Char('t'));
        table.Append(alarm);
    }
    return table;
}

int SaveUnderLimit(const QString& path, rlim_t limit) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit size{limit, limit};
    setrlimit(RLIMIT_FSIZE, &size);
    XmlDocument document;
    return SaveAlarms(document, path, TableOf(1000, QStringLiteral("big"))) ? 1 : 0;
}
} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == QLatin1String("--file-size-limit"))
        return SaveUnderLimit(args[3], args[2].toULong());
    if (args.size() != 2)
        return 2;
    const AlarmTable tables[] = {TableOf(3, QStringLiteral("a")), TableOf(40, QStringLiteral("b"))};
    XmlDocument document;
    std::fputs("saving\n", stdout); // the test kills only once the saves run
    std::fflush(stdout);
    for (unsigned i = 0;; ++i)
        SaveAlarms(document, args[1], tables[i % 2]);
}
