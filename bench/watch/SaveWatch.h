// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <optional>

// When the alarm file is next replaced with its alarm switched off, seen through inotify on its
// folder: the program saves by writing a temporary file and renaming it into place.
class SaveWatch {
public:
    explicit SaveWatch(const QString& alarmsPath);
    ~SaveWatch();
    SaveWatch(const SaveWatch&) = delete;
    SaveWatch& operator=(const SaveWatch&) = delete;

    bool IsReady() const { return fd >= 0; }
    int Fd() const { return fd; }
    void Arm();
    void OnReadable();
    // Microseconds since the epoch at the first such save after Arm.
    std::optional<qint64> Seen() const { return seen; }

private:
    const QString alarmsPath;
    int fd = -1;
    std::optional<qint64> seen;
};
