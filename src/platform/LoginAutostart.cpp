// SPDX-License-Identifier: GPL-3.0-or-later
#include "LoginAutostart.h"

#include "DataPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>

namespace {
// Decides whether an autostart entry has to stand in the user's configuration folder, and writes,
// keeps or removes it. Ensure reads the present entry, then looks for a system entry or an enabled
// unit. If there is one, RemoveOwn gets the entry; otherwise it is compared with the text from
// EntryText, which Write puts in place where needed. The file itself carries the state between
// runs, through OwnMark and the switched-off keys.
Q_LOGGING_CATEGORY(lcAutostart, "tindrel.platform.autostart")

const char* const UnitName = "tindrel-scheduler.service";
// Marks the entries this class writes, so that it removes only its own.
const char* const OwnMark = "X-Tindrel-Written=true";
const char* const UnitTargets[] = {"graphical-session.target.wants", "default.target.wants"};

// exists() follows a link and is false when its target is gone, so isSymLink() is asked too: a
// dangling link still counts.
bool IsLink(const QString& path) {
    return QFileInfo(path).isSymLink() || QFileInfo::exists(path);
}

// The user's own autostart folder is not searched, or the entry written here would count as the
// system's.
bool CoveredBySystem(const LoginAutostart::Places& places) {
    for (const QString& folder : places.configDirs) {
        if (QFileInfo::exists(folder + QStringLiteral("/autostart/") +
                              QLatin1String(LoginAutostart::EntryName)))
            return true;
    }
    for (const QString& folder : places.unitFolders) {
        for (const char* target : UnitTargets) {
            if (IsLink(folder + QLatin1Char('/') + QLatin1String(target) + QLatin1Char('/') +
                       QLatin1String(UnitName)))
                return true;
        }
    }
    return false;
}

bool HasLine(const QByteArray& entry, const QByteArray& wanted) {
    for (const QByteArray& line : entry.split('\n')) {
        // The whole line must match apart from outer blanks: "Hidden=true" with a carriage return
        // counts, "#Hidden=true" and "Hidden = true" do not.
        if (line.trimmed() == wanted)
            return true;
    }
    return false;
}

// The desktop's autostart settings switch an entry off in the user's copy of it.
bool SwitchedOff(const QByteArray& entry) {
    return HasLine(entry, "Hidden=true") || HasLine(entry, "X-GNOME-Autostart-enabled=false");
}

// A quoted argument of an Exec key: inside the quotes ", `, $ and \ take a backslash, and the
// key file's own escaping then doubles every backslash; % is doubled for the field codes.
QString ExecArgument(const QString& path) {
    QString quoted;
    for (const QChar c : path) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c == QLatin1Char('%') ? QStringLiteral("%%") : QString(c);
    }
    // Runs after the loop, so that the backslashes added there are doubled too: a$b% becomes
    // a\$b%% and then a\\$b%%, and one backslash in the path ends as four.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    // A missing or unreadable file gives empty text, which has no mark and is not switched off.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

LoginAutostart::Result Write(const QString& path, const QByteArray& text) {
    if (!QDir().mkpath(QFileInfo(path).path()))
        return {LoginAutostart::Outcome::Failed,
                QStringLiteral("cannot create the folder of ") + path};
    // The text goes to a temporary file that replaces the entry only at commit(), so a failed
    // write leaves the old entry whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        return {LoginAutostart::Outcome::Failed, path + QStringLiteral(": ") + file.errorString()};
    return {LoginAutostart::Outcome::Written, path};
}

LoginAutostart::Result RemoveOwn(const QString& path, const QByteArray& present) {
    // An entry without the mark, or no entry at all, is left alone. So is a switched-off one, even
    // our own: deleting it would lose the user's choice and let the system's entry of the same
    // name start the scheduler.
    if (!HasLine(present, OwnMark) || SwitchedOff(present))
        return {LoginAutostart::Outcome::CoveredBySystem, {}};
    QFile file(path);
    if (!file.remove())
        return {LoginAutostart::Outcome::Failed, path + QStringLiteral(": ") + file.errorString()};
    return {LoginAutostart::Outcome::RemovedOwn, path};
}
} // namespace

LoginAutostart::Places LoginAutostart::Places::Current() {
    Places places;
    places.configHome = DataPaths::XdgHome("XDG_CONFIG_HOME", QStringLiteral(".config"));
    places.configDirs = DataPaths::XdgDirs("XDG_CONFIG_DIRS", {QStringLiteral("/etc/xdg")});
    // Built from configHome, which must be set before this.
    places.unitFolders = {places.configHome + QStringLiteral("/systemd/user"),
                          QStringLiteral("/etc/systemd/user")};
    return places;
}

QByteArray LoginAutostart::EntryText(const QString& schedulerPath) {
    // Both values go in through one arg() call, so a %2 within the path is not taken for the
    // mark's place. The mark must stay a line of its own for RemoveOwn to find it.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Tindrel scheduler\n"
                          "Name[ru]=Планировщик напоминаний Tindrel\n"
                          "Comment=Starts Tindrel's alarms at their time\n"
                          "Comment[ru]=Запускает напоминания Tindrel в своё время\n"
                          "Exec=%1 --replace\n"
                          "Icon=io.github.tindrel.Tindrel\n"
                          "Terminal=false\n"
                          "NoDisplay=true\n"
                          "X-GNOME-Autostart-enabled=true\n"
                          "%2\n")
        .arg(ExecArgument(schedulerPath), QLatin1String(OwnMark))
        .toUtf8();
}

LoginAutostart::Result LoginAutostart::Ensure(const QString& executablePath, const Places& places) {
    const QString path =
        places.configHome + QStringLiteral("/autostart/") + QLatin1String(EntryName);
    const QByteArray present = ReadAll(path);
    if (CoveredBySystem(places))
        return RemoveOwn(path, present);
    const QString scheduler =
        DataPaths::FolderOf(executablePath) + QStringLiteral("tindrel-scheduler");
    // False for a missing file as well; an entry already present then stays as it is.
    if (!QFileInfo(scheduler).isExecutable())
        return {Outcome::NoDaemon, scheduler};
    // A line break would end the Exec line early and turn the rest of the path into a line of its
    // own.
    if (scheduler.contains(QLatin1Char('\n')) || scheduler.contains(QLatin1Char('\r')))
        return {Outcome::Failed, QStringLiteral("a line break in ") + scheduler};
    const QByteArray wanted = EntryText(scheduler);
    // Compared byte for byte, so a moved program or a changed template leads to a rewrite.
    if (present == wanted)
        return {Outcome::AlreadyThere, path};
    // Must come before Write, which would replace the user's switched-off copy with an enabled
    // one.
    if (SwitchedOff(present))
        return {Outcome::SwitchedOff, path};
    return Write(path, wanted);
}

void LoginAutostart::Report(const Result& result) {
    switch (result.outcome) {
    case Outcome::Written:
        qCInfo(lcAutostart) << "the scheduler starts at login through" << result.detail;
        break;
    case Outcome::AlreadyThere:
    case Outcome::CoveredBySystem:
        break;
    case Outcome::RemovedOwn:
        qCInfo(lcAutostart) << "the system starts the scheduler at login now; removed"
                            << result.detail;
        break;
    case Outcome::SwitchedOff:
        qCInfo(lcAutostart) << "the scheduler's login start is switched off in" << result.detail;
        break;
    case Outcome::NoDaemon:
        qCWarning(lcAutostart) << "no scheduler at" << result.detail
                               << "; it does not start at login";
        break;
    case Outcome::Failed:
        qCWarning(lcAutostart) << "cannot make the scheduler start at login:" << result.detail;
        break;
    }
}
