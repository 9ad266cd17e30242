// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Registration.h"
#include "Result.h"

#include <cstddef>
#include <string>

// The text of a registration file, readable with `cat`:
//
//     tindrel-registration 1
//     handle 42
//     start 2030-03-31 02:30:00
//     application /usr/bin/tindrel
//     arguments 42
//
// Every line is required, in this order, and ends with a newline, so a truncated file never
// decodes. In the texts a backslash is written "\\" and a newline "\n". A registration whose
// program was started has one more line after "start", so that a cut file never reads as one
// not yet started:
//
//     started 1901170200 1
//
// (the first start in seconds since the epoch, and how many times its program was started).
// Format 2 adds the ring record's states before "application": "shown" once a reminder took it,
// then "taken <pid> <start time of that process>" or "missed <why>", then the user's choice that
// waits to be saved: "choice dismiss <alarm handle> once|always" or "choice snooze <alarm handle>
// once|always <snooze index> <YYYY-MM-DD HH:MM:SS, when it rings>"; then "answered" and
// "notification <the desktop notification's number>". Format 3 names the notification's server
// too: "notification <number> <server>". Each file is written in the lowest format that holds
// it: format 1 for a waiting or started registration, so that the previous release still reads
// it. A file of a later format than 3 is not decoded, and said so. A choice line that cannot be
// read does not make the record unreadable: the choice is refused, with the reason as the ring's
// "missed" one, and the ring rings again. A "prepared <pid> <start time of that process>" line
// after "start", which an earlier version wrote, is read; the mark is now kept in a file of its
// own (PreparedMark).
class RegistrationCodec {
public:
    // Larger files are skipped unread: a registration is a path and a short text.
    static constexpr std::size_t MaxFileSize = 64 * 1024;
    static constexpr int Format = 3;
    // The longest server identity a ring record keeps.
    static constexpr std::size_t MaxServerName = 255;

    static std::string Encode(const Registration& registration);
    static Result<Registration> Decode(const std::string& text);
    // Whether a Decode failure is a file of a later format, which must be left as it is.
    static bool IsLaterFormat(const std::string& message);
    // A handle as a file name: decimal without leading zeros. 0 for any other name.
    static std::string HandleName(std::uint32_t handle);
    static std::uint32_t ParseHandleName(const std::string& name);
    // The ring record's file name of a handle: "<handle>.ring". 0 for any other name.
    static std::string RingName(std::uint32_t handle);
    static std::uint32_t ParseRingName(const std::string& name);
};
