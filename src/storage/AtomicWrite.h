// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// Replaces the file at `path` by `content`, whole or not at all: a temporary file beside it is
// written (mode 0600), flushed to disk and renamed over the old one. Only a missing file or a
// regular file of this user is replaced. A symbolic link is followed only to such a file, which
// is then replaced and the link kept; a dangling link, or one to anything else, is refused.
// Answers 0, or the errno of the step that failed: EISDIR for a folder, EINVAL for a FIFO, a
// device or a socket, EPERM for another user's file. The old file is then untouched and the
// temporary one gone.
[[nodiscard]] int WriteFileAtomically(const QString& path, const QByteArray& content);
