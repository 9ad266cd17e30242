#include "FileLock.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
// A change holds the lock for milliseconds, but its fsyncs can take seconds on a busy disk; a
// reminder that gave up waiting would not ring. A holder that keeps it this long is stuck.
constexpr int WaitMs = 30000;
constexpr int RetryMs = 2;

int OpenLockFile(const QString& path) {
    return ::open(QFile::encodeName(path).constData(),
                  O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
}
} // namespace

FileLock::FileLock(const QString& path) : fd(OpenLockFile(path)) {
    if (fd < 0) {
        error = errno;
        return;
    }
    const QDeadlineTimer deadline(WaitMs);
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || deadline.hasExpired()) {
            error = errno == EWOULDBLOCK ? ETIMEDOUT : errno;
            ::close(fd);
            fd = -1;
            return;
        }
        QThread::msleep(RetryMs);
    }
}

FileLock::~FileLock() {
    if (fd >= 0)
        ::close(fd);
}
