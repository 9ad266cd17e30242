// SPDX-License-Identifier: GPL-3.0-or-later
#include "InstanceChannel.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcInstance, "tindrel.instance")

namespace {
constexpr int ConnectTimeoutMs = 1000;
// Far above the longest message: a longer line is none of ours, and its sender is dropped before
// it can fill memory.
constexpr qint64 MaxLine = 64;
const QByteArray FrontLine = "front\n";
const QByteArray FrontWithoutFocusLine = "raise\n";
const QByteArray AlarmsChangedLine = "1025\n"; // the window message number it stands for

bool PeerIsThisUser(const QLocalSocket& socket) {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
        return false;
    return peer.uid == getuid();
}
} // namespace

// Without a runtime folder, the user's state folder in the home: in a shared temporary folder
// another user could make our folder's name first and keep us from ever having a channel.
QString InstanceChannel::DefaultFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.startsWith(QLatin1Char('/'))) // a relative one is invalid by the XDG rules
        return runtime + QStringLiteral("/tindrel/");
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (!state.startsWith(QLatin1Char('/'))) // a relative one is invalid by the XDG rules
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/tindrel/instance/");
}

InstanceChannel::InstanceChannel(QString folder, QObject* parent)
    : QObject(parent), folder(std::move(folder)) {}

QString InstanceChannel::SocketPath() const {
    return folder + QStringLiteral("main");
}

bool InstanceChannel::MainInstanceRuns() const {
    if (!FolderUsable())
        return false;
    QLocalSocket socket;
    socket.connectToServer(SocketPath());
    return socket.waitForConnected(ConnectTimeoutMs);
}

bool InstanceChannel::Send(Message message) const {
    if (!FolderUsable())
        return false;
    QLocalSocket socket;
    socket.connectToServer(SocketPath());
    if (!socket.waitForConnected(ConnectTimeoutMs))
        return false;
    if (message == Message::AlarmsChanged)
        socket.write(AlarmsChangedLine);
    else
        socket.write(frontTakesFocus ? FrontLine : FrontWithoutFocusLine);
    const bool sent = socket.waitForBytesWritten(ConnectTimeoutMs);
    socket.disconnectFromServer();
    return sent;
}

// The folder keeps other users away from the socket, so it must be ours and closed to others
// before the socket in it is trusted, for finding the main instance as for listening. Once
// checked it stays so: in a sticky temporary folder no one else may move it away.
bool InstanceChannel::FolderUsable() const {
    if (!folderChecked)
        folderChecked = CheckFolder();
    return *folderChecked;
}

bool InstanceChannel::CheckFolder() const {
    QByteArray path = QFile::encodeName(folder);
    while (path.size() > 1 && path.endsWith('/')) // "link/" would follow the link
        path.chop(1);
    for (qsizetype slash = path.indexOf('/', 1); slash > 0; slash = path.indexOf('/', slash + 1))
        mkdir(path.left(slash).constData(), 0700); // the state folders above, when missing
    if (mkdir(path.constData(), 0700) == 0)
        chmod(path.constData(), 0700); // whatever the umask took away
    struct stat info {};
    if (lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid() ||
        (info.st_mode & 0777) != 0700) {
        qCWarning(lcInstance) << "refusing the instance folder" << folder
                              << "(not a folder of this user with mode 0700); running without "
                                 "the single-instance channel";
        return false;
    }
    return true;
}

bool InstanceChannel::Listen() {
    if (!FolderUsable())
        return false;
    server = new QLocalServer(this);
    connect(server, &QLocalServer::newConnection, this, &InstanceChannel::Accept);
    if (server->listen(SocketPath()))
        return true;
    if (MainInstanceRuns())
        return false;
    QLocalServer::removeServer(SocketPath()); // left by an instance that died
    return server->listen(SocketPath());
}

void InstanceChannel::Accept() {
    while (QLocalSocket* socket = server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!PeerIsThisUser(*socket)) {
            qCWarning(lcInstance) << "dropped a peer of another user";
            socket->abort();
            continue;
        }
        socket->setReadBufferSize(MaxLine); // what a peer sends waits in the kernel, not here
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { Read(socket); });
        Read(socket);
    }
}

void InstanceChannel::Read(QLocalSocket* socket) {
    while (socket->canReadLine()) {
        const QByteArray line = socket->readLine(MaxLine + 1);
        if (!line.endsWith('\n')) {
            Drop(socket);
            return;
        }
        if (line == FrontLine) {
            qCInfo(lcInstance) << "asked to come to the front";
            emit FrontRequested();
        } else if (line == FrontWithoutFocusLine) {
            qCInfo(lcInstance) << "asked to come forward without the keyboard";
            emit FrontWithoutFocusRequested();
        } else if (line == AlarmsChangedLine) {
            qCInfo(lcInstance) << "told that the alarm file changed";
            emit AlarmsChanged();
        }
    }
    if (socket->bytesAvailable() >= MaxLine)
        Drop(socket);
}

void InstanceChannel::Drop(QLocalSocket* socket) {
    qCWarning(lcInstance) << "dropped a peer that sent a line longer than any message";
    socket->abort();
}
