// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReadProblem.h"

#include <QCoreApplication>
#include <cerrno>
#include <cstring>

namespace {
// ENOENT never arrives here, as FromError takes it first.
QString ErrorText(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
        return QCoreApplication::translate("ReadProblem", "нет прав на чтение");
    case EIO:
        return QCoreApplication::translate("ReadProblem", "ошибка ввода-вывода");
    case EISDIR:
        return QCoreApplication::translate("ReadProblem", "на его месте папка");
    case EINVAL: // what the reader answers for a FIFO, a device or a socket
        return QCoreApplication::translate("ReadProblem", "это не обычный файл");
    // The size in the text is fixed, so it holds only while callers read with a `maxSize` of 16
    // MiB.
    case EFBIG:
        return QCoreApplication::translate("ReadProblem", "файл больше 16 МиБ");
    case ELOOP:
        return QCoreApplication::translate("ReadProblem",
                                           "слишком длинная цепочка символических ссылок");
    case ENOTDIR:
        return QCoreApplication::translate("ReadProblem", "часть пути не является папкой");
    // The system's text comes in the locale's encoding, hence fromLocal8Bit.
    default:
        return QCoreApplication::translate("ReadProblem", "ошибка чтения: ") +
               QString::fromLocal8Bit(std::strerror(error));
    }
}
} // namespace

ReadProblem ReadProblem::FromError(int error) {
    // ENOENT also comes for a missing folder in the path or a link that leads nowhere; both then
    // count as Missing, with no reason text.
    if (error == ENOENT)
        return {Kind::Missing, QString()};
    return Unreadable(ErrorText(error));
}
