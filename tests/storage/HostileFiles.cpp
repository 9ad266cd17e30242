// SPDX-License-Identifier: GPL-3.0-or-later
#include "HostileFiles.h"

#include <QDir>
#include <QFile>
#include <sys/stat.h>

namespace {
// One internal entity of 4,000 characters named 50,000 times: 154 KB that spell 200 million.
QByteArray LinearEntity() {
    QByteArray text = "<?xml version=\"1.0\"?>\n<!DOCTYPE Alarms [<!ENTITY e \"" +
                      QByteArray(4000, 'x') +
                      "\">]>\n<Alarms><Alarm handle=\"7\" state=\"0\" name=\"";
    // Each reference takes three bytes, so 50,000 of them make 150,000 bytes. No entity refers to
    // another, so a limit on nested entities alone would not stop this.
    text += QByteArray("&e;").repeated(50000);
    return text + "\"/></Alarms>\n";
}

// The element ends up with count + 2 attributes. The names are numbered because XML refuses an
// element that repeats one, and the input would then fail for that reason.
QByteArray Attributes(int count) {
    QByteArray text = "<Alarms><Alarm handle=\"7\" state=\"0\"";
    for (int i = 0; i < count; ++i)
        text += " a" + QByteArray::number(i) + "=\"1\"";
    return text + "/></Alarms>\n";
}

// The closed form is well-formed, with one alarm in the innermost group. The open form ends after
// its last start tag and holds no alarm.
QByteArray Nesting(int depth, bool closed) {
    QByteArray text = "<Alarms>" + QByteArray("<g>").repeated(depth);
    if (closed)
        text +=
            "<Alarm handle=\"7\" state=\"0\"/>" + QByteArray("</g>").repeated(depth) + "</Alarms>";
    return text;
}

QByteArray EmptyElements(int count) {
    return "<Alarms>" + QByteArray("<a/>").repeated(count) + "</Alarms>";
}

// A short write counts as a failure, so a test does not run on a truncated input.
bool WriteContent(const QString& path, const QByteArray& content) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(content) == content.size();
}
} // namespace

// Each name is also the key that Write looks for. A kind added here needs a branch there, or Write
// returns false for it.
QList<HostileFiles::Kind> HostileFiles::Kinds() {
    return {{"linear entity", false},     {"10k attributes", true}, {"80k attributes", false},
            {"200k attributes", false},   {"1M nesting", false},    {"unclosed nesting", false},
            {"4M empty elements", false}, {"FIFO", false},          {"folder", false}};
}

bool HostileFiles::Write(const QString& name, const QString& path) {
    const QByteArray encoded = QFile::encodeName(path);
    // Opening a FIFO to read normally blocks until a writer appears, so a loader that opens it
    // like a plain file would hang.
    if (name == QLatin1String("FIFO"))
        return mkfifo(encoded.constData(), 0600) == 0;
    if (name == QLatin1String("folder"))
        return QDir().mkdir(path);
    if (name == QLatin1String("linear entity"))
        return WriteContent(path, LinearEntity());
    if (name == QLatin1String("10k attributes"))
        return WriteContent(path, Attributes(10000 - 2)); // handle and state make the limit
    if (name == QLatin1String("80k attributes"))
        return WriteContent(path, Attributes(80000));
    if (name == QLatin1String("200k attributes"))
        return WriteContent(path, Attributes(200000));
    if (name == QLatin1String("1M nesting"))
        return WriteContent(path, Nesting(1000000, true));
    if (name == QLatin1String("unclosed nesting"))
        return WriteContent(path, Nesting(3000000, false)); // 9 MB
    if (name == QLatin1String("4M empty elements"))
        return WriteContent(path, EmptyElements(4000000)); // 16 MB
    // No kind has this name, and nothing was written.
    return false;
}
