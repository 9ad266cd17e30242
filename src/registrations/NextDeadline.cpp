// SPDX-License-Identifier: GPL-3.0-or-later
#include "NextDeadline.h"

#include <algorithm>
#include <vector>

namespace {
// No zone's offset reaches a day, so the offsets a day either side bracket the start time.
constexpr std::int64_t Day = 86400;
// Looked for before the first showing found, 1 s to 2 h 16 min back in doubling steps: a summer
// time shorter than a day either side of a change back holds one of them unless it lasts less
// than half its saving.
constexpr int BackProbes = 14;

struct Offsets {
    const TimeZone& zone;
    std::int64_t target;
    std::vector<long> seen;

    bool Add(long offset) {
        if (std::find(seen.begin(), seen.end(), offset) != seen.end())
            return false;
        seen.push_back(offset);
        return true;
    }
    // The instants at which the wall clock shows the target, earliest first.
    std::vector<std::int64_t> Showings() const {
        std::vector<std::int64_t> showings;
        for (const long offset : seen)
            if (zone.OffsetAt(target - offset) == offset)
                showings.push_back(target - offset);
        std::sort(showings.begin(), showings.end());
        showings.erase(std::unique(showings.begin(), showings.end()), showings.end());
        return showings;
    }
};

// The offsets in force where the target may show: a day either side, where each of them would
// place it (a short summer time that the day either side misses), and just before the first
// showing so found (the summer time of a change back that it would hide).
Offsets OffsetsAround(const WallTime& start, const TimeZone& zone) {
    Offsets offsets{zone, start.NaiveSeconds(), {}};
    offsets.Add(zone.OffsetAt(offsets.target - Day));
    offsets.Add(zone.OffsetAt(offsets.target + Day));
    for (std::size_t i = 0; i < offsets.seen.size() && i < 8; ++i)
        offsets.Add(zone.OffsetAt(offsets.target - offsets.seen[i]));
    const std::vector<std::int64_t> showings = offsets.Showings();
    if (!showings.empty())
        for (int k = 0; k < BackProbes; ++k)
            offsets.Add(zone.OffsetAt(showings.front() - (std::int64_t(1) << k)));
    return offsets;
}

// Skipped: between the candidates the wall clock jumps forward over the target once; the first
// second at which it shows the target or later.
std::int64_t AfterTheGap(const Offsets& offsets) {
    const auto wallAt = [&](std::int64_t instant) {
        return instant + offsets.zone.OffsetAt(instant);
    };
    const auto [smallest, largest] = std::minmax_element(offsets.seen.begin(), offsets.seen.end());
    std::int64_t low = offsets.target - *largest;
    std::int64_t high = offsets.target - *smallest;
    while (low < high) {
        const std::int64_t middle = low + (high - low) / 2;
        if (wallAt(middle) >= offsets.target)
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}
} // namespace

std::int64_t StartInstant(const WallTime& start, const TimeZone& zone, std::int64_t placedAt) {
    const Offsets offsets = OffsetsAround(start, zone);
    const std::vector<std::int64_t> showings = offsets.Showings();
    if (showings.empty())
        return AfterTheGap(offsets);
    const std::int64_t first = showings.front();
    // Placed after the clock went back over it: it shows again when the wall clock gets there.
    if (first <= placedAt && placedAt + zone.OffsetAt(placedAt) < offsets.target)
        for (const std::int64_t showing : showings)
            if (showing > placedAt)
                return showing;
    return first;
}
