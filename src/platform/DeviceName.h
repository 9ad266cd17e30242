// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The name the user gave this computer, shown as the root of the file browser's folder tree.
class DeviceName {
public:
    // From /etc/machine-info and the system's host name.
    static QString Read();
    // PRETTY_HOSTNAME from the machine-info file, else the host name, else "My Device".
    static QString From(const QString& machineInfoPath, const QString& hostName);
};
