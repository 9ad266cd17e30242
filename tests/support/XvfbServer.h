// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>
#include <QString>
#include <memory>

// An Xvfb server of the test's own on one display number, stopped with it: another login's
// display, or one that took a number an earlier server left.
class XvfbServer {
public:
    explicit XvfbServer(int display);
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // Started on the first free display number past `after`, trying the next one while another
    // test took a number first; null when none started.
    static std::unique_ptr<XvfbServer> StartFree(int after);
    // Starts it and waits until it serves its number; false when another server has it.
    bool Start();
    void Stop();
    int Number() const { return display; }
    QString Name() const { return QStringLiteral(":%1").arg(display); }
    QString Socket() const;

private:
    bool Serves() const;

    int display;
    QProcess process;
};
