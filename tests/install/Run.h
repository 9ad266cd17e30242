// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// What a finished command said: its exit code (-1 when it could not start, crashed or timed out)
// and its standard output and error together, or apart (RunApart).
struct Ran {
    int code = -1;
    QByteArray output;
    QByteArray errors; // standard error, when apart
};

Ran Run(const QString& program, const QStringList& arguments,
        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
        int timeoutMs = 120000);
Ran RunApart(const QString& program, const QStringList& arguments,
             const QProcessEnvironment& environment, int timeoutMs);
