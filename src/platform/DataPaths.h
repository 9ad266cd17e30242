// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// Where the program keeps its two data files and finds its sounds.
class DataPaths {
public:
    // The base folder an XDG variable names ("XDG_CONFIG_HOME"), or `underHome` in the home
    // folder when it is unset, empty or relative: the Base Directory rules make a relative one
    // invalid, to be ignored.
    static QString XdgHome(const char* variable, const QString& underHome);
    // The absolute entries of an XDG list variable ("XDG_CONFIG_DIRS"); `defaults` when it has
    // none.
    static QStringList XdgDirs(const char* variable, const QStringList& defaults);
    // The text up to and including the last "/" of a path; empty when it has none.
    static QString FolderOf(const QString& executablePath);
    // An installed copy: its executable in <prefix>/bin with <prefix>/share/tindrel/ beside.
    static bool IsInstalled(const QString& executablePath);
    // The executable's folder when the user may write there and the copy is not installed (the
    // build tree, a portable folder) or already has a data file beside it, so nobody loses
    // alarms; else $XDG_DATA_HOME/tindrel/ (XdgHome), created with mode 0700
    // when missing (an existing folder keeps its mode).
    static QString DataFolder(const QString& executablePath);
    // The sounds shipped beside the executable (build tree) or under the install prefix.
    static QString SoundsFolder(const QString& executablePath);
    // The translations of the interface, found the same way.
    static QString TranslationsFolder(const QString& executablePath);
};
