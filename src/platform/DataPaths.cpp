#include "DataPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString DataPaths::FolderOf(const QString& executablePath) {
    return executablePath.left(executablePath.lastIndexOf(QLatin1Char('/')) + 1);
}

QString DataPaths::DataFolder(const QString& executablePath) {
    const QString folder = FolderOf(executablePath);
    if (QFileInfo(folder.isEmpty() ? QStringLiteral(".") : folder).isWritable())
        return folder;
    const QString data =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/tindrel/";
    QDir().mkpath(data);
    return data;
}

QString DataPaths::SoundsFolder(const QString& executablePath) {
    const QString beside = FolderOf(executablePath) + QStringLiteral("sounds/");
    if (QFileInfo(beside).isDir())
        return beside;
    return QDir::cleanPath(FolderOf(executablePath) + QStringLiteral("../share/tindrel/sounds")) +
           QLatin1Char('/');
}
