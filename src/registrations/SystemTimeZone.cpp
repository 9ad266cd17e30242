// SPDX-License-Identifier: GPL-3.0-or-later
#include "SystemTimeZone.h"

#include <cstdlib>
#include <ctime>
#include <sys/stat.h>

long SystemTimeZone::OffsetAt(std::int64_t instant) const {
    const std::time_t time = std::time_t(instant);
    std::tm local{};
    return localtime_r(&time, &local) ? local.tm_gmtoff : 0;
}

void SystemTimeZone::Reload() {
    // glibc reads a zone file again only when TZ's text differs from the last tzset(), so when
    // TZ is set it passes through another value first. Without TZ it looks at /etc/localtime.
    if (const char* zone = std::getenv("TZ")) {
        const std::string kept = zone;
        setenv("TZ", "UTC0", 1);
        tzset();
        setenv("TZ", kept.c_str(), 1);
    }
    tzset();
}

std::string SystemTimeZone::RulesFile() {
    const char* zone = std::getenv("TZ");
    if (!zone)
        return "/etc/localtime";
    std::string name = *zone == ':' ? zone + 1 : zone;
    if (name.empty() || name[0] == '/')
        return name;
    const char* folder = std::getenv("TZDIR");
    const std::string path =
        std::string(folder && *folder ? folder : "/usr/share/zoneinfo") + "/" + name;
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) ? path : std::string();
}
