// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReadProblem.h"

#include <cerrno>
#include <cstring>

namespace {
QString ErrorText(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
        return QStringLiteral("нет прав на чтение");
    case EIO:
        return QStringLiteral("ошибка ввода-вывода");
    case EISDIR:
        return QStringLiteral("на его месте папка");
    case EINVAL: // what the reader answers for a FIFO, a device or a socket
        return QStringLiteral("это не обычный файл");
    case EFBIG:
        return QStringLiteral("файл больше 16 МиБ");
    case ELOOP:
        return QStringLiteral("слишком длинная цепочка символических ссылок");
    case ENOTDIR:
        return QStringLiteral("часть пути не является папкой");
    default:
        return QStringLiteral("ошибка чтения: ") + QString::fromLocal8Bit(std::strerror(error));
    }
}
} // namespace

ReadProblem ReadProblem::FromError(int error) {
    if (error == ENOENT)
        return {Kind::Missing, QString()};
    return Unreadable(ErrorText(error));
}
