// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// A small tmpfs (64 KiB) mounted for one test and detached again at its end. Mounting needs root.
class SmallFileSystem {
public:
    explicit SmallFileSystem(const QString& path);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    // Why it could not be mounted; empty when it is mounted.
    const QString& Error() const { return error; }
    // Writes a file until the file system is full; answers whether it ran full.
    bool Fill() const;
    // Removes that file again.
    bool Empty() const;

private:
    QByteArray path;
    QString error;
};
