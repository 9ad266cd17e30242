// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Alarm.h"

#include <vector>

// The alarms of one process, in list order. Callers check indices against Count() themselves.
class AlarmTable {
public:
    static constexpr int NotFound = -1;

    int Count() const { return int(records.size()); }
    Alarm& operator[](int index) { return records[size_t(index)]; }
    const Alarm& operator[](int index) const { return records[size_t(index)]; }

    int Append(const Alarm& record); // returns the new record's index
    void Remove(int index);
    void Clear();
    int FindByHandle(quint32 handle) const; // the first match, or NotFound

private:
    std::vector<Alarm> records;
};
