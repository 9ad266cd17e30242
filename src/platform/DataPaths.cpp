// SPDX-License-Identifier: GPL-3.0-or-later
#include "DataPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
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
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString data = base + QStringLiteral("/tindrel/");
    if (!QFileInfo(data).isDir() && QDir().mkpath(base))
        QDir().mkdir(data, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return data;
}
} // namespace

QString DataPaths::FolderOf(const QString& executablePath) {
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
    if (QFileInfo(beside).isWritable() && (HasDataFile(beside) || !IsInstalled(executablePath)))
        return folder;
    return UserDataFolder();
}

QString DataPaths::SoundsFolder(const QString& executablePath) {
    const QString beside = FolderOf(executablePath) + QStringLiteral("sounds/");
    if (QFileInfo(beside).isDir())
        return beside;
    return QDir::cleanPath(FolderOf(executablePath) + QStringLiteral("../share/tindrel/sounds")) +
           QLatin1Char('/');
}
