// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoreProblem.h"

#include <QCoreApplication>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Looks at the store folder without following a link and words the first fault found, in the order
// link, not a folder, foreign owner, writable by others; an empty text means no fault.
QString What(const struct stat& status) {
    if (S_ISLNK(status.st_mode))
        return QCoreApplication::translate("StoreProblem", "это символическая ссылка, а не папка");
    if (!S_ISDIR(status.st_mode))
        return QCoreApplication::translate("StoreProblem", "это не папка");
    if (status.st_uid != ::geteuid())
        return QCoreApplication::translate("StoreProblem", "она принадлежит другому пользователю");
    // The mask drops the file type bits, and the rest is printed as four octal digits: a folder
    // with rwxrwxr-x fails on its group bit and shows as 0775.
    if (status.st_mode & (S_IWGRP | S_IWOTH))
        return QCoreApplication::translate("StoreProblem",
                                           "в неё могут писать другие пользователи (права %1)")
            .arg(status.st_mode & 07777, 4, 8, QLatin1Char('0'));
    return {};
}
} // namespace

QString StoreProblem::Describe(const std::string& storeFolder) {
    struct stat status {};
    QString what;
    if (::lstat(storeFolder.c_str(), &status) == 0)
        what = What(status);
    else if (errno != ENOENT)
        what = QString::fromLocal8Bit(std::strerror(errno));
    // Empty both for a folder without a fault and for one that does not exist, as ENOENT sets no
    // text.
    if (what.isEmpty())
        return {};
    return QCoreApplication::translate(
               "StoreProblem", "Напоминания не прозвенят: планировщик не принимает папку %1: %2")
        .arg(QString::fromStdString(storeFolder), what);
}
