// SPDX-License-Identifier: GPL-3.0-or-later
#include "DataPaths.h"

#include <QDir>
#include <QFileInfo>

namespace {
// Turns the executable's path and the XDG variables into the folders the program reads and writes.
// User data stays beside a portable copy or goes to the user's data folder, while shipped files
// are looked for beside the executable, then under the prefix. Folders are joined to names as
// plain text, so they end in "/", except FolderOf's empty result, which leaves a name relative to
// the working directory.
const char* const DataFiles[] = {"alarms.xml", "settings.xml"};

bool HasDataFile(const QString& folder) {
    for (const char* name : DataFiles) {
        if (QFileInfo::exists(folder + QLatin1String(name)))
            return true;
    }
    return false;
}

// The user's data folder holds the alarm texts: private from the start.
QString UserDataFolder() {
    const QString base = DataPaths::XdgHome("XDG_DATA_HOME", QStringLiteral(".local/share"));
    const QString data = base + QStringLiteral("/tindrel/");
    // Only the last folder is made owner-only; an existing one keeps its permissions. A failure
    // isn't reported: the path is returned all the same.
    if (!QFileInfo(data).isDir() && QDir().mkpath(base))
        QDir().mkdir(data, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return data;
}

// A folder of what the program ships: beside the executable, or under the install prefix.
QString ShippedFolder(const QString& executablePath, const QString& name) {
    const QString beside = DataPaths::FolderOf(executablePath) + name + QLatin1Char('/');
    if (QFileInfo(beside).isDir())
        return beside;
    // "/usr/bin/tindrel" with "sounds" gives "/usr/share/tindrel/sounds/". cleanPath drops a
    // trailing slash, so it is added afterwards.
    return QDir::cleanPath(DataPaths::FolderOf(executablePath) +
                           QStringLiteral("../share/tindrel/") + name) +
           QLatin1Char('/');
}
} // namespace

QString DataPaths::XdgHome(const char* variable, const QString& underHome) {
    const QString value = qEnvironmentVariable(variable);
    if (value.startsWith(QLatin1Char('/')))
        return value;
    return QDir::homePath() + QLatin1Char('/') + underHome;
}

QStringList DataPaths::XdgDirs(const char* variable, const QStringList& defaults) {
    QStringList dirs;
    for (const QString& dir : qEnvironmentVariable(variable).split(QLatin1Char(':')))
        if (dir.startsWith(QLatin1Char('/')))
            dirs << dir;
    return dirs.isEmpty() ? defaults : dirs;
}

QString DataPaths::FolderOf(const QString& executablePath) {
    // Without a slash lastIndexOf gives -1, so the result is empty.
    return executablePath.left(executablePath.lastIndexOf(QLatin1Char('/')) + 1);
}

bool DataPaths::IsInstalled(const QString& executablePath) {
    const QString folder = FolderOf(executablePath);
    if (folder.isEmpty() || QDir(folder).dirName() != QLatin1String("bin"))
        return false;
    return QFileInfo(folder + QStringLiteral("../share/tindrel")).isDir();
}

QString DataPaths::DataFolder(const QString& executablePath) {
    const QString folder = FolderOf(executablePath);
    const QString beside = folder.isEmpty() ? QStringLiteral("./") : folder;
    // A data file beside the executable wins even in an installed layout, but an unwritable folder
    // never does.
    if (QFileInfo(beside).isWritable() && (HasDataFile(beside) || !IsInstalled(executablePath)))
        return folder;
    return UserDataFolder();
}

QString DataPaths::SoundsFolder(const QString& executablePath) {
    return ShippedFolder(executablePath, QStringLiteral("sounds"));
}

QString DataPaths::TranslationsFolder(const QString& executablePath) {
    return ShippedFolder(executablePath, QStringLiteral("translations"));
}
