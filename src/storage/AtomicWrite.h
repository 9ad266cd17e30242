// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// Replaces the file at `path` by `content`, whole or not at all: a temporary file beside it is
// written (mode 0600), flushed to disk and renamed over the old one. A link is followed, so the
// file it names is replaced. Answers 0, or the errno of the step that failed; the old file is
// then untouched and the temporary one gone.
[[nodiscard]] int WriteFileAtomically(const QString& path, const QByteArray& content);
