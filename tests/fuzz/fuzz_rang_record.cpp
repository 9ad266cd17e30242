// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as a ".rang-<handle>" record, read from a real file as the store reads it: refused,
// or a record that reads back the same once written again, without a crash or undefined
// behaviour.
#include "registrations/RangRecord.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {
constexpr std::size_t MaxSize = 8192; // past what the store reads, so that its refusal is met
constexpr std::uint32_t Handle = 7;

// A private folder on a memory file system where there is one, made once for the whole run.
const std::string& Folder() {
    static const std::string folder = [] {
        std::string pattern = (access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") +
                              std::string("/fuzz-rang.XXXXXX");
        if (!mkdtemp(pattern.data()))
            std::abort();
        return pattern;
    }();
    return folder;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > MaxSize)
        return 0;
    const std::string& folder = Folder();
    const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const std::string name = RangRecord::Name(Handle);
    const int file = openat(folderFd, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (folderFd < 0 || file < 0 || write(file, data, size) != ssize_t(size))
        std::abort();
    close(file);
    const Result<std::optional<RangRecord::Rang>> read = RangRecord::Read(folderFd, folder, Handle);
    if (read.Ok() && read.Value()) {
        if (!RangRecord::Write(folderFd, folder, Handle, *read.Value()).Ok())
            std::abort();
        const Result<std::optional<RangRecord::Rang>> again =
            RangRecord::Read(folderFd, folder, Handle);
        if (!again.Ok() || !again.Value() || !(*again.Value() == *read.Value()))
            std::abort();
    }
    unlinkat(folderFd, name.c_str(), 0);
    close(folderFd);
    return 0;
}
