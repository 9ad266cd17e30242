// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QIcon>
#include <QMimeDatabase>

// Small icons for files, chosen by the name's extension alone: the file itself is never opened,
// so a listing stays fast on slow or unreadable media.
class FileIcons {
public:
    // fallback: shown when the icon theme has nothing for the file's type.
    explicit FileIcons(const QIcon& fallback);

    QIcon ForName(const QString& fileName) const;

private:
    QMimeDatabase mimeTypes;
    QIcon fallback;
    mutable QHash<QString, QIcon> byMimeType;
};
