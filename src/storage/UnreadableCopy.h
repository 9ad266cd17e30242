// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class DateTime;

// A copy of a data file the program could not read, kept so that nothing of the user's is lost
// when the program goes on with a new list and saves over the original.
struct UnreadableCopy {
    QString path;    // the copy; empty when none could be made
    QString problem; // why not, a short Russian text; empty when `path` is set

    // Copies the regular file at `path` byte for byte to "<path>.unreadable-<yyyyMMdd-HHmmss>"
    // beside it, the local time `now` in its name: created exclusively (a name taken gets "-2",
    // "-3", ... after it), mode 0600, flushed to disk with its folder before it is answered.
    // A copy already there with the same bytes, from an earlier call for the unchanged file, is
    // answered instead of making another. A missing file, one that cannot be read or is no
    // regular file (a FIFO is never waited on), or a failed write gives `problem`, and no partial
    // copy is left behind.
    [[nodiscard]] static UnreadableCopy Keep(const QString& path, const DateTime& now);
};
