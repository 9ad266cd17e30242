// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Where the program's own sounds live; it stands where the handheld kept its system sounds.
// Start-up sets it once, before any alarm is made.
class SoundFolder {
public:
    static void Set(const QString& folder);
    static QString Path(); // with a trailing "/"
    static QString DefaultFile();
    // The file to list or play for a stored sound path: the handheld's "\Windows\X" (any case)
    // is X in this folder; any other path stands as it is.
    static QString Resolve(const QString& stored);
    // Whether a ring finds the stored sound file: its resolved path is a regular file it may
    // read. When it does not, the ring plays DefaultFile() instead.
    static bool Exists(const QString& stored);
};
