#include "NextDeadline.h"

#include <algorithm>
#include <utility>

namespace {
// No zone's offset reaches a day, so the offsets a day either side bracket the start time.
constexpr std::int64_t Day = 86400;
} // namespace

std::int64_t StartInstant(const WallTime& start, const TimeZone& zone) {
    const std::int64_t target = start.NaiveSeconds();
    const auto wallAt = [&](std::int64_t instant) { return instant + zone.OffsetAt(instant); };
    const std::int64_t early = target - zone.OffsetAt(target - Day);
    const std::int64_t late = target - zone.OffsetAt(target + Day);
    const bool earlyShows = wallAt(early) == target;
    const bool lateShows = wallAt(late) == target;
    if (earlyShows && lateShows)
        return std::min(early, late);
    if (earlyShows || lateShows)
        return earlyShows ? early : late;
    // Skipped: between the two candidates the wall clock jumps forward over the target once;
    // find the first second at which it shows the target or later.
    std::int64_t low = std::min(early, late);
    std::int64_t high = std::max(early, late);
    while (low < high) {
        const std::int64_t middle = low + (high - low) / 2;
        if (wallAt(middle) >= target)
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

Deadline NextDeadline(const std::map<std::uint32_t, WallTime>& starts, std::int64_t now,
                      const TimeZone& zone) {
    Deadline deadline;
    std::vector<std::pair<std::int64_t, std::uint32_t>> due;
    for (const auto& [handle, start] : starts) {
        const std::int64_t instant = StartInstant(start, zone);
        if (instant <= now)
            due.emplace_back(instant, handle);
        else if (!deadline.next || instant < *deadline.next)
            deadline.next = instant;
    }
    std::sort(due.begin(), due.end());
    for (const auto& entry : due)
        deadline.due.push_back(entry.second);
    return deadline;
}
