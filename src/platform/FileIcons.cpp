// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileIcons.h"

// Finds an icon by a name's MIME type and caches it under that type, so later files of the type
// skip the theme search; the fallback is cached likewise.
FileIcons::FileIcons(const QIcon& fallback) : fallback(fallback) {}

QIcon FileIcons::ForName(const QString& fileName) const {
    const QMimeType type = mimeTypes.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    const auto known = byMimeType.constFind(type.name());
    if (known != byMimeType.constEnd())
        return *known;
    const QIcon icon =
        QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName(), fallback));
    byMimeType.insert(type.name(), icon);
    return icon;
}
