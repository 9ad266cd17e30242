// SPDX-License-Identifier: GPL-3.0-or-later
#include "UnreadableNotice.h"

#include "storage/UnreadableCopy.h"
#include "storage/XmlDocument.h"

#include <QCoreApplication>

// Turns the outcome of a load into a message and a permission to write. Any problem kind but
// Unreadable gives the defaults: no message, writing allowed. Otherwise the copy is tried first,
// and its success decides mayWrite.
UnreadableNotice UnreadableNotice::After(const XmlDocument& document, const QString& path,
                                         const DateTime& now, const QString& subject) {
    const ReadProblem& problem = document.LoadProblem();
    if (problem.kind != ReadProblem::Kind::Unreadable)
        return {};
    const UnreadableCopy kept = UnreadableCopy::Keep(path, now);
    // An empty path marks a failed copy, and the message then carries kept.problem. The
    // three-argument arg() fills all places in one pass, so a "%1" inside a reason or path stays
    // as it is.
    if (kept.path.isEmpty())
        return {QCoreApplication::translate("UnreadableNotice",
                                            "%1 не удаётся прочитать: %2. Копию сделать не "
                                            "удалось (%3), поэтому изменения в него не "
                                            "записываются.")
                    .arg(subject, problem.reason, kept.problem),
                false, QString()};
    return {QCoreApplication::translate("UnreadableNotice",
                                        "%1 не удаётся прочитать: %2. Он сохранён без изменений "
                                        "как %3, изменения пишутся в новый файл.")
                .arg(subject, problem.reason, kept.path),
            true, kept.path};
}
