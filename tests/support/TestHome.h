// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcessEnvironment>
#include <QTemporaryDir>

// A temporary home with its own XDG folders, and the real executables copied into its app/
// folder, so end-to-end runs touch nothing of the user's.
class TestHome {
public:
    TestHome();

    QString Path(const QString& relative) const { return root.filePath(relative); }
    QString AppFolder() const { return Path(QStringLiteral("app")); }
    QString RuntimeFolder() const { return Path(QStringLiteral("run")); }
    QString StateFolder() const { return Path(QStringLiteral("state")); }

    // Copies an executable of the build into app/ and answers its new path.
    QString Install(const QString& executable) const;
    // The system's environment with this home's folders, under a Russian locale.
    QProcessEnvironment Environment() const;
    static void PinRussian(QProcessEnvironment& environment);

private:
    QTemporaryDir root;
};
