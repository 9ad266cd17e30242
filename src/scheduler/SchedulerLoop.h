#pragma once

#include "FileDescriptor.h"
#include "Registration.h"
#include "RegistrationStore.h"
#include "SystemTimeZone.h"
#include "ZoneWatch.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>

// The daemon's one thread. It keeps the store's registrations in memory, sleeps until the
// earliest start time or an event, starts what is due, and sleeps again; it never wakes on a
// schedule of its own.
class SchedulerLoop {
public:
    explicit SchedulerLoop(std::string storeFolder);

    // Runs until a stop signal or a refused store; answers the exit status.
    int Run();

private:
    bool Open();
    bool OpenStore();
    void Rescan();
    void Load(const std::string& name, bool announce);
    void Evaluate();
    void Start(std::uint32_t handle);
    void Arm(std::optional<std::int64_t> instant);
    void OnTimer();
    void OnFileEvents();
    void OnStoreEvent(const inotify_event& event, bool& reopen, bool& rescan);
    void OnSignals();
    void ReapChildren();
    void Stop(int status);

    RegistrationStore store;
    SystemTimeZone zone;
    std::map<std::uint32_t, Registration> registrations;
    std::map<pid_t, std::uint32_t> children; // started and not yet reaped
    FileDescriptor folder;
    FileDescriptor instanceLock;
    FileDescriptor timer;
    FileDescriptor inotify;
    FileDescriptor signals;
    int storeWatch = -1;
    ZoneWatch zoneWatch{-1};
    std::optional<std::int64_t> armed;
    bool announcedArm = false;
    std::optional<int> exitStatus;
};
