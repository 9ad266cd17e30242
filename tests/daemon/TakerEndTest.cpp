// SPDX-License-Identifier: GPL-3.0-or-later
#include "DaemonProcess.h"
#include "DaemonSandbox.h"
#include "registrations/RegistrationCodec.h"

#include <QFile>
#include <QtTest>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {
std::uint32_t StartedOrFail(DaemonSandbox& sandbox) {
    const std::uint32_t handle = sandbox.CreateOrFail(DaemonSandbox::RecorderAt("taken", 3600));
    const auto due = [](const Registration&) { return true; };
    const Result<RegistrationStore::Mark> marked =
        sandbox.Store().MarkStarted(handle, DaemonSandbox::Now(), due);
    return marked.Ok() && marked.Value().outcome == RegistrationStore::MarkOutcome::Started ? handle
                                                                                            : 0;
}

// A process of the test's that takes the ring and runs until it is killed.
pid_t TakerOf(const std::string& folder, std::uint32_t handle) {
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        const bool taken = RegistrationStore(folder).Claim(handle).Value().has_value();
        const char answer = taken ? '1' : '0';
        if (::write(ready[1], &answer, 1) != 1 || !taken)
            ::_exit(1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char answer = '0';
    const bool taken = pid > 0 && ::read(ready[0], &answer, 1) == 1 && answer == '1';
    ::close(ready[0]);
    return taken ? pid : -1;
}
} // namespace

// The end of one ring's reminder, seen in the same wake-up as that ring done and another ring
// taken: the daemon closes the ended reminder's pidfd and watches the new one, under the same
// number. The new reminder runs on; its ring stays taken.
class TakerEndTest : public QObject {
    Q_OBJECT

private slots:
    void endedTakerBesideANewOneMissesNoRing() {
        DaemonSandbox sandbox;
        const std::string folder = sandbox.Store().Folder();
        const std::uint32_t first = StartedOrFail(sandbox);
        QVERIFY(first != 0);
        const pid_t taker = TakerOf(folder, first);
        QVERIFY(taker > 0);
        DaemonProcess daemon(DaemonSandbox::Daemon(), sandbox.Environment(), sandbox.NewLog());
        QVERIFY(daemon.Start()); // watching the first ring's taker
        QCOMPARE(::kill(pid_t(daemon.Pid()), SIGSTOP), 0);
        QCOMPARE(::kill(taker, SIGKILL), 0);
        QCOMPARE(::waitpid(taker, nullptr, 0), taker);
        const std::string firstRing = folder + "/" + RegistrationCodec::RingName(first);
        QCOMPARE(::unlink(firstRing.c_str()), 0); // done as it ended
        const std::uint32_t second = StartedOrFail(sandbox);
        QVERIFY(second != 0);
        QVERIFY(sandbox.Store().Claim(second).Value());
        QCOMPARE(::kill(pid_t(daemon.Pid()), SIGCONT), 0);

        // A change after them: once it is told, they were handled.
        const std::uint32_t later = sandbox.CreateOrFail(DaemonSandbox::RecorderAt("later", 7200));
        QVERIFY(daemon.WaitForLog(QStringLiteral("registration %1 at").arg(later)));
        const std::optional<Registration> ring = sandbox.Store().ReadRing(second).Value();
        QVERIFY(ring);
        QVERIFY2(!ring->missed && ring->taken == std::optional<ProcessStamp>(ProcessStamp::Self()),
                 qPrintable(daemon.Log()));
        QCOMPARE(daemon.Stop(), 0);
    }
};

QTEST_GUILESS_MAIN(TakerEndTest)
#include "TakerEndTest.moc"
