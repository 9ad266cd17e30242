// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <optional>

class QLocalServer;
class QLocalSocket;

// The main instance's private socket, by which other processes of the same user find it, bring
// it to the front and tell it that the alarm file changed. It lives in a folder only the user may
// enter, and a peer of another user is dropped unheard, as is one that sends a line longer than
// any message (so no peer can make the main instance hold more than a line). A folder that fails
// the check is not used at all: no main instance is found, nothing is sent and Listen() fails, so
// the process runs as a main instance of its own (and says why on standard error).
class InstanceChannel : public QObject {
    Q_OBJECT

public:
    enum class Message { Front, AlarmsChanged };

    // $XDG_RUNTIME_DIR/tindrel/, or without one $XDG_STATE_HOME/tindrel/instance/ (by default
    // ~/.local/state/...), which only this user can make; made mode 0700 at first use.
    static QString DefaultFolder();

    explicit InstanceChannel(QString folder = DefaultFolder(), QObject* parent = nullptr);

    [[nodiscard]] bool MainInstanceRuns() const;
    bool Send(Message message) const; // false when no main instance took it
    // False for a reminder's process: its Front asks for the window to come forward without the
    // keyboard, which stays with the window the user may be typing in as the alarm rings.
    void SetFrontTakesFocus(bool takes) { frontTakesFocus = takes; }
    // Becomes the main instance's end; a socket left by a crashed instance is replaced.
    bool Listen();

signals:
    void FrontRequested();             // by a user who started the program again: window and keys
    void FrontWithoutFocusRequested(); // by a ring
    void AlarmsChanged();

private:
    bool FolderUsable() const;
    bool CheckFolder() const;
    void Accept();
    void Read(QLocalSocket* socket);
    void Drop(QLocalSocket* socket);
    QString SocketPath() const;

    QString folder;
    mutable std::optional<bool> folderChecked;
    QLocalServer* server = nullptr;
    bool frontTakesFocus = true;
};
