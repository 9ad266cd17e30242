// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>

class QDBusPendingCall;
class QDBusPendingCallWatcher;

// The answer to one D-Bus call still on its way, and what is done with it once it comes. The
// desktop's services are asked without waiting, so a slow one cannot stall a ring; Wait() is for
// the end, when nothing asked may be left behind.
class PendingDBusAnswer {
public:
    using Handler = std::function<void(const QDBusPendingCall& answer)>;

    PendingDBusAnswer();
    ~PendingDBusAnswer();
    PendingDBusAnswer(const PendingDBusAnswer&) = delete;
    PendingDBusAnswer& operator=(const PendingDBusAnswer&) = delete;

    // One call at a time: the handler may await the next one.
    void Await(const QDBusPendingCall& call, Handler handler);
    bool Awaiting() const { return watcher != nullptr; }
    // Waits for the answer, and for every call its handler awaits in turn, handing each over.
    void Wait();

private:
    void Answered();

    std::unique_ptr<QDBusPendingCallWatcher> watcher;
    Handler handler;
};
