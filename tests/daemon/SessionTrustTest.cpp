// SPDX-License-Identifier: GPL-3.0-or-later
// Which session a started program gets: the rule's table, each fact of a login identity made
// to hold or fail on real files and sockets, and the ".session" text both formats read from.
#include "daemon/SessionChoice.h"
#include "registrations/LoginIdentity.h"
#include "registrations/SessionFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// Puts the session rule through data tables and through real files in temporary folders, without
// starting a daemon or a display server. The tests of a login's life share one order: FakeSystem
// lays down a boot id, sockets and a login record, LoginIdentity::Of() takes its facts from them,
// one of them is changed on disk, and Check() or SessionChoice::For() then compares against the
// same places. pick() asks the bare rule, while choiceOfAFile() has For() work out the same
// answers from a file's time and its writer. The decode rows stay in memory; the last test writes
// a session file through a folder descriptor and reads it back.
Q_DECLARE_METATYPE(SessionChoice::File)
Q_DECLARE_METATYPE(SessionChoice::Source)
Q_DECLARE_METATYPE(LoginIdentity::Liveness)

namespace {
// A folder standing in for the kernel's boot id, logind's sessions and the X sockets.
struct FakeSystem {
    // Owns everything on disk: the folder and all sockets and records in it are removed with the
    // struct, so each data row starts from a fresh system.
    QTemporaryDir root;
    LoginIdentity::Places places;

    // The folders must exist before the first Put() or Bind(), since neither creates a parent. The
    // runtime folder is left out of places because LoginIdentity::Of() takes it as an argument of
    // its own.
    FakeSystem() {
        QDir(root.path()).mkpath(QStringLiteral("sessions"));
        QDir(root.path()).mkpath(QStringLiteral("x11"));
        QDir(root.path()).mkpath(QStringLiteral("runtime"));
        places.bootId = root.filePath(QStringLiteral("boot_id")).toStdString();
        places.sessions = root.filePath(QStringLiteral("sessions")).toStdString();
        places.x11Sockets = root.filePath(QStringLiteral("x11")).toStdString();
        Put(root.filePath(QStringLiteral("boot_id")), "1f0e\n");
    }
    // Opening with WriteOnly truncates, so a second Put() on a path replaces the whole text; the
    // closing and reboot cases rely on that. QVERIFY leaves a function with a plain return, so the
    // helpers that use it must return void.
    static void Put(const QString& path, const QByteArray& text) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    QString Runtime() const { return root.filePath(QStringLiteral("runtime")); }
    // A listening server's socket, as a display server leaves it.
    static void Bind(const QString& path) {
        // The socket is bound but never listened on, and its descriptor is closed at the end.
        // Closing does not remove the socket file, and the file is what the liveness rows work
        // with.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        // Keeps the copy inside sun_path. The strict comparison leaves at least one byte of the
        // zeroed address after the name, so the path stays terminated.
        QVERIFY(std::size_t(name.size()) < sizeof address.sun_path);
        std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
        QVERIFY(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
        ::close(fd);
    }
    // Another server on the same name: made beside the old one first, so its inode differs.
    static void Replace(const QString& path) {
        // bind() refuses a path that already exists, so the new socket gets a name of its own and
        // is then renamed over the old one. The path is never missing in between.
        Bind(path + QStringLiteral(".next"));
        QVERIFY(::rename(QFile::encodeName(path + QStringLiteral(".next")).constData(),
                         QFile::encodeName(path).constData()) == 0);
    }
};

// What happens to the fake system between taking an identity and checking it; liveness() carries
// out one of these for each row.
enum Change { Nothing, ReplaceServer, RemoveServer, EndLogin, CloseLogin, Reboot };
} // namespace
// The macro has to stand at global scope, hence after the unnamed namespace has closed, and before
// addColumn<Change>() uses the type.
Q_DECLARE_METATYPE(Change)

class SessionTrustTest : public QObject {
    Q_OBJECT

private slots:
    // The rows fix this rule: a living login's file wins if it was handed over since the daemon's
    // start or if the daemon has no display of its own. An ended login's file loses in both of its
    // rows, even where nothing else offers a display.
    void pick_data() {
        using File = SessionChoice::File;
        using Source = SessionChoice::Source;
        QTest::addColumn<File>("file");
        QTest::addColumn<bool>("sinceStart");
        QTest::addColumn<bool>("ownDisplay");
        QTest::addColumn<Source>("source");
        QTest::newRow("new login's daemon, older file")
            << File::Lives << false << true << Source::Own;
        QTest::newRow("living login handed over since")
            << File::Lives << true << true << Source::Handed;
        QTest::newRow("ended login, handed over since")
            << File::Ended << true << true << Source::Own;
        QTest::newRow("ended login, no display of its own")
            << File::Ended << false << false << Source::Own;
        QTest::newRow("living login, no display of its own")
            << File::Lives << false << false << Source::Handed;
        QTest::newRow("unknown login, no display of its own")
            << File::Unknown << false << false << Source::Handed;
        // Being newer is not enough when the login cannot be confirmed: with the same two flags a
        // living login gives Handed. An unknown login serves only as the fallback in the row
        // above.
        QTest::newRow("unknown login, handed over since")
            << File::Unknown << true << true << Source::Own;
        QTest::newRow("nothing handed over") << File::Absent << false << false << Source::Own;
    }
    void pick() {
        QFETCH(SessionChoice::File, file);
        QFETCH(bool, sinceStart);
        QFETCH(bool, ownDisplay);
        QFETCH(SessionChoice::Source, source);
        QCOMPARE(SessionChoice::Pick(file, sinceStart, ownDisplay), source);
    }

    // An empty display or wayland leaves that variable out, and an empty login passes a null id.
    // Ended needs a recorded fact that no longer holds; Unknown is for rows where neither a socket
    // nor a login could be recorded.
    void liveness_data() {
        using Liveness = LoginIdentity::Liveness;
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("wayland");
        QTest::addColumn<QString>("login");
        QTest::addColumn<Change>("change");
        QTest::addColumn<Liveness>("liveness");
        QTest::newRow("same X server") << ":5"
                                       << ""
                                       << "" << Nothing << Liveness::Lives;
        // The host "unix" and the screen ".0" both drop out, so this names the same socket, X5, as
        // ":5" does.
        QTest::newRow("screen and unix host") << "unix:5.0"
                                              << ""
                                              << "" << Nothing << Liveness::Lives;
        QTest::newRow("number taken by another X server") << ":5"
                                                          << ""
                                                          << "" << ReplaceServer << Liveness::Ended;
        QTest::newRow("X server gone") << ":5"
                                       << ""
                                       << "" << RemoveServer << Liveness::Ended;
        QTest::newRow("Wayland server") << ""
                                        << "wayland-0"
                                        << "" << Nothing << Liveness::Lives;
        QTest::newRow("Wayland server replaced") << ""
                                                 << "wayland-0"
                                                 << "" << ReplaceServer << Liveness::Ended;
        QTest::newRow("login lives") << ""
                                     << ""
                                     << "c7" << Nothing << Liveness::Lives;
        QTest::newRow("login ended") << ""
                                     << ""
                                     << "c7" << EndLogin << Liveness::Ended;
        // The record still exists here, so its presence alone does not prove a living login; its
        // STATE counts too.
        QTest::newRow("login closing") << ""
                                       << ""
                                       << "c7" << CloseLogin << Liveness::Ended;
        // One failed fact outweighs those that still hold: the record of c7 is untouched, yet the
        // result is Ended.
        QTest::newRow("login lives, its server replaced")
            << ":5"
            << ""
            << "c7" << ReplaceServer << Liveness::Ended;
        // Socket and login record both stay as they were; the changed boot id alone ends the
        // identity.
        QTest::newRow("another boot") << ":5"
                                      << ""
                                      << "c7" << Reboot << Liveness::Ended;
        // Socket X5 exists in this row as well, but a display on another host must not be matched
        // to the local socket of the same number.
        QTest::newRow("display over the network") << "host:5"
                                                  << ""
                                                  << "" << Nothing << Liveness::Unknown;
        QTest::newRow("display with no socket") << ":6"
                                                << ""
                                                << "" << Nothing << Liveness::Unknown;
        // An id with a slash could lead out of the sessions folder, so it yields no login fact,
        // and the result is Unknown rather than Ended.
        QTest::newRow("login id naming a path") << ""
                                                << ""
                                                << "../c7" << Nothing << Liveness::Unknown;
    }
    void liveness() {
        QFETCH(QString, display);
        QFETCH(QString, wayland);
        QFETCH(QString, login);
        QFETCH(Change, change);
        QFETCH(LoginIdentity::Liveness, liveness);
        FakeSystem system;
        const QString x11 = QString::fromStdString(system.places.x11Sockets) + "/X5";
        const QString waylandSocket = system.Runtime() + "/wayland-0";
        const QString record = QString::fromStdString(system.places.sessions) + "/c7";
        // Both sockets and the record are made for every row, before the identity is taken, so a
        // row's result depends on what its variables name and not on what happens to exist.
        FakeSystem::Bind(x11);
        FakeSystem::Bind(waylandSocket);
        FakeSystem::Put(record, "UID=1000\nSTATE=active\n");
        SessionFile::Variables variables;
        if (!display.isEmpty())
            variables.emplace_back("DISPLAY", display.toStdString());
        if (!wayland.isEmpty())
            variables.emplace_back("WAYLAND_DISPLAY", wayland.toStdString());
        const QByteArray runtime = QFile::encodeName(system.Runtime());
        // The temporary from toUtf8() lives until the end of this full expression, so its pointer
        // is valid only during the call to Of().
        const LoginIdentity identity =
            LoginIdentity::Of(variables, login.isEmpty() ? nullptr : login.toUtf8().constData(),
                              runtime.constData(), system.places);
        // The change must hit the server the row names. No row sets both displays, so a non-empty
        // wayland decides it.
        const QString server = wayland.isEmpty() ? x11 : waylandSocket;
        switch (change) {
        case Nothing:
            break;
        case ReplaceServer:
            FakeSystem::Replace(server);
            break;
        case RemoveServer:
            QVERIFY(QFile::remove(server));
            break;
        case EndLogin:
            QVERIFY(QFile::remove(record));
            break;
        case CloseLogin:
            FakeSystem::Put(record, "UID=1000\nSTATE=closing\n");
            break;
        case Reboot:
            FakeSystem::Put(QString::fromStdString(system.places.bootId), "2a0b\n");
            break;
        }
        QCOMPARE(identity.Check(system.places), liveness);
    }

    // The file's own time against the daemon's start, with the identity checked on real files.
    void choiceOfAFile() {
        FakeSystem system;
        const QString x11 = QString::fromStdString(system.places.x11Sockets) + "/X5";
        FakeSystem::Bind(x11);
        SessionFile::Handed handed;
        handed.variables = {{"DISPLAY", ":5"}};
        handed.writer = LoginIdentity::Of(handed.variables, nullptr, nullptr, system.places);
        // Written at 1000 s and 5 ns, one nanosecond from either start time below. The seconds are
        // equal, so a comparison that ignored nanoseconds could not tell the two cases apart.
        handed.written = {1000, 5};
        const timespec before{1000, 4};
        const timespec after{1000, 6};
        using Source = SessionChoice::Source;
        QCOMPARE(SessionChoice::For(handed, before, true, system.places).source, Source::Handed);
        QCOMPARE(SessionChoice::For(handed, after, true, system.places).source, Source::Own);
        // Same older file as in the line above, but without a display of the daemon's own, so the
        // living login's variables are handed on whole.
        const SessionChoice::Choice alone = SessionChoice::For(handed, after, false, system.places);
        QCOMPARE(alone.source, Source::Handed);
        QVERIFY(alone.variables == handed.variables);
        FakeSystem::Replace(x11);
        // Start time and missing display both favour the file here; only the replaced socket
        // speaks against it. Own then comes with no variables, so nothing of the ended login
        // reaches the program.
        const SessionChoice::Choice stale =
            SessionChoice::For(handed, before, false, system.places);
        QCOMPARE(stale.source, Source::Own);
        QVERIFY(stale.variables.empty());
        QVERIFY(QString::fromStdString(stale.why).contains("has ended"));
    }

    // The counts matter only where ok is true, and sockets only where identity is true; the other
    // rows fill them with zeros.
    void decode_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("variables");
        QTest::addColumn<bool>("identity");
        QTest::addColumn<int>("sockets");
        QTest::newRow("format 1") << QByteArray("tindrel-session 1\nDISPLAY=:0\nXAUTHORITY=/a\n")
                                  << true << 2 << false << 0;
        QTest::newRow("format 1 takes no facts")
            << QByteArray("tindrel-session 1\nboot 1\nDISPLAY=:0\n") << false << 0 << false << 0;
        // The second socket path contains a space, so the path runs to the end of its line. Its
        // 999999999 is the highest nanosecond value accepted; a row below refuses 1000000000.
        QTest::newRow("format 2")
            << QByteArray("tindrel-session 2\nboot 1f\nlogin c7\n"
                          "server 64 123 1767225600 5 /tmp/.X11-unix/X0\n"
                          "server 64 124 1767225600 999999999 /run/user/1/wayland 0\n"
                          "DISPLAY=:0\nWAYLAND_DISPLAY=wayland 0\n")
            << true << 2 << true << 2;
        // In format 2 an unknown fact such as "seat" is skipped and the rest still read, whereas
        // an unknown variable, as in the LD_PRELOAD row, refuses the whole text.
        QTest::newRow("a later fact passed over")
            << QByteArray("tindrel-session 2\nboot 1f\nseat seat0\nDISPLAY=:0\n") << true << 1
            << true << 0;
        QTest::newRow("nothing handed over")
            << QByteArray("tindrel-session 2\nboot 1f\n") << true << 0 << true << 0;
        QTest::newRow("relative socket")
            << QByteArray("tindrel-session 2\nserver 1 2 3 4 X0\n") << false << 0 << false << 0;
        QTest::newRow("socket without inode")
            << QByteArray("tindrel-session 2\nserver 1 /tmp/X0\n") << false << 0 << false << 0;
        QTest::newRow("socket without change time")
            << QByteArray("tindrel-session 2\nserver 1 2 /tmp/X0\n") << false << 0 << false << 0;
        QTest::newRow("nanoseconds past a second")
            << QByteArray("tindrel-session 2\nserver 1 2 3 1000000000 /tmp/X0\n") << false << 0
            << false << 0;
        // 18446744073709551616 is 2 to the power of 64, one more than an unsigned 64-bit number
        // holds; it must be refused, not wrapped to 0.
        QTest::newRow("inode past 64 bits")
            << QByteArray("tindrel-session 2\nserver 1 18446744073709551616 3 4 /X0\n") << false
            << 0 << false << 0;
        QTest::newRow("two boots")
            << QByteArray("tindrel-session 2\nboot 1\nboot 2\n") << false << 0 << false << 0;
        QTest::newRow("boot without value")
            << QByteArray("tindrel-session 2\nboot\n") << false << 0 << false << 0;
        QTest::newRow("a variable not handed over")
            << QByteArray("tindrel-session 2\nLD_PRELOAD=/x.so\n") << false << 0 << false << 0;
        QTest::newRow("empty line")
            << QByteArray("tindrel-session 2\n\n") << false << 0 << false << 0;
        QTest::newRow("later format")
            << QByteArray("tindrel-session 3\nDISPLAY=:0\n") << false << 0 << false << 0;
        // A missing last newline may mean the text was cut short, so even a complete-looking
        // variable is refused.
        QTest::newRow("no final newline")
            << QByteArray("tindrel-session 2\nDISPLAY=:0") << false << 0 << false << 0;
        QTest::newRow("empty") << QByteArray() << false << 0 << false << 0;
    }
    void decode() {
        QFETCH(QByteArray, text);
        QFETCH(bool, ok);
        QFETCH(int, variables);
        QFETCH(bool, identity);
        QFETCH(int, sockets);
        const Result<SessionFile::Handed> decoded =
            SessionFile::Decode(text.toStdString(), "/store/.session");
        QCOMPARE(decoded.Ok(), ok);
        // A failed result has no value to look at, so the test ends here, after checking that the
        // message names the path given to Decode().
        if (!ok) {
            QVERIFY(QString::fromStdString(decoded.Message()).startsWith("/store/.session: "));
            return;
        }
        QCOMPARE(int(decoded.Value().variables.size()), variables);
        QCOMPARE(bool(decoded.Value().writer), identity);
        if (identity)
            QCOMPARE(int(decoded.Value().writer->sockets.size()), sockets);
    }

    // What a program writes is read back whole, and written again only when it changed.
    void writtenAndReadBack() {
        QTemporaryDir folder;
        FakeSystem system;
        const int fd = ::open(QFile::encodeName(folder.path()).constData(), O_RDONLY | O_DIRECTORY);
        QVERIFY(fd >= 0);
        const std::string path = folder.path().toStdString();
        const SessionFile::Variables variables = {{"DISPLAY", ":0"},
                                                  {"XAUTHORITY", "/home/u/.Xauthority"}};
        // Write() answers whether it wrote: true for the first call, false for the second with
        // equal variables.
        QVERIFY(SessionFile::Write(fd, path, variables).Value());
        QVERIFY(!SessionFile::Write(fd, path, variables).Value());
        const Result<SessionFile::Handed> read = SessionFile::Read(fd, path);
        QVERIFY2(read.Ok(), read.Message().c_str());
        QVERIFY(read.Value().variables == variables);
        QVERIFY(read.Value().writer);
        QVERIFY(!read.Value().writer->boot.empty());
        // Read() must also supply the file's time, since the choice compares it with the daemon's
        // start.
        QVERIFY(read.Value().written.tv_sec > 0);
        ::close(fd);
    }
};

// Runs the tests under a QCoreApplication, so they need no display themselves.
QTEST_GUILESS_MAIN(SessionTrustTest)
#include "SessionTrustTest.moc"
