// SPDX-License-Identifier: GPL-3.0-or-later
#include "UnreadableCopy.h"

#include "ReadProblem.h"
#include "model/DateTime.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
// Keeps a byte-for-byte copy of a regular file beside the original. Keep checks and opens the
// source, looks for an earlier copy with the same bytes, and otherwise creates a new file, fills
// and syncs it, then syncs its folder. Comparing and copying share one source descriptor, so each
// rewinds it first. The helpers hand errno values up, and Keep turns them into the text of the
// answer.
constexpr size_t ChunkSize = 64 * 1024;
constexpr int MostNames = 100; // copies made in one second before giving up

class Descriptor {
public:
    explicit Descriptor(int fd) : fd(fd) {}
    ~Descriptor() {
        if (fd >= 0)
            close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd; }
    int Close() {
        // The result is handed on because a failed write may show only at close; fd becomes -1 so
        // that the destructor does not close the same number again.
        const int result = close(fd);
        fd = -1;
        return result;
    }

private:
    int fd;
};

UnreadableCopy Failed(const QString& text) {
    return {QString(), text};
}

QString SourceProblem(int error) {
    // An empty reason is worded as a missing file, so that the failure still carries a text.
    const QString reason = ReadProblem::FromError(error).reason;
    return reason.isEmpty() ? QCoreApplication::translate("UnreadableCopy", "файла нет") : reason;
}

QString WriteProblem(int error) {
    if (error == ENOSPC || error == EDQUOT)
        return QCoreApplication::translate("UnreadableCopy",
                                           "копию не сохранить: на диске нет места");
    return QCoreApplication::translate("UnreadableCopy", "копию не сохранить: ") +
           QString::fromLocal8Bit(std::strerror(error));
}

ssize_t ReadSome(int fd, char* buffer, size_t size) {
    ssize_t got;
    do
        got = read(fd, buffer, size);
    while (got < 0 && errno == EINTR);
    return got;
}

int WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        // A write that takes nothing sets no errno, so it counts as EIO; trying again could go on
        // forever.
        if (written <= 0)
            return written < 0 ? errno : EIO;
        data += written;
        size -= size_t(written);
    }
    return 0;
}

// Whether the regular file of this user at `candidate` holds exactly the bytes of `source`.
bool SameBytes(int source, const QString& candidate, off_t size) {
    Descriptor other(open(QFile::encodeName(candidate).constData(),
                          O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    // The cheap checks come first, so a file of another size, owner or kind is ruled out before a
    // byte is read. The rewind is needed because comparing the previous candidate moved the
    // source's offset.
    if (other.Get() < 0 || fstat(other.Get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_uid != geteuid() || info.st_size != size || lseek(source, 0, SEEK_SET) != 0)
        return false;
    std::vector<char> mine(ChunkSize), theirs(ChunkSize);
    for (;;) {
        const ssize_t got = ReadSome(source, mine.data(), ChunkSize);
        // At the end of the source got is 0; the second read then asks for 0 bytes and answers 0,
        // so the loop ends with a match below.
        if (got < 0 || ReadSome(other.Get(), theirs.data(), size_t(got)) != got)
            return false;
        if (got == 0)
            return true;
        if (memcmp(mine.data(), theirs.data(), size_t(got)) != 0)
            return false;
    }
}

QString ExistingCopy(int source, const QFileInfo& original, off_t size) {
    const QDir folder = original.absoluteDir();
    const QStringList names = folder.entryList({original.fileName() + ".unreadable-*"},
                                               QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (SameBytes(source, folder.filePath(name), size))
            return folder.filePath(name);
    }
    return {};
}

// Answers 0 or the errno of the step that failed; `reading` says whether it was the original's.
int CopyInto(int source, int copy, bool& reading) {
    reading = true;
    // Comparing with earlier copies may have moved the offset; without the rewind the copy would
    // lack its beginning.
    if (lseek(source, 0, SEEK_SET) != 0)
        return errno;
    std::vector<char> buffer(ChunkSize);
    for (;;) {
        const ssize_t got = ReadSome(source, buffer.data(), ChunkSize);
        if (got < 0)
            return errno;
        if (got == 0)
            break;
        reading = false;
        if (const int error = WriteAll(copy, buffer.data(), size_t(got)))
            return error;
    }
    reading = false;
    // fchmod: the umask must not take the owner's rights, nor leave more than them.
    if (fchmod(copy, 0600) != 0 || fsync(copy) != 0)
        return errno;
    return 0;
}

// A new file named after `base`, made exclusively: never one that stands there already.
int CreateCopy(const QString& base, QString& name) {
    for (int attempt = 1; attempt <= MostNames; ++attempt) {
        name = attempt == 1 ? base : base + QStringLiteral("-%1").arg(attempt);
        const int fd = open(QFile::encodeName(name).constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        // Only a taken name is worth another try. Any other error ends the loop and comes back as
        // a negative errno, which cannot be mistaken for a descriptor.
        if (fd >= 0 || errno != EEXIST)
            return fd < 0 ? -errno : fd;
    }
    return -EEXIST;
}

void SyncFolder(const QString& folder) {
    // A new file's name is an entry of its folder, so syncing the file alone may not carry that
    // name through a crash.
    Descriptor fd(open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() >= 0)
        fsync(fd.Get());
}

QString Stamp(const DateTime& now) {
    // 5 March 2024, 07:08:09 gives "20240305-070809"; the padding with zeros makes the stamps sort
    // by time.
    return QString::asprintf("%04d%02d%02d-%02d%02d%02d", now.Year(), now.Month(), now.Day(),
                             now.Hour(), now.Minute(), now.Second());
}
} // namespace

UnreadableCopy UnreadableCopy::Keep(const QString& path, const DateTime& now) {
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    // Looked at before opening, so that no FIFO or device is ever opened.
    if (stat(name.constData(), &info) != 0)
        return Failed(SourceProblem(errno));
    if (!S_ISREG(info.st_mode))
        return Failed(SourceProblem(S_ISDIR(info.st_mode) ? EISDIR : EINVAL));
    Descriptor source(open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (source.Get() < 0)
        return Failed(SourceProblem(errno));
    // The path may name another file by now, so the opened descriptor itself is looked at;
    // O_NONBLOCK keeps the open above from waiting on a FIFO.
    if (fstat(source.Get(), &info) != 0 || !S_ISREG(info.st_mode))
        return Failed(SourceProblem(EINVAL));
    const QFileInfo original(path);
    if (const QString existing = ExistingCopy(source.Get(), original, info.st_size);
        !existing.isEmpty())
        return {existing, QString()};

    QString copyPath;
    const int fd = CreateCopy(path + QStringLiteral(".unreadable-") + Stamp(now), copyPath);
    if (fd < 0)
        return Failed(WriteProblem(-fd));
    Descriptor copy(fd);
    bool reading = false;
    int error = CopyInto(source.Get(), copy.Get(), reading);
    // Closed by hand before success is answered, to catch a late write error; an error from
    // CopyInto came first and is kept.
    if (copy.Close() != 0 && error == 0)
        error = errno;
    if (error != 0) {
        // CreateCopy made this name exclusively, so what is removed is this call's own partial
        // copy and not an older one.
        unlink(QFile::encodeName(copyPath).constData());
        return Failed(reading ? SourceProblem(error) : WriteProblem(error));
    }
    SyncFolder(original.absolutePath());
    return {copyPath, QString()};
}
