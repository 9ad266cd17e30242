// SPDX-License-Identifier: GPL-3.0-or-later
// Load time and peak memory of alarms.xml: files the program writes (1k, 10k, 100k alarms) and
// the costly inputs of the storage tests. Each load runs in a fresh process of its own, so its
// peak resident memory is its own; the "empty" row is what the process costs without a file.
#include "HostileFiles.h"
#include "model/AlarmTable.h"
#include "model/SystemClock.h"
#include "storage/AlarmFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <iconv.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The executable plays two parts. Without arguments it generates the files and, for each, starts
// itself Runs times with --load and the path; the child loads the file once and sends one line of
// figures through a pipe, which Spawn parses and Report turns into a table row. The re-encoded
// files are made from the plain ones, so those must be written first and stay in the temporary
// directory.
extern char** environ;

namespace {
// Odd, so that the middle run after sorting is a real one: runs[3 / 2] is runs[1].
constexpr int Runs = 3;

bool WriteAlarms(const QString& path, int count) {
    AlarmTable alarms;
    for (int i = 0; i < count; ++i) {
        Alarm alarm;
        alarm.name = QStringLiteral("Alarm %1").arg(i);
        alarm.text = QStringLiteral("Wake up");
        alarm.state = quint8(i % 3);
        // One alarm a minute, wrapping after a day: i = 1500 gives hour 25 % 24 = 1 and minute 0,
        // so 01:00, the same as i = 60.
        alarm.time = DateTime::FromFields(2026, 1, 1, i / 60 % 24, i % 60, 0);
        alarm.handle = quint32(i + 1);
        alarm.file = QStringLiteral("\\Windows\\Alarm1.wav");
        alarms.Append(alarm);
    }
    XmlDocument document;
    return SaveAlarms(document, path, alarms);
}

// The file at `path` again in `encoding`, its declaration naming it, at `encoded`.
bool Reencode(const QString& path, const char* encoding, const QString& encoded) {
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QByteArray utf8 = in.readAll();
    // Done while the text is still UTF-8, because the pattern would not match the bytes of UTF-16
    // or UTF-32. It relies on the declaration being written exactly this way.
    utf8.replace("encoding=\"UTF-8\"", QByteArray("encoding=\"") + encoding + '"');
    const iconv_t converter = iconv_open(encoding, "UTF-8");
    if (converter == iconv_t(-1))
        return false;
    // Four bytes for each input byte is the worst case: an ASCII letter takes one byte in UTF-8
    // and four in UTF-32BE.
    QByteArray out(utf8.size() * 4, Qt::Uninitialized);
    char* from = utf8.data();
    char* to = out.data();
    size_t fromLeft = size_t(utf8.size()), toLeft = size_t(out.size());
    // iconv moves `from` and `to` forward as it works, so `to` ends just past the last byte
    // written. A character the target encoding lacks makes it return -1, and then no file is
    // written.
    const bool converted = iconv(converter, &from, &fromLeft, &to, &toLeft) != size_t(-1);
    iconv_close(converter);
    out.resize(to - out.constData());
    QFile file(encoded);
    return converted && file.open(QIODevice::WriteOnly) && file.write(out) == out.size();
}

// The peak resident memory of this process image in KiB. Not getrusage: its figure for a child
// carries the parent's memory from before the exec.
long PeakKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // Files under /proc report a size of 0, so the loop runs until readLine returns nothing
    // instead of trusting the size.
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// In the child: loads once and prints "<loaded> <alarms> <microseconds> <peak KiB>".
int LoadOnce(const QString& path) {
    XmlDocument document;
    AlarmTable alarms;
    QElapsedTimer timer;
    timer.start();
    const bool loaded = LoadAlarms(document, path, alarms, SystemClock::Instance());
    // Taken before PeakKiB runs, so that reading /proc is not counted in the load time.
    const qint64 micros = timer.nsecsElapsed() / 1000;
    std::printf("%d %d %lld %ld\n", loaded ? 1 : 0, alarms.Count(), micros, PeakKiB());
    return 0;
}

// The defaults are also the result of a run that could not be started or sent no complete line: it
// shows as refused, with zero time.
struct Measure {
    bool loaded = false;
    int alarms = 0;
    double ms = 0;
    double peakMiB = 0;
};

Measure Spawn(const QString& path) {
    Measure measure;
    int out[2];
    if (pipe(out) != 0)
        return measure;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the pipe's write end, so LoadOnce can simply use printf.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const QByteArray self = QFile::encodeName(QCoreApplication::applicationFilePath());
    const QByteArray file = QFile::encodeName(path);
    char* argv[] = {const_cast<char*>(self.constData()), const_cast<char*>("--load"),
                    const_cast<char*>(file.constData()), nullptr};
    pid_t pid = 0;
    const bool started = posix_spawn(&pid, self.constData(), &actions, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end has to go before the read. Otherwise a child that ends
    // without printing, or one that never started, would leave the read waiting forever.
    close(out[1]);
    char line[128] = {};
    // One byte less than the buffer, which is zeroed, so the text stays null-terminated for
    // sscanf. The read blocks until the child writes its line or closes the pipe.
    const ssize_t got = read(out[0], line, sizeof line - 1);
    close(out[0]);
    if (!started)
        return measure;
    int status = 0;
    // Waits for the child to end, so that the runs follow one another and do not compete for the
    // processor.
    waitpid(pid, &status, 0);
    int loaded = 0;
    long long micros = 0;
    long peak = 0;
    if (got > 0 &&
        std::sscanf(line, "%d %d %lld %ld", &loaded, &measure.alarms, &micros, &peak) == 4) {
        measure.loaded = loaded != 0;
        measure.ms = double(micros) / 1000;
        measure.peakMiB = double(peak) / 1024;
    }
    return measure;
}

void Report(const char* name, const QString& path) {
    std::vector<Measure> runs;
    for (int i = 0; i < Runs; ++i)
        runs.push_back(Spawn(path));
    // Only the time decides the order: the printed state and alarm count are those of the run with
    // the median time, while the peak is the highest of all runs.
    std::sort(runs.begin(), runs.end(),
              [](const Measure& a, const Measure& b) { return a.ms < b.ms; });
    double peak = 0;
    for (const Measure& run : runs)
        peak = std::max(peak, run.peakMiB);
    const Measure& median = runs[Runs / 2];
    std::printf("%-22s %-8s %7d alarms %9.1f ms %8.1f MiB peak\n", name,
                median.loaded ? "loaded" : "refused", median.alarms, median.ms, peak);
}
} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // Checked before anything is generated or spawned; a child that went past this point would
    // start children of its own.
    if (argc == 3 && qstrcmp(argv[1], "--load") == 0)
        return LoadOnce(QString::fromLocal8Bit(argv[2]));

    QTemporaryDir dir;
    std::printf("alarms.xml, median of %d loads, each in a fresh process\n", Runs);
    // This file is never created, so the child only meets a missing path.
    Report("empty (no file)", dir.filePath(QStringLiteral("none.xml")));
    for (int count : {1000, 10000, 100000}) {
        const QString path = dir.filePath(QStringLiteral("alarms-%1.xml").arg(count));
        if (!WriteAlarms(path, count))
            return 1;
        Report(qPrintable(
                   QStringLiteral("%1 alarms (%2 KB)").arg(count).arg(QFile(path).size() / 1000)),
               path);
    }
    // Converted to UTF-8 before parsing; the 16 MiB bound holds for the file as it is on disk.
    const std::pair<int, const char*> encoded[] = {
        {10000, "WINDOWS-1251"}, {10000, "UTF-16LE"}, {10000, "UTF-32BE"}, {100000, "KOI8-R"}};
    for (const auto& [count, encoding] : encoded) {
        const QString path = dir.filePath(
            QStringLiteral("alarms-%1-%2.xml").arg(count).arg(QLatin1String(encoding)));
        // The source is the file the loop above left for the same count, so a count used here must
        // also be in that loop.
        if (!Reencode(dir.filePath(QStringLiteral("alarms-%1.xml").arg(count)), encoding, path))
            return 1;
        Report(qPrintable(QStringLiteral("%1 in %2 (%3 KB)")
                              .arg(count)
                              .arg(QLatin1String(encoding))
                              .arg(QFile(path).size() / 1000)),
               path);
    }
    for (const HostileFiles::Kind& kind : HostileFiles::Kinds()) {
        // Spaces in a kind's name become hyphens in its file name only; Write and the printed row
        // still get the name as it is.
        const QString path = dir.filePath(QLatin1String(kind.name).toString().replace(' ', '-'));
        if (!HostileFiles::Write(QLatin1String(kind.name), path))
            return 1;
        Report(kind.name, path);
    }
    return 0;
}
