// SPDX-License-Identifier: GPL-3.0-or-later
#include "FolderListing.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

namespace {
// Lists one folder level, or looks up a single path, through plain directory and stat calls.
// Subfolders and Files differ only in the kind and pattern they hand to Read, which tests each
// entry from cheap to costly: its type, its name, then its stat. EntryOf turns the stat result
// into the entry for Read and Lookup alike.
Q_LOGGING_CATEGORY(lcFolders, "tindrel.platform.folders")

enum class Kind { Folders, Files };

bool IsSelfOrParent(const char* name) {
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

// The entry type from the directory itself spares a stat of every plain file when only folders
// are wanted; links and file systems that do not fill it in still need one.
bool MayBeFolder(unsigned char type) {
    return type == DT_DIR || type == DT_LNK || type == DT_UNKNOWN;
}

FolderEntry EntryOf(const QString& name, const struct stat& info) {
    FolderEntry entry;
    entry.name = name;
    entry.size = quint64(info.st_size);
    entry.lastAccess = QDateTime::fromSecsSinceEpoch(info.st_atim.tv_sec);
    entry.device = quint64(info.st_dev);
    entry.inode = quint64(info.st_ino);
    return entry;
}

QList<FolderEntry> Read(const QString& folder, Kind kind, const QRegularExpression& pattern) {
    QList<FolderEntry> entries;
    DIR* dir = opendir(QFile::encodeName(folder).constData());
    if (!dir) {
        qCDebug(lcFolders) << "cannot read" << folder << std::strerror(errno);
        return entries;
    }
    while (const dirent* raw = readdir(dir)) {
        // The early type test serves folders only; for files, the stat below decides.
        if (IsSelfOrParent(raw->d_name) || (kind == Kind::Folders && !MayBeFolder(raw->d_type)))
            continue;
        const QString name = QFile::decodeName(raw->d_name);
        struct stat info;
        // Flag 0 makes fstatat follow links, so the entry describes the target under the link's
        // own name.
        if (!pattern.match(name).hasMatch() || fstatat(dirfd(dir), raw->d_name, &info, 0) != 0)
            continue;
        // For Files this takes whatever is not a folder, sockets and devices included.
        if (S_ISDIR(info.st_mode) == (kind == Kind::Folders))
            entries.append(EntryOf(name, info));
    }
    closedir(dir);
    return entries;
}
} // namespace

QList<FolderEntry> FolderListing::Subfolders(const QString& folder) {
    static const QRegularExpression any(QStringLiteral(".*"),
                                        QRegularExpression::DotMatchesEverythingOption);
    return Read(folder, Kind::Folders, any);
}

QList<FolderEntry> FolderListing::Files(const QString& folder, const QString& pattern) {
    // The converted pattern is anchored at both ends: "*.mp3" takes "Song.MP3" but not
    // "song.mp3.bak".
    const QRegularExpression match(QRegularExpression::wildcardToRegularExpression(pattern),
                                   QRegularExpression::CaseInsensitiveOption);
    return Read(folder, Kind::Files, match);
}

std::optional<FolderEntry> FolderListing::Lookup(const QString& path) {
    struct stat info;
    if (stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    // A path ending in a slash gives an empty name, as QFileInfo takes what follows the last
    // slash.
    return EntryOf(QFileInfo(path).fileName(), info);
}
