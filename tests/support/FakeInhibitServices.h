// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QMutex>
#include <QStringList>
#include <QThread>
#include <memory>

class QObject;

// A login manager and a screen saver service that only record: each answers Inhibit as the real
// one does (the login manager with the writing end of a pipe, whose closing is the release; the
// screen saver with a cookie, 42, taken back by UnInhibit). They serve on a thread of their own,
// so that a test may call them with blocking calls from its own thread.
class FakeInhibitServices {
public:
    static constexpr uint Cookie = 42;

    // address: the bus to serve on; both names are taken there.
    explicit FakeInhibitServices(const QString& address);
    ~FakeInhibitServices();
    FakeInhibitServices(const FakeInhibitServices&) = delete;
    FakeInhibitServices& operator=(const FakeInhibitServices&) = delete;

    bool Serving() const { return serving; }
    // Each call as "login1 Inhibit what|who|why|mode", "ScreenSaver Inhibit who|why" or
    // "ScreenSaver UnInhibit cookie", in order.
    QStringList Calls() const;
    // Every lock handed out has been given up by its holder (and at least one was).
    bool LocksReleased() const;

    void Record(const QString& call);
    int NewLock(); // the descriptor to hand out; its other end stays here

private:
    QThread thread;
    QDBusConnection bus;
    std::unique_ptr<QObject> login;
    std::unique_ptr<QObject> screenSaver;
    bool serving = false;
    mutable QMutex mutex;
    QStringList calls;
    QList<int> lockEnds; // the reading ends of the locks handed out
};
