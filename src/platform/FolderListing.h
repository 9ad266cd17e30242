// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FolderEntry.h"

#include <QList>
#include <optional>

// Reads one folder level, in the order the file system keeps its entries (no sorting). The
// folder's own entry and its parent's are never reported; an unreadable folder reports nothing,
// and so does an entry whose target cannot be reached (a dangling link).
class FolderListing {
public:
    static QList<FolderEntry> Subfolders(const QString& folder);
    // pattern: "*" and "?" wildcards, matched against the whole name without regard to case.
    static QList<FolderEntry> Files(const QString& folder, const QString& pattern);
    // The entry of one path itself; none when it cannot be reached.
    static std::optional<FolderEntry> Lookup(const QString& path);
};
