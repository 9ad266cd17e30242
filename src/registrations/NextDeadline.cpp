// SPDX-License-Identifier: GPL-3.0-or-later
#include "NextDeadline.h"

#include <algorithm>

namespace {
// No zone's offset reaches a day, so the offsets a day either side bracket the start time.
constexpr std::int64_t Day = 86400;
} // namespace

std::int64_t StartInstant(const WallTime& start, const TimeZone& zone, std::int64_t placedAt) {
    const std::int64_t target = start.NaiveSeconds();
    const auto wallAt = [&](std::int64_t instant) { return instant + zone.OffsetAt(instant); };
    const std::int64_t early = target - zone.OffsetAt(target - Day);
    const std::int64_t late = target - zone.OffsetAt(target + Day);
    const bool earlyShows = wallAt(early) == target;
    const bool lateShows = wallAt(late) == target;
    if (earlyShows && lateShows) {
        const std::int64_t first = std::min(early, late);
        const std::int64_t second = std::max(early, late);
        // Between the two only after the clock went back: it shows the time again at `second`.
        return first <= placedAt && placedAt < second && wallAt(placedAt) < target ? second : first;
    }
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
