// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The content of the regular file at `path`, or none: when it cannot be read, is larger than
// `maxSize`, or is no regular file. A FIFO, a device, a socket or a folder is refused at once,
// without waiting for a writer or reading a device. `error`, when given, receives why: the errno
// of opening or reading, EISDIR for a folder, EINVAL for anything else that is no regular file,
// EFBIG for a file over `maxSize`.
std::optional<QByteArray> ReadRegularFile(const QString& path, qint64 maxSize,
                                          int* error = nullptr);
