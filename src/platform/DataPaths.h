// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Where the program keeps its two data files and finds its sounds.
class DataPaths {
public:
    // The text up to and including the last "/" of a path; empty when it has none.
    static QString FolderOf(const QString& executablePath);
    // An installed copy: its executable in <prefix>/bin with <prefix>/share/tindrel/ beside.
    static bool IsInstalled(const QString& executablePath);
    // The executable's folder when the user may write there and the copy is not installed (the
    // build tree, a portable folder) or already has a data file beside it, so nobody loses
    // alarms; else $XDG_DATA_HOME/tindrel/, created with mode 0700
    // when missing (an existing folder keeps its mode).
    static QString DataFolder(const QString& executablePath);
    // The sounds shipped beside the executable (build tree) or under the install prefix.
    static QString SoundsFolder(const QString& executablePath);
    // The translations of the interface, found the same way.
    static QString TranslationsFolder(const QString& executablePath);
};
