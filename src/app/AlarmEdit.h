// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/Alarm.h"

#include <optional>

// What the user changed of one alarm in the editor: only the fields that differ at OK from what
// the editor showed. Applied to the alarm as the file holds it then, so that what another
// process saved meanwhile (a ring's Off, a snooze's time) stays where the user left it alone.
struct AlarmEdit {
    std::optional<QString> name, text, file;
    std::optional<DateTime> time;
    std::optional<quint8> state, month, day;

    // The fields of `edited` that differ from `shown`.
    static AlarmEdit Between(const Alarm& shown, const Alarm& edited);
    void ApplyTo(Alarm& alarm) const;
};
