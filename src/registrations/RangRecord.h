// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Result.h"
#include "WallTime.h"

#include <cstdint>
#include <optional>
#include <string>

// The occurrence a handle's registration last rang: its wall-clock date and time and the instant
// it was claimed, kept so that an occurrence the clock shows twice (the clock went back) is not
// registered again once it rang. One small hidden file per handle, ".rang-<handle>":
//
//     tindrel-rang 1
//     occurrence 2030-10-27 02:30:00
//     instant 1919556600
//
// Hidden, so that a daemon of the previous release, which skips only names starting with ".",
// never names it as a broken registration. Read with the checks of a registration file; written
// under the store's lock through a hidden temporary file, and where that cannot be made (a full
// disk) over the old record in place, which the new text fits. Not flushed: a ring never waits
// for the disk, and a record lost in a power cut at worst lets that occurrence ring again.
class RangRecord {
public:
    struct Rang {
        WallTime occurrence;
        std::int64_t instant = 0; // seconds since the epoch

        bool operator==(const Rang& other) const {
            return occurrence == other.occurrence && instant == other.instant;
        }
    };

    static std::string Name(std::uint32_t handle);
    // nullopt when the handle has no record.
    static Result<std::optional<Rang>> Read(int folderFd, const std::string& folderPath,
                                            std::uint32_t handle);
    static Result<Done> Write(int folderFd, const std::string& folderPath, std::uint32_t handle,
                              const Rang& rang);
    // Whether a record was removed; an absent one is no failure, and one it cannot read (of a
    // later format, say) is left as it is.
    static Result<bool> Remove(int folderFd, const std::string& folderPath, std::uint32_t handle);
};
