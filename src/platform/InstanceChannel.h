#pragma once

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

// The main instance's private socket, by which other processes of the same user find it, bring
// it to the front and tell it that the alarm file changed. It lives in a folder only the user may
// enter, and a peer of another user is dropped unheard.
class InstanceChannel : public QObject {
    Q_OBJECT

public:
    enum class Message { Front, AlarmsChanged };

    // $XDG_RUNTIME_DIR/tindrel/, or a private folder under the temporary folder without one.
    static QString DefaultFolder();

    explicit InstanceChannel(QString folder = DefaultFolder(), QObject* parent = nullptr);

    bool MainInstanceRuns() const;
    bool Send(Message message) const; // false when no main instance took it
    // Becomes the main instance's end; a socket left by a crashed instance is replaced.
    bool Listen();

signals:
    void FrontRequested();
    void AlarmsChanged();

private:
    bool PrepareFolder() const;
    void Accept();
    void Read(QLocalSocket* socket);
    QString SocketPath() const;

    QString folder;
    QLocalServer* server = nullptr;
};
