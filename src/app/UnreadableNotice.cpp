// SPDX-License-Identifier: GPL-3.0-or-later
#include "UnreadableNotice.h"

#include "storage/UnreadableCopy.h"
#include "storage/XmlDocument.h"

UnreadableNotice UnreadableNotice::After(const XmlDocument& document, const QString& path,
                                         const DateTime& now, const QString& subject) {
    const ReadProblem& problem = document.LoadProblem();
    if (problem.kind != ReadProblem::Kind::Unreadable)
        return {};
    const UnreadableCopy kept = UnreadableCopy::Keep(path, now);
    const QString what = subject + QStringLiteral(" не удаётся прочитать: ") + problem.reason;
    if (kept.path.isEmpty())
        return {what + QStringLiteral(". Копию сделать не удалось (") + kept.problem +
                    QStringLiteral("), поэтому изменения в него не записываются."),
                false, QString()};
    return {what + QStringLiteral(". Он сохранён без изменений как ") + kept.path +
                QStringLiteral(", изменения пишутся в новый файл."),
            true, kept.path};
}
