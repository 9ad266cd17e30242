// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Many Once alarms due in the same second, through the real daemon and the real program: from
// that second to each reminder dialog mapped on the X display, with no window of the program
// open or with its main window open on the display. Prints the first, the median and the last.
// leadSeconds: how long before their time the daemon starts the reminders it may prepare.
class Burst {
public:
    Burst(int alarms, int leadSeconds) : alarms(alarms), leadSeconds(leadSeconds) {}

    bool Measure(bool withMainWindow) const;

private:
    const int alarms;
    const int leadSeconds;
};
