// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// The program's windows on the X display, found and driven from outside as a user would, through
// xdotool. Keys go through the X test extension to the focused window, as typed ones do.
class XdoTool {
public:
    // DISPLAY names a display that answers, and xdotool is there.
    static bool DisplayAnswers();
    // The visible window of the process with the title, once it shows; empty when none does in
    // time.
    static QString WaitForWindow(qint64 pid, const QString& title, int timeoutMs);
    // Gives the window the keyboard focus and types the keys (xdotool's key names) into it.
    static bool Type(const QString& window, const QStringList& keys);

private:
    static std::optional<QByteArray> Run(const QStringList& arguments);
};
