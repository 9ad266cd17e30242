// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QString>

// One entry of a folder as a listing reports it. Links are already followed: a link to a folder
// is a folder, and device and inode are those of its target.
struct FolderEntry {
    QString name;
    quint64 size = 0; // bytes
    QDateTime lastAccess;
    quint64 device = 0;
    quint64 inode = 0;
};
