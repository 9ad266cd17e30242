// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// Runs a command-line tool to its end; its standard output, or nullopt when it could not run,
// timed out or failed.
std::optional<QByteArray> ToolOutput(const QString& program, const QStringList& arguments);
