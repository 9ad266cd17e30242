// SPDX-License-Identifier: GPL-3.0-or-later
// One of the client processes of the concurrency tests.
//
// <store folder> <count> <application>: creates, updates and (every third) cancels `count`
// registrations, far in the future, and prints one line per registration: "<handle> live
// <arguments>" or "<handle> cancelled"; "error <message>" for a failed call.
//
// <store folder> claim <handle>...: claims each, in turn, prints the handle of each claim it won
// and ends its ring. With "take" in place of "claim" it leaves each ring taken, as a reminder
// killed with its dialog up; with "show", taken with its notification (ShownNotification) kept
// in it, as such a reminder with its notification up; with "answer", taken and answered, as a
// reminder killed once the user's choice was saved.
#include "registrations/RegistrationStore.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {
constexpr std::uint32_t ShownNotification = 4242;
const char* const ShownBy = ":1.42@0123456789abcdef"; // the server that numbered it

int Claim(RegistrationStore& store, int count, char** handles, const std::string& mode) {
    int failures = 0;
    for (int i = 0; i < count; ++i) {
        const Result<std::optional<Registration>> claimed =
            store.Claim(std::uint32_t(std::strtoul(handles[i], nullptr, 10)));
        if (!claimed.Ok()) {
            std::printf("error %s\n", claimed.Message().c_str());
            ++failures;
        } else if (claimed.Value()) {
            const std::uint32_t handle = claimed.Value()->handle;
            std::printf("%u\n", handle);
            if (mode == "claim")
                store.RingDone(handle);
            else if (mode == "show")
                store.KeepNotification(handle, ShownNotification, ShownBy);
            else if (mode == "answer")
                store.RingAnswered(handle, true);
        }
    }
    return failures == 0 ? 0 : 1;
}
} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc >= 3 ? argv[2] : "";
    if (mode == "claim" || mode == "take" || mode == "show" || mode == "answer") {
        RegistrationStore store(argv[1]);
        return Claim(store, argc - 3, argv + 3, mode);
    }
    if (argc != 4)
        return 2;
    RegistrationStore store(argv[1]);
    const int count = std::atoi(argv[2]);
    const std::string worker = std::to_string(getpid());
    int failures = 0;
    for (int i = 0; i < count; ++i) {
        RegistrationTrigger trigger{
            argv[3], worker + "-" + std::to_string(i) + "-created", {2999, 1, 1, 0, 0, 0}};
        const Result<std::uint32_t> created = store.Create(trigger);
        if (!created.Ok()) {
            std::printf("error %s\n", created.Message().c_str());
            ++failures;
            continue;
        }
        const std::uint32_t handle = created.Value();
        trigger.arguments = worker + "-" + std::to_string(i) + "-updated";
        trigger.start.day = 2;
        const Result<Done> updated = store.Update(handle, trigger);
        if (!updated.Ok()) {
            std::printf("error %s\n", updated.Message().c_str());
            ++failures;
        }
        if (i % 3 == 0) {
            const Result<bool> cancelled = store.Cancel(handle);
            if (!cancelled.Ok() || !cancelled.Value()) {
                std::printf("error cancel %u\n", handle);
                ++failures;
            }
            std::printf("%u cancelled\n", handle);
        } else {
            std::printf("%u live %s\n", handle, trigger.arguments.c_str());
        }
    }
    return failures == 0 ? 0 : 1;
}
