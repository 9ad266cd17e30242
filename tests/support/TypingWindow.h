// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

// The other program the user types in: the test's own executable started again with Option, a
// line edit on the X display that prints its text on every change. The test's main() hands
// such a start to Run(). Ended by pid when the object goes.
class TypingWindow {
public:
    static constexpr const char* Option = "--typing-window";
    static const QString Title;
    static int Run(int argc, char* argv[]);

    TypingWindow() = default;
    ~TypingWindow();
    TypingWindow(const TypingWindow&) = delete;
    TypingWindow& operator=(const TypingWindow&) = delete;

    bool Start(int timeoutMs); // started and shown
    QString Window() const { return window; }
    bool Focus() const; // gives it the keyboard focus, as a click on it would
    QString Text();     // as it printed it last

private:
    QProcess process;
    QString window;
    QByteArray printed;
};
