// SPDX-License-Identifier: GPL-3.0-or-later
#include "SoundFolder.h"

#include <QFileInfo>

namespace {
// Holds the sound folder in one string shared by the process and maps stored sound paths onto it.
// The string is empty until Set runs, so paths built before then have no folder.
QString& Folder() {
    static QString folder;
    return folder;
}
} // namespace

void SoundFolder::Set(const QString& folder) {
    // The other methods append file names directly and rely on this slash.
    Folder() = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString SoundFolder::Path() {
    return Folder();
}

QString SoundFolder::DefaultFile() {
    return Folder() + QStringLiteral("Alarm1.wav");
}

QString SoundFolder::Resolve(const QString& stored) {
    static const QLatin1String handheldFolder("\\Windows\\");
    if (!stored.startsWith(handheldFolder, Qt::CaseInsensitive))
        return stored;
    return Folder() + stored.mid(handheldFolder.size());
}

bool SoundFolder::Exists(const QString& stored) {
    const QString file = Resolve(stored);
    if (file.isEmpty())
        return false; // QFileInfo would take it for the working folder
    const QFileInfo info(file);
    return info.isFile() && info.isReadable();
}
