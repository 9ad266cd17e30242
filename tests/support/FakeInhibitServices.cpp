// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeInhibitServices.h"

#include <QDBusUnixFileDescriptor>
#include <poll.h>
#include <unistd.h>

namespace {
// Q_CLASSINFO sets the interface name under which QtDBus exports the slots; without it the name
// would be derived from the class and callers of the login manager would not reach Inhibit.
class FakeLogin : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    explicit FakeLogin(FakeInhibitServices& services) : services(services) {}

public slots:
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why,
                                    const QString& mode) {
        services.Record(QStringLiteral("login1 Inhibit ") +
                        QStringList{what, who, why, mode}.join('|'));
        const int end = services.NewLock();
        QDBusUnixFileDescriptor handed(end); // a copy: ours closes now
        ::close(end);
        return handed;
    }

private:
    FakeInhibitServices& services;
};

class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    explicit FakeScreenSaver(FakeInhibitServices& services) : services(services) {}

public slots:
    uint Inhibit(const QString& who, const QString& why) {
        services.Record(QStringLiteral("ScreenSaver Inhibit ") + who + '|' + why);
        return FakeInhibitServices::Cookie;
    }
    void UnInhibit(uint cookie) {
        services.Record(QStringLiteral("ScreenSaver UnInhibit ") + QString::number(cookie));
    }

private:
    FakeInhibitServices& services;
};
} // namespace

FakeInhibitServices::FakeInhibitServices(const QString& address)
    : bus(QDBusConnection::connectToBus(address, QStringLiteral("fake-inhibit-services"))),
      login(std::make_unique<FakeLogin>(*this)),
      screenSaver(std::make_unique<FakeScreenSaver>(*this)) {
    // The objects move to the running thread before they are registered, so that even the first
    // call is handled there while the test's own thread may be blocked waiting for the answer.
    thread.start();
    login->moveToThread(&thread);
    screenSaver->moveToThread(&thread);
    // Stops at the first step that fails. The names come last, so a client that sees one on the
    // bus finds its object already exported.
    serving = bus.isConnected() &&
              bus.registerObject(QStringLiteral("/org/freedesktop/login1"), login.get(),
                                 QDBusConnection::ExportAllSlots) &&
              bus.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), screenSaver.get(),
                                 QDBusConnection::ExportAllSlots) &&
              bus.registerService(QStringLiteral("org.freedesktop.login1")) &&
              bus.registerService(QStringLiteral("org.freedesktop.ScreenSaver"));
}

// Takes the services off the bus first, then ends the thread. Only after wait() may the lock ends
// be read without the mutex and the two objects be deleted from this thread.
FakeInhibitServices::~FakeInhibitServices() {
    bus.unregisterService(QStringLiteral("org.freedesktop.ScreenSaver"));
    bus.unregisterService(QStringLiteral("org.freedesktop.login1"));
    bus.unregisterObject(QStringLiteral("/org/freedesktop/ScreenSaver"));
    bus.unregisterObject(QStringLiteral("/org/freedesktop/login1"));
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-inhibit-services"));
    thread.quit();
    thread.wait();
    for (int end : std::as_const(lockEnds))
        ::close(end);
}

QStringList FakeInhibitServices::Calls() const {
    const QMutexLocker lock(&mutex);
    return calls;
}

void FakeInhibitServices::Record(const QString& call) {
    const QMutexLocker lock(&mutex);
    calls << call;
}

// Keeps the reading end in `lockEnds` and gives the writing end to the caller, who must close it:
// a copy left open here would keep LocksReleased false for good. Answers -1, with nothing kept,
// when no pipe could be made.
int FakeInhibitServices::NewLock() {
    int ends[2];
    if (::pipe(ends) != 0)
        return -1;
    const QMutexLocker lock(&mutex);
    lockEnds << ends[0];
    return ends[1];
}

// A pipe's reading end hangs up once no writing end is left open anywhere.
bool FakeInhibitServices::LocksReleased() const {
    const QMutexLocker lock(&mutex);
    for (int end : lockEnds) {
        pollfd watched{end, POLLIN, 0};
        // The timeout of 0 makes this a look, not a wait. With a writing end still open and
        // nothing written, poll answers 0; POLLHUP is reported without being asked for in
        // `events`. Of two locks with one closed, the second look gives 0 and the answer is false.
        if (::poll(&watched, 1, 0) != 1 || (watched.revents & POLLHUP) == 0)
            return false;
    }
    // Without any lock handed out the loop checks nothing, so a test whose program never asked for
    // a lock must not pass here.
    return !lockEnds.isEmpty();
}

#include "FakeInhibitServices.moc"
