// SPDX-License-Identifier: GPL-3.0-or-later
#include "AlarmTable.h"

// Keeps the alarms in a vector whose positions are the list's row numbers, so adding and removing
// change what an index means.
int AlarmTable::Append(const Alarm& record) {
    // May move the storage: references taken from operator[] before this call are no longer valid.
    records.push_back(record);
    return Count() - 1;
}

void AlarmTable::Remove(int index) {
    // Later alarms move down by one: after Remove(1), the former index 2 is 1. The index must be
    // in range.
    records.erase(records.begin() + index);
}

void AlarmTable::Clear() {
    records.clear();
    // clear() alone keeps the capacity; this asks for the memory back.
    records.shrink_to_fit();
}

int AlarmTable::FindByHandle(quint32 handle) const {
    for (int i = 0; i < Count(); ++i) {
        // Handle 0 means not registered and may occur many times, so a search for 0 finds the
        // first unregistered alarm.
        if (records[size_t(i)].handle == handle)
            return i;
    }
    return NotFound;
}
