// SPDX-License-Identifier: GPL-3.0-or-later
#include "AlarmProblems.h"

#include "model/AlarmTable.h"
#include "model/SoundFolder.h"
#include "schedule/NextOccurrence.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

namespace {
// Texts are looked up as they are shown, once the translation is in place.
QString Unregistered() {
    return QCoreApplication::translate("AlarmProblems",
                                       "Не зарегистрировано в планировщике: не прозвенит");
}

// Messages() picks this cause out by comparing texts, so the text has to come out the same on each
// call, with nothing of a single alarm in it.
QString NoSound() {
    return QCoreApplication::translate("AlarmProblems",
                                       "Файл звука не найден: прозвенит звуком по умолчанию");
}

QString Unmoved() {
    return QCoreApplication::translate(
        "AlarmProblems", "Не удалось перенести на новое время: прозвенит в прежнее время");
}

// The service's own words, after ours.
QString WithReason(const QString& text, const QString& reason) {
    // An empty reason adds no empty parentheses: "text" stays "text", while the reason "x" gives
    // "text (x)".
    return reason.isEmpty() ? text : text + QStringLiteral(" (") + reason + QLatin1Char(')');
}

// The date is part of the text, and Messages() groups by text: two alarms on 30.02 share one line,
// while one on 31.04 gets its own.
QString NeverText(const Alarm& alarm) {
    return QCoreApplication::translate("AlarmProblems", "Даты %1 не бывает: не прозвенит")
        .arg(QString::asprintf("%02d.%02d", alarm.day, alarm.month));
}

// A few names, then how many more, so that a long list still fits a message.
QString NamedList(const QStringList& names) {
    constexpr int Shown = 5;
    // mid() takes what there is when the list is shorter than the limit. Seven names give the
    // first five, then a remainder of 2.
    QString text = names.mid(0, Shown).join(QStringLiteral(", "));
    if (names.size() > Shown)
        text += QCoreApplication::translate("AlarmProblems", " и ещё %1").arg(names.size() - Shown);
    return text;
}

QString Reason(int error, const QString& path) {
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return QCoreApplication::translate("AlarmProblems", "на диске нет места");
    case EACCES:
    case EPERM:
        return QCoreApplication::translate("AlarmProblems", "нет прав на запись в папку %1")
            .arg(QFileInfo(path).absolutePath());
    case EROFS:
        return QCoreApplication::translate("AlarmProblems", "диск доступен только для чтения");
    // The system's own text for this error speaks of a connection, which would mislead about a
    // file.
    case ETIMEDOUT:
        return QCoreApplication::translate("AlarmProblems", "файл занят другой программой");
    default:
        // strerror() answers in the locale's encoding, hence the conversion.
        return QString::fromLocal8Bit(std::strerror(error));
    }
}
} // namespace

void AlarmProblems::SetSaveError(int error, const QString& path) {
    saveError = error;
    savePath = path;
}

// Folds the report of one change into marks that outlast it. Only handles named in the report's
// moves change their mark: 7 with false is marked, a later 7 with true clears it, and a report
// without 7 leaves it alone.
void AlarmProblems::SetRegistrations(const AlarmScheduler::Report& report) {
    for (auto move = report.moves.begin(); move != report.moves.end(); ++move) {
        if (move.value())
            unmoved.remove(move.key());
        else
            unmoved.insert(move.key());
    }
    // An empty error here does not erase the earlier one: alarms still marked from a previous
    // change need its reason in their text.
    if (!report.moveError.isEmpty())
        moveError = report.moveError;
    if (!report.createError.isEmpty())
        createError = report.createError;
    // These two are overwritten even by an empty text, which is how their messages disappear.
    cancelError = report.cancelError;
    rangError = report.rangError;
    stale += report.stale;
}

// Ask for this only while saveError is not 0; otherwise it would announce a failure with the
// system's text for no error.
QString AlarmProblems::SaveMessage() const {
    return QCoreApplication::translate("AlarmProblems",
                                       "Не удалось сохранить изменения на диск: %1")
        .arg(Reason(saveError, savePath));
}

QStringList AlarmProblems::Messages(const AlarmTable& alarms, const DateTime& now) const {
    QStringList messages;
    if (!daemon.isEmpty())
        messages << daemon;
    for (const QString& load : {loadError, settingsLoadError})
        if (!load.isEmpty())
            messages << load;
    if (saveError != 0)
        messages << SaveMessage();
    if (missedRings.Any())
        messages << MissedRingsMessage(alarms);
    if (!cancelError.isEmpty())
        messages << QCoreApplication::translate(
                        "AlarmProblems", "Не удалось отменить регистрацию в планировщике: %1")
                        .arg(cancelError);
    if (!rangError.isEmpty())
        messages << QCoreApplication::translate(
                        "AlarmProblems",
                        "Планировщик не знает, когда напоминание звонило: если часы "
                        "переводятся назад, оно может прозвенеть дважды: %1")
                        .arg(rangError);
    // Alarms of their own, one line per cause with the names of its alarms.
    QStringList causes;
    // Runs parallel to causes: names[i] holds the alarms of causes[i], so both must grow together.
    QList<QStringList> names;
    for (int i = 0; i < alarms.Count(); ++i) {
        const QString problem = AlarmProblem(alarms[i], now);
        // The daemon's text already stands at the top, once for all alarms, and a missing sound
        // does not stop the ring.
        if (problem.isEmpty() || problem == daemon || problem == NoSound())
            continue;
        // A plain list, searched in order, keeps causes as they first occur in the table. Alarms
        // A, B and C with causes x, y and x give "A, C: x", then "B: y".
        if (!causes.contains(problem)) {
            causes << problem;
            names.append(QStringList());
        }
        names[causes.indexOf(problem)] << QStringLiteral("«%1»").arg(alarms[i].name);
    }
    for (int i = 0; i < causes.size(); ++i)
        messages << NamedList(names[i]) + QStringLiteral(": ") + causes[i];
    return messages;
}

// The first cause found wins, so the order matters: an impossible date comes before the daemon,
// since no running daemon would make it ring.
QString AlarmProblems::AlarmProblem(const Alarm& alarm, const DateTime& now) const {
    if (alarm.state == Off)
        return {};
    if (!NextOccurrence(alarm, now).IsValid())
        return NeverText(alarm);
    if (!daemon.isEmpty())
        return daemon;
    if (IsUnregistered(alarm))
        return UnregisteredText();
    if (unmoved.contains(alarm.handle))
        return WithReason(Unmoved(), moveError);
    // It rings, but not with its own sound: the list marks it, and no box interrupts for it.
    if (!SoundFolder::Exists(alarm.file))
        return NoSound();
    return {};
}

// Named by the alarms that are still in the file; a ring of one deleted since is told without a
// name.
QString AlarmProblems::MissedRingsMessage(const AlarmTable& alarms) const {
    QStringList names;
    for (const quint32 handle : missedRings.alarms) {
        // Handle 0 marks an alarm without a registration, so it identifies no particular alarm and
        // is not looked up.
        const int index = handle == 0 ? AlarmTable::NotFound : alarms.FindByHandle(handle);
        if (index != AlarmTable::NotFound)
            names << QStringLiteral("«%1»").arg(alarms[index].name);
    }
    if (names.isEmpty())
        return WithReason(QCoreApplication::translate(
                              "AlarmProblems", "Не удалось показать пропущенные напоминания"),
                          missedRings.reason);
    return NamedList(names) + QStringLiteral(": ") +
           WithReason(QCoreApplication::translate("AlarmProblems",
                                                  "Не удалось показать пропущенное напоминание"),
                      missedRings.reason);
}

bool AlarmProblems::IsUnregistered(const Alarm& alarm) const {
    // A stale handle is not 0 yet names no registration, so testing for 0 alone would miss it.
    return alarm.handle == 0 || stale.contains(alarm.handle);
}

bool AlarmProblems::IsUnmoved(const Alarm& alarm) const {
    return unmoved.contains(alarm.handle);
}

QString AlarmProblems::UnregisteredText() const {
    return WithReason(Unregistered(), createError);
}
