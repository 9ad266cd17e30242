#pragma once

#include <QString>

// Where the program keeps its two data files and finds its sounds.
class DataPaths {
public:
    // The text up to and including the last "/" of a path; empty when it has none.
    static QString FolderOf(const QString& executablePath);
    // The executable's folder when the user may write there (a portable copy, the build tree),
    // else $XDG_DATA_HOME/tindrel/ (created on demand).
    static QString DataFolder(const QString& executablePath);
    // The sounds shipped beside the executable (build tree) or under the install prefix.
    static QString SoundsFolder(const QString& executablePath);
};
