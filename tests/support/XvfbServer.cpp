// SPDX-License-Identifier: GPL-3.0-or-later
#include "XvfbServer.h"

#include "WaitUntil.h"

#include <QFile>

namespace {
constexpr int WaitMs = 30000;

QString SocketOf(int display) {
    return QStringLiteral("/tmp/.X11-unix/X%1").arg(display);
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
        if (QFile::exists(SocketOf(number)) ||
            QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
            continue;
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
           WaitUntil([this] { return QFile::exists(Socket()); }, WaitMs,
                     [this] { return process.state() == QProcess::NotRunning; });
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
