// SPDX-License-Identifier: GPL-3.0-or-later
#include "XvfbServer.h"

#include "WaitUntil.h"

#include <QFile>

namespace {
// Runs Xvfb as a child process on a given display number and tells when that very child is the one
// serving it. StartFree walks the numbers and passes over those that already have a socket or lock
// file; Start launches the server and polls Serves until the lock file holds the child's pid. The
// destructor goes through Stop, so the child is told to end with its object.
constexpr int WaitMs = 30000;

QString SocketOf(int display) {
    return QStringLiteral("/tmp/.X11-unix/X%1").arg(display);
}

QString LockOf(int display) {
    return QStringLiteral("/tmp/.X%1-lock").arg(display);
}
} // namespace

XvfbServer::XvfbServer(int display) : display(display) {
    process.setProgram(QStringLiteral("Xvfb"));
    process.setArguments({Name(), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                          QStringLiteral("-screen"), QStringLiteral("0"),
                          QStringLiteral("640x480x24")});
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

XvfbServer::~XvfbServer() {
    Stop();
}

std::unique_ptr<XvfbServer> XvfbServer::StartFree(int after) {
    int tries = 0;
    for (int number = after + 1; number < 1000 && tries < 20; ++number) {
        if (QFile::exists(SocketOf(number)) || QFile::exists(LockOf(number)))
            continue;
        // Only numbers that look free count as tries, so a long run of taken displays doesn't use
        // up the 20. A server that fails to start is destroyed before the next number.
        ++tries;
        auto server = std::make_unique<XvfbServer>(number);
        if (server->Start())
            return server;
    }
    return nullptr;
}

bool XvfbServer::Start() {
    process.start();
    return process.waitForStarted(WaitMs) &&
           WaitUntil([this] { return Serves(); }, WaitMs,
                     [this] { return process.state() == QProcess::NotRunning; });
}

// The socket alone may be another test's server that won the number first: the lock file
// names the server's pid.
bool XvfbServer::Serves() const {
    QFile lock(LockOf(display));
    return QFile::exists(Socket()) && lock.open(QIODevice::ReadOnly) &&
           lock.readAll().trimmed().toLongLong() == process.processId();
}

void XvfbServer::Stop() {
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    process.waitForFinished(WaitMs);
}

QString XvfbServer::Socket() const {
    return SocketOf(display);
}
