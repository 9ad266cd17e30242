// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// Inputs that are small on disk, or no file at all, and costly to read without limits; written
// where a data file is expected. Every one holds at most one alarm, with handle 7, switched off.
namespace HostileFiles {
// Each kind, with whether a loader accepts it: only 10k attributes, the most one element may
// hold, load.
struct Kind {
    const char* name;
    bool loads;
};
QList<Kind> Kinds();

// Writes the input of the kind named `name` at `path`; false when it could not.
bool Write(const QString& name, const QString& path);
} // namespace HostileFiles
