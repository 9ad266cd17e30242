// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstddef>
#include <string>

// Where a test makes one file call of the store or of the alarm file fail (FileCalls), to see
// that every step a fault can stop leaves a state the next process completes. Armed, it counts
// the calls that match its filter (a kind, a file name) from the arming on and fails the Nth
// once, with the errno a full disk or a failing device gives that kind of call. A process armed
// by nothing pays one branch per call.
//
// Real processes are armed by TINDREL_TEST_FAULT="<program>:<kind>:<N>[:<file name>[:<path>]]",
// read once when set: only the program of that name (as it was started, "tindrel" say) fails
// its Nth call of that kind ("any" for every kind), on files of that name when one is given
// ("*.ring": every name that ends so). With a path, only the first such process to remove that
// file (the test made it) is armed, so that a ring started again after the fault runs whole.
// Only tests set it.
class FileFaults {
public:
    static constexpr const char* Variable = "TINDREL_TEST_FAULT";

    enum class Kind { Open, Read, Write, Sync, Close, Rename, Unlink, Lock, Truncate, Mode, Any };

    // Which calls are counted, and which of them fails; `fail` 0 fails none.
    struct Arming {
        std::size_t fail = 0;
        Kind kind = Kind::Any;
        std::string name;  // the file's last path component, or "*<end>"; empty: any file
        bool told = false; // the failure is said on standard error, for a test's logs
    };
    // One counted call.
    struct Call {
        Kind kind = Kind::Any;
        std::string name; // as the call named the file, or the open file's name
    };

    static bool Active() { return active.load(std::memory_order_relaxed); }
    // Counts from zero, and forgets what was counted before.
    static void Arm(const Arming& arming);
    static void Disarm();
    // The calls counted since the arming, and one of them (1-based) as "rename of alarms.xml".
    static std::size_t Calls();
    static Call CallNumber(std::size_t number);
    static std::string Describe(std::size_t number);
    // Whether the armed call failed.
    static bool Failed();

    // For FileCalls: counts a call of `kind` on `name` (or on the open `fd`'s file when `name` is
    // null) and answers whether it is to fail.
    static bool Fails(Kind kind, const char* name, int fd = -1);
    // The open file's name, for the calls that name only its descriptor.
    static void Opened(int fd, const char* name);
    static void Closed(int fd);
    // The errno of a failed call of `kind`; an open that creates fails as a full disk.
    static int Error(Kind kind, bool creates = false);
    static const char* KindName(Kind kind);

private:
    static std::atomic<bool> active;
};
