// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestHome.h"

#include <QDir>
#include <QFile>

// Creates the folder tree of a throwaway home and builds the environment that points programs at
// it. The folders are made first because Install copies into one of them and Environment hands out
// the paths of others. The runtime folder is limited to its owner, as the XDG specification
// demands. Install takes the executables from the folder named by TINDREL_BIN_DIR. The tree is
// removed along with root, so a TestHome should outlive the programs started in it.
TestHome::TestHome() {
    for (const char* folder : {"app", "home", "run", "state", "data", "config", "cache"})
        QDir(root.path()).mkpath(QLatin1String(folder));
    QFile::setPermissions(RuntimeFolder(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QString TestHome::Install(const QString& executable) const {
    const QString source = qEnvironmentVariable("TINDREL_BIN_DIR") + '/' + executable;
    const QString target = AppFolder() + '/' + executable;
    // QFile::copy refuses to overwrite, so an earlier copy has to go first.
    QFile::remove(target);
    QFile::copy(source, target);
    return target;
}

// The windows' texts the tests look for are those the program is written in: the programs they
// start run under a Russian locale, whatever the machine's.
void TestHome::PinRussian(QProcessEnvironment& environment) {
    // These variables take precedence over LANG for messages, so LANG decides only once they are
    // gone.
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"})
        environment.remove(QLatin1String(name));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("ru_RU.UTF-8"));
}

QProcessEnvironment TestHome::Environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), Path(QStringLiteral("home")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), RuntimeFolder());
    environment.insert(QStringLiteral("XDG_STATE_HOME"), StateFolder());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), Path(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), Path(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), Path(QStringLiteral("cache")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("tindrel.*=true"));
    PinRussian(environment);
    return environment;
}
